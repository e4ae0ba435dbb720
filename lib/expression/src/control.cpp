#include "qel/expression/control.h"

#include <deque>
#include <limits>
#include <stdexcept>
#include <utility>

#include "evaluation.h"
#include "qel/expression/handler.h"

namespace Qel::Expression {

using namespace detail;

const FunctionInfo IIF::info{"IIF", cat_logical, 3, 3, {u"predicate", u"trueValue", u"falseValue"}, {}};
const FunctionInfo Switch::info{"SelectSwitch", cat_logical, 3, -1, {}, {}};
const FunctionInfo Alias::info{"Alias", cat_alias, 2, 2, {u"name", u"variable"}, {}};
const FunctionInfo ValueSynch::info{"ValueSynch", cat_alias, 2, 2, {u"name", u"variable"}, {}};
const FunctionInfo StartAtRecordFunction::info{
    "StartAtRecord", cat_query_range, 3, 3, {u"fileMark", u"recordNo", u"orderOption"},
    {arg_number, arg_number, arg_order_option}};
const FunctionInfo StartAtTimeFunction::info{
    "StartAtTime", cat_query_range, 2, 2, {u"time", u"orderOption"}, {arg_time, arg_order_option}};
const FunctionInfo StartAtNewestFunction::info{
    "StartAtNewest", cat_query_range, 1, 1, {u"orderOption"}, {arg_order_option}};
const FunctionInfo StartAfterNewestFunction::info{
    "StartAfterNewest", cat_query_range, 1, 1, {u"orderOption"}, {arg_order_option}};
const FunctionInfo StartRelativeToNewestFunction::info{
    "StartRelativeToNewest", cat_query_range, 2, 2, {u"interval", u"orderOption"},
    {arg_number, arg_order_option}};
const FunctionInfo StartAtOffsetFromNewestFunction::info{
    "StartAtOffsetFromNewest", cat_query_range, 2, 2, {u"count", u"orderOption"},
    {arg_number, arg_order_option}};
const FunctionInfo ReportOffsetFunction::info{
    "ReportOffset", cat_query_range, 1, 1, {u"interval"}, {arg_number}};

// ---- IIF ----

void IIF::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 3) throw_msg("Unable to perform IIF, stack size must be >= 3 to perform tertiary operations");
  const TokenPtr if_false = pop(stack);
  const TokenPtr if_true = pop(stack);
  const TokenPtr condition = pop(stack);
  const Operand& f = operand_of(if_false, nullptr);
  const Operand& t = operand_of(if_true, nullptr);
  const Operand& c = operand_of(condition, nullptr);
  const TimeStamp latest = later_of(later_of(c.get_timestamp(), t.get_timestamp()), f.get_timestamp());
  const Operand& chosen = c.get_value_int8() != 0 ? t : f;
  auto result = new_operand();
  result->set_value(chosen.get_value(), chosen.get_timestamp() != 0 ? chosen.get_timestamp() : latest);
  stack.push_back(std::move(result));
}

// ---- SelectSwitch ----

void Switch::evaluate(ValueStack& stack, ExpressionHandler&) {
  const std::int32_t n = argument_count_;
  if (stack.size() < static_cast<std::size_t>(n < 0 ? 0 : n))
    throw std::invalid_argument("Switch() requires at least " + std::to_string(n) + " arguments");
  if (n % 2 == 0) throw std::invalid_argument("Switch(): missing default value");
  if (n < 3) throw std::invalid_argument("Switch() requires at least one predicate, value, and default value");
  TokenPtr default_value = pop(stack);
  std::deque<std::pair<TokenPtr, TokenPtr>> pairs;  // (predicate, value) in source order
  for (std::int32_t i = 0; i < (n - 1) / 2; ++i) {
    TokenPtr value = pop(stack);
    TokenPtr predicate = pop(stack);
    pairs.emplace_front(std::move(predicate), std::move(value));
  }
  for (auto& [predicate, value] : pairs) {
    if (operand_of(predicate, nullptr).get_value_int8() != 0 && value) {
      stack.push_back(std::move(value));
      return;
    }
  }
  stack.push_back(std::move(default_value));
}

const char16_t* Switch::get_argument_name(std::int32_t index) const {
  if (argument_count_ == 0) return index == 0 ? u"predicate" : index == 1 ? u"value" : u"defaultValue";
  if (index + 1 == argument_count_) return u"default_value";
  return index % 2 != 0 ? u"value_i" : u"predicate_i";
}

// ---- Alias and ValueSynch ----

namespace {
std::shared_ptr<Variable> as_variable(const TokenPtr& token) {
  return std::dynamic_pointer_cast<Variable>(token);
}

// Replaces, in the handler's program, every variable named like the alias
// (other than the target itself) by make(), and forgets the alias's name.
template <class Make>
void replace_alias(ExpressionHandler& handler, const std::shared_ptr<Variable>& alias,
                   const TokenPtr& target, Make make) {
  for (TokenPtr& entry : handler.program()) {
    if (!entry) throw_null<Token>();
    if (!entry->is_variable() || entry == target) continue;
    const auto* variable = dynamic_cast<const Variable*>(entry.get());
    if (variable && names_equal(variable->get_name(), alias->get_name())) {
      entry = make();
      handler.variables().erase(alias->get_name());
    }
  }
}
}  // namespace

void Alias::evaluate(ValueStack& stack, ExpressionHandler& handler) {
  static const char* const message = "Alias(alias_name, var_name) requires two variable names";
  if (stack.size() < 2) throw_msg(message);
  const TokenPtr target = pop(stack);
  const auto alias = as_variable(pop(stack));
  if (!alias || !as_variable(target)) throw_msg(message);
  replace_alias(handler, alias, target, [&] { return target; });
}

