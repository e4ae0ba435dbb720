#include "qel/core/float_text.h"
#include "qel/core/strings.h"

#include "qel/core/streams.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

namespace Qel {

namespace {

// The text of a NaN or infinity, or null for a finite value.
const char* special_text(double value, bool specials_as_7999) {
  if (std::isnan(value)) return specials_as_7999 ? "-7999" : "NAN";
  if (std::isinf(value)) {
    if (value > 0) return specials_as_7999 ? "7999" : "INF";
    return specials_as_7999 ? "-7999" : "-INF";
  }
  return nullptr;
}

std::string fixed_text(double value, uint32 significant_digits, uint32 decimal_places,
                       const std::locale& locale, OStrAscStream& scratch) {
  scratch.imbue(locale);
  scratch.str(StrAsc());
  scratch.clear();
  scratch.setf(std::ios::fixed, std::ios::floatfield);
  if (decimal_places > 0)
    scratch.setf(std::ios::showpoint);
  else
    scratch.unsetf(std::ios::showpoint);
  scratch.precision(decimal_places);
  scratch << value;
  std::string text = scratch.str().to_string();

  const auto& punct = std::use_facet<std::numpunct<char>>(locale);
  const char point = punct.decimal_point();
  const char separator = punct.thousands_sep();
  std::size_t digits = text.size();
  if (!text.empty() && text[0] == '-') --digits;
  for (char c : text)
    if (c == point || c == separator) --digits;
  if (digits > std::size_t(significant_digits) + 1) {
    scratch.str(StrAsc());
    scratch.clear();
    scratch.setf(std::ios::scientific, std::ios::floatfield);
    scratch.unsetf(std::ios::showpoint);
    scratch.precision(significant_digits > 0 ? significant_digits - 1 : 0);
    scratch << value;
    text = scratch.str().to_string();
  }
  if (!text.empty() && text[0] == '-') {
    bool all_zero = true;
    for (std::size_t i = 1; i < text.size() && all_zero; ++i)
      all_zero = text[i] == '0' || text[i] == point || text[i] == separator;
    if (all_zero) text.erase(0, 1);
  }
  return text;
}

// The text of a finite value in the general forms.
void general_text(std::ostream& out, double value, uint32 significant_digits, bool printf_form) {
  if (printf_form) {
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%.*G", int(significant_digits), value);
    out << buffer;
    return;
  }
  out.unsetf(std::ios::floatfield);
  out.precision(significant_digits);
  out << value;
}

}  // namespace

std::ostream& float_to_stream(std::ostream& out, double value, uint32 significant_digits,
                              bool quote_specials, uint32 decimal_places, bool fixed_decimals,
                              bool specials_as_7999, bool printf_form, OStrAscStream* scratch) {
  if (const char* special = special_text(value, specials_as_7999)) {
    if (quote_specials && !specials_as_7999)
      out << '"' << special << '"';
    else
      out << special;
    return out;
  }
  if (fixed_decimals) {
    OStrAscStream own;
    out << fixed_text(value, significant_digits, decimal_places, out.getloc(), scratch ? *scratch : own);
    return out;
  }
  general_text(out, value, significant_digits, printf_form);
  return out;
}

std::wostream& float_to_wstream(std::wostream& out, double value, uint32 significant_digits,
                                bool quote_specials, uint32 decimal_places, bool fixed_decimals,
                                bool specials_as_7999, bool printf_form, OStrAscStream* scratch) {
  OStrAscStream narrow;
  narrow.imbue(out.getloc());
  narrow.flags(out.flags());
  narrow.precision(out.precision());
  float_to_stream(narrow, value, significant_digits, quote_specials, decimal_places, fixed_decimals,
                  specials_as_7999, printf_form, scratch);
  if (!fixed_decimals && !printf_form) out.precision(significant_digits);
  StrUni wide(narrow.str(), true);
  return out << wide;
}

StrAsc& float_to_str(StrAsc& out, double value, uint32 significant_digits, bool quote_specials,
                     uint32 decimal_places, bool fixed_decimals, bool specials_as_7999) {
  OStrAscStream text;
  float_to_stream(text, value, significant_digits, quote_specials, decimal_places, fixed_decimals,
                  specials_as_7999, true, nullptr);
  out = text.str();
  return out;
}

double str_to_double(const char* text, const std::locale& locale, bool strict) {
  if (text == nullptr || *text == 0) return 0.0;
  const uint32 length = uint32(std::strlen(text));
  IBuffStream in(text, length);
  in.imbue(locale);
  double value = 0.0;
  if (in >> value) return value;
  const std::string_view all(text, length);
  if (Qel::contains_ignoring_case(all, "-inf")) return -std::numeric_limits<double>::infinity();
  if (Qel::contains_ignoring_case(all, "inf")) return std::numeric_limits<double>::infinity();
  if (strict && !Qel::contains_ignoring_case(all, "nan"))
    throw std::invalid_argument("invalid floating point conversion");
  return std::numeric_limits<double>::quiet_NaN();
}

namespace {
template <class C>
double wide_to_double(const C* text, const std::locale& locale, bool strict) {
  if (text == nullptr) return 0.0;
  std::string narrow;
  for (; *text != 0; ++text) narrow.push_back(uint32(*text) < 0x80 ? char(*text) : '?');
  return str_to_double(narrow.c_str(), locale, strict);
}
}  // namespace

double wstr_to_double(const wchar_t* text, const std::locale& locale, bool strict) {
  return wide_to_double(text, locale, strict);
}

double wstr_to_double(const char16_t* text, const std::locale& locale, bool strict) {
  return wide_to_double(text, locale, strict);
}

double round_to_decimals(double value, int32 places) {
  static const double powers[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0, 10000000.0};
  if (places >= 8 || places <= -8 || !is_finite(value)) return value;
  const double magnitude = std::fabs(value);
  const double scaled = places > 0 ? magnitude * powers[places] : magnitude / powers[-places];
  const double floored = std::floor(scaled + 0.5);
  if (floored >= 9.2233720368547758e18) return value;
  const auto whole = double(int64(floored));
  double result = places > 0 ? whole / powers[places] : whole * powers[-places];
  if (value < 0 && result > 0) result = -result;
  return result;
}

int64 compare_doubles(double a, double b, int32 places, bool& unordered) {
  unordered = false;
  const bool a_nan = std::isnan(a);
  const bool b_nan = std::isnan(b);
  if (a_nan || b_nan) {
    unordered = a_nan != b_nan;
    return 0;
  }
  constexpr int64 largest = std::numeric_limits<int64>::max();
  constexpr int64 smallest = std::numeric_limits<int64>::min();
  if (std::isinf(a) || std::isinf(b)) {
    if (a == b) return 0;
    return a > b ? largest : smallest;
  }
  // Powers of ten up to 1e22 are exact doubles, the same values pow gives.
  static const double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double scale = places >= 0 && places <= 22 ? exact_powers[places] : std::pow(10.0, places);
  auto round_away = [scale](double v) {
    const double scaled = v * scale;
    return scaled < 0 ? -std::floor(std::fabs(scaled) + 0.5) : std::floor(scaled + 0.5);
  };
  const double ra = round_away(a);
  const double rb = round_away(b);
  constexpr double limit = 4.6e18;  // both fit and so does their difference
  if (std::fabs(ra) < limit && std::fabs(rb) < limit) return int64(ra) - int64(rb);
  if (ra == rb) return 0;
  return ra > rb ? largest : smallest;
}

bool is_finite(double value) {
  uint64 bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return (bits & 0x7FF0000000000000ull) != 0x7FF0000000000000ull;
}

}  // namespace Qel
