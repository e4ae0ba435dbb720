#include "compiled.h"

#include <typeinfo>

#include "operations.h"
#include "qel/expression/control.h"
#include "qel/expression/operators.h"

namespace Qel::Expression::detail {

OperandValue Slot::record() const {
  if (whole) return *whole;
  OperandValue value;
  value.kind = kind;
  value.value_double = value_double;
  value.value_int8 = value_int8;
  return value;
}

namespace {

// The result setters over a slot: a fresh record of the kind the operator
// token would have made.
struct SlotWriter {
  Slot& slot;
  Origin origin;
  void set(std::uint32_t kind, double d, std::int64_t i, TimeStamp stamp) {
    slot.kind = kind;
    slot.whole = nullptr;
    slot.unset = false;
    slot.origin = origin;
    slot.source = -1;
    slot.value_double = d;
    slot.value_int8 = i;
    slot.stamp = stamp;
  }
  void set_value_double(double value, TimeStamp stamp) { set(kind_double, value, 0, stamp); }
  void set_value_int8(std::int64_t value, TimeStamp stamp) { set(kind_int8, -1.0, value, stamp); }
  void set_value_date(std::int64_t value, TimeStamp stamp) { set(kind_date, -1.0, value, stamp); }
  void set_value_string(const std::string&, TimeStamp) { throw Fallback{}; }
};

template <class Compute>
inline void apply_unary(Slot* top, Origin origin, Compute compute) {
  SlotWriter writer{top[-1], origin};
  compute(top[-1], writer);
}

}  // namespace

inline void CompiledProgram::load(const Leaf& leaf, Slot& slot) {
  const OperandValue& value = leaf.operand->value_record();
  slot.unset = leaf.variable != nullptr && !leaf.variable->has_value();
  if (!slot.unset && (value.kind == kind_string || value.kind > kind_date)) throw Fallback{};
  slot.kind = value.kind;
  slot.whole = &value;
  slot.origin = Origin::from_program;
  slot.source = leaf.source;
  slot.value_double = value.value_double;
  slot.value_int8 = value.value_int8;
  slot.stamp = leaf.operand->get_timestamp();
}

bool CompiledProgram::classify(const Token& token, Step& step) {
  static const struct {
    const std::type_info& type;
    Code code;
    std::int32_t count;
  } table[] = {
      {typeid(Addition), Code::add, 2},           {typeid(Subtraction), Code::subtract, 2},
      {typeid(Multiplication), Code::multiply, 2}, {typeid(Division), Code::divide, 2},
      {typeid(Modulo), Code::modulo, 2},          {typeid(Exponentiation), Code::power, 2},
      {typeid(IsEqual), Code::equal, 2},          {typeid(NotEqual), Code::not_equal, 2},
      {typeid(Greater), Code::greater, 2},        {typeid(Less), Code::less, 2},
      {typeid(GreaterEqual), Code::greater_equal, 2}, {typeid(LessEqual), Code::less_equal, 2},
      {typeid(AndOperator), Code::and_op, 2},     {typeid(OrOperator), Code::or_op, 2},
      {typeid(XOrOperator), Code::xor_op, 2},     {typeid(Equivalence), Code::eqv_op, 2},
      {typeid(Implication), Code::imp_op, 2},     {typeid(Negation), Code::negate, 1},
      {typeid(NotOperator), Code::not_op, 1},     {typeid(IIF), Code::iif, 3},
  };
  const std::type_info& type = typeid(token);
  step = Step{};
  if (type == typeid(Constant) || type == typeid(Operand) || type == typeid(Variable)) {
    step.b.operand = static_cast<const Operand*>(&token);
    if (type == typeid(Variable)) step.b.variable = static_cast<const Variable*>(&token);
    return true;
  }
  if (type == typeid(Switch)) {
    // Only counts that pass the token's own checks.
    const std::int32_t n = static_cast<const Switch&>(token).get_argument_count();
    if (n < 3 || n % 2 == 0) return false;
    step.code = Code::select;
    step.count = n;
    return true;
  }
  for (const auto& entry : table) {
    if (type == entry.type) {
      step.code = entry.code;
      step.count = entry.count;
      return true;
    }
  }
  return false;
}

void CompiledProgram::compile(const Program& program) {
  tokens_ = program;
  addresses_.clear();
  for (const TokenPtr& token : program) addresses_.push_back(token.get());
  steps_.clear();
  covered_ = false;
  std::size_t depth = 0, deepest = 0;
  for (std::size_t i = 0; i < program.size(); ++i) {
    Step step;
    if (!program[i] || !classify(*program[i], step)) return;
    if (step.code == Code::leaf) {
      step.b.source = static_cast<std::int32_t>(i);
      ++depth;
    } else {
      if (depth < static_cast<std::size_t>(step.count)) return;
      depth -= static_cast<std::size_t>(step.count) - 1;
    }
    if (depth > deepest) deepest = depth;
    // A binary step takes the operand tokens just before it as its leaves.
    if (step.count == 2 && !steps_.empty() && steps_.back().code == Code::leaf) {
      step.b = steps_.back().b;
      step.leaves = 1;
      steps_.pop_back();
      if (!steps_.empty() && steps_.back().code == Code::leaf) {
        step.a = steps_.back().b;
        step.leaves = 2;
        steps_.pop_back();
      }
    }
    steps_.push_back(step);
  }
  if (depth != 1) return;
  stack_.resize(deepest);
  covered_ = true;
}

bool CompiledProgram::matches(const Program& program) const {
  const std::size_t n = addresses_.size();
  if (program.size() != n) return false;
  const TokenPtr* tokens = program.data();
  const Token* const* addresses = addresses_.data();
  for (std::size_t i = 0; i < n; ++i)
    if (tokens[i].get() != addresses[i]) return false;
  return true;
}

const Slot* CompiledProgram::run() noexcept {
  if (!covered_) return nullptr;
  try {
    run_steps();
    return stack_.data();
  } catch (...) {
    return nullptr;
  }
}

void CompiledProgram::run_steps() {
  Slot* top = stack_.data();
  Slot leaves[2];  // operand tokens a binary step reads itself
  constexpr Origin constant = Origin::made_constant;
  constexpr Origin operand = Origin::made_operand;
  for (const Step& step : steps_) {
    if (step.code == Code::leaf) {
      load(step.b, *top++);
      continue;
    }
    if (step.count == 2) {
      // The arguments, from the stack or read from operand tokens; the
      // result takes the left argument's place (every rule reads its
      // arguments before it calls its one setter).
      const Slot* left;
      const Slot* right;
      Slot* result;
      if (step.leaves == 0) {
        left = result = top - 2;
        right = top - 1;
        --top;
      } else if (step.leaves == 1) {
        load(step.b, leaves[1]);
        left = result = top - 1;
        right = &leaves[1];
      } else {
        load(step.a, leaves[0]);
        load(step.b, leaves[1]);
        left = &leaves[0];
        right = &leaves[1];
        result = top++;
      }
      const bool modulo_or_power = step.code == Code::modulo || step.code == Code::power;
      SlotWriter writer{*result, step.code == Code::imp_op || modulo_or_power ? operand : constant};
      // When one argument is a double and neither is a text, +, -, *, / and
      // ^ all compute in doubles.
      if (step.code <= Code::power && step.code != Code::modulo &&
          (left->kind == kind_double || right->kind == kind_double) && left->kind <= kind_date &&
          right->kind <= kind_date && left->kind != kind_string && right->kind != kind_string &&
          !left->unset && !right->unset) {
        const double l = number_as_double(left->kind, left->value_double, left->value_int8);
        const double r = number_as_double(right->kind, right->value_double, right->value_int8);
        const TimeStamp stamp = later_of(left->stamp, right->stamp);
        double value;
        switch (step.code) {
          case Code::add: value = l + r; break;
          case Code::subtract: value = l - r; break;
          case Code::multiply: value = l * r; break;
          case Code::divide: value = r != 0 ? l / r : zero_divisor(l == 0); break;
          default: value = power(l, r); break;
        }
        writer.set_value_double(value, stamp);
        continue;
      }
      const BinaryArgs<Slot> ops(*left, *right);
      switch (step.code) {
        case Code::add: add_values(ops, writer); break;
        case Code::subtract: subtract_values(ops, writer); break;
        case Code::multiply: multiply_values(ops, writer); break;
        case Code::divide: divide_values(ops, writer); break;
        case Code::modulo: modulo_values(ops, writer); break;
        case Code::power: power_values(ops, writer); break;
        case Code::equal: compare_values(ops, Relation::equal, writer); break;
        case Code::not_equal: compare_values(ops, Relation::not_equal, writer); break;
        case Code::greater: compare_values(ops, Relation::greater, writer); break;
        case Code::less: compare_values(ops, Relation::less, writer); break;
        case Code::greater_equal: compare_values(ops, Relation::greater_equal, writer); break;
        case Code::less_equal: compare_values(ops, Relation::less_equal, writer); break;
        case Code::and_op: logical_values(ops, Logic::and_op, writer); break;
        case Code::or_op: logical_values(ops, Logic::or_op, writer); break;
        case Code::xor_op: logical_values(ops, Logic::xor_op, writer); break;
        case Code::eqv_op: logical_values(ops, Logic::eqv_op, writer); break;
        case Code::imp_op: logical_values(ops, Logic::imp_op, writer); break;
        default: throw Fallback{};
      }
      continue;
    }
    switch (step.code) {
      case Code::negate: apply_unary(top, constant, negate_value<Slot, SlotWriter>); break;
      case Code::not_op: apply_unary(top, operand, not_value<Slot, SlotWriter>); break;
      case Code::iif: {
        // Every argument has been computed; only the chosen one is read.
        Slot& condition = top[-3];
        const Slot& if_true = top[-2];
        const Slot& if_false = top[-1];
        const TimeStamp latest = later_of(later_of(condition.stamp, if_true.stamp), if_false.stamp);
        const Slot& chosen = condition.get_value_int8() != 0 ? if_true : if_false;
        chosen.check();
        Slot made = chosen;
        made.origin = operand;
        made.source = -1;
        made.stamp = chosen.stamp != 0 ? chosen.stamp : latest;
        condition = made;
        top -= 2;
        break;
      }
      case Code::select: {
        // The first true predicate in source order selects its value; the
        // value itself travels on, as the token pushes its argument.
        Slot* first = top - step.count;
        const Slot* chosen = &top[-1];
        for (std::int32_t k = 0; k < (step.count - 1) / 2; ++k) {
          if (first[2 * k].get_value_int8() != 0) {
            chosen = &first[2 * k + 1];
            break;
          }
        }
        *first = *chosen;
        top = first + 1;
        break;
      }
      default: throw Fallback{};
    }
  }
}

}  // namespace Qel::Expression::detail
