#include "support.h"
#include "qel/core/strings.h"

#include "qel/core/exceptions.h"
#include "qel/core/lgr_date.h"
#include "qel/platform/codepage.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <stdexcept>
#include <limits>
#include <locale.h>
#include <stdexcept>

namespace Qel::Expression {

int compare_names(std::u16string_view a, std::u16string_view b) { return Qel::compare_ignoring_case(a, b); }

bool names_equal(std::u16string_view a, std::u16string_view b) { return Qel::same_ignoring_case(a, b); }

namespace detail {

namespace {
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

double classic_strtod(const std::string& text) {
  static locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text.c_str(), nullptr, classic);
}
}  // namespace

std::string to_utf8(std::u16string_view text) { return qel::platform::codepage::utf16_to_utf8(text); }

std::u16string to_utf16(std::string_view text) { return qel::platform::codepage::utf8_to_utf16(text); }

std::string format_double7(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
  return std::string(buf, res.ptr);
}

std::string format_date(std::int64_t nsec) {
  StrAsc out;
  LgrDate(nsec).format(out, "%Y-%m-%d %H:%M:%S%x");
  return out.to_string();
}

std::int64_t parse_date(const std::string& text) { return LgrDate::from_str(text.c_str()).get_nanoseconds(); }

double text_to_double(std::string_view text, bool* ok) {
  std::size_t pos = 0;
  while (pos < text.size() && is_space(text[pos])) ++pos;
  const std::size_t start = pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  std::size_t digits = 0;
  while (pos < text.size() && is_digit(text[pos])) ++pos, ++digits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos, ++digits;
  }
  if (digits > 0) {
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
      std::size_t e = pos + 1;
      if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
      if (e < text.size() && is_digit(text[e])) {
        while (e < text.size() && is_digit(text[e])) ++e;
        pos = e;
      }
    }
    std::string number(text.substr(start, pos - start));
    if (ok) *ok = true;
    const char* first = number.c_str();
    if (*first == '+') ++first;
    double value = 0.0;
    const auto res = std::from_chars(first, number.c_str() + number.size(), value);
    if (res.ec == std::errc()) return value;
    return classic_strtod(number);
  }
  if (ok) *ok = false;
  if (Qel::contains_ignoring_case(text, "-inf")) return -std::numeric_limits<double>::infinity();
  if (Qel::contains_ignoring_case(text, "inf")) return std::numeric_limits<double>::infinity();
  return std::numeric_limits<double>::quiet_NaN();
}

void throw_msg(const std::string& text) { throw MsgExcept(text); }

const std::locale& user_locale() {
  static const std::locale locale = [] {
    try {
      return std::locale("");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  return locale;
}

}  // namespace detail
}  // namespace Qel::Expression
