#include "qel/expression/statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluation.h"
#include "spatial.h"
#include "qel/core/lgr_date.h"
#include "qel/expression/factory.h"

namespace Qel::Expression {

using namespace detail;

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

void push_double(ValueStack& stack, std::shared_ptr<Operand> result, double value, TimeStamp stamp) {
  result->set_value_double(value, stamp);
  stack.push_back(std::move(result));
}

void push_value(ValueStack& stack, const OperandValue& value, TimeStamp stamp) {
  auto result = new_operand();
  result->set_value(value, stamp);
  stack.push_back(std::move(result));
}

const std::vector<const char16_t*> number_count{u"number", u"count"};
const std::vector<const char16_t*> number{u"number"};

}  // namespace

const FunctionInfo AvgRun::info{"AvgRun", cat_statistics, 2, 2, number_count, {}};
const FunctionInfo MedianRun::info{"MedianRun", cat_statistics, 2, 2, number_count, {}};
const FunctionInfo StdDev::info{"StdDev", cat_statistics, 2, 2, number_count, {}};
const FunctionInfo MaxRun::info{"MaxRun", cat_statistics, 1, 1, number, {}};
const FunctionInfo MinRun::info{"MinRun", cat_statistics, 1, 1, number, {}};
const FunctionInfo Total::info{"Total", cat_statistics, 1, 1, number, {}};
const FunctionInfo Last::info{"Last", cat_statistics, 1, 1, {u"value"}, {}};

void AvgRun::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 2) throw_msg("AvgRun() requires two parameters");
  const auto args = take<2>(stack);
  const Operand& x = operand_of(args[0], nullptr);
  // Only the low 32 bits count; a count of 0 keeps one value.
  const std::uint32_t n = std::max<std::uint32_t>(static_cast<std::uint32_t>(operand_of(args[1], nullptr).get_value_int8()), 1);
  const double v = x.get_value_double();
  if (std::isfinite(v)) {
    sum_ = std::isfinite(sum_) ? sum_ + v : v;
    if (window_.size() < n) {
      window_.push_back(v);
    } else {
      sum_ -= window_[next_slot_];
      window_[next_slot_] = v;
      if (++next_slot_ >= n) next_slot_ = 0;
    }
  }
  push_double(stack, new_operand(), window_.empty() ? nan_value : sum_ / static_cast<double>(window_.size()),
              x.get_timestamp());
}

void AvgRun::reset() {
  window_.clear();
  next_slot_ = 0;
  sum_ = nan_value;
}

void MedianRun::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 2) throw_msg("MedianRun() requires two parameters");
  const auto args = take<2>(stack);
  const Operand& x = operand_of(args[0], nullptr);
  const std::int64_t n = std::max<std::int64_t>(operand_of(args[1], nullptr).get_value_int8(), 1);
  const double v = x.get_value_double();
  if (std::isfinite(v)) {
    while (static_cast<std::int64_t>(window_.size()) >= n) window_.pop_front();
    window_.push_back(v);
  }
  double result = nan_value;
  if (!window_.empty()) {
    std::vector<double> sorted(window_.begin(), window_.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t half = sorted.size() / 2;
    result = sorted.size() % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) * 0.5;
  }
  push_double(stack, new_operand(), result, x.get_timestamp());
}

void StdDev::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 2) throw std::invalid_argument("StdDev(val, range) requires two argments");
  const auto args = take<2>(stack);
  const Operand& x = operand_of(args[0], nullptr);
  const std::int64_t count = operand_of(args[1], nullptr).get_value_int8();
  const std::int64_t n = count < 0 ? 1 : count;
  const double v = x.get_value_double();
  if (std::isfinite(v)) {
    window_.push_back(v);
    while (static_cast<std::int64_t>(window_.size()) > n) window_.pop_front();
  }
  double result = nan_value;
  if (!window_.empty()) {
    double sum = 0.0, squares = 0.0;
    for (const double value : window_) {
      sum += value;
      squares += value * value;
    }
    const auto size = static_cast<double>(window_.size());
    result = std::sqrt((squares - sum * sum / size) / size);
  }
  push_double(stack, new_constant(), result, x.get_timestamp());
}

