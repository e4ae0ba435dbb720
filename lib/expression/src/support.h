// Private helpers of the expression library: text conversions, number and
// date text, case folding and the exceptions evaluations raise.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>
#include <string_view>

#include "qel/core/shared_ptr.h"
#include "qel/expression/token.h"

namespace Qel::Expression::detail {

// Counts the changes of the operand tokens compiled programs read in place
// (Operand::note_write): typed steps checked at one count need no check
// again while it stands.
extern std::atomic<std::uint64_t> watched_changes;
inline std::uint64_t watched_generation() { return watched_changes.load(std::memory_order_relaxed); }

std::string to_utf8(std::u16string_view text);
std::u16string to_utf16(std::string_view text);

// A double with 7 significant digits as "%.7g" writes it; NaN "NAN",
// infinities "INF" and "-INF".
std::string format_double7(double value);
// A date as "%Y-%m-%d %H:%M:%S%x" writes it.
std::string format_date(std::int64_t nsec);
// A date in one of the known text forms ("Unknown date format" otherwise).
std::int64_t parse_date(const std::string& text);

// Reads the longest number at the start of the text (leading white space
// skipped); when nothing can be read: "-inf" anywhere gives minus infinity,
// "inf" plus infinity, else NaN. ok tells whether a number was read.
double text_to_double(std::string_view text, bool* ok = nullptr);
// A finite double truncated toward zero; NaN and the infinities give -1;
// finite values outside the 64-bit range give the most negative integer,
// as the processor's truncating conversion does.
// The truncating conversion alone (used where NaN is not special).
inline std::int64_t truncate_double(double value) {
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}
inline std::int64_t double_to_int8(double value) {
  if (!std::isfinite(value)) return -1;
  return truncate_double(value);
}

// The readers of a value record without text, as an Operand answers for its
// number kinds (an unknown kind gives 0.0, -1 and 0).
inline double number_as_double(std::uint32_t kind, double value_double, std::int64_t value_int8) {
  if (kind == kind_double) return value_double;
  if (kind == kind_int8 || kind == kind_date) return static_cast<double>(value_int8);
  return 0.0;
}
inline std::int64_t number_as_int8(std::uint32_t kind, double value_double, std::int64_t value_int8) {
  if (kind == kind_double) return double_to_int8(value_double);
  if (kind == kind_int8 || kind == kind_date) return value_int8;
  return -1;
}
inline std::int64_t number_as_nsec(std::uint32_t kind, double value_double, std::int64_t value_int8) {
  if (kind == kind_double) return truncate_double(value_double);
  if (kind == kind_int8 || kind == kind_date) return value_int8;
  return 0;
}

// The locale the user's settings name, built once; the classic locale when
// the environment names none that the C library knows.
const std::locale& user_locale();

// Raise the message exception of the library with the given text.
[[noreturn]] void throw_msg(const std::string& text);

// Raise the empty-pointer exception of a pointer to T.
template <class T>
[[noreturn]] void throw_null() {
  throw Qel::SharedPtrException<T>();
}

}  // namespace Qel::Expression::detail
