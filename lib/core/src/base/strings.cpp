#include "qel/core/strings.h"

#include "ansi_codepage.h"
#include "qel/core/streams.h"
#include "qel/platform/codepage.h"

#include <cctype>
#include <cwchar>
#include <cwctype>
#include <istream>
#include <ostream>
#include <string>

namespace {

namespace codepage = qel::platform::codepage;

inline int narrow(char c) { return static_cast<signed char>(c); }

// The suite's case-blind rule folds every UTF-16 unit outside the surrogates
// to a unit and leaves the surrogates alone.
inline uint32 fold_wide(char16_t c, bool case_sensitive) {
  if (case_sensitive) return c;
  return static_cast<char16_t>(codepage::fold_case(c));
}

// Case-blind searches in UTF-8 search the folded texts: folding keeps every
// byte position.
std::string folded(const char* text, uint32 count) {
  return codepage::fold_case(std::string_view(text == nullptr ? "" : text, text == nullptr ? 0 : count));
}

template <class C, class Fold>
int compare_units(const C* a, uint32 alen, const C* b, uint32 blen, Fold fold) {
  if (alen == 0) return blen == 0 ? 0 : -1;
  if (blen == 0) return 1;
  const uint32 n = alen < blen ? alen : blen;
  for (uint32 i = 0; i < n; ++i) {
    const auto x = fold(a[i]);
    const auto y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (alen == blen) return 0;
  return alen < blen ? -1 : 1;
}

template <class C, class Fold>
bool matches_at(const C* hay, const C* needle, uint32 count, Fold fold) {
  for (uint32 i = 0; i < count; ++i)
    if (fold(hay[i]) != fold(needle[i])) return false;
  return true;
}

template <class C, class Fold>
uint32 find_units(const C* hay, uint32 len, const C* needle, uint32 count, uint32 start, Fold fold) {
  if (count == 0 || needle == nullptr || uint64(start) + count > len) return len;
  for (uint32 p = start; p + count <= len; ++p)
    if (matches_at(hay + p, needle, count, fold)) return p;
  return len;
}

template <class C, class Fold>
uint32 rfind_units(const C* hay, uint32 len, const C* needle, uint32 count, uint32 start, Fold fold) {
  const uint32 s = start < len ? start : len;
  if (count == 0 || needle == nullptr || count > s) return len;
  for (uint32 p = s - count + 1; p-- > 0;)
    if (matches_at(hay + p, needle, count, fold)) return p;
  return len;
}

template <class C>
uint32 unit_length(const C* text) {
  if (text == nullptr) return 0;
  uint32 n = 0;
  while (text[n] != 0) ++n;
  return n;
}

template <class S, class C>
int replace_units(S& s, const C* search, const C* replacement, uint32 start, int32 max_count,
                  bool case_sensitive) {
  const uint32 slen = unit_length(search);
  const uint32 rlen = unit_length(replacement);
  if (slen == 0) return 0;
  // Copies guard against search or replacement pointing into s itself.
  const S search_copy(search, slen);
  const S replacement_copy(replacement, rlen);
  int replaced = 0;
  uint32 pos = start;
  while (max_count < 0 || replaced < max_count) {
    const uint32 p = s.find(search_copy.storage(), slen, pos, case_sensitive);
    if (p >= s.length()) break;
    s.cut(p, slen);
    s.insert(replacement_copy.storage(), rlen, p);
    pos = p + rlen;
    ++replaced;
  }
  return replaced;
}

// Strict UTF-8 decoding; false on the first invalid, overlong or truncated
// sequence. A surrogate written on its own as three bytes is taken as is, so
// pairs written as two three-byte sequences read back unchanged.
bool decode_utf8(const unsigned char* bytes, uint32 count, std::u16string& out) {
  out.reserve(count);
  uint32 pos = 0;
  while (pos < count) {
    const unsigned char b = bytes[pos];
    if (b < 0x80) {
      out.push_back(b);
      ++pos;
      continue;
    }
    uint32 follow;
    uint32 value;
    uint32 minimum;
    if (b < 0xC2) return false;  // stray continuation byte, or an overlong two-byte form
    if (b < 0xE0) {
      follow = 1;
      value = b & 0x1Fu;
      minimum = 0x80;
    } else if (b < 0xF0) {
      follow = 2;
      value = b & 0x0Fu;
      minimum = 0x800;
    } else if (b < 0xF5) {
      follow = 3;
      value = b & 0x07u;
      minimum = 0x10000;
    } else {
      return false;  // five- and six-byte forms, or beyond U+10FFFF
    }
    if (uint64(pos) + follow >= count) return false;
    for (uint32 i = 1; i <= follow; ++i) {
      const unsigned char c = bytes[pos + i];
      if ((c & 0xC0u) != 0x80u) return false;
      value = (value << 6) | (c & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF) return false;
    if (value > 0xFFFF) {
      out.push_back(char16_t(0xD800u | (((value - 0x10000u) >> 10) & 0x3FFu)));
      out.push_back(char16_t(0xDC00u | (value & 0x3FFu)));
    } else {
      out.push_back(char16_t(value));
    }
    pos += follow + 1;
  }
  return true;
}

inline bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// ---------------------------------------------------------------- StrAsc

StrAsc& StrAsc::operator=(const char* text) {
  assign(text, text == nullptr ? 0 : uint32(std::strlen(text)));
  return *this;
}

StrAsc& StrAsc::operator=(const std::string& text) {
  assign_elements(text.data(), uint32(text.size()));
  return *this;
}

void StrAsc::assign(const char* text, uint32 count) {
  if (text != nullptr && text == storage()) return;
  uint32 n = 0;
  if (text != nullptr)
    while (n < count && text[n] != 0) ++n;
  if (n == 0) {
    clear();
    return;
  }
  assign_elements(text, n);
}

StrAsc& StrAsc::append(const char* text) {
  if (text != nullptr) TermStr<char>::append(text, uint32(std::strlen(text)));
  return *this;
}

int StrAsc::compare(const char* text, uint32 len, bool case_sensitive) const {
  if (text == nullptr) len = 0;
  if (!case_sensitive) return codepage::compare_ignoring_case(std::string_view(storage(), length()), {text, len});
  return compare_units(storage(), length(), text, len, narrow);
}

int StrAsc::compare(const char* text, bool case_sensitive) const {
  return compare(text, text == nullptr ? 0 : uint32(std::strlen(text)), case_sensitive);
}

uint32 StrAsc::find(const char* text, uint32 count, uint32 start, bool case_sensitive) const {
  if (case_sensitive || text == nullptr) return find_units(storage(), length(), text, count, start, narrow);
  const std::string hay = folded(storage(), length()), needle = folded(text, count);
  return find_units(hay.data(), length(), needle.data(), count, start, narrow);
}

uint32 StrAsc::rfind(const char* text, uint32 count, uint32 start, bool case_sensitive) const {
  if (case_sensitive || text == nullptr) return rfind_units(storage(), length(), text, count, start, narrow);
  const std::string hay = folded(storage(), length()), needle = folded(text, count);
  return rfind_units(hay.data(), length(), needle.data(), count, start, narrow);
}

int StrAsc::replace(const char* search, const char* replacement, uint32 start, int32 max_count,
                    bool case_sensitive) {
  return replace_units(*this, search, replacement, start, max_count, case_sensitive);
}

StrAsc& StrAsc::append_hex(const void* bytes, uint32 count, bool separate) {
  static const char digits[] = "0123456789abcdef";
  const auto* b = static_cast<const uint8*>(bytes);
  reserve(count * (separate ? 3 : 2));
  for (uint32 i = 0; i < count; ++i) {
    if (separate && i != 0) append(' ');
    append(digits[b[i] >> 4]);
    append(digits[b[i] & 0x0F]);
  }
  return *this;
}

StrAsc& StrAsc::append_list_item(const StrAsc& item) {
  if (!empty()) append(',');
  return append(item);
}

StrAsc& StrAsc::append_code_point(uint32 v) {
  if (v >= 0x110000) return append('?');
  std::string bytes;
  codepage::append_utf8(bytes, char32_t(v));
  return append(std::string_view(bytes));
}

void StrAsc::read_line(std::istream& in) {
  clear();
  char c;
  while (in.get(c)) {
    if (c == '\n') break;
    if (c != '\r') append(c);
  }
}

int StrAsc::read_line(std::FILE* file) {
  clear();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') break;
    if (c != '\r') append(char(c));
  }
  return c;
}

StrAsc operator+(const StrAsc& a, const StrAsc& b) {
  StrAsc result(a);
  result.append(b);
  return result;
}

std::ostream& operator<<(std::ostream& out, const StrAsc& text) {
  const uint32 n = uint32(std::strlen(text.storage()));
  if (n != 0) out.write(text.storage(), n);
  return out;
}

namespace {

// Reads one white-space-delimited word byte by byte.
template <class Sink>
std::istream& read_word(std::istream& in, Sink sink) {
  std::istream::sentry guard(in, false);  // skips leading white space
  if (!guard) return in;
  std::streambuf* buf = in.rdbuf();
  bool any = false;
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(any ? std::ios::eofbit : (std::ios::eofbit | std::ios::failbit));
      break;
    }
    if (std::isspace(static_cast<unsigned char>(c))) break;
    sink(char(c));
    any = true;
  }
  return in;
}

// Writes the text up to its first NUL; pairs become one wide character.
void write_wide(std::wostream& out, const char16_t* units, uint32 count) {
  uint32 n = 0;
  while (n < count && units[n] != 0) ++n;
  const std::wstring text = Qel::to_wstring(units, n);
  out.write(text.data(), std::streamsize(text.size()));
}

}  // namespace