template <class Derived, bool greatest>
void ExtremeRun<Derived, greatest>::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.empty()) throw_msg(greatest ? "MaxRun() requires one parameter" : "MinRun() requires one parameter");
  const TokenPtr token = pop(stack);
  const Operand& x = operand_of(token, nullptr);
  const OperandValue& value = x.get_value();
  auto beats = [](auto candidate, auto current) { return greatest ? candidate > current : candidate < current; };
  // A text against a text extreme: the order without case decides.
  auto beats_text = [&](const std::string& text) { return beats(0, compare_folded(extreme_.value_string, text)); };
  bool replace = false;
  switch (value.kind) {
    case kind_double:
      replace = std::isfinite(value.value_double) && extreme_.kind == kind_double &&
                (!std::isfinite(extreme_.value_double) || beats(value.value_double, extreme_.value_double));
      break;
    case kind_int8:
      if (extreme_.kind == kind_double)
        replace = !std::isfinite(extreme_.value_double) ||
                  beats(static_cast<double>(value.value_int8), extreme_.value_double);
      else if (extreme_.kind == kind_string) replace = beats_text(x.get_value_string());
      else replace = beats(value.value_int8, extreme_.value_int8);
      break;
    case kind_string:
      replace = extreme_.kind != kind_string || beats_text(value.value_string);
      break;
    default:
      break;
  }
  if (replace) {
    extreme_ = value;
    extreme_stamp_ = x.get_timestamp();
  }
  push_value(stack, extreme_, extreme_stamp_);
}

template <class Derived, bool greatest>
void ExtremeRun<Derived, greatest>::reset() {
  extreme_ = OperandValue{kind_double, nan_value, 0, {}};
  extreme_stamp_ = 0;
}

template class ExtremeRun<MaxRun, true>;
template class ExtremeRun<MinRun, false>;

void Total::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.empty()) throw_msg("Total(value) requires one parameter");
  const TokenPtr token = pop(stack);
  const Operand& x = operand_of(token, nullptr);
  const double v = x.get_value_double();
  if (std::isfinite(v)) total_ = std::isfinite(total_) ? total_ + v : v;
  push_double(stack, new_constant(), total_, x.get_timestamp());
}

void Last::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.empty()) throw_msg("Last requires one parameter");
  const TokenPtr token = pop(stack);
  const Operand& x = operand_of(token, nullptr);
  if (has_value_) push_value(stack, last_value_, last_stamp_);
  else push_value(stack, x.get_value(), x.get_timestamp());
  last_value_ = x.get_value();
  last_stamp_ = x.get_timestamp();
  has_value_ = true;
}

void Last::reset() {
  last_value_ = OperandValue{kind_double, nan_value, 0, {}};
  last_stamp_ = 0;
  has_value_ = false;
}

namespace {

// newest - stamp compared with the interval, without overflow: -1, 0 or 1.
int compare_age(TimeStamp newest, TimeStamp stamp, std::int64_t interval) {
  const __int128 age = static_cast<__int128>(newest) - stamp;
  return age < interval ? -1 : (age == interval ? 0 : 1);
}

struct WindowText {
  const char* name;
  const char* count_error;
};

constexpr WindowText window_text(WindowStatistic statistic) {
  switch (statistic) {
    case WindowStatistic::average:
      return {"AvgRunOverTime", "AvgRunOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"};
    case WindowStatistic::total:
      return {"TotalOverTime", "TotalOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"};
    case WindowStatistic::maximum:
      return {"MaxRunOverTime", "MaxRunOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"};
    case WindowStatistic::minimum:
      return {"MinRunOverTime", "MinRunOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"};
    case WindowStatistic::median:
      return {"MedianRunOverTime",
              "MedianRunOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"};
    case WindowStatistic::deviation:
      return {"StdDevOverTime", "StdDevOverTime(val, time, range) requires three arguments"};
  }
  return {"", ""};
}

// A stored value read as a double; dates as their nanoseconds or as 0.
double stored_double(const OperandValue& value, bool dates_as_nsec) {
  switch (value.kind) {
    case kind_double: return value.value_double;
    case kind_int8: return static_cast<double>(value.value_int8);
    case kind_string: return text_to_double(value.value_string);
    default: return dates_as_nsec ? static_cast<double>(value.value_int8) : 0.0;
  }
}

const std::vector<const char16_t*> window_names{u"number", u"valueTimestamp", u"interval"};

}  // namespace

