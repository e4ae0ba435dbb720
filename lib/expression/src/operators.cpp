#include "qel/expression/operators.h"

#include <stdexcept>

#include "evaluation.h"
#include "operations.h"

namespace Qel::Expression {

using namespace detail;

namespace {

// "Unable to perform <name><suffix>, stack size must be >= 2 to perform binary operations"
[[noreturn]] void throw_binary_count(const char* name, const char* suffix) {
  throw_msg(std::string("Unable to perform ") + name + suffix +
            ", stack size must be >= 2 to perform binary operations");
}

// Both arguments of a binary operator: the tokens, held while the result is
// computed, and their operands.
struct Popped {
  TokenPtr left_token, right_token;
  const Operand* left;
  const Operand* right;
};

// Count check, both pops and the operand checks (checked: by name).
Popped pop_two(ValueStack& stack, const char* name, bool checked, const char* count_suffix = "") {
  if (stack.size() < 2) throw_binary_count(name, count_suffix);
  Popped popped;
  popped.right_token = pop(stack);
  popped.left_token = pop(stack);
  popped.left = &operand_of(popped.left_token, checked ? name : nullptr);
  popped.right = &operand_of(popped.right_token, checked ? name : nullptr);
  return popped;
}

// Pops two arguments, computes into a new result token of type Result (a
// Constant or a plain Operand) and pushes it.
template <class Result, class Compute>
void binary(ValueStack& stack, const char* name, bool checked, const char* count_suffix, Compute compute) {
  const Popped popped = pop_two(stack, name, checked, count_suffix);
  const BinaryArgs<Operand> ops(*popped.left, *popped.right);
  std::shared_ptr<Operand> result;
  if constexpr (std::is_same_v<Result, Constant>) result = new_constant();
  else result = new_operand();
  compute(ops, *result);
  stack.push_back(std::move(result));
}

void compare(ValueStack& stack, Relation relation, const char* name) {
  binary<Constant>(stack, name, true, " operation",
                   [relation](const BinaryArgs<Operand>& ops, Operand& r) { compare_values(ops, relation, r); });
}

void logical(ValueStack& stack, Logic logic, const char* name, bool checked) {
  auto compute = [logic](const BinaryArgs<Operand>& ops, Operand& r) { logical_values(ops, logic, r); };
  if (logic == Logic::imp_op) binary<Operand>(stack, name, checked, "", compute);
  else binary<Constant>(stack, name, checked, "", compute);
}

}  // namespace

void Addition::evaluate(ValueStack& stack, ExpressionHandler&) {
  binary<Constant>(stack, "addition", true, "", add_values<Operand, Operand>);
}

void Subtraction::evaluate(ValueStack& stack, ExpressionHandler&) {
  binary<Constant>(stack, "subtraction", true, "", subtract_values<Operand, Operand>);
}

void Multiplication::evaluate(ValueStack& stack, ExpressionHandler&) {
  binary<Constant>(stack, "multiplication", true, "", multiply_values<Operand, Operand>);
}

void Division::evaluate(ValueStack& stack, ExpressionHandler&) {
  binary<Constant>(stack, "division", true, "", divide_values<Operand, Operand>);
}

void Modulo::evaluate(ValueStack& stack, ExpressionHandler&) {
  binary<Operand>(stack, "modulo", true, "", modulo_values<Operand, Operand>);
}

const char16_t* Modulo::get_argument_name(std::int32_t index) const {
  if (index == 0) return u"dividend";
  if (index == 1) return u"divisor";
  throw std::invalid_argument("invalid argument index");
}

void Exponentiation::evaluate(ValueStack& stack, ExpressionHandler&) {
  binary<Operand>(stack, "Exponentiation", false, "", power_values<Operand, Operand>);
}

void Negation::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.empty()) throw_msg("Unable to perform negation, stack size must be >= 1 to perform unary operations");
  const TokenPtr token = pop(stack);
  const Operand& x = operand_of(token, "negation");
  auto result = new_constant();
  negate_value(x, *result);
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
  not_value(x, *result);
  stack.push_back(std::move(result));
}

}  // namespace Qel::Expression
