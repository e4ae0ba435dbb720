// Operand values: literals, conversions between kinds, text forms, variables.
#include <cmath>
#include <limits>
#include <sstream>

#include "test_support.h"

namespace {

using namespace qel_test;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

void expect_same_double(double actual, double expected, const std::string& context) {
  if (std::isnan(expected)) EXPECT_TRUE(std::isnan(actual)) << context;
  else EXPECT_EQ(actual, expected) << context;
}

TEST(Constant, FromLiteralText) {
  const struct {
    const char* text;
    std::uint32_t kind;
    const char* value;
  } rows[] = {
      {"&HFF", kind_int8, "255"},
      {"&h1f", kind_int8, "31"},
      {"&B101", kind_int8, "5"},
      {"&hFFFFFFFF", kind_int8, "4294967295"},
      {"&H1FFFFFFFF", kind_int8, "4294967295"},
      {"$\"a b\"", kind_string, "a b"},
      {"$\"\"", kind_string, ""},
      {"1.5", kind_double, "1.5"},
      {"42", kind_int8, "42"},
      {"1e5", kind_double, "100000"},
      {"2.5E-3", kind_double, "0.0025"},
      {"99999999999", kind_int8, "2147483647"},
      {"1.", kind_double, "1"},
      {".5", kind_double, "0.5"},
      {"1e", kind_double, "1"},
      {"", kind_double, "-1"},
  };
  for (const auto& row : rows) {
    const Constant constant(u16(row.text));
    EXPECT_EQ(constant.get_value_kind(), row.kind) << row.text;
    EXPECT_EQ(constant.get_value_string(), row.value) << row.text;
    EXPECT_EQ(constant.get_timestamp(), 0) << row.text;
    EXPECT_EQ(constant.get_category(), 0) << row.text;
  }
  EXPECT_EQ(error_of([] { Constant c(std::string(".")); }), "invalid floating point conversion");
}

TEST(Operand, ReadsValuesAsOtherKinds) {
  const struct {
    std::shared_ptr<Operand> operand;
    double as_double;
    std::int64_t as_int8;
    const char* as_text;
  } rows[] = {
      {D(-2.7), -2.7, -2, "-2.7"},
      {D(nan_value), nan_value, -1, "NAN"},
      {D(inf_value), inf_value, -1, "INF"},
      {D(-inf_value), -inf_value, -1, "-INF"},
      {D(1.0), 1.0, 1, "1"},
      {D(12345678), 12345678, 12345678, "1.234568e+07"},
      {D(0.0001), 0.0001, 0, "0.0001"},
      {D(0.00001), 0.00001, 0, "1e-05"},
      {D(1e300), 1e300, std::numeric_limits<std::int64_t>::min(), "1e+300"},
      {I(-5), -5.0, -5, "-5"},
      {S("abc"), nan_value, -1, "abc"},
      {S("12.9xyz"), 12.9, 12, "12.9xyz"},
      {S("  7"), 7.0, 7, "  7"},
      {S("-inf"), -inf_value, -1, "-inf"},
      {S("Infinity"), inf_value, -1, "Infinity"},
      {S(""), nan_value, -1, ""},
      {S("1e3"), 1000.0, 1000, "1e3"},
      {S("1e"), 1.0, 1, "1e"},
      {T(0), 0.0, 0, "1990-01-01 00:00:00"},
      {T(86400 * sec + 1500000000), 86401.5e9, 86401500000000, "1990-01-02 00:00:01.5"},
      {T(-sec), -1e9, -sec, "1989-12-31 23:59:59"},
  };
  for (const auto& row : rows) {
    const std::string context = row.as_text;
    expect_same_double(row.operand->get_value_double(), row.as_double, context);
    EXPECT_EQ(row.operand->get_value_int8(), row.as_int8) << context;
    EXPECT_EQ(row.operand->get_value_string(), row.as_text) << context;
  }
}

TEST(Operand, ReadsValuesAsNanoseconds) {
  EXPECT_EQ(D(-1.9)->get_value_nsec(), -1);
  EXPECT_EQ(D(2.9)->get_value_nsec(), 2);
  EXPECT_EQ(I(7)->get_value_nsec(), 7);
  EXPECT_EQ(S("1990-01-02 00:00:01.25")->get_value_nsec(), 86401250000000);
  EXPECT_EQ(S("2000-01-01")->get_value_nsec(), 3652 * 86400 * sec);
  EXPECT_EQ(error_of([] { S("abc")->get_value_nsec(); }), "Unknown date format");
}

TEST(Operand, WritesItselfAsExpressionText) {
  const struct {
    std::shared_ptr<Operand> operand;
    const char* text;
  } rows[] = {{D(2.5), "2.5"},
              {I(-7), "-7"},
              {S("abc"), "\"abc\""},
              {T(1500000000), "\"1990-01-01 00:00:01.5\""}};
  for (const auto& row : rows) EXPECT_EQ(row.operand->to_text(), row.text);
  EXPECT_EQ(Constant(-1.0, u"TRUE", cat_named_number).to_text(), "TRUE");
  EXPECT_EQ(Constant(std::int64_t{4}, u"", 0).to_text(), "4");
  Variable x(u"x");
  EXPECT_EQ(x.to_text(), "(x=-1)");
  x.set_value_string("hi", 0);
  EXPECT_EQ(x.to_text(), "(x=\"hi\")");
}

TEST(Variable, ReadersRequireAValue) {
  Variable v(u"v");
  const auto readers = {
      std::function<void()>([&] { v.get_value_double(); }), std::function<void()>([&] { v.get_value_int8(); }),
      std::function<void()>([&] { v.get_value_string(); }), std::function<void()>([&] { v.get_value_date(); }),
      std::function<void()>([&] { v.get_value(); })};
  for (const auto& read : readers) EXPECT_EQ(error_of(read), "variable value not set");
  v.set_value_double(2.5, 7);
  EXPECT_EQ(v.get_value_double(), 2.5);
  EXPECT_EQ(v.get_timestamp(), 7);
  v.reset();
  EXPECT_EQ(error_of([&] { v.get_value_double(); }), "variable value not set");
  EXPECT_EQ(v.get_timestamp(), 0);

  v.set_value_date(sec, 0);  // the inherited date setter leaves the flag alone
  EXPECT_FALSE(v.has_value());
  v.set_date(sec, 0);
  EXPECT_EQ(v.get_value_date(), sec);
  EXPECT_EQ(v.get_value_kind(), kind_date);
}

TEST(Operand, CloneIsAPlainIndependentOperand) {
  auto v = std::make_shared<Variable>(u"v");
  v->set_value_int8(5, 3 * sec);
  const TokenPtr copy = v->clone();
  v->set_value_int8(6, 0);
  auto* operand = dynamic_cast<Operand*>(copy.get());
  ASSERT_NE(operand, nullptr);
  EXPECT_FALSE(copy->is_variable());
  EXPECT_EQ(operand->get_value_int8(), 5);
  EXPECT_EQ(operand->get_timestamp(), 3 * sec);

  const Constant named(-1.0, u"TRUE", cat_named_number);
  const TokenPtr constant_copy = named.clone();
  EXPECT_FALSE(dynamic_cast<Operand&>(*constant_copy).is_constant());
  EXPECT_EQ(constant_copy->to_text(), "-1");

  Constant reset_me(std::int64_t{9}, u"", 0);
  reset_me.reset();
  EXPECT_EQ(reset_me.get_value_string(), "-1");
}

}  // namespace