const FunctionInfo AvgRunOverTime::info{"AvgRunOverTime", cat_statistics, 3, 3, window_names, {}};
const FunctionInfo TotalOverTime::info{"TotalOverTime", cat_statistics, 3, 3, window_names, {}};
const FunctionInfo MaxRunOverTime::info{"MaxRunOverTime", cat_statistics, 3, 3, window_names, {}};
const FunctionInfo MinRunOverTime::info{"MinRunOverTime", cat_statistics, 3, 3, window_names, {}};
const FunctionInfo MedianRunOverTime::info{"MedianRunOverTime", cat_statistics, 3, 3, window_names, {}};
const FunctionInfo StdDevOverTime::info{"StdDevOverTime", cat_statistics, 3, 3, window_names, {}};
const FunctionInfo ValueAtTime::info{
    "ValueAtTime", cat_statistics, 4, 4, {u"value", u"valueTimestamp", u"interval", u"defaultValue"}, {}};

template <class Derived, WindowStatistic statistic>
void OverTime<Derived, statistic>::evaluate(ValueStack& stack, ExpressionHandler&) {
  constexpr WindowText text = window_text(statistic);
  if (stack.size() < 3) {
    if (statistic == WindowStatistic::deviation) throw std::invalid_argument(text.count_error);
    throw_msg(text.count_error);
  }
  const auto args = take<3>(stack);
  const Operand& number = operand_of(args[0], nullptr);
  const Operand& stamp_arg = operand_of(args[1], nullptr);
  const TimeStamp t =
      statistic == WindowStatistic::deviation ? stamp_arg.get_value_nsec() : stamp_arg.get_value_int8();
  const std::int64_t interval = operand_of(args[2], nullptr).get_value_int8();

  const double v = number.get_value_double();
  bool admitted = true;
  if (statistic == WindowStatistic::average || statistic == WindowStatistic::total) admitted = !std::isnan(v);
  else if (statistic != WindowStatistic::minimum) admitted = std::isfinite(v);
  if (admitted) {
    OperandValue stored = number.get_value();
    if (statistic == WindowStatistic::median || statistic == WindowStatistic::deviation)
      stored = OperandValue{kind_double, v, 0, {}};
    window_.emplace(t, std::move(stored));
    const TimeStamp newest = window_.rbegin()->first;
    const int keep_below = statistic == WindowStatistic::deviation ? 1 : 0;
    while (!window_.empty() && compare_age(newest, window_.begin()->first, interval) >= keep_below)
      window_.erase(window_.begin());
  }

  double result = nan_value;
  TimeStamp stamp = t;
  std::shared_ptr<Operand> token = statistic == WindowStatistic::deviation ? new_constant() : new_operand();
  if (statistic == WindowStatistic::median) stamp = number.get_timestamp();
  if (statistic == WindowStatistic::maximum || statistic == WindowStatistic::minimum) {
    constexpr bool greatest = statistic == WindowStatistic::maximum;
    double best = greatest ? -1.7976931348623157e308 : 1.7976931348623157e308;
    bool found = false;
    for (const auto& [entry_stamp, value] : window_) {
      const double d = stored_double(value, true);
      if (greatest ? d > best : d < best) {
        best = d;
        stamp = entry_stamp;
        found = true;
      }
    }
    if (found) result = best;
    else if (!greatest) stamp = number.get_timestamp();
  } else if (!window_.empty()) {
    std::vector<double> values;
    values.reserve(window_.size());
    for (const auto& entry : window_) values.push_back(stored_double(entry.second, false));
    double sum = 0.0, squares = 0.0;
    for (const double d : values) {
      sum += d;
      squares += d * d;
    }
    const auto n = static_cast<double>(values.size());
    switch (statistic) {
      case WindowStatistic::average: result = sum / n; break;
      case WindowStatistic::total: result = sum; break;
      case WindowStatistic::deviation: result = std::sqrt((squares - sum * sum / n) / n); break;
      default: {
        std::stable_sort(values.begin(), values.end());
        const std::size_t half = values.size() / 2;
        result = values.size() % 2 ? values[half] : (values[half - 1] + values[half]) * 0.5;
      }
    }
  }
  push_double(stack, std::move(token), result, stamp);
}

