// Running statistics: function tokens that keep state across evaluations of
// one compiled expression. Each occurrence gets its own token (clone makes a
// fresh one in its initial state); reset() returns to that state.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <vector>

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

// Values of the current calendar period (or up to a raised reset flag),
// keyed by their time stamp less one second, oldest first.
class ResettableBase : public Function {
 public:
  bool needs_own_copy() const override { return true; }
  void begin_arguments() override { argument_count_ = 1; }
  void add_argument() override { ++argument_count_; }
  std::int32_t get_argument_count() const { return argument_count_; }
  void reset() override { values_.clear(); }
  // Offers one value under the reset rule of the option (1 hourly, 2 daily,
  // 3 monthly, 4 yearly, 5 weekly, 6 on the flag).
  void add_value(double number, TimeStamp stamp, std::int64_t option, std::int64_t flag);

 protected:
  // Checks the count, pops the arguments and offers the value; returns the
  // value's time stamp.
  TimeStamp take_value(ValueStack& stack, const char* count_error);
  std::multimap<TimeStamp, double> values_;
  std::int32_t argument_count_ = 0;
};

enum class PeriodStatistic { average, total, maximum, minimum, deviation };

template <class Derived, PeriodStatistic statistic>
class WithReset : public ResettableBase {
 public:
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  void format(std::ostream& out) const override { out << Derived::info.written_as; }
  std::int32_t get_category() const override { return Derived::info.category; }
  std::int32_t get_min_arguments() const override { return 3; }
  std::int32_t get_max_arguments() const override { return 4; }
  const char16_t* get_argument_name(std::int32_t index) const override;
  TokenPtr clone() const override {
    auto copy = std::make_shared<Derived>();
    copy->argument_count_ = argument_count_;
    return copy;
  }
};

#define QEL_WITH_RESET(Name, statistic)              \
  class Name : public WithReset<Name, statistic> {    \
   public:                                            \
    static const FunctionInfo info;                   \
  };
QEL_WITH_RESET(AvgRunOverTimeWithReset, PeriodStatistic::average)
QEL_WITH_RESET(TotalOverTimeWithReset, PeriodStatistic::total)
QEL_WITH_RESET(MaxRunOverTimeWithReset, PeriodStatistic::maximum)
QEL_WITH_RESET(MinRunOverTimeWithReset, PeriodStatistic::minimum)
QEL_WITH_RESET(StdDevOverTimeWithReset, PeriodStatistic::deviation)
#undef QEL_WITH_RESET

// Statistics across the arguments of one evaluation.
template <class Derived>
class SpatialFunction : public CountingFunction<Derived> {
 protected:
  // Checks the count and pops the arguments, last first.
  std::vector<TokenPtr> take_all(ValueStack& stack, const char* name) const;
};

class AvgSpa : public SpatialFunction<AvgSpa> {
  QEL_STATEFUL_FUNCTION_MEMBERS
  const char16_t* get_argument_name(std::int32_t) const override { return u"number"; }
};

template <class Derived, bool greatest>
class ExtremeSpa : public SpatialFunction<Derived> {
 public:
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  const char16_t* get_argument_name(std::int32_t) const override { return u"number"; }
};

class MaxSpa : public ExtremeSpa<MaxSpa, true> {
 public:
  static const FunctionInfo info;
};
class MinSpa : public ExtremeSpa<MinSpa, false> {
 public:
  static const FunctionInfo info;
};

void add_statistics_tokens(TokenFactory& factory);

}  // namespace Qel::Expression
