#include "qel/expression/time.h"

#include <sstream>
#include <stdexcept>

#include "evaluation.h"
#include "functions.h"
#include "qel/core/lgr_date.h"
#include "qel/expression/factory.h"

namespace Qel::Expression {

using namespace detail;

namespace {

void push_date(ValueStack& stack, std::shared_ptr<Operand> result, std::int64_t date, TimeStamp stamp) {
  result->set_value_date(date, stamp);
  stack.push_back(std::move(result));
}

// GmtToLocal (sign 1) and LocalToGmt (sign -1): the date moved by the zone
// offset at that date, stamped with the input time.
void shift_zone(ValueStack& stack, const char* count_error, int sign) {
  if (stack.empty()) throw std::invalid_argument(count_error);
  const TokenPtr token = pop(stack);
  const std::int64_t d = operand_of(token, nullptr).get_value_nsec();
  const auto offset = static_cast<std::uint64_t>(LgrDate(d).gmt_offset());
  const std::uint64_t shifted = sign > 0 ? static_cast<std::uint64_t>(d) + offset : static_cast<std::uint64_t>(d) - offset;
  push_date(stack, new_operand(), static_cast<std::int64_t>(shifted), d);  // wraps at the ends of the range
}

std::function<TimeStamp()>& utc_clock() {
  static std::function<TimeStamp()> clock;
  return clock;
}

void push_now(ValueStack& stack, TimeStamp now) { push_date(stack, new_operand(), now, now); }

}  // namespace

void set_utc_clock(std::function<TimeStamp()> clock) { utc_clock() = std::move(clock); }

const FunctionInfo SystemTime::info{"SystemTime", cat_time, 0, 0, {}, {}};
const FunctionInfo SystemTimeGmt::info{"SystemTimeGmt", cat_time, 0, 0, {}, {}};

void SystemTime::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto& clock = utc_clock();
  if (!clock) return push_now(stack, LgrDate::now().get_nanoseconds());
  const TimeStamp utc = clock();
  if (LgrDate::get_clock_setting() == LgrDate::clock_utc) return push_now(stack, utc);
  push_now(stack, static_cast<TimeStamp>(static_cast<std::uint64_t>(utc) +
                                         static_cast<std::uint64_t>(LgrDate(utc).gmt_offset())));
}

void SystemTimeGmt::evaluate(ValueStack& stack, ExpressionHandler&) {
  const auto& clock = utc_clock();
  push_now(stack, clock ? clock() : LgrDate::system().get_nanoseconds());
}

const FunctionInfo Timestamp::info{"Timestamp", cat_time, 1, 1, {u"value"}, {}};
const FunctionInfo SetTimestamp::info{"SetTimestamp", cat_time, 2, 2, {u"value", u"value_timestamp"}, {}};
const FunctionInfo ToDate::info{"ToDate", cat_conversion, 1, 1, {u"value"}, {}};
const FunctionInfo GmtToLocal::info{"GmtToLocal", cat_time, 1, 1, {u"valueTimestamp"}, {}};
const FunctionInfo LocalToGmt::info{"LocalToGmt", cat_time, 1, 1, {u"valueTimestamp"}, {}};
const FunctionInfo FormatTime::info{"FormatTime", cat_time, 2, 2, {u"time", u"format"}, {}};

void Timestamp::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.empty()) throw_msg("Timestamp requires one parameter");
  const TokenPtr token = pop(stack);
  const Operand& x = operand_of(token, nullptr);
  auto result = new_operand();
  call_math<MathFunction::timestamp>(x, x, *result);
  stack.push_back(std::move(result));
}

void SetTimestamp::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 2) throw std::invalid_argument("SetTimestamp(value, timestamp) requires two values");
  const auto args = take<2>(stack);
  const Operand& value = operand_of(args[0], nullptr);
  const std::int64_t stamp = operand_of(args[1], nullptr).get_value_nsec();
  auto result = new_operand();
  result->set_value(value.get_value(), stamp);
  stack.push_back(std::move(result));
}

void ToDate::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.empty()) throw std::invalid_argument("ToDate() requires one parameter");
  const TokenPtr token = pop(stack);
  if (!token) throw_null<Token>();
  const Operand* x = token->as_operand();
  if (!x) throw std::invalid_argument("Expression syntax error - unable to perform ToDate");
  auto result = new_constant();
  call_math<MathFunction::to_date>(*x, *x, *result);
  stack.push_back(std::move(result));
}

const char16_t* ToDate::get_argument_name(std::int32_t index) const {
  if (index != 0) throw std::invalid_argument("unsupported argument index");
  return u"value";
}

void GmtToLocal::evaluate(ValueStack& stack, ExpressionHandler&) {
  shift_zone(stack, "GmtToLocal() requires one operand", 1);
}
void LocalToGmt::evaluate(ValueStack& stack, ExpressionHandler&) {
  shift_zone(stack, "LocalToGmt() requires one operand", -1);
}

void FormatTime::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 2) throw std::invalid_argument("FormatTime() requires two parameters");
  const auto args = take<2>(stack);
  const Operand& time = operand_of(args[0], nullptr);
  const std::string format = operand_of(args[1], nullptr).get_value_string();
  std::ostringstream out;
  out.imbue(user_locale());
  LgrDate(time.get_value_nsec()).format(out, StrAsc(format.c_str()));
  auto result = new_operand();
  result->set_value_string(out.str(), time.get_timestamp());
  stack.push_back(std::move(result));
}

void add_time_tokens(TokenFactory& factory) {
  factory.add_token(u"Timestamp", std::make_shared<Timestamp>());
  factory.add_token(u"SetTimestamp", std::make_shared<SetTimestamp>());
  factory.add_token(u"ToDate", std::make_shared<ToDate>());
  factory.add_token(u"GmtToLocal", std::make_shared<GmtToLocal>());
  factory.add_token(u"LocalToGmt", std::make_shared<LocalToGmt>());
  factory.add_token(u"FormatTime", std::make_shared<FormatTime>());
  factory.add_token(u"SystemTime", std::make_shared<SystemTime>());
  factory.add_token(u"SystemTimeGmt", std::make_shared<SystemTimeGmt>());
}

}  // namespace Qel::Expression
