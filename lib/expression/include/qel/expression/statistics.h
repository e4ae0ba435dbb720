// Running statistics: function tokens that keep state across evaluations of
// one compiled expression. Each occurrence gets its own token (clone makes a
// fresh one in its initial state); reset() returns to that state.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>

#include "qel/expression/function.h"

namespace Qel::Expression {

class TokenFactory;

// Declares the catalogue entry and evaluation of a stateful function.
#define QEL_STATEFUL_FUNCTION_MEMBERS                                    \
 public:                                                               \
  static const FunctionInfo info;                                      \
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;

class AvgRun : public CountingFunction<AvgRun> {
  QEL_STATEFUL_FUNCTION_MEMBERS
  void reset() override;

 private:
  std::deque<double> window_;
  std::uint32_t next_slot_ = 0;
  double sum_ = std::numeric_limits<double>::quiet_NaN();
};

class MedianRun : public CountingFunction<MedianRun> {
  QEL_STATEFUL_FUNCTION_MEMBERS
  void reset() override { window_.clear(); }

 private:
  std::deque<double> window_;
};

class StdDev : public CountingFunction<StdDev> {
  QEL_STATEFUL_FUNCTION_MEMBERS
  void reset() override { window_.clear(); }

 private:
  std::list<double> window_;
};

// MaxRun and MinRun: the extreme of every value seen, of any kind.
template <class Derived, bool greatest>
class ExtremeRun : public CountingFunction<Derived> {
 public:
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  void reset() override;

 private:
  OperandValue extreme_{kind_double, std::numeric_limits<double>::quiet_NaN(), 0, {}};
  TimeStamp extreme_stamp_ = 0;
};

class MaxRun : public ExtremeRun<MaxRun, true> {
 public:
  static const FunctionInfo info;
};
class MinRun : public ExtremeRun<MinRun, false> {
 public:
  static const FunctionInfo info;
};

class Total : public CountingFunction<Total> {
  QEL_STATEFUL_FUNCTION_MEMBERS
  void reset() override { total_ = 0.0; }

 private:
  double total_ = std::numeric_limits<double>::quiet_NaN();
};

class Last : public CountingFunction<Last> {
  QEL_STATEFUL_FUNCTION_MEMBERS
  void reset() override;

 private:
  OperandValue last_value_{kind_double, std::numeric_limits<double>::quiet_NaN(), 0, {}};
  TimeStamp last_stamp_ = 0;
  bool has_value_ = false;
};

// Statistics over the values whose time stamps lie within an interval of
// the newest one; the time stamps and the interval are arguments.
enum class WindowStatistic { average, total, maximum, minimum, median, deviation };

template <class Derived, WindowStatistic statistic>
class OverTime : public CountingFunction<Derived> {
 public:
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  void reset() override { window_.clear(); }

 private:
  std::multimap<TimeStamp, OperandValue> window_;  // equal stamps in arrival order
};

#define QEL_OVER_TIME(Name, statistic)                 \
  class Name : public OverTime<Name, statistic> {       \
   public:                                              \
    static const FunctionInfo info;                     \
  };
QEL_OVER_TIME(AvgRunOverTime, WindowStatistic::average)
QEL_OVER_TIME(TotalOverTime, WindowStatistic::total)
QEL_OVER_TIME(MaxRunOverTime, WindowStatistic::maximum)
QEL_OVER_TIME(MinRunOverTime, WindowStatistic::minimum)
QEL_OVER_TIME(MedianRunOverTime, WindowStatistic::median)
QEL_OVER_TIME(StdDevOverTime, WindowStatistic::deviation)
#undef QEL_OVER_TIME

// The value from an interval before the newest, or a default until the
// history reaches that far back.
class ValueAtTime : public CountingFunction<ValueAtTime> {
  QEL_STATEFUL_FUNCTION_MEMBERS
  void reset() override;

 private:
  std::map<TimeStamp, OperandValue> history_;
  bool filling_ = true;
};

void add_statistics_tokens(TokenFactory& factory);

}  // namespace Qel::Expression