template class OverTime<AvgRunOverTime, WindowStatistic::average>;
template class OverTime<TotalOverTime, WindowStatistic::total>;
template class OverTime<MaxRunOverTime, WindowStatistic::maximum>;
template class OverTime<MinRunOverTime, WindowStatistic::minimum>;
template class OverTime<MedianRunOverTime, WindowStatistic::median>;
template class OverTime<StdDevOverTime, WindowStatistic::deviation>;

void ValueAtTime::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 4)
    throw_msg("ValueAtTime(value, stamp_nsec, time_range_nsec, default_value) requires four parameters");
  const auto args = take<4>(stack);
  const Operand& value = operand_of(args[0], nullptr);
  const TimeStamp t = operand_of(args[1], nullptr).get_value_nsec();
  const std::int64_t interval = operand_of(args[2], nullptr).get_value_int8();
  const Operand& default_value = operand_of(args[3], nullptr);
  history_.insert_or_assign(t, value.get_value());
  const TimeStamp newest = history_.rbegin()->first;
  while (!history_.empty()) {
    const int age = compare_age(newest, history_.begin()->first, interval);
    if (age < 0) break;
    filling_ = false;
    if (age == 0) break;
    history_.erase(history_.begin());
  }
  if (filling_ || history_.empty()) push_value(stack, default_value.get_value(), value.get_timestamp());
  else push_value(stack, history_.begin()->second, history_.begin()->first);
}

void ValueAtTime::reset() {
  history_.clear();
  filling_ = true;
}

namespace {

constexpr std::int64_t nsec_per_second = 1000000000;
constexpr std::int64_t nsec_per_day = 86400 * nsec_per_second;

TimeStamp shifted(TimeStamp stamp, std::int64_t by) {
  return static_cast<TimeStamp>(static_cast<std::uint64_t>(stamp) + static_cast<std::uint64_t>(by));
}

bool same_period(TimeStamp a, TimeStamp b, std::int64_t option) {
  const LgrDate x(a), y(b);
  if (x.year() != y.year()) return false;
  if (option == 4) return true;
  if (x.month() != y.month()) return false;
  if (option == 3) return true;
  if (x.day() != y.day()) return false;
  return option == 2 || x.hour() == y.hour();
}

// The weekday of the weekly reset, 1 Sunday to 7 Saturday, from the whole
// days since 1990 counted toward zero: a time of day before 1990 counts with
// the day after it.
std::uint32_t reset_day_of_week(TimeStamp stamp) {
  return static_cast<std::uint32_t>((stamp / nsec_per_day + 726776) % 7 + 1);
}

const std::vector<const char16_t*> reset_names{u"number", u"valueTimestamp", u"resetOption", u"resetFlag"};

}  // namespace

void ResettableBase::add_value(double number, TimeStamp stamp, std::int64_t option, std::int64_t flag) {
  if (std::isnan(number)) return;
  const TimeStamp key = shifted(stamp, -nsec_per_second);
  if (!values_.empty()) {
    const TimeStamp newest = values_.rbegin()->first;
    bool clear = false;
    if (option >= 1 && option <= 4) {
      if (!same_period(key, newest, option)) {
        if (key <= newest) return;
        clear = true;
      }
    } else if (option == 5) {
      const __int128 days = (static_cast<__int128>(key) - newest) / nsec_per_day;
      clear = reset_day_of_week(key) < reset_day_of_week(newest) || days > 7 || days < -7;
    } else if (option == 6) {
      clear = flag != 0;
    } else {
      return;
    }
    if (clear) values_.clear();
  }
  values_.emplace(key, number);
}