void ValueSynch::evaluate(ValueStack& stack, ExpressionHandler& handler) {
  if (stack.size() < 2) throw std::invalid_argument("ValueSynch(alias_name, variable) requires two arguments");
  const TokenPtr target_token = pop(stack);
  const auto alias = as_variable(pop(stack));
  const auto target = as_variable(target_token);
  if (!alias || !target) throw std::invalid_argument("ValueSynch(alias_name, variable) requires two variable names");
  replace_alias(handler, alias, target_token, [&] { return std::make_shared<SynchVariable>(target); });
}

// ---- SynchVariable ----

SynchVariable::SynchVariable(std::shared_ptr<Variable> variable) : variable_(std::move(variable)) {}

void SynchVariable::format(std::ostream& out) const {
  if (!variable_) throw_null<Variable>();
  out << "SynchVariable(" << to_utf8(variable_->get_name()) << ')';
}

TokenPtr SynchVariable::clone() const {
  throw std::invalid_argument("cloning of SynchVariable not allowed");
}

const char16_t* SynchVariable::get_argument_name(std::int32_t) const {
  throw std::invalid_argument("invalid argument index");
}

void SynchVariable::record() {
  if (!variable_) throw_null<Variable>();
  if (!variable_->has_value()) return;
  const TimeStamp stamp = variable_->get_timestamp();
  std::int64_t fraction = stamp % 1000000000;
  if (fraction < 0) fraction += 1000000000;
  history_[stamp - fraction] = variable_->get_value();
  while (history_.size() > max_history) history_.erase(history_.begin());
}

void SynchVariable::prune(TimeStamp stamp) {
  while (!history_.empty() && history_.begin()->first <= stamp) history_.erase(history_.begin());
}

void SynchVariable::evaluate(ValueStack& stack, ExpressionHandler& handler) {
  TimeStamp common = std::numeric_limits<TimeStamp>::max();
  bool is_last = false;
  std::vector<SynchVariable*> synchs;
  for (const TokenPtr& token : handler.program()) {
    auto* synch = dynamic_cast<SynchVariable*>(token.get());
    if (!synch) continue;
    synchs.push_back(synch);
    synch->record();
    if (synch->history_.empty()) common = 0;
    else if (synch->history_.rbegin()->first < common) common = synch->history_.rbegin()->first;
    is_last = synch == this;
  }
  if (!variable_) throw_null<Variable>();
  variable_->reset();
  bool pushed = false;
  if (auto found = history_.find(common); found != history_.end()) {
    auto result = new_operand();
    result->set_value(found->second, found->first);
    stack.push_back(std::move(result));
    pushed = true;
  }
  if (is_last)
    for (SynchVariable* synch : synchs) synch->prune(common);
  if (!pushed) throw ExcSynchValues();
}

// ---- Query-range directives ----

void run_query_option(ValueStack& stack, ExpressionHandler& handler, std::size_t count,
                      const char* count_message, const char* operand_message, QueryOptionApply apply) {
  if (stack.size() < count) throw std::invalid_argument(count_message);
  std::vector<TokenPtr> hold(count);
  for (std::size_t i = count; i-- > 0;) hold[i] = pop(stack);
  std::vector<const Operand*> args(count);
  for (std::size_t i = 0; i < count; ++i)
    if (!hold[i]) throw_null<Token>();
  for (std::size_t i = 0; i < count; ++i) {
    args[i] = hold[i]->as_operand();
    if (!args[i]) throw std::invalid_argument(operand_message);
  }
  apply(args.data(), handler);
}

namespace {
// Writes the start option, marks the options as set and passes the order
// option on (which may refuse it after the rest was written).
void set_start(ExpressionHandler& handler, std::int32_t start_option, const Operand& order) {
  handler.options().start_option = start_option;
  handler.options().options_set = true;
  handler.set_order_option(order.get_value_int8());
}
}  // namespace

void StartAtRecordFunction::apply(const Operand* const* args, ExpressionHandler& handler) {
  handler.options().start_file_mark = static_cast<std::uint32_t>(args[0]->get_value_int8());
  handler.options().start_record_no = static_cast<std::uint32_t>(args[1]->get_value_int8());
  set_start(handler, 1, *args[2]);
}

void StartAtTimeFunction::apply(const Operand* const* args, ExpressionHandler& handler) {
  handler.options().start_time = args[0]->get_value_nsec();
  set_start(handler, 2, *args[1]);
}

void StartAtNewestFunction::apply(const Operand* const* args, ExpressionHandler& handler) {
  set_start(handler, 3, *args[0]);
}

void StartAfterNewestFunction::apply(const Operand* const* args, ExpressionHandler& handler) {
  set_start(handler, 4, *args[0]);
}

void StartRelativeToNewestFunction::apply(const Operand* const* args, ExpressionHandler& handler) {
  handler.options().interval = args[0]->get_value_int8();
  set_start(handler, 5, *args[1]);
}

void StartAtOffsetFromNewestFunction::apply(const Operand* const* args, ExpressionHandler& handler) {
  handler.options().offset = static_cast<std::uint32_t>(args[0]->get_value_int8());
  set_start(handler, 6, *args[1]);
}

void ReportOffsetFunction::apply(const Operand* const* args, ExpressionHandler& handler) {
  handler.options().report_offset = args[0]->get_value_int8();
  handler.options().options_set = true;
}

}  // namespace Qel::Expression
