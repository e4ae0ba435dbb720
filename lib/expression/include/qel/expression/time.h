// Time functions of the expression language: reading, replacing, converting
// and formatting time stamps and dates.
#pragma once

#include <functional>

#include "qel/expression/function.h"

namespace Qel::Expression {

class TokenFactory;

QEL_EXPRESSION_FUNCTION(Timestamp)
QEL_EXPRESSION_FUNCTION(SetTimestamp)
QEL_EXPRESSION_FUNCTION(FormatTime)
// The current time as a date stamped with itself: SystemTime the library
// clock (local time), SystemTimeGmt UTC.
QEL_EXPRESSION_FUNCTION(SystemTime)
QEL_EXPRESSION_FUNCTION(SystemTimeGmt)

// Replaces the clock the two functions above read by one that answers UTC
// nanoseconds since 1990; SystemTime then adds the local zone's offset at
// that time unless the library clock is set to UTC. An empty function
// restores the system clock (Qel::LgrDate::now and Qel::LgrDate::system).
void set_utc_clock(std::function<TimeStamp()> utc_clock);

class ToDate : public StatelessFunction<ToDate> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  const char16_t* get_argument_name(std::int32_t index) const override;  // "unsupported argument index"
};

// The two time-zone conversions name their argument "valueTimestamp" at any index.
template <class Derived>
class ZoneFunction : public StatelessFunction<Derived> {
 public:
  const char16_t* get_argument_name(std::int32_t) const override { return u"valueTimestamp"; }
};

class GmtToLocal : public ZoneFunction<GmtToLocal> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
};

class LocalToGmt : public ZoneFunction<LocalToGmt> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
};

void add_time_tokens(TokenFactory& factory);

}  // namespace Qel::Expression
