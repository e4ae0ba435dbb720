// Floating-point text, rounding to decimal places and comparison.
#pragma once

#include "qel/core/strings.h"

#include <iosfwd>
#include <locale>

namespace Qel {

class OStrAscStream;

// Writes value to out. NaN and the infinities are "NAN", "INF", "-INF"
// (quoted on request) or, with specials_as_7999, "-7999", "7999", "-7999".
// With fixed_decimals the value is written with decimal_places decimals,
// falling back to scientific notation (significant_digits digits) when the
// fixed text would carry more than significant_digits + 1 digits; a negative
// value that shows as zero loses its sign. Otherwise printf_form writes
// "%.*G" and the default the stream's general notation, both with
// significant_digits digits. scratch, when given, is used for the fixed text.
std::ostream& float_to_stream(std::ostream& out, double value, uint32 significant_digits,
                              bool quote_specials = false, uint32 decimal_places = 7,
                              bool fixed_decimals = false, bool specials_as_7999 = false,
                              bool printf_form = false, OStrAscStream* scratch = nullptr);

std::wostream& float_to_wstream(std::wostream& out, double value, uint32 significant_digits,
                                bool quote_specials = false, uint32 decimal_places = 7,
                                bool fixed_decimals = false, bool specials_as_7999 = false,
                                bool printf_form = false, OStrAscStream* scratch = nullptr);

// float_to_stream with printf_form into out (replaced); returns out.
StrAsc& float_to_str(StrAsc& out, double value, uint32 significant_digits,
                     bool quote_specials = false, uint32 decimal_places = 7,
                     bool fixed_decimals = false, bool specials_as_7999 = false);

// Reads the number at the start of text (leading white space skipped, the
// rest ignored); an empty text gives 0. Without a number: "-inf" anywhere
// gives -infinity, "inf" +infinity; otherwise strict without "nan" in the
// text throws std::invalid_argument "invalid floating point conversion",
// and everything else gives NaN.
double str_to_double(const char* text, const std::locale& locale = std::locale::classic(),
                     bool strict = false);
double wstr_to_double(const wchar_t* text, const std::locale& locale = std::locale::classic(),
                      bool strict = false);
double wstr_to_double(const char16_t* text, const std::locale& locale = std::locale::classic(),
                      bool strict = false);

// value rounded to places decimals (negative places round to tens,
// hundreds, ...), halves away from zero; places outside -7..7, values that
// are not finite and values too large to scale are returned unchanged.
double round_to_decimals(double value, int32 places);
inline double round_double(double value, int32 places) { return round_to_decimals(value, places); }

// A value whose sign orders a against b after rounding both to places
// decimals. unordered is set when exactly one of them is NaN.
int64 compare_doubles(double a, double b, int32 places, bool& unordered);
inline int compare_at_decimals(double a, double b, int32 places, bool& unordered) {
  const int64 r = compare_doubles(a, b, places, unordered);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// False for NaN and the infinities (tested on the bit pattern).
bool is_finite(double value);

}  // namespace Qel
