// The numeric rules of the math functions and of the numeric conversions, written once over any value type V
// that answers like an Operand and any result type R with the Operand setters
// (as operations.h does for the operators). The function tokens check their
// stack and argument kinds and then run these; the compiled program runs them
// over its plain value records. One-argument functions read x only.
#pragma once

#include <cmath>
#include <cstdint>

#include "evaluation.h"
#include "qel/core/float_text.h"

namespace Qel::Expression::detail {

// clang-format off
enum class MathFunction : std::uint8_t {
  acos, asin, atan, cos, cosh, exp, log, log10, sin, sinh, sqrt, tan, tanh,  // the C library's
  atan2, pwr, round,                                                         // two arguments
  ceiling, floor, int_part, fix, abs, sign, frac, is_finite,
  to_float, to_int, timestamp, to_date,  // the conversions with a numeric form
  count_
};
// clang-format on

inline constexpr bool takes_two(MathFunction f) {
  return f == MathFunction::atan2 || f == MathFunction::pwr || f == MathFunction::round;
}

// Whether the function's token pushes a fresh Operand (true) or a Constant.
inline constexpr bool makes_operand(MathFunction f) {
  return f <= MathFunction::pwr || f == MathFunction::int_part || f == MathFunction::fix ||
         f == MathFunction::timestamp;
}

inline double library_call(MathFunction f, double x) {
  switch (f) {
    case MathFunction::acos: return std::acos(x);
    case MathFunction::asin: return std::asin(x);
    case MathFunction::atan: return std::atan(x);
    case MathFunction::cos: return std::cos(x);
    case MathFunction::cosh: return std::cosh(x);
    case MathFunction::exp: return std::exp(x);
    case MathFunction::log: return std::log(x);
    case MathFunction::log10: return std::log10(x);
    case MathFunction::sin: return std::sin(x);
    case MathFunction::sinh: return std::sinh(x);
    case MathFunction::sqrt: return std::sqrt(x);
    case MathFunction::tan: return std::tan(x);
    default: return std::tanh(x);
  }
}

// x, or the two arguments as written: (y, x) for ATN2, (base, exponent) for
// PWR, (value, places) for Round; the second is read first, as the tokens
// always have.
template <MathFunction F, class V, class R>
void call_math(const V& x, const V& y, R& result) {
  if constexpr (F <= MathFunction::tanh) {
    result.set_value_double(library_call(F, x.get_value_double()), x.get_timestamp());
  } else if constexpr (F == MathFunction::atan2) {
    const double second = y.get_value_double();
    const double first = x.get_value_double();
    result.set_value_double(std::atan2(first, second), later_of(x.get_timestamp(), y.get_timestamp()));
  } else if constexpr (F == MathFunction::pwr) {
    const double exponent = y.get_value_double();
    const double base = x.get_value_double();
    result.set_value_double(std::pow(base, exponent), later_of(x.get_timestamp(), y.get_timestamp()));
  } else if constexpr (F == MathFunction::round) {
    const auto places = static_cast<std::int32_t>(static_cast<std::uint32_t>(y.get_value_int8()));
    result.set_value_double(Qel::round_double(x.get_value_double(), places), x.get_timestamp());
  } else if constexpr (F == MathFunction::ceiling) {
    result.set_value_int8(whole_to_int8(std::ceil(x.get_value_double())), x.get_timestamp());
  } else if constexpr (F == MathFunction::floor) {
    result.set_value_int8(whole_to_int8(std::floor(x.get_value_double())), x.get_timestamp());
  } else if constexpr (F == MathFunction::int_part) {
    double whole = 0.0;
    const double fraction = std::modf(x.get_value_double(), &whole);
    if (whole < 0 && fraction != 0.0) whole -= 1.0;
    result.set_value_int8(whole_to_int8(whole), x.get_timestamp());
  } else if constexpr (F == MathFunction::fix) {
    result.set_value_int8(x.get_value_int8(), x.get_timestamp());
  } else if constexpr (F == MathFunction::abs) {
    if (x.get_value_kind() == kind_double) {
      result.set_value_double(std::fabs(x.get_value_double()), x.get_timestamp());
    } else {
      const auto value = static_cast<std::uint64_t>(x.get_value_int8());
      const std::uint64_t magnitude = static_cast<std::int64_t>(value) < 0 ? 0 - value : value;
      result.set_value_int8(static_cast<std::int64_t>(magnitude), x.get_timestamp());
    }
  } else if constexpr (F == MathFunction::sign) {
    const double value = x.get_value_double();
    const int sign = value > 0 ? 1 : (value < 0 ? -1 : 0);
    if (x.get_value_kind() == kind_double) result.set_value_double(static_cast<double>(sign), x.get_timestamp());
    else result.set_value_int8(static_cast<std::int64_t>(sign), x.get_timestamp());
  } else if constexpr (F == MathFunction::frac) {
    if (x.get_value_kind() == kind_double) {
      double whole = 0.0;
      const double value = x.get_value_double();
      result.set_value_double(std::isinf(value) ? 0.0 : std::modf(value, &whole), x.get_timestamp());
    } else {
      result.set_value_int8(0, x.get_timestamp());
    }
  } else if constexpr (F == MathFunction::to_float) {
    result.set_value_double(x.get_value_double(), x.get_timestamp());
  } else if constexpr (F == MathFunction::to_int) {
    const double d = x.get_value_double();
    result.set_value_int8(std::isfinite(d) ? whole_to_int8(std::trunc(d)) : 0, x.get_timestamp());
  } else if constexpr (F == MathFunction::timestamp) {
    // The value itself is not read (an unset variable has a time stamp too).
    const TimeStamp stamp = x.get_timestamp();
    result.set_value_date(stamp, stamp);
  } else if constexpr (F == MathFunction::to_date) {
    result.set_value_date(x.get_value_nsec(), x.get_timestamp());
  } else {
    static_assert(F == MathFunction::is_finite);
    result.set_value_double(std::isfinite(x.get_value_double()) ? -1.0 : 0.0, x.get_timestamp());
  }
}

}  // namespace Qel::Expression::detail
