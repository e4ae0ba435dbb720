#include "qel/core/float_text.h"
#include "qel/core/streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
  double value;
  uint32 digits;
  bool quote;
  uint32 places;
  bool fixed;
  bool as_7999;
  bool printf_form;
  const char* expected;
};

TEST(FloatTextTest, FormatTable) {
  const FormatCase cases[] = {
      {nan_value, 7, true, 0, false, false, false, "\"NAN\""},
      {nan_value, 7, false, 0, false, false, false, "NAN"},
      {nan_value, 7, true, 0, false, true, false, "-7999"},
      {inf, 7, false, 0, false, false, false, "INF"},
      {inf, 7, false, 0, false, true, false, "7999"},
      {-inf, 7, true, 0, false, false, false, "\"-INF\""},
      {-inf, 7, false, 0, false, true, false, "-7999"},
      {1234.5, 7, false, 2, true, false, false, "1234.50"},
      {123456789.0, 7, false, 2, true, false, false, "1.234568e+08"},
      {-0.001, 7, false, 2, true, false, false, "0.00"},
      {-0.4, 7, false, 0, true, false, false, "0"},
      {-1.25, 7, false, 1, true, false, false, "-1.2"},
      {0.1, 7, false, 0, false, false, true, "0.1"},
      {1e-5, 7, false, 0, false, false, true, "1E-05"},
      {2.0 / 3.0, 4, false, 0, false, false, false, "0.6667"},
      {1e20, 7, false, 0, false, false, false, "1e+20"},
      {100.0, 7, false, 0, false, false, false, "100"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    Qel::float_to_stream(out, c.value, c.digits, c.quote, c.places, c.fixed, c.as_7999, c.printf_form);
    EXPECT_EQ(out.str(), c.expected) << c.value;
  }
  StrAsc text("old");
  EXPECT_EQ(Qel::float_to_str(text, 0.5, 7).to_string(), "0.5");
  std::wostringstream wide;
  Qel::float_to_wstream(wide, -inf, 7);
  Qel::float_to_wstream(wide, 1234.5, 7, false, 1, true);
  EXPECT_EQ(wide.str(), L"-INF1234.5");
}

TEST(FloatTextTest, ReadTable) {
  struct Case {
    const char* text;
    double expected;  // NaN expects NaN
  };
  const Case cases[] = {
      {"", 0.0},       {"  12.5", 12.5}, {"12abc", 12.0}, {"-INF", -inf}, {"Inf", inf},
      {"x-infy", -inf}, {"abc", nan_value}, {"NaN", nan_value}, {"-3e2", -300.0},
  };
  for (const auto& c : cases) {
    const double v = Qel::str_to_double(c.text, std::locale::classic(), false);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(v)) << c.text;
    else
      EXPECT_EQ(v, c.expected) << c.text;
  }
  EXPECT_THROW(Qel::str_to_double("abc", std::locale::classic(), true), std::invalid_argument);
  EXPECT_TRUE(std::isnan(Qel::str_to_double("nan", std::locale::classic(), true)));
  EXPECT_EQ(Qel::wstr_to_double(L"2.25"), 2.25);
  EXPECT_EQ(Qel::wstr_to_double(u"-inf"), -inf);
}

TEST(FloatTextTest, RoundingAndComparison) {
  struct Round {
    double value;
    int32 places;
    double expected;
  };
  const Round rounds[] = {
      {1.25, 1, 1.3}, {-1.25, 1, -1.3}, {2.5, 0, 3.0}, {1234.0, -2, 1200.0},
      {1.23456789, 9, 1.23456789}, {-0.004, 2, 0.0}, {1e300, 5, 1e300},
  };
  for (const auto& r : rounds) EXPECT_DOUBLE_EQ(Qel::round_to_decimals(r.value, r.places), r.expected);
  EXPECT_FALSE(std::signbit(Qel::round_to_decimals(-0.004, 2)));
  EXPECT_TRUE(std::isnan(Qel::round_to_decimals(nan_value, 2)));

  bool unordered = true;
  EXPECT_EQ(Qel::compare_doubles(1.004, 1.0, 2, unordered), 0);
  EXPECT_FALSE(unordered);
  EXPECT_EQ(Qel::compare_doubles(-0.004, 0.004, 2, unordered), 0);
  EXPECT_GT(Qel::compare_doubles(inf, 5, 2, unordered), 0);
  EXPECT_LT(Qel::compare_doubles(5, inf, 2, unordered), 0);
  EXPECT_LT(Qel::compare_doubles(-inf, 5, 2, unordered), 0);
  EXPECT_EQ(Qel::compare_doubles(inf, inf, 2, unordered), 0);
  EXPECT_EQ(Qel::compare_doubles(nan_value, 1, 2, unordered), 0);
  EXPECT_TRUE(unordered);
  EXPECT_EQ(Qel::compare_doubles(nan_value, nan_value, 2, unordered), 0);
  EXPECT_FALSE(unordered);
  EXPECT_GT(Qel::compare_doubles(1e300, -1e300, 2, unordered), 0);
  EXPECT_EQ(Qel::compare_at_decimals(1.26, 1.24, 1, unordered), 1);

  EXPECT_TRUE(Qel::is_finite(1.0));
  EXPECT_FALSE(Qel::is_finite(inf));
  EXPECT_FALSE(Qel::is_finite(nan_value));
}

}  // namespace