TimeStamp ResettableBase::take_value(ValueStack& stack, const char* count_error) {
  if ((argument_count_ != 3 && argument_count_ != 4) || stack.size() < static_cast<std::size_t>(argument_count_))
    throw std::invalid_argument(count_error);
  std::int64_t flag = 0;
  TokenPtr flag_token;
  if (argument_count_ == 4) {
    flag_token = pop(stack);
    flag = operand_of(flag_token, nullptr).get_value_int8();
  }
  const auto args = take<3>(stack);
  const std::int64_t option = operand_of(args[2], nullptr).get_value_int8();
  const TimeStamp stamp = operand_of(args[1], nullptr).get_value_nsec();
  const double number = operand_of(args[0], nullptr).get_value_double();
  add_value(number, stamp, option, flag);
  return stamp;
}

const FunctionInfo AvgRunOverTimeWithReset::info{
    "AvgRunOverTimeWithReset", cat_statistics, 3, 4, reset_names, {}};
const FunctionInfo TotalOverTimeWithReset::info{"TotalOverTimeWithReset", cat_statistics, 3, 4, reset_names, {}};
const FunctionInfo MaxRunOverTimeWithReset::info{
    "MaxRunOverTimeWithReset", cat_statistics, 3, 4, reset_names, {}};
const FunctionInfo MinRunOverTimeWithReset::info{
    "MinRunOverTimeWithReset", cat_statistics, 3, 4, reset_names, {}};
const FunctionInfo StdDevOverTimeWithReset::info{
    "StdDevOverTimeWithReset", cat_statistics, 3, 4, reset_names, {}};

template <class Derived, PeriodStatistic statistic>
const char16_t* WithReset<Derived, statistic>::get_argument_name(std::int32_t index) const {
  if (index < 0 || index >= 4) throw std::invalid_argument("invalid argument index");
  return reset_names[static_cast<std::size_t>(index)];
}

template <class Derived, PeriodStatistic statistic>
void WithReset<Derived, statistic>::evaluate(ValueStack& stack, ExpressionHandler&) {
  const char* count_error = "";
  switch (statistic) {
    case PeriodStatistic::average: count_error = "AvgRunOverTimeWithReset: invalid number of arguments"; break;
    case PeriodStatistic::maximum: count_error = "MaxRunOverTimeWithReset: invalid number of arguments"; break;
    case PeriodStatistic::minimum: count_error = "MinRunOverTimeWithReset: invalid number of arguments"; break;
    case PeriodStatistic::total: count_error = "TotalOverTimeWithReset insufficent arguments"; break;
    case PeriodStatistic::deviation: count_error = "StdDevOverTimeWithReset insufficent arguments"; break;
  }
  const TimeStamp value_stamp = take_value(stack, count_error);
  double result = nan_value;
  TimeStamp stamp = statistic == PeriodStatistic::deviation ? value_stamp : 0;
  if (!values_.empty()) {
    if (statistic == PeriodStatistic::maximum || statistic == PeriodStatistic::minimum) {
      constexpr bool greatest = statistic == PeriodStatistic::maximum;
      result = greatest ? -1.7976931348623157e308 : 1.7976931348623157e308;
      for (const auto& [key, value] : values_) {
        if (greatest ? value > result : value < result) {
          result = value;
          stamp = shifted(key, 1);
        }
      }
    } else {
      double sum = 0.0, squares = 0.0;
      for (const auto& entry : values_) {
        sum += entry.second;
        squares += entry.second * entry.second;
      }
      const auto n = static_cast<double>(values_.size());
      stamp = value_stamp;
      if (statistic == PeriodStatistic::average) result = sum / n;
      else if (statistic == PeriodStatistic::total) result = sum;
      else result = std::sqrt((squares - sum * sum / n) / n);
    }
  }
  push_double(stack, new_constant(), result, stamp);
}

template class WithReset<AvgRunOverTimeWithReset, PeriodStatistic::average>;
template class WithReset<TotalOverTimeWithReset, PeriodStatistic::total>;
template class WithReset<MaxRunOverTimeWithReset, PeriodStatistic::maximum>;
template class WithReset<MinRunOverTimeWithReset, PeriodStatistic::minimum>;
template class WithReset<StdDevOverTimeWithReset, PeriodStatistic::deviation>;

