// Running statistics over a count of values: state across evaluations.
#include "qel/expression/statistics.h"
#include "test_support.h"

namespace {

using namespace qel_test;

constexpr auto D8 = kind_double;
constexpr auto I8 = kind_int8;
constexpr auto TX = kind_string;

TEST(CountStatistics, Series) {
  expect_series("AvgRun(x, 3)", {{D8, "1", 1, "1", 1},
                                 {D8, "2", 2, "1.5", 2},
                                 {D8, "3", 3, "2", 3},
                                 {D8, "4", 4, "3", 4},
                                 {D8, "nan", 5, "3", 5}});
  expect_series("AvgRun(x, 3)", {{D8, "nan", 1, "NAN", 1}});
  expect_series("AvgRun(x, 0)", {{D8, "1", 1, "1", 1}, {D8, "5", 2, "5", 2}});
  expect_series("MedianRun(x, 4)", {{D8, "5", 1, "5", 1},
                                    {D8, "1", 2, "3", 2},
                                    {D8, "3", 3, "3", 3},
                                    {D8, "2", 4, "2.5", 4},
                                    {D8, "9", 5, "2.5", 5}});
  expect_series("MedianRun(x, 0)", {{D8, "5", 1, "5", 1}, {D8, "7", 2, "7", 2}});
  expect_series("StdDev(x, 2)", {{D8, "1", 1, "0", 1}, {D8, "3", 2, "1", 2}, {D8, "5", 3, "1", 3}});
  expect_series("StdDev(x, -1)", {{D8, "1", 1, "0", 1}, {D8, "3", 2, "0", 2}});
  expect_series("StdDev(x, 0)", {{D8, "1", 1, "NAN", 1}});
  expect_series("MaxRun(x)", {{D8, "2", 1, "2", 1}, {I8, "5", 2, "5", 2}, {D8, "4", 3, "5", 2}});
  expect_series("MaxRun(x)", {{I8, "3", 1, "3", 1}, {D8, "9", 2, "3", 1}, {I8, "3", 3, "3", 1}});
  expect_series("MaxRun(x)", {{TX, "m", 1, "m", 1},
                              {D8, "99", 2, "m", 1},
                              {I8, "5", 3, "m", 1},
                              {TX, "N", 4, "N", 4},
                              {TX, "n", 5, "N", 4}});
  expect_series("MinRun(x)", {{D8, "nan", 1, "NAN", 0},
                              {D8, "4", 2, "4", 2},
                              {D8, "6", 3, "4", 2},
                              {D8, "-1", 4, "-1", 4},
                              {kind_date, "2000-01-01", 5, "-1", 4}});
  expect_series("MinRun(x)", {{TX, "b", 1, "b", 1}, {I8, "5", 2, "5", 2}});
  expect_series("Total(x)", {{D8, "nan", 1, "NAN", 1}, {D8, "1", 2, "1", 2}, {D8, "nan", 3, "1", 3}, {D8, "2", 4, "3", 4}});
  expect_series("Last(x)", {{TX, "a", 1, "a", 1}, {TX, "b", 2, "a", 1}, {D8, "nan", 3, "b", 2}, {I8, "4", 4, "NAN", 3}});
}

TEST(CountStatistics, AvgRunWindowFollowsTheCount) {
  ExpressionHandler handler;
  handler.tokenize("AvgRun(x, n)");
  auto n = handler.find_variable(u"n");
  n->set_value_int8(2, 0);
  expect_series(handler, {{D8, "1", 1, "1", 1}, {D8, "3", 2, "2", 2}});
  n->set_value_int8(3, 0);  // grows to the new count
  expect_series(handler, {{D8, "5", 3, "3", 3}, {D8, "7", 4, "5", 4}});
  n->set_value_int8(1, 0);  // keeps three values, replacing only the first
  expect_series(handler, {{D8, "10", 5, "7.333333", 5}, {D8, "13", 6, "9.333333", 6}});
}

TEST(CountStatistics, EachUseKeepsItsOwnStateAndResets) {
  ExpressionHandler handler;
  handler.tokenize("Total(x) + Total(x * 2)");
  expect_series(handler, {{D8, "1", 1, "3", 1}, {D8, "2", 2, "9", 2}});
  for (const TokenPtr& token : handler.program())
    if (token->is_function()) token->reset();
  expect_series(handler, {{D8, "nan", 3, "0", 3}, {D8, "1", 4, "3", 4}});

  Last last;
  ExpressionHandler h;
  ValueStack stack{D(1.0, 5)};
  last.evaluate(stack, h);
  stack = {D(2.0, 6)};
  last.reset();
  last.evaluate(stack, h);
  EXPECT_EQ(stack.back()->to_text(), "2");
}

TEST(CountStatistics, Errors) {
  expect_errors({
      {"AvgRun(1)", "AvgRun() requires two parameters"},
      {"MedianRun(1)", "MedianRun() requires two parameters"},
      {"StdDev(1)", "StdDev(val, range) requires two argments"},
      {"MaxRun()", "MaxRun() requires one parameter"},
      {"MinRun()", "MinRun() requires one parameter"},
      {"Total()", "Total(value) requires one parameter"},
      {"Last()", "Last requires one parameter"},
  });
}

TEST(TimeWindowStatistics, Series) {
  // x carries the time stamp that is passed on as the window's clock.
  expect_series("AvgRunOverTime(x, Timestamp(x), 10 * nsecPerSec)",
                {{D8, "1", 0, "1", 0}, {D8, "2", 5 * sec, "1.5", 5 * sec}, {D8, "3", 10 * sec, "2.5", 10 * sec}});
  expect_series("StdDevOverTime(x, Timestamp(x), 10 * nsecPerSec)",
                {{D8, "1", 0, "0", 0}, {D8, "3", 5 * sec, "1", 5 * sec}, {D8, "5", 10 * sec, "1.632993", 10 * sec}});
  expect_series("TotalOverTime(x, Timestamp(x), 10 * nsecPerSec)",
                {{D8, "1", 8 * sec, "1", 8 * sec},
                 {D8, "2", 2 * sec, "3", 2 * sec},    // older, still within 10 s of the newest
                 {D8, "4", 8 * sec, "7", 8 * sec},    // same stamp: both stay
                 {D8, "nan", 30 * sec, "7", 30 * sec},  // not admitted: nothing leaves
                 {TX, "5", 12 * sec, "10", 12 * sec}});  // the entry stamped 2 s leaves
  expect_series("AvgRunOverTime(x, Timestamp(x), 10 * nsecPerSec)",
                {{D8, "1", 0, "1", 0}, {D8, "inf", sec, "INF", sec}});
  expect_series("MaxRunOverTime(x, Timestamp(x), 10 * nsecPerSec)",
                {{D8, "3", sec, "3", sec}, {D8, "3", 2 * sec, "3", sec}, {D8, "inf", 3 * sec, "3", sec},
                 {D8, "nan", 4 * sec, "3", sec}});
  expect_series("MaxRunOverTime(x, Timestamp(x), 0)", {{D8, "3", sec, "NAN", sec}});
  expect_series("MinRunOverTime(SetTimestamp(x, 7), Timestamp(x), 10 * nsecPerSec)",
                {{D8, "nan", sec, "NAN", 7}, {D8, "nan", 2 * sec, "NAN", 7}});
  expect_series("MinRunOverTime(x, Timestamp(x), 10 * nsecPerSec)",
                {{D8, "4", sec, "4", sec}, {D8, "nan", 2 * sec, "4", sec}, {D8, "2", 3 * sec, "2", 3 * sec}});
  expect_series("MedianRunOverTime(SetTimestamp(x, 7), Timestamp(x), 10 * nsecPerSec)",
                {{D8, "5", sec, "5", 7}, {D8, "1", 2 * sec, "3", 7}, {D8, "inf", 3 * sec, "3", 7},
                 {D8, "2", 4 * sec, "2", 7}});
  expect_series("ValueAtTime(x, Timestamp(x), 10 * nsecPerSec, -1)",
                {{D8, "1", 0, "-1", 0},
                 {D8, "2", 4 * sec, "-1", 4 * sec},
                 {D8, "3", 8 * sec, "-1", 8 * sec},
                 {D8, "4", 10 * sec, "1", 0},
                 {D8, "5", 12 * sec, "2", 4 * sec},
                 {D8, "6", 12 * sec, "2", 4 * sec}});
  expect_series("ValueAtTime(x, Timestamp(x), 2 * nsecPerSec, -1)",
                {{TX, "a", 0, "-1", 0}, {TX, "b", 0, "-1", 0}, {TX, "c", 2 * sec, "b", 0}});
}

TEST(TimeWindowStatistics, Errors) {
  expect_errors({
      {"AvgRunOverTime(1, 2)", "AvgRunOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"},
      {"TotalOverTime(1, 2)", "TotalOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"},
      {"MaxRunOverTime(1, 2)", "MaxRunOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"},
      {"MinRunOverTime(1, 2)", "MinRunOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"},
      {"MedianRunOverTime(1, 2)",
       "MedianRunOverTime(value, stamp_nsec, time_range_nsec) requires three parameters"},
      {"StdDevOverTime(1, 2)", "StdDevOverTime(val, time, range) requires three arguments"},
      {"ValueAtTime(1, 2, 3)",
       "ValueAtTime(value, stamp_nsec, time_range_nsec, default_value) requires four parameters"},
      {"StdDevOverTime(1, $\"abc\", 3)", "Unknown date format"},
  });
}

}  // namespace