std::istream& operator>>(std::istream& in, StrAsc& text) {
  text.clear();
  return read_word(in, [&text](char c) { text.append(c); });
}

std::wostream& operator<<(std::wostream& out, const StrAsc& text) {
  StrUni wide(text, true);
  write_wide(out, wide.storage(), wide.length());
  return out;
}

// ---------------------------------------------------------------- StrUni

StrUni::StrUni(const char16_t* text) { append(text); }

StrUni::StrUni(const char16_t* text, uint32 count) {
  uint32 n = 0;
  if (text != nullptr)
    while (n < count && text[n] != 0) ++n;
  TermStr<char16_t>::append(text, n);
}

StrUni::StrUni(const StrAsc& text, bool utf8) {
  if (utf8)
    append_utf8(text.storage(), text.length());
  else
    append_multi_byte(text.storage(), text.length());
}

StrUni::StrUni(const char* text, bool utf8) {
  const uint32 n = text == nullptr ? 0 : uint32(std::strlen(text));
  if (utf8)
    append_utf8(text, n);
  else
    append_multi_byte(text, n);
}

StrUni& StrUni::operator=(const StrAsc& text) {
  StrUni fresh(text, true);
  return *this = std::move(fresh);
}

StrUni& StrUni::operator=(const char* text) {
  StrUni fresh(text, true);
  return *this = std::move(fresh);
}

