#include "text_util.h"

#include "qel/core/languages.h"
#include "qel/core/streams.h"
#include "qel/core/strings.h"
#include "qel/xml/element.h"

#include <cctype>
#include <sstream>

namespace Qel::Devorra::Detail {

std::locale user_locale() {
  try {
    return Qel::get_locale_for_language(0xFFFFFFFFu);
  } catch (const std::exception&) {
    return std::locale::classic();
  }
}


std::string utf8(const StrUni& text) { return text.to_utf8().to_string(); }

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string read_line(std::istream& in) {
  std::string line;
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr || !in.good()) {
    in.setstate(std::ios::failbit);
    return line;
  }
  bool any = false;
  while (true) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(any ? std::ios::eofbit : (std::ios::eofbit | std::ios::failbit));
      break;
    }
    any = true;
    if (c == '\n') break;
    if (c != '\r') line += char(c);
  }
  return line;
}

std::string read_all(std::istream& in) {
  std::string text;
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return text;
  char chunk[4096];
  std::streamsize n;
  while ((n = buffer->sgetn(chunk, sizeof chunk)) > 0) text.append(chunk, size_t(n));
  in.setstate(std::ios::eofbit);
  return text;
}

std::string trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string trim_right(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(0, e));
}

void write_wide(std::wostream& out, std::string_view text) {
  out << Qel::to_wstring(StrUni(StrAsc(text.data(), uint32_t(text.size())), true));
}

std::string join_path(const std::string& folder, const std::string& name) {
  std::string out = folder;
  if (out.empty() || (out.back() != '\\' && out.back() != '/')) out += '\\';
  return out + name;
}

bool attr_bool(Xml::Element& element, const char* name, bool absent) {
  if (!element.has_attribute(name)) return absent;
  return element.get_attr_bool(name);
}

std::string attr_text(Xml::Element& element, const char* name) {
  if (!element.has_attribute(name)) return std::string();
  return element.get_attr_str(name).to_string();
}

std::string cut_utf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t n = max_bytes;
  // Step back over continuation bytes so that no character is split.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

}  // namespace Qel::Devorra::Detail

#include <charconv>
#include <cmath>
#include <limits>

namespace Qel::Devorra::Detail {

static constexpr int eof = std::char_traits<char>::eof();

bool skip_space(std::istream& in) {
  std::streambuf* b = in.rdbuf();
  if (b == nullptr || !in.good()) return false;
  while (true) {
    const int c = b->sgetc();
    if (c == eof) {
      in.setstate(std::ios::eofbit);
      return false;
    }
    if (!std::isspace(c)) return true;
    b->sbumpc();
  }
}

static void finish(std::istream& in, bool ok) {
  std::streambuf* b = in.rdbuf();
  std::ios::iostate state = ok ? std::ios::goodbit : std::ios::failbit;
  if (b == nullptr || b->sgetc() == eof) state |= std::ios::eofbit;
  in.setstate(state);
}

Extract extract_int(std::istream& in, int64_t& out) {
  if (!skip_space(in)) {
    in.setstate(std::ios::failbit);
    return Extract::failed;
  }
  std::streambuf* b = in.rdbuf();
  std::string digits;
  int c = b->sgetc();
  if (c == '-' || c == '+') {
    digits += char(c);
    b->sbumpc();
  }
  while ((c = b->sgetc()) != eof && c >= '0' && c <= '9' && digits.size() < 64) {
    digits += char(c);
    b->sbumpc();
  }
  const char* first = digits.data();
  if (!digits.empty() && digits[0] == '+') ++first;
  int64_t value = 0;
  const auto result = std::from_chars(first, digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    finish(in, true);
    return Extract::overflow;
  }
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
    finish(in, false);
    return Extract::failed;
  }
  out = value;
  finish(in, true);
  return Extract::ok;
}

Extract extract_double(std::istream& in, double& out) {
  if (!skip_space(in)) {
    in.setstate(std::ios::failbit);
    return Extract::failed;
  }
  std::streambuf* b = in.rdbuf();
  std::string text;
  int c = b->sgetc();
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    text += char(c);
    b->sbumpc();
    c = b->sgetc();
  }
  if (c != eof && std::isalpha(c)) {
    std::string word;
    while ((c = b->sgetc()) != eof && std::isalpha(c) && word.size() < 3) {
      word += char(c);
      b->sbumpc();
    }
    if (Qel::same_ignoring_case(word, "nan")) {
      out = std::numeric_limits<double>::quiet_NaN();
    } else if (Qel::same_ignoring_case(word, "inf")) {
      out = negative ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
    } else {
      finish(in, false);
      return Extract::failed;
    }
    finish(in, true);
    return Extract::ok;
  }
  bool any_digit = false;
  auto take_digits = [&] {
    while ((c = b->sgetc()) != eof && c >= '0' && c <= '9' && text.size() < 400) {
      text += char(c);
      b->sbumpc();
      any_digit = true;
    }
  };
  take_digits();
  if (c == '.') {
    text += '.';
    b->sbumpc();
    take_digits();
  }
  if (any_digit && (c == 'e' || c == 'E')) {
    // An exponent only counts when digits follow; otherwise the "e" stays
    // consumed, as a stream extraction would leave it.
    text += 'e';
    b->sbumpc();
    c = b->sgetc();
    if (c == '-' || c == '+') {
      text += char(c);
      b->sbumpc();
    }
    const size_t before = text.size();
    take_digits();
    if (text.size() == before) {
      finish(in, false);
      return Extract::failed;
    }
  }
  if (!any_digit) {
    finish(in, false);
    return Extract::failed;
  }
  const char* first = text.data();
  if (text[0] == '+') ++first;
  double value = 0;
  const auto result = std::from_chars(first, text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the infinity or the zero it rounds to.
    const bool tiny = text.find("e-") != std::string::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) value = -value;
  } else if (result.ec != std::errc()) {
    finish(in, false);
    return Extract::failed;
  }
  out = value;
  finish(in, true);
  return Extract::ok;
}

}  // namespace Qel::Devorra::Detail
