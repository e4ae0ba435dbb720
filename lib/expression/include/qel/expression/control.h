// Control tokens: IIF, SelectSwitch, Alias, ValueSynch with the synchronised
// variable it plants, and the query-range directives.
#pragma once

#include <map>
#include <stdexcept>

#include "qel/core/exceptions.h"
#include "qel/expression/function.h"

namespace Qel::Expression {

// No synchronised value exists yet for a ValueSynch input.
class ExcSynchValues : public Qel::MsgExcept {
 public:
  ExcSynchValues() : Qel::MsgExcept("No matching values for ValueSynch()") {}
};

class IIF : public StatelessFunction<IIF> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
};

// SelectSwitch(predicate_1, value_1, ..., predicate_k, value_k, default_value)
class Switch : public CountingFunction<Switch> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  const char16_t* get_argument_name(std::int32_t index) const override;
};

// Alias(alias_name, var_name): the alias means the variable from then on.
class Alias : public StatelessFunction<Alias> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  bool is_directive() const override { return true; }
  bool is_alias() const override { return true; }
};

// ValueSynch(alias_name, variable): uses of the alias read the variable's
// values only at a time stamp that every synchronised input has reached.
class ValueSynch : public StatelessFunction<ValueSynch> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  bool is_directive() const override { return true; }
  bool is_value_synch() const override { return true; }
};

class SynchVariable : public Function {
 public:
  static constexpr std::size_t max_history = 100000;
  using History = std::map<TimeStamp, OperandValue>;

  explicit SynchVariable(std::shared_ptr<Variable> variable);
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  void format(std::ostream& out) const override;
  TokenPtr clone() const override;  // raises: a synchronised variable has one history
  void reset() override { history_.clear(); }
  std::int32_t get_min_arguments() const override { return 0; }
  const char16_t* get_argument_name(std::int32_t index) const override;

  // Takes the variable's current value into the history (keyed by its time
  // stamp cut to the whole second), when it has one.
  void record();
  // Removes every entry whose key is at or before the stamp.
  void prune(TimeStamp stamp);
  const History& history() const { return history_; }
  const std::shared_ptr<Variable>& variable() const { return variable_; }

 private:
  std::shared_ptr<Variable> variable_;
  History history_;
};

// The directives that set the handler's data-request options. Each checks
// the stack (count, then empty entries, then non-operands), pops its
// arguments and hands them, in source order, to its apply().
using QueryOptionApply = void (*)(const Operand* const* args, ExpressionHandler& handler);
void run_query_option(ValueStack& stack, ExpressionHandler& handler, std::size_t count,
                      const char* count_message, const char* operand_message, QueryOptionApply apply);

template <class Derived>
class QueryOptionFunction : public StatelessFunction<Derived> {
 public:
  bool is_directive() const override { return true; }
  bool is_query_option() const override { return true; }
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override {
    run_query_option(stack, handler, static_cast<std::size_t>(Derived::info.min_arguments),
                     Derived::count_message, Derived::operand_message, &Derived::apply);
  }
};

#define QEL_EXPRESSION_QUERY_OPTION(Class, CountMessage, OperandMessage)          \
  class Class : public QueryOptionFunction<Class> {                               \
   public:                                                                        \
    static const FunctionInfo info;                                               \
    static constexpr const char* count_message = CountMessage;                    \
    static constexpr const char* operand_message = OperandMessage;                \
    static void apply(const Operand* const* args, ExpressionHandler& handler);    \
  };

QEL_EXPRESSION_QUERY_OPTION(StartAtRecordFunction, "StartAtRecord() requires at least three operands",
                            "invalid operands for StartAtRecord")
QEL_EXPRESSION_QUERY_OPTION(StartAtTimeFunction, "StartAtTime() requires at least two operands",
                            "invalid operands for StartAtTime")
QEL_EXPRESSION_QUERY_OPTION(StartAtNewestFunction, "StartAtNewest() requires at least one operand",
                            "invalid operands for StartAtNewest")
QEL_EXPRESSION_QUERY_OPTION(StartAfterNewestFunction, "StartAfterNewest() requires at least one operand",
                            "invalid operands for StartAfterNewest")
QEL_EXPRESSION_QUERY_OPTION(StartRelativeToNewestFunction,
                            "StartRelativeToNewest() requires at least two operands",
                            "invalid operands for StartRelativeToNewest")
QEL_EXPRESSION_QUERY_OPTION(StartAtOffsetFromNewestFunction,
                            "StartAtOffsetFromNewest() requires at least two operands",
                            "invalid operands for StartAtOffsetFromNewest()")
QEL_EXPRESSION_QUERY_OPTION(ReportOffsetFunction, "ReportOffset() requires one operand",
                            "invalid operand type for ReportOffset()")

#undef QEL_EXPRESSION_QUERY_OPTION

}  // namespace Qel::Expression