StrUni& StrUni::operator=(const char16_t* text) {
  if (text == storage()) return *this;
  assign_elements(text, unit_length(text));
  return *this;
}

StrUni& StrUni::append(const char16_t* text) {
  TermStr<char16_t>::append(text, unit_length(text));
  return *this;
}

StrUni& StrUni::append_wide(const wchar_t* text) {
  return text == nullptr ? *this : append_wide(text, uint32(std::wcslen(text)));
}

StrUni& StrUni::append_wide(const wchar_t* text, uint32 count) {
  std::u16string units;
  units.reserve(count);
  for (uint32 i = 0; i < count; ++i) {
    const auto c = static_cast<char32_t>(text[i]);
    qel::platform::codepage::append_utf16(units, c > 0x10FFFF ? char32_t(0xFFFD) : c);
  }
  TermStr<char16_t>::append(units.data(), uint32(units.size()));
  return *this;
}

StrUni& StrUni::append_utf8(const char* bytes, uint32 count) {
  if (bytes == nullptr || count == 0) return *this;
  std::u16string decoded;
  if (decode_utf8(reinterpret_cast<const unsigned char*>(bytes), count, decoded)) {
    TermStr<char16_t>::append(decoded.data(), uint32(decoded.size()));
    return *this;
  }
  return append_multi_byte(bytes, count);
}