namespace {

using namespace qel_test;

constexpr TimeStamp hour = 3600 * sec;
constexpr TimeStamp day = 24 * hour;
// 2020-01-04 was a Saturday.
constexpr TimeStamp saturday = (10957LL + 3) * day;

TEST(ResetStatistics, Series) {
  constexpr auto D8 = kind_double;
  expect_series("TotalOverTimeWithReset(x, Timestamp(x), RESET_HOURLY)",
                {{D8, "1", hour / 2, "1", hour / 2}, {D8, "2", hour, "3", hour}, {D8, "4", hour + sec, "4", hour + sec}});
  expect_series("TotalOverTimeWithReset(x, Timestamp(x), RESET_DAILY)",
                {{D8, "1", saturday + hour, "1", saturday + hour},
                 {D8, "2", saturday + 2 * hour, "3", saturday + 2 * hour},
                 {D8, "9", saturday - hour, "3", saturday - hour},
                 {D8, "nan", saturday + 3 * hour, "3", saturday + 3 * hour}});
  expect_series("TotalOverTimeWithReset(x, Timestamp(x), RESET_WEEKLY)",
                {{D8, "1", saturday + hour, "1", saturday + hour},
                 {D8, "2", saturday + day, "3", saturday + day},              // Sunday 00:00:00: same week
                 {D8, "4", saturday + day + sec, "4", saturday + day + sec},  // Sunday 00:00:01: new week
                 {D8, "8", saturday + 2 * day + hour, "12", saturday + 2 * day + hour},
                 {D8, "16", saturday + day + hour, "16", saturday + day + hour}});  // smaller weekday: clears
  // Before 1990 the weekday counts whole days toward zero, so the hours of a
  // day go with the day after: Friday 1989-12-29 10:00 counts as a Saturday,
  // Saturday 10:00 as a Sunday and Sunday 10:00 as a Monday.
  expect_series("TotalOverTimeWithReset(x, Timestamp(x), RESET_WEEKLY)",
                {{D8, "1", -3 * day + 10 * hour, "1", -3 * day + 10 * hour},
                 {D8, "2", -2 * day + 10 * hour, "2", -2 * day + 10 * hour},
                 {D8, "4", -day + 10 * hour, "6", -day + 10 * hour}});
  expect_series("TotalOverTimeWithReset(x, Timestamp(x), RESET_MONTHLY)",
                {{D8, "1", saturday, "1", saturday}, {D8, "2", saturday + 40 * day, "2", saturday + 40 * day}});
  expect_series("TotalOverTimeWithReset(x, Timestamp(x), RESET_YEARLY)",
                {{D8, "1", saturday, "1", saturday}, {D8, "2", saturday + 40 * day, "3", saturday + 40 * day}});
  expect_series("TotalOverTimeWithReset(x, Timestamp(x), RESET_CUSTOM)",
                {{D8, "1", 5 * sec, "1", 5 * sec}, {D8, "2", 9 * day, "3", 9 * day}});
  expect_series("TotalOverTimeWithReset(x, Timestamp(x), RESET_CUSTOM, x > 3)",
                {{D8, "1", 5 * sec, "1", 5 * sec}, {D8, "4", 6 * sec, "4", 6 * sec}, {D8, "2", 7 * sec, "6", 7 * sec}});
  expect_series("TotalOverTimeWithReset(x, Timestamp(x), 7)",
                {{D8, "1", 5 * sec, "1", 5 * sec}, {D8, "2", 6 * sec, "1", 6 * sec}});
  expect_series("AvgRunOverTimeWithReset(x, Timestamp(x), RESET_DAILY)",
                {{D8, "nan", 5 * sec, "NAN", 0}, {D8, "1", 6 * sec, "1", 6 * sec}, {D8, "inf", 7 * sec, "INF", 7 * sec}});
  expect_series("MaxRunOverTimeWithReset(x, Timestamp(x), RESET_DAILY)",
                {{D8, "-inf", 5 * sec, "-1.797693e+308", 0},
                 {D8, "5", 10 * hour, "5", 10 * hour - sec + 1},
                 {D8, "5", 11 * hour, "5", 10 * hour - sec + 1}});
  expect_series("MinRunOverTimeWithReset(x, Timestamp(x), RESET_DAILY)",
                {{D8, "5", 2 * sec, "5", sec + 1}, {D8, "3", 4 * sec, "3", 3 * sec + 1}});
  expect_series("StdDevOverTimeWithReset(x, Timestamp(x), RESET_DAILY)",
                {{D8, "nan", 5 * sec, "NAN", 5 * sec}, {D8, "1", 6 * sec, "0", 6 * sec}, {D8, "3", 7 * sec, "1", 7 * sec}});
}

TEST(ResetStatistics, CountsItsArguments) {
  ExpressionHandler handler;
  handler.tokenize("TotalOverTimeWithReset(1, 2, 3, 4)");
  auto token = std::dynamic_pointer_cast<Function>(handler.program().back());
  auto copy = std::dynamic_pointer_cast<ResettableBase>(token->clone());
  ValueStack stack{D(1.0), I(10 * sec), I(6), I(0)};
  copy->evaluate(stack, handler);  // four arguments are taken
  EXPECT_TRUE(stack.size() == 1);
  EXPECT_EQ(u8(token->get_argument_name(3)), "resetFlag");
  EXPECT_EQ(token->get_max_arguments(), 4);
  expect_errors({
      {"AvgRunOverTimeWithReset(1, 2)", "AvgRunOverTimeWithReset: invalid number of arguments"},
      {"MaxRunOverTimeWithReset(1, 2, 3, 4, 5)", "MaxRunOverTimeWithReset: invalid number of arguments"},
      {"MinRunOverTimeWithReset(1, 2)", "MinRunOverTimeWithReset: invalid number of arguments"},
      {"TotalOverTimeWithReset(1, 2)", "TotalOverTimeWithReset insufficent arguments"},
      {"StdDevOverTimeWithReset(1, 2)", "StdDevOverTimeWithReset insufficent arguments"},
      {"TotalOverTimeWithReset(1, $\"abc\", 1)", "Unknown date format"},
  });
}

TEST(SpatialStatistics, Results) {
  ExpressionHandler avg;
  avg.tokenize("AvgSpa(a, b, c)");
  avg.find_variable(u"a")->set_value_double(1, 3 * sec);
  avg.find_variable(u"b")->set_value_double(std::numeric_limits<double>::quiet_NaN(), 9 * sec);
  avg.find_variable(u"c")->set_value_double(3, 5 * sec);
  auto mean = std::dynamic_pointer_cast<Operand>(avg.evaluate());
  EXPECT_EQ(mean->get_value_string(), "2");
  EXPECT_EQ(mean->get_timestamp(), 9 * sec);
  expect_results({{"AvgSpa(NAN, NAN)", kind_double, "NAN"}, {"MinSpa(2, 2.5)", kind_int8, "2"},
                  {"MaxSpa(NAN, 1, INF)", kind_int8, "1"}, {"AvgSpa(1, INF, 2)", kind_double, "1.5"}});

  ExpressionHandler max;
  max.tokenize("MaxSpa(a, b, c)");
  for (const char* name : {"a", "b", "c"})
    max.find_variable(u16(name))->set_value_double(name[0] == 'a' ? 4 : 7, (name[0] - 'a' + 1) * sec);
  EXPECT_EQ(max.evaluate(), max.find_variable(u"c"));  // the last of the equal extremes itself

  auto nan_result = eval("MaxSpa(NAN)");
  EXPECT_EQ(nan_result->get_value_string(), "NAN");
  EXPECT_GT(nan_result->get_timestamp(), 0);  // stamped with the current time
  ValueStack short_stack{D(1.0)};
  AvgSpa spa;
  spa.begin_arguments();
  spa.add_argument();
  EXPECT_EQ(error_of([&] { spa.evaluate(short_stack, avg); }), "AvgSpa() requires at least 2 arguments");
  EXPECT_EQ(MinSpa().get_max_arguments(), -1);
}

}  // namespace
