#include "qel/expression/operators.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "evaluation.h"
#include "qel/core/float_text.h"

namespace Qel::Expression {

using namespace detail;

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

// Signed 64-bit arithmetic that wraps on overflow.
std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
std::int64_t wrap_neg(std::int64_t a) { return wrap_sub(0, a); }
// Quotient and remainder truncated toward zero; the most negative integer
// divided by -1 wraps to itself with remainder 0 instead of trapping.
std::int64_t safe_div(std::int64_t a, std::int64_t b) { return b == -1 ? wrap_neg(a) : a / b; }
std::int64_t safe_rem(std::int64_t a, std::int64_t b) { return b == -1 ? 0 : a % b; }

// "Unable to perform <name><suffix>, stack size must be >= 2 to perform binary operations"
[[noreturn]] void throw_binary_count(const char* name, const char* suffix) {
  throw_msg(std::string("Unable to perform ") + name + suffix +
            ", stack size must be >= 2 to perform binary operations");
}

struct Operands {
  TokenPtr left_token, right_token;
  const Operand* left;
  const Operand* right;
  std::uint32_t kl, kr;
  TimeStamp stamp;
  bool either(std::uint32_t kind) const { return kl == kind || kr == kind; }
};

// Count check, both pops, operand checks (checked: by name) and the value kinds.
Operands pop_two(ValueStack& stack, const char* name, bool checked, const char* count_suffix = "") {
  if (stack.size() < 2) throw_binary_count(name, count_suffix);
  Operands ops;
  ops.right_token = pop(stack);
  ops.left_token = pop(stack);
  ops.left = &operand_of(ops.left_token, checked ? name : nullptr);
  ops.right = &operand_of(ops.right_token, checked ? name : nullptr);
  ops.kl = ops.left->get_value_kind();
  ops.kr = ops.right->get_value_kind();
  ops.stamp = later_of(ops.left->get_timestamp(), ops.right->get_timestamp());
  return ops;
}

// Comparison of doubles at 7 decimal places: -1, 0, 1, or 2 when unordered.
// Both values are rounded half away from zero, on either sign, as the core
// library's decimal comparison does.
int decimal_compare(double a, double b) {
  bool unordered = false;
  const std::int64_t r = Qel::compare_doubles(a, b, 7, unordered);
  if (unordered) return 2;
  return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

int fold(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<signed char>(c);
}

int text_compare(const std::string& a, const std::string& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = fold(a[i]), cb = fold(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

enum class Relation { equal, not_equal, greater, less, greater_equal, less_equal };

bool holds(Relation relation, int cmp) {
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

void compare(ValueStack& stack, Relation relation, const char* name) {
  const Operands ops = pop_two(stack, name, true, " operation");
  auto result = new_constant();
  const bool ordering = relation != Relation::equal && relation != Relation::not_equal;
  if (ops.kr == kind_double) {
    const bool r = holds(relation, decimal_compare(ops.left->get_value_double(), ops.right->get_value_double()));
    if (ordering) result->set_value_double(r ? -1.0 : 0.0, ops.stamp);
    else result->set_value_int8(r ? -1 : 0, ops.stamp);
  } else if (ops.kr == kind_int8 || ops.kr == kind_date) {
    if (relation == Relation::not_equal) {
      const bool different = !(ops.left->get_value_double() == ops.right->get_value_double());
      result->set_value_double(different ? -1.0 : 0.0, ops.stamp);
    } else {
      const std::int64_t l = ops.left->get_value_int8(), r = ops.right->get_value_int8();
      result->set_value_int8(holds(relation, l == r ? 0 : (l < r ? -1 : 1)) ? -1 : 0, ops.stamp);
    }
  } else {
    const int cmp = text_compare(ops.left->get_value_string(), ops.right->get_value_string());
    result->set_value_int8(holds(relation, cmp) ? -1 : 0, ops.stamp);
  }
  stack.push_back(std::move(result));
}

// A zero divisor: NaN for a zero dividend, else plus infinity.
double zero_divisor(bool dividend_is_zero) { return dividend_is_zero ? nan_value : inf_value; }

}  // namespace

void Addition::evaluate(ValueStack& stack, ExpressionHandler&) {
  const Operands ops = pop_two(stack, "addition", true);
  auto result = new_constant();
  if (ops.either(kind_string))
    result->set_value_string(ops.left->get_value_string() + ops.right->get_value_string(), ops.stamp);
  else if (ops.either(kind_double))
    result->set_value_double(ops.left->get_value_double() + ops.right->get_value_double(), ops.stamp);
  else if (ops.either(kind_date))
    result->set_value_date(wrap_add(ops.left->get_value_nsec(), ops.right->get_value_nsec()), ops.stamp);
  else if (ops.either(kind_int8))
    result->set_value_int8(wrap_add(ops.left->get_value_int8(), ops.right->get_value_int8()), ops.stamp);
  else
    throw std::invalid_argument("unsupported addition argument types");
  stack.push_back(std::move(result));
}

void Subtraction::evaluate(ValueStack& stack, ExpressionHandler&) {
  const Operands ops = pop_two(stack, "subtraction", true);
  auto result = new_constant();
  if (ops.either(kind_double))
    result->set_value_double(ops.left->get_value_double() - ops.right->get_value_double(), ops.stamp);
  else if (ops.either(kind_date))
    result->set_value_date(wrap_sub(ops.left->get_value_nsec(), ops.right->get_value_nsec()), ops.stamp);
  else if (ops.either(kind_int8))
    result->set_value_int8(wrap_sub(ops.left->get_value_int8(), ops.right->get_value_int8()), ops.stamp);
  else
    throw std::invalid_argument("invalid subtraction operand types");
  stack.push_back(std::move(result));
}

void Multiplication::evaluate(ValueStack& stack, ExpressionHandler&) {
  const Operands ops = pop_two(stack, "multiplication", true);
  auto result = new_constant();
  if (ops.either(kind_date) && !ops.either(kind_double))
    result->set_value_date(wrap_mul(ops.left->get_value_nsec(), ops.right->get_value_nsec()), ops.stamp);
  else if (ops.either(kind_int8) && !ops.either(kind_double))
    result->set_value_int8(wrap_mul(ops.left->get_value_int8(), ops.right->get_value_int8()), ops.stamp);
  else if (ops.kl <= kind_date && ops.kr <= kind_date)
    result->set_value_double(ops.left->get_value_double() * ops.right->get_value_double(), ops.stamp);
  else
    throw std::invalid_argument("invalid multiply operand types");
  stack.push_back(std::move(result));
}

void Division::evaluate(ValueStack& stack, ExpressionHandler&) {
  const Operands ops = pop_two(stack, "division", true);
  auto result = new_constant();
  if (ops.either(kind_double) || (ops.kl == kind_string && ops.kr == kind_string)) {
    const double divisor = ops.right->get_value_double();
    const double dividend = ops.left->get_value_double();
    result->set_value_double(divisor != 0 ? dividend / divisor : zero_divisor(dividend == 0), ops.stamp);
  } else if (ops.either(kind_date)) {
    // The divisor is tested in the form it is divided in.
    const std::int64_t divisor = ops.right->get_value_nsec();
    const std::int64_t dividend = ops.left->get_value_nsec();
    if (divisor != 0) result->set_value_int8(safe_div(dividend, divisor), ops.stamp);
    else result->set_value_double(zero_divisor(dividend == 0), ops.stamp);
  } else if (ops.either(kind_int8)) {
    const std::int64_t divisor = ops.right->get_value_int8();
    const std::int64_t dividend = ops.left->get_value_int8();
    if (divisor != 0) result->set_value_int8(safe_div(dividend, divisor), ops.stamp);
    else result->set_value_double(zero_divisor(dividend == 0), ops.stamp);
  } else {
    throw std::invalid_argument("invalid divide operand types");
  }
  stack.push_back(std::move(result));
}

void Modulo::evaluate(ValueStack& stack, ExpressionHandler&) {
  const Operands ops = pop_two(stack, "modulo", true);
  auto result = new_operand();
  const bool left_numeric = ops.kl == kind_double || ops.kl == kind_int8 || ops.kl == kind_date;
  if ((ops.kr == kind_double && left_numeric) || (ops.kr == kind_int8 && ops.kl == kind_double)) {
    result->set_value_double(std::fmod(ops.left->get_value_double(), ops.right->get_value_double()),
                             ops.stamp);
  } else if (ops.kr == kind_int8 && (ops.kl == kind_int8 || ops.kl == kind_date)) {
    // A zero divisor gives NaN, as the double form does, instead of trapping.
    const std::int64_t divisor = ops.right->get_value_int8();
    if (divisor == 0) result->set_value_double(nan_value, ops.stamp);
    else result->set_value_int8(safe_rem(ops.left->get_value_int8(), divisor), ops.stamp);
  } else {
    throw_msg("Unsupported modulo operand type");
  }
  stack.push_back(std::move(result));
}

const char16_t* Modulo::get_argument_name(std::int32_t index) const {
  if (index == 0) return u"dividend";
  if (index == 1) return u"divisor";
  throw std::invalid_argument("invalid argument index");
}

void Exponentiation::evaluate(ValueStack& stack, ExpressionHandler&) {
  const Operands ops = pop_two(stack, "Exponentiation", false);
  auto result = new_operand();
  result->set_value_double(std::pow(ops.left->get_value_double(), ops.right->get_value_double()), ops.stamp);
  stack.push_back(std::move(result));
}

void Negation::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.empty()) throw_msg("Unable to perform negation, stack size must be >= 1 to perform unary operations");
  const TokenPtr token = pop(stack);
  const Operand& x = operand_of(token, "negation");
  auto result = new_constant();
  switch (x.get_value_kind()) {
    case kind_double: result->set_value_double(x.get_value_double() * -1.0, x.get_timestamp()); break;
    case kind_int8: result->set_value_int8(wrap_neg(x.get_value_int8()), x.get_timestamp()); break;
    case kind_date: result->set_value_date(wrap_neg(x.get_value_nsec()), x.get_timestamp()); break;
    default: throw_msg("Invalid negation operand");
  }
  stack.push_back(std::move(result));
}

void Negation::format(std::ostream& out) const { out << to_utf8(name_); }

void IsEqual::evaluate(ValueStack& stack, ExpressionHandler&) { compare(stack, Relation::equal, "="); }
void NotEqual::evaluate(ValueStack& stack, ExpressionHandler&) { compare(stack, Relation::not_equal, "<>"); }
void Greater::evaluate(ValueStack& stack, ExpressionHandler&) { compare(stack, Relation::greater, ">"); }
void Less::evaluate(ValueStack& stack, ExpressionHandler&) { compare(stack, Relation::less, "<"); }
void GreaterEqual::evaluate(ValueStack& stack, ExpressionHandler&) {
  compare(stack, Relation::greater_equal, ">=");
}
void LessEqual::evaluate(ValueStack& stack, ExpressionHandler&) { compare(stack, Relation::less_equal, "<="); }

namespace {
enum class Logic { and_op, or_op, xor_op, eqv_op, imp_op };

void logical(ValueStack& stack, Logic logic, const char* name, bool checked) {
  const Operands ops = pop_two(stack, name, checked);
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
  if (logic == Logic::imp_op) {
    auto result = new_operand();
    result->set_value_int8(value, ops.stamp);
    stack.push_back(std::move(result));
  } else {
    auto result = new_constant();
    result->set_value_int8(value, ops.stamp);
    stack.push_back(std::move(result));
  }
}
}  // namespace

void AndOperator::evaluate(ValueStack& stack, ExpressionHandler&) { logical(stack, Logic::and_op, "AND", true); }
void OrOperator::evaluate(ValueStack& stack, ExpressionHandler&) { logical(stack, Logic::or_op, "OR", true); }
void XOrOperator::evaluate(ValueStack& stack, ExpressionHandler&) { logical(stack, Logic::xor_op, "XOR", true); }
void Equivalence::evaluate(ValueStack& stack, ExpressionHandler&) { logical(stack, Logic::eqv_op, "EQV", true); }
void Implication::evaluate(ValueStack& stack, ExpressionHandler&) { logical(stack, Logic::imp_op, "IMP", false); }

void NotOperator::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.empty()) throw_msg("Unable to perform NOT, stack size must be >= 1 to perform unary operations");
  const TokenPtr token = pop(stack);
  const Operand& x = operand_of(token, nullptr);
  auto result = new_operand();
  switch (x.get_value_kind()) {
    case kind_int8:
    case kind_string:
    case kind_date: result->set_value_int8(~x.get_value_int8(), x.get_timestamp()); break;
    case kind_double: {
      const double value = x.get_value_double();
      if (std::isfinite(value)) result->set_value_double(static_cast<double>(~truncate_double(value)), x.get_timestamp());
      else result->set_value_double(value, x.get_timestamp());
      break;
    }
    default: throw_msg("Incompatible NOT operand type");
  }
  stack.push_back(std::move(result));
}

}  // namespace Qel::Expression