StrUni& StrUni::append_multi_byte(const char* bytes, uint32 count) {
  if (bytes == nullptr || count == 0) return *this;
  std::u16string converted;
  if (Qel::Detail::ansi_decode(bytes, count, converted) && !converted.empty())
    TermStr<char16_t>::append(converted.data(), uint32(converted.size()));
  return *this;
}

StrAsc& StrUni::to_utf8(StrAsc& out) const {
  std::string bytes;
  bytes.reserve(length() + 1);
  const char16_t* s = storage();
  for (uint32 i = 0; i < length(); ++i) {
    char32_t c = s[i];
    if (is_high_surrogate(s[i]) && i + 1 < length() && is_low_surrogate(s[i + 1])) {
      c = 0x10000 + ((uint32(s[i]) - 0xD800) << 10) + (uint32(s[i + 1]) - 0xDC00);
      ++i;
    }
    // A surrogate without its pair is written as its own three bytes, which
    // StrUni::append_utf8 reads back as the same unit.
    codepage::append_utf8(bytes, c);
  }
  out.assign_elements(bytes.data(), uint32(bytes.size()));
  return out;
}

StrAsc& StrUni::to_multi_byte(StrAsc& out) const {
  std::string bytes;
  for (uint32 i = 0; i < length(); ++i) Qel::Detail::ansi_encode_unit(storage()[i], bytes);
  out.assign_elements(bytes.data(), uint32(bytes.size()));
  return out;
}

int StrUni::compare(const char16_t* text, uint32 len, bool case_sensitive) const {
  if (text == nullptr) len = 0;
  return compare_units(storage(), length(), text, len,
                       [case_sensitive](char16_t c) { return fold_wide(c, case_sensitive); });
}

bool StrUni::operator==(const char16_t* text) const {
  return compare(text, unit_length(text), false) == 0;
}

uint32 StrUni::find(const char16_t* text, uint32 count, uint32 start, bool case_sensitive) const {
  return find_units(storage(), length(), text, count, start,
                    [case_sensitive](char16_t c) { return fold_wide(c, case_sensitive); });
}

uint32 StrUni::find(const char16_t* text, uint32 start, bool case_sensitive) const {
  return find(text, unit_length(text), start, case_sensitive);
}

uint32 StrUni::rfind(const char16_t* text, uint32 count, uint32 start, bool case_sensitive) const {
  return rfind_units(storage(), length(), text, count, start,
                     [case_sensitive](char16_t c) { return fold_wide(c, case_sensitive); });
}

int StrUni::replace_all(const char16_t* search, const char16_t* replacement, uint32 start,
                        int32 max_count, bool case_sensitive) {
  return replace_units(*this, search, replacement, start, max_count, case_sensitive);
}

StrUni operator+(const StrUni& a, const StrUni& b) {
  StrUni result(a);
  result.append(b);
  return result;
}

std::wostream& operator<<(std::wostream& out, const StrUni& text) {
  write_wide(out, text.storage(), text.length());
  return out;
}

std::ostream& operator<<(std::ostream& out, const StrUni& text) {
  StrAsc utf8;
  return out << text.to_utf8(utf8);
}

std::ostream& operator<<(std::ostream& out, const char16_t* text) {
  StrUni wide(text);
  return out << wide;
}

std::ostream& operator<<(std::ostream& out, const wchar_t* text) {
  StrUni wide(text);
  return out << wide;
}

std::istream& operator>>(std::istream& in, StrUni& text) {
  text.clear();
  return read_word(in, [&text](char c) {
    text.append(static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : char16_t(static_cast<unsigned char>(c)));
  });
}

// ---------------------------------------------------------------- StrBin

uint32 StrBin::find(const void* bytes, uint32 count, uint32 start, bool case_sensitive) const {
  return find_units(storage(), length(), static_cast<const uint8*>(bytes), count, start,
                    [case_sensitive](uint8 c) {
                      return case_sensitive ? c : uint8(std::toupper(c));
                    });
}
