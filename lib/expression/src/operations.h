// The arithmetic, comparison and logical rules of the operators, written once
// over any value type V that answers like an Operand (get_value_kind,
// get_value_double, get_value_int8, get_value_nsec, get_value_string,
// get_timestamp) and any result type R with the Operand setters. The operator
// tokens run them over Operand tokens; the compiled program over its plain
// value records.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "evaluation.h"
#include "qel/core/float_text.h"
#include "qel/expression/token.h"

namespace Qel::Expression::detail {

inline constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf_value = std::numeric_limits<double>::infinity();

// Signed 64-bit arithmetic that wraps on overflow.
inline std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
inline std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
inline std::int64_t wrap_neg(std::int64_t a) { return wrap_sub(0, a); }
// Quotient and remainder truncated toward zero; the most negative integer
// divided by -1 wraps to itself with remainder 0 instead of trapping.
inline std::int64_t safe_div(std::int64_t a, std::int64_t b) { return b == -1 ? wrap_neg(a) : a / b; }
inline std::int64_t safe_rem(std::int64_t a, std::int64_t b) { return b == -1 ? 0 : a % b; }

// x to the power y. A square of a number of at most 26 significant bits is
// exact as a product, and pow() gives that exact value too, so it is
// multiplied; everything else goes to pow().
inline bool squares_exactly(double x, double y) {
  if (y != 2.0) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  // Normal numbers well inside the range whose low 27 fraction bits are 0.
  return (bits & ((std::uint64_t{1} << 27) - 1)) == 0 && exponent > 0x3FF - 500 && exponent < 0x3FF + 500;
}
inline double power(double x, double y) { return squares_exactly(x, y) ? x * x : std::pow(x, y); }

// A zero divisor: NaN for a zero dividend, else plus infinity.
inline double zero_divisor(bool dividend_is_zero) { return dividend_is_zero ? nan_value : inf_value; }

// The two arguments of a binary operator, already popped and checked.
template <class V>
struct BinaryArgs {
  const V* left;
  const V* right;
  std::uint32_t kl, kr;
  TimeStamp stamp;
  BinaryArgs(const V& l, const V& r)
      : left(&l), right(&r), kl(l.get_value_kind()), kr(r.get_value_kind()),
        stamp(later_of(l.get_timestamp(), r.get_timestamp())) {}
  bool either(std::uint32_t kind) const { return kl == kind || kr == kind; }
};

template <class V, class R>
void add_values(const BinaryArgs<V>& ops, R& result) {
  if (ops.either(kind_string))
    result.set_value_string(ops.left->get_value_string() + ops.right->get_value_string(), ops.stamp);
  else if (ops.either(kind_double))
    result.set_value_double(ops.left->get_value_double() + ops.right->get_value_double(), ops.stamp);
  else if (ops.either(kind_date))
    result.set_value_date(wrap_add(ops.left->get_value_nsec(), ops.right->get_value_nsec()), ops.stamp);
  else if (ops.either(kind_int8))
    result.set_value_int8(wrap_add(ops.left->get_value_int8(), ops.right->get_value_int8()), ops.stamp);
  else
    throw std::invalid_argument("unsupported addition argument types");
}

template <class V, class R>
void subtract_values(const BinaryArgs<V>& ops, R& result) {
  if (ops.either(kind_double))
    result.set_value_double(ops.left->get_value_double() - ops.right->get_value_double(), ops.stamp);
  else if (ops.either(kind_date))
    result.set_value_date(wrap_sub(ops.left->get_value_nsec(), ops.right->get_value_nsec()), ops.stamp);
  else if (ops.either(kind_int8))
    result.set_value_int8(wrap_sub(ops.left->get_value_int8(), ops.right->get_value_int8()), ops.stamp);
  else
    throw std::invalid_argument("invalid subtraction operand types");
}

template <class V, class R>
void multiply_values(const BinaryArgs<V>& ops, R& result) {
  if (ops.either(kind_date) && !ops.either(kind_double))
    result.set_value_date(wrap_mul(ops.left->get_value_nsec(), ops.right->get_value_nsec()), ops.stamp);
  else if (ops.either(kind_int8) && !ops.either(kind_double))
    result.set_value_int8(wrap_mul(ops.left->get_value_int8(), ops.right->get_value_int8()), ops.stamp);
  else if (ops.kl <= kind_date && ops.kr <= kind_date)
    result.set_value_double(ops.left->get_value_double() * ops.right->get_value_double(), ops.stamp);
  else
    throw std::invalid_argument("invalid multiply operand types");
}

template <class V, class R>
void divide_values(const BinaryArgs<V>& ops, R& result) {
  if (ops.either(kind_double) || (ops.kl == kind_string && ops.kr == kind_string)) {
    const double divisor = ops.right->get_value_double();
    const double dividend = ops.left->get_value_double();
    result.set_value_double(divisor != 0 ? dividend / divisor : zero_divisor(dividend == 0), ops.stamp);
  } else if (ops.either(kind_date)) {
    // The divisor is tested in the form it is divided in.
    const std::int64_t divisor = ops.right->get_value_nsec();
    const std::int64_t dividend = ops.left->get_value_nsec();
    if (divisor != 0) result.set_value_int8(safe_div(dividend, divisor), ops.stamp);
    else result.set_value_double(zero_divisor(dividend == 0), ops.stamp);
  } else if (ops.either(kind_int8)) {
    const std::int64_t divisor = ops.right->get_value_int8();
    const std::int64_t dividend = ops.left->get_value_int8();
    if (divisor != 0) result.set_value_int8(safe_div(dividend, divisor), ops.stamp);
    else result.set_value_double(zero_divisor(dividend == 0), ops.stamp);
  } else {
    throw std::invalid_argument("invalid divide operand types");
  }
}

template <class V, class R>
void modulo_values(const BinaryArgs<V>& ops, R& result) {
  const bool left_numeric = ops.kl == kind_double || ops.kl == kind_int8 || ops.kl == kind_date;
  if ((ops.kr == kind_double && left_numeric) || (ops.kr == kind_int8 && ops.kl == kind_double)) {
    result.set_value_double(std::fmod(ops.left->get_value_double(), ops.right->get_value_double()), ops.stamp);
  } else if (ops.kr == kind_int8 && (ops.kl == kind_int8 || ops.kl == kind_date)) {
    // A zero divisor gives NaN, as the double form does, instead of trapping.
    const std::int64_t divisor = ops.right->get_value_int8();
    if (divisor == 0) result.set_value_double(nan_value, ops.stamp);
    else result.set_value_int8(safe_rem(ops.left->get_value_int8(), divisor), ops.stamp);
  } else {
    throw_msg("Unsupported modulo operand type");
  }
}

template <class V, class R>
void power_values(const BinaryArgs<V>& ops, R& result) {
  result.set_value_double(power(ops.left->get_value_double(), ops.right->get_value_double()), ops.stamp);
}

// Comparison of doubles at 7 decimal places: -1, 0, 1, or 2 when unordered.
// Both values are rounded half away from zero, on either sign, as the core
// library's decimal comparison does.
inline int decimal_compare(double a, double b) {
  // Each value rounds by at most one unit of the seventh place (half a unit,
  // or one where the scaled value is so large that adding a half rounds to
  // even), so scaled values more than two units apart keep their order; an
  // infinity against a finite value lands here too. NaN and two infinities
  // fail both tests and take the full comparison.
  const double scaled_a = a * 1e7, scaled_b = b * 1e7;
  if (scaled_b - scaled_a > 2.0) return -1;
  if (scaled_a - scaled_b > 2.0) return 1;
  bool unordered = false;
  const std::int64_t r = Qel::compare_doubles(a, b, 7, unordered);
  if (unordered) return 2;
  return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

enum class Relation { equal, not_equal, greater, less, greater_equal, less_equal };

inline bool holds(Relation relation, int cmp) {
  switch (relation) {
    case Relation::equal: return cmp == 0;
    case Relation::not_equal: return cmp == -1 || cmp == 1;
    case Relation::greater: return cmp == 1;
    case Relation::less: return cmp == -1;
    case Relation::greater_equal: return cmp == 0 || cmp == 1;
    case Relation::less_equal: return cmp == 0 || cmp == -1;
  }
  return false;
}

template <class V, class R>
void compare_values(const BinaryArgs<V>& ops, Relation relation, R& result) {
  const bool ordering = relation != Relation::equal && relation != Relation::not_equal;
  if (ops.kr == kind_double) {
    const bool r = holds(relation, decimal_compare(ops.left->get_value_double(), ops.right->get_value_double()));
    if (ordering) result.set_value_double(r ? -1.0 : 0.0, ops.stamp);
    else result.set_value_int8(r ? -1 : 0, ops.stamp);
  } else if (ops.kr == kind_int8 || ops.kr == kind_date) {
    if (relation == Relation::not_equal) {
      const bool different = !(ops.left->get_value_double() == ops.right->get_value_double());
      result.set_value_double(different ? -1.0 : 0.0, ops.stamp);
    } else {
      const std::int64_t l = ops.left->get_value_int8(), r = ops.right->get_value_int8();
      result.set_value_int8(holds(relation, l == r ? 0 : (l < r ? -1 : 1)) ? -1 : 0, ops.stamp);
    }
  } else {
    const int cmp = compare_folded(ops.left->get_value_string(), ops.right->get_value_string());
    result.set_value_int8(holds(relation, cmp) ? -1 : 0, ops.stamp);
  }
}

enum class Logic { and_op, or_op, xor_op, eqv_op, imp_op };

template <class V, class R>
void logical_values(const BinaryArgs<V>& ops, Logic logic, R& result) {
  if (logic == Logic::xor_op && ops.either(kind_string)) throw_msg("Incompatible XOR operand types");
  const std::int64_t l = ops.left->get_value_int8(), r = ops.right->get_value_int8();
  std::int64_t value = 0;
  switch (logic) {
    case Logic::and_op: value = l & r; break;
    case Logic::or_op: value = l | r; break;
    case Logic::xor_op: value = l ^ r; break;
    case Logic::eqv_op: value = ~(l ^ r); break;
    case Logic::imp_op: value = ~l | r; break;
  }
  result.set_value_int8(value, ops.stamp);
}

template <class V, class R>
void negate_value(const V& x, R& result) {
  switch (x.get_value_kind()) {
    case kind_double: result.set_value_double(x.get_value_double() * -1.0, x.get_timestamp()); break;
    case kind_int8: result.set_value_int8(wrap_neg(x.get_value_int8()), x.get_timestamp()); break;
    case kind_date: result.set_value_date(wrap_neg(x.get_value_nsec()), x.get_timestamp()); break;
    default: throw_msg("Invalid negation operand");
  }
}

template <class V, class R>
void not_value(const V& x, R& result) {
  switch (x.get_value_kind()) {
    case kind_int8:
    case kind_string:
    case kind_date: result.set_value_int8(~x.get_value_int8(), x.get_timestamp()); break;
    case kind_double: {
      const double value = x.get_value_double();
      if (std::isfinite(value)) result.set_value_double(static_cast<double>(~truncate_double(value)), x.get_timestamp());
      else result.set_value_double(value, x.get_timestamp());
      break;
    }
    default: throw_msg("Incompatible NOT operand type");
  }
}

}  // namespace Qel::Expression::detail
