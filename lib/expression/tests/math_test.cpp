// Numeric functions: results, kinds, special values and error texts.
#include <cmath>
#include <ctime>
#include <limits>

#include "qel/expression/math.h"
#include "qel/platform/crt.h"
#include "test_support.h"

namespace {

using namespace qel_test;

TEST(MathFunctions, Results) {
  expect_results({
      {"COS($\"abc\")", kind_double, "NAN"},
      {"COS(0)", kind_double, "1"},
      {"SIN($\"0\")", kind_double, "0"},
      {"ACOS(2)", kind_double, "NAN"},
      {"ACOS(1)", kind_double, "0"},
      {"ASIN(1)", kind_double, "1.570796"},
      {"ATN(1)", kind_double, "0.7853982"},
      {"SQR(-1)", kind_double, "NAN"},
      {"SQR(16)", kind_double, "4"},
      {"LN(-1)", kind_double, "NAN"},
      {"LN(0)", kind_double, "-INF"},
      {"LOG(1)", kind_double, "0"},
      {"LOG10(1000)", kind_double, "3"},
      {"EXP(1000)", kind_double, "INF"},
      {"EXP(0)", kind_double, "1"},
      {"TAN(0)", kind_double, "0"},
      {"COSH(0)", kind_double, "1"},
      {"SINH(0)", kind_double, "0"},
      {"TANH(INF)", kind_double, "1"},
      {"ATN2(1, -1)", kind_double, "2.356194"},
      {"ATN2(-1, -1)", kind_double, "-2.356194"},
      {"PWR(2, 10)", kind_double, "1024"},
      {"PWR(-8, 0.5)", kind_double, "NAN"},
      {"PWR(0, 0)", kind_double, "1"},
      {"Ceiling(-2.5)", kind_int8, "-2"},
      {"Floor(-2.5)", kind_int8, "-3"},
      {"INT(-2.5)", kind_int8, "-3"},
      {"INT(2.5)", kind_int8, "2"},
      {"INT(-3)", kind_int8, "-3"},
      {"FIX(-2.5)", kind_int8, "-2"},
      {"Floor(NAN)", kind_int8, "-9223372036854775808"},
      {"Ceiling(INF)", kind_int8, "-9223372036854775808"},
      {"Ceiling(1e30)", kind_int8, "-9223372036854775808"},
      {"INT(NAN)", kind_int8, "-9223372036854775808"},
      {"FIX(NAN)", kind_int8, "-1"},
      {"ABS(-0.0)", kind_double, "0"},
      {"ABS(-7)", kind_int8, "7"},
      {"ABS(NAN)", kind_double, "NAN"},
      {"SGN(NAN)", kind_double, "0"},
      {"SGN(-7)", kind_int8, "-1"},
      {"SGN(2.5)", kind_double, "1"},
      {"FRAC(5)", kind_int8, "0"},
      {"FRAC(-0.5)", kind_double, "-0.5"},
      {"FRAC(-2.75)", kind_double, "-0.75"},
      {"FRAC(INF)", kind_double, "0"},
      {"FRAC(NAN)", kind_double, "NAN"},
      {"IsFinite(INF)", kind_double, "0"},
      {"IsFinite(NAN)", kind_double, "0"},
      {"IsFinite(99999999999)", kind_double, "-1"},
      {"IsFinite(1.5)", kind_double, "-1"},
      {"CSGN(2.5)", kind_double, "-2.5"},
      {"CSGN(4)", kind_int8, "-4"},
      {"Round(2.5, 0)", kind_double, "3"},
      {"Round(-2.5, 0)", kind_double, "-3"},
      {"Round(-0.4, 0)", kind_double, "0"},
      {"Round(0.125, 2)", kind_double, "0.13"},
      {"Round(1.005, 2)", kind_double, "1"},
      {"Round(1234.5678, -2)", kind_double, "1200"},
      {"Round(123.456, 8)", kind_double, "123.456"},
      // Values that cannot be scaled are returned as they are.
      {"Round(NAN, 2)", kind_double, "NAN"},
      {"Round(INF, 2)", kind_double, "INF"},
      {"Round(1e300, 2)", kind_double, "1e+300"},
  });
  EXPECT_FALSE(std::signbit(eval("Round(-0.4, 0)")->get_value_double()));
}

TEST(MathFunctions, DatesAndStamps) {
  ExpressionHandler handler;
  handler.tokenize("ABS(d) + 0");
  auto d = handler.find_variable(u"d");
  d->set_date(-5 * sec, 3 * sec);
  EXPECT_EQ(std::dynamic_pointer_cast<Operand>(handler.evaluate())->get_value_kind(), kind_int8);

  const struct {
    const char* text;
    std::uint32_t kind;
    TimeStamp stamp;
  } rows[] = {
      {"ABS(d)", kind_int8, 3 * sec},     {"CSGN(d)", kind_date, 3 * sec}, {"SGN(d)", kind_int8, 3 * sec},
      {"FRAC(d)", kind_int8, 3 * sec},    {"FIX(d)", kind_int8, 3 * sec},  {"ATN2(d, x)", kind_double, 7 * sec},
      {"PWR(x, d)", kind_double, 7 * sec}, {"RND", kind_double, 0},         {"COS(x)", kind_double, 7 * sec},
  };
  for (const auto& row : rows) {
    ExpressionHandler h;
    h.tokenize(row.text);
    if (auto v = h.find_variable(u"d")) v->set_date(-5 * sec, 3 * sec);
    if (auto v = h.find_variable(u"x")) v->set_value_double(1.0, 7 * sec);
    auto result = std::dynamic_pointer_cast<Operand>(h.evaluate());
    EXPECT_EQ(result->get_value_kind(), row.kind) << row.text;
    EXPECT_EQ(result->get_timestamp(), row.stamp) << row.text;
  }
  ExpressionHandler abs_date;
  abs_date.tokenize("ABS(d)");
  abs_date.find_variable(u"d")->set_date(-5 * sec, 0);
  EXPECT_EQ(std::dynamic_pointer_cast<Operand>(abs_date.evaluate())->get_value_string(), "5000000000");
}

TEST(MathFunctions, Errors) {
  expect_errors({
      {"ACOS($\"0.5\")", "Incompatible acos operand"},
      {"ASIN($\"x\")", "Incompatible asin operand type"},
      {"ABS($\"x\")", "Incompatible abs operand type"},
      {"SGN($\"x\")", "Incompatible SIGN operand type"},
      {"FRAC($\"x\")", "Invalid FRAC operand type"},
      {"IsFinite($\"x\")", "Invalid IsFinite operand type"},
      {"CSGN($\"x\")", "Invalid negation operand"},
      {"ACOS()", "Unable to perform ACOS, stack size must be >= 1 to perform unary operations"},
      {"LN()", "Unable to perform LOG, stack size must be >= 1 to perform unary operations"},
      {"SGN()", "Unable to perform SIGN, stack size must be >= 1 to perform unary operations"},
      {"INT()", "Unable to perform INT, stack size must be >= 1 to perform unary operations"},
      {"ATN2(1)", "Unable to perform ATN2, stack size must be >= 2 to perform binary operations"},
      {"PWR(1)", "Unable to perform Exponentiation, stack size must be >= 2 to perform binary operations"},
      {"Ceiling()", "Ceiling() requires one argument"},
      {"Floor()", "Floor() requires one argument"},
      {"Round(1)", "Round(val, deci) requires two arguments"},
  });
}

TEST(MathFunctions, RandomFollowsTheRuntimeGenerator) {
  ExpressionHandler handler;  // the factory seeds the generator first
  handler.tokenize("RND");
  qel::platform::crt::srand(1);
  EXPECT_EQ(std::dynamic_pointer_cast<Operand>(handler.evaluate())->get_value_double(), 41 / 32766.0);
  for (int i = 0; i < 1000; ++i)
    EXPECT_LE(std::dynamic_pointer_cast<Operand>(handler.evaluate())->get_value_double(), 32767 / 32766.0);

  // A copy of RND seeds the generator with the time in whole seconds, so
  // the draw after it is the first draw of that seed.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    qel::platform::crt::srand(1);
    const TokenPtr copy = Random().clone();
    const int drawn = qel::platform::crt::rand();
    if (std::time(nullptr) != before) continue;  // the second turned over
    qel::platform::crt::srand(static_cast<std::uint32_t>(before));
    EXPECT_EQ(drawn, qel::platform::crt::rand());
    EXPECT_NE(std::dynamic_pointer_cast<Random>(copy), nullptr);
    break;
  }
}

TEST(MathFunctions, SelfDescription) {
  TokenFactory factory;
  ExpressionHandler handler(&factory);
  handler.tokenize("LOG(1) + LN(1) + Round(1, 2)");
  EXPECT_EQ(postfix(handler.program()), "1 LOG 1 LN + 1 2 ROUND +");
  auto round = std::dynamic_pointer_cast<Function>(handler.program()[7]);
  EXPECT_EQ(round->get_category(), cat_math);
  EXPECT_EQ(u8(round->get_argument_name(1)), "decimalPlaces");
  EXPECT_EQ(PwrFunction().get_argument_kind(1), arg_number);
  EXPECT_EQ(CsgnFunction().get_argument_kind(5), arg_number);
  EXPECT_EQ(Cosine().get_argument_kind(0), arg_any);
}

}  // namespace