const FunctionInfo AvgSpa::info{"AvgSpa", cat_statistics, 2, -1, {u"number"}, {}};
const FunctionInfo MaxSpa::info{"MaxSpa", cat_statistics, 1, -1, {u"number"}, {}};
const FunctionInfo MinSpa::info{"MinSpa", cat_statistics, 1, -1, {u"number"}, {}};

template <class Derived>
std::vector<TokenPtr> SpatialFunction<Derived>::take_all(ValueStack& stack, const char* name) const {
  const std::int32_t count = this->argument_count_;
  if (count > 0 && stack.size() < static_cast<std::size_t>(count))
    throw std::invalid_argument(std::string(name) + "() requires at least " + std::to_string(count) + " arguments");
  std::vector<TokenPtr> args;
  for (std::int32_t i = 0; i < count; ++i) {
    args.push_back(pop(stack));
    operand_of(args.back(), nullptr);
  }
  return args;
}

void AvgSpa::evaluate(ValueStack& stack, ExpressionHandler&) {
  const std::vector<TokenPtr> args = take_all(stack, "AvgSpa");
  const detail::SpatialMean mean =
      detail::spatial_mean(static_cast<std::int32_t>(args.size()),
                           [&args](std::int32_t k) -> const Operand& { return operand_of(args[k], nullptr); });
  push_double(stack, new_operand(), mean.value, mean.latest);
}

template <class Derived, bool greatest>
void ExtremeSpa<Derived, greatest>::evaluate(ValueStack& stack, ExpressionHandler&) {
  const std::vector<TokenPtr> args = this->take_all(stack, greatest ? "MaxSpa" : "MinSpa");
  const std::int32_t best = detail::spatial_extreme(
      static_cast<std::int32_t>(args.size()),
      [&args](std::int32_t k) -> const Operand& { return operand_of(args[k], nullptr); }, greatest);
  if (best >= 0)
    stack.push_back(args[best]);
  else push_double(stack, new_operand(), nan_value, LgrDate::now().get_nanoseconds());
}

template class ExtremeSpa<MaxSpa, true>;
template class ExtremeSpa<MinSpa, false>;

void add_statistics_tokens(TokenFactory& factory) {
  factory.add_token(u"AvgRunOverTimeWithReset", std::make_shared<AvgRunOverTimeWithReset>());
  factory.add_token(u"TotalOverTimeWithReset", std::make_shared<TotalOverTimeWithReset>());
  factory.add_token(u"MaxRunOverTimeWithReset", std::make_shared<MaxRunOverTimeWithReset>());
  factory.add_token(u"MinRunOverTimeWithReset", std::make_shared<MinRunOverTimeWithReset>());
  factory.add_token(u"StdDevOverTimeWithReset", std::make_shared<StdDevOverTimeWithReset>());
  factory.add_token(u"AvgSpa", std::make_shared<AvgSpa>());
  factory.add_token(u"MaxSpa", std::make_shared<MaxSpa>());
  factory.add_token(u"MinSpa", std::make_shared<MinSpa>());
  factory.add_token(u"AvgRunOverTime", std::make_shared<AvgRunOverTime>());
  factory.add_token(u"TotalOverTime", std::make_shared<TotalOverTime>());
  factory.add_token(u"MaxRunOverTime", std::make_shared<MaxRunOverTime>());
  factory.add_token(u"MinRunOverTime", std::make_shared<MinRunOverTime>());
  factory.add_token(u"MedianRunOverTime", std::make_shared<MedianRunOverTime>());
  factory.add_token(u"StdDevOverTime", std::make_shared<StdDevOverTime>());
  factory.add_token(u"ValueAtTime", std::make_shared<ValueAtTime>());
  factory.add_token(u"AvgRun", std::make_shared<AvgRun>());
  factory.add_token(u"MedianRun", std::make_shared<MedianRun>());
  factory.add_token(u"StdDev", std::make_shared<StdDev>());
  factory.add_token(u"MaxRun", std::make_shared<MaxRun>());
  factory.add_token(u"MinRun", std::make_shared<MinRun>());
  factory.add_token(u"Total", std::make_shared<Total>());
  factory.add_token(u"Last", std::make_shared<Last>());
}

}  // namespace Qel::Expression
