// The compiled evaluation against the token loop it stands for, and what the
// compiled path promises of its results.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expression_fuzz.h"
#include "qel/core/float_text.h"
#include "test_support.h"

namespace {

using namespace qel_test;

// Expressions over a, b and c that reach every compiled step and the
// fallbacks (texts, unset variables, operator errors, tokens not compiled).
// clang-format off
const char* const expressions[] = {
    "a * 2 + b", "(a + b) * (a - b) / 2", "a ^ 2 + b ^ 2 - 2 * a * b", "IIF(a > 5, a * 2, b - 1)",
    "(a > 1) AND (b < 10) OR (a = b)", "a MOD b", "a MOD 3", "b MOD a", "-a", "NOT a", "-(a * b) + NOT b",
    "a / b", "a / 0", "0 / a", "a + b", "a - b", "a * b", "a ^ b", "a ^ 2", "a ^ 0.5", "a = b", "a <> b",
    "a > b", "a < b", "a >= b", "a <= b", "a AND b", "a OR b", "a XOR b", "a EQV b", "a IMP b",
    "IIF(a, b, c)", "IIF(a, 1, 2)", "IIF(0.5, a, b)", "SelectSwitch(a > 5, 1, b > 3, b, c)",
    "SelectSwitch(a, b, c)", "SelectSwitch(a, b)", "SelectSwitch(a, b, c, a)", "a", "c", "2.5", "7",
    "&HFF + a", "a + $\"x\"", "IIF(a = b, SelectSwitch(a < b, a, b), c ^ 2)", "a * 1e300 * 1e300",
    "(a + b) * c - a / c", "a +", "a b", "ABS(a) + b", "IIF(a > 0, 1, MAX(a, b))",
    // The math functions, alone, nested and beside the operators and the
    // tokens still left to the token loop.
    "SQR(a) + ABS(b - a)", "ACOS(a)", "ASIN(a)", "ATN(a)", "COS(a)", "COSH(a)", "EXP(a)", "LN(a)", "LOG(a)",
    "LOG10(a)", "SIN(a)", "SINH(a)", "SQR(a)", "TAN(a)", "TANH(a)", "ATN2(a, b)", "PWR(a, b)", "PWR(2, a)",
    "Round(a, b)", "Round(a / 3, 2)", "Ceiling(a)", "Floor(a)", "INT(a)", "FIX(a)", "ABS(a)", "SGN(a)",
    "FRAC(a)", "IsFinite(a)", "CSGN(a)", "ABS(a) * SGN(b)", "INT(a) MOD 3", "FIX(a) / FIX(b)",
    "IIF(IsFinite(a), SQR(ABS(a)), Floor(b))", "SelectSwitch(SGN(a) > 0, LN(a), EXP(b), c)",
    "SIN(a) ^ 2 + COS(a) ^ 2", "Round(ATN2(a, b) * 180 / 3.14159, 1)", "ABS(a, b)", "ABS()", "SQR(a) b",
    "ABS(a $\"x\")", "LEN(a) + ABS(b)", "Ceiling(a) + Floor(b) - INT(c)", "ABS(&H8000000000000000)",
    "ToFloat(a)", "ToInt(a)", "ToInt(a / 2) + ToFloat(b)", "Timestamp(a)", "Timestamp(a) - Timestamp(b)",
    "IIF(a, Timestamp(b), ToInt(c))",
    // The spatial statistics: sums in the tokens' order, equal extremes,
    // integer winners, NaN left out, too few arguments, alone and nested.
    // (A MaxSpa or MinSpa with no finite argument stamps its NaN with the
    // clock, which differs between two runs: each case has a finite one.)
    "AvgSpa(a, b)", "AvgSpa(a, b, c)", "AvgSpa(a / 0, b)", "AvgSpa(a * 1e300 * 1e300, b, 0.1)", "AvgSpa(a)",
    "MaxSpa(a, b, c, -1)", "MinSpa(a, b, c, 1e9)", "MaxSpa(a, 1)", "MinSpa(a, 2, b)", "MaxSpa(a, a, b, -5)",
    "MinSpa(7, a, 7)", "MaxSpa(a / 0, b / 0, 3)", "MaxSpa(2, 2.5, a)", "MinSpa(2, 2.5)",
    "AvgSpa(a, b) + MaxSpa(a, b, 0) * MinSpa(b, c, 1)", "IIF(a > b, MaxSpa(a, b, 0), AvgSpa(a, b, c))",
    "MaxSpa(SQR(a), ABS(b), c, 0)", "AvgSpa(a, $\"x\")",
    "SetTimestamp(a, b)", "SetTimestamp(a * 2, Timestamp(b)) + 1", "SetTimestamp(7, a)", "SetTimestamp(a, $\"x\")",
    "IIF(a, SetTimestamp(b, c), c)", "Timestamp(SetTimestamp(a, b))", "ToDate(a)", "ToDate(a) + 1", "ToDate(Timestamp(b))", "IIF(a > b, ToDate(a), ToDate(b))", "ToDate($\"x\")",
    // SelectSwitch over typed values: as the result (an operand token, a
    // computed value, a named constant met twice), inside arithmetic, over
    // values passed on whole, with values of mixed kinds, with a variable
    // as predicate and value at once.
    "SelectSwitch(b > a, 1, a > 100, 2, 3)", "SelectSwitch(a > b, a * 2, b < 0, b - 1, a + b)",
    "SelectSwitch(a, TRUE, b, FALSE, TRUE)", "SelectSwitch(a, b, c) + 1", "2 * SelectSwitch(a < b, a, b, c, 7)",
    "SelectSwitch(a, IIF(b, a, c), 1, b, 2)", "SelectSwitch(a, IIF(b, a + 1, c * 2), b)",
    "IIF(a, SelectSwitch(b, a, c), 5)", "SelectSwitch(a, 1, b, 2.5, 3)", "SelectSwitch(a, a, a)",
    "SelectSwitch(a, SelectSwitch(b, a, c), c > 1, SelectSwitch(c, 1, 2), NAN)", "SelectSwitch(a / 0, INF, b, -INF, a)",
    // Comparisons at the seventh place, beside NaN and the infinities.
    "a = b + 0.00000005", "a < b + 0.00000015", "a > b - 0.00000025", "a >= b * 1.0000001", "a <> b + 1e-8",
    "(a * 1e300 * 1e300) > b", "(a / 0) = (b / 0)", "NAN = a", "a <= INF",
    // The spatial statistics typed, MaxSpa and MinSpa over values of both
    // kinds passing on either, into the operators that take either.
    "AvgSpa(a, b, a * b) + MaxSpa(a, b, 0.5) - MinSpa(a, b, 1)", "a - MinSpa(a, b, 1)", "MinSpa(a, b, 1) - a",
    "a = MinSpa(b, 1)", "a > MinSpa(b, 1)", "MinSpa(b, 1) > a", "MaxSpa(a, 1) * 2", "MaxSpa(a, 1) / 2",
    "MaxSpa(a, 1) / 2.0", "MaxSpa(a, 1) MOD 2", "2.5 MOD MaxSpa(a, 1)", "SelectSwitch(a, MaxSpa(a, 1), 2)",
    "IIF(a, MinSpa(a, 1), 2)", "AvgSpa(MinSpa(a, 1), b)", "MaxSpa(MinSpa(a, 1), b, 2)", "MinSpa(a, 1)",
    "ABS(MaxSpa(a, 1))", "-MaxSpa(a, 1.5)",
    // A value passed on twice, from a step that makes a Constant or an
    // Operand as its arguments decide.
    "SelectSwitch(a, SelectSwitch(b, FALSE IMP c, ABS(c)), 1)", "MaxSpa(SelectSwitch(a, b MOD 2, b * 2), 0.5)",
    "SelectSwitch(a, MinSpa(b ^ 2, ABS(c), 1), 2)", "MaxSpa(a, b, -7) + MinSpa(a, b, 7.5) ^ 2", "MaxSpa(a, b, c, 0) <> 1",
};
// clang-format on

TEST(CompiledEvaluation, AgreesWithTheTokenLoop) {
  for (const char* text : expressions) EXPECT_EQ(Qel::Fuzz::compare_evaluators(text, 196), "");
}

// Two steps of double arithmetic where the second reads the first's value
// run as one: every pair of +, -, *, / and the square (^ 2), the first
// going in on either side, over variables, whole and double constants (read
// as doubles once), zero divisors, NaN, the infinities and overflow.
TEST(CompiledEvaluation, FusedStepsAgreeWithTheTokenLoop) {
  const std::string firsts[] = {"a + b", "a - b", "a * b", "a / b", "a ^ 2", "b / 0", "a * 2", "2.0 - a", "a ^ 2.0"};
  const std::string seconds[] = {"+", "-", "*", "/"};
  const std::string others[] = {"b", "0.5", "0"};
  for (const std::string& first : firsts) {
    for (const std::string& op : seconds) {
      for (const std::string& other : others) {
        const std::string left = "(" + first + ") " + op + " " + other;
        const std::string right = other + " " + op + " (" + first + ")";
        EXPECT_EQ(Qel::Fuzz::compare_evaluators(left, 196), "");
        EXPECT_EQ(Qel::Fuzz::compare_evaluators(right, 196), "");
        EXPECT_EQ(Qel::Fuzz::typed_steps(left), 1) << left;
        EXPECT_EQ(Qel::Fuzz::typed_steps(right), 1) << right;
      }
    }
  }
  // A step takes only the step made just before it, and once.
  EXPECT_EQ(Qel::Fuzz::typed_steps("a * 2 + b"), 1);
  EXPECT_EQ(Qel::Fuzz::typed_steps("a ^ 2 + b ^ 2 - 2 * a * b"), 4);
  EXPECT_EQ(Qel::Fuzz::typed_steps("(a + b) * (a - b) / 2"), 3);
  EXPECT_EQ(Qel::Fuzz::typed_steps("a * b + a * b"), 2);
  // Not double arithmetic: no fusion.
  EXPECT_EQ(Qel::Fuzz::typed_steps("(a > b) + 1"), 2);
  EXPECT_EQ(Qel::Fuzz::typed_steps("(a MOD b) + 1"), 2);
  EXPECT_EQ(Qel::Fuzz::typed_steps("a ^ 3 + 1"), 2);
  for (const char* text : {"a * b + a * b", "a ^ 2 + b ^ 2 - 2 * a * b", "(a + b) * (a - b) / 2", "a ^ 3 + 1",
                           "2 * a * b / (a - b) ^ 2", "-(a * 2) + b", "ABS(a * 2 + b) - a / b"})
    EXPECT_EQ(Qel::Fuzz::compare_evaluators(text, 196), "");
}

// x ^ 2 with a constant 2 is multiplied only where pow() gives that exact
// product; its value, bit for bit, is the token loop's for every kind of
// double: zeros of both signs, the edges of 26 significant bits, tiny,
// huge, subnormal, NaN, the infinities and random values.
TEST(CompiledEvaluation, SquareIsBitForBitThePower) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                3.0,
                                -3.0,
                                67108863.0,
                                67108864.0,
                                67108865.0,
                                1.1,
                                -2.5,
                                1e-160,
                                1e160,
                                1e-300,
                                1e300,
                                5e-324,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                inf,
                                -inf,
                                0.1 + 0.2,
                                1.0 / 3};
  std::mt19937_64 random(73);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    values.push_back(static_cast<double>(random() % 200000000) / ((random() % 1000) + 1));
  }
  const auto same = [](const OperandValue& x, const OperandValue& y) {
    return x.kind == y.kind && std::memcmp(&x.value_double, &y.value_double, sizeof(double)) == 0;
  };
  for (const char* text : {"a ^ 2", "a ^ 2.0", "(a ^ 2) - b", "b * a ^ 2"}) {
    ExpressionHandler handler;
    handler.tokenize(text);
    handler.find_variable(u"a")->set_value_double(1.0, 0);
    if (auto b = handler.find_variable(u"b")) b->set_value_double(0.75, 0);
    for (const double value : values) {
      handler.find_variable(u"a")->set_value_double(value, sec);
      const OperandValue want = handler.evaluate_tokens()->as_operand()->get_value();
      ASSERT_TRUE(same(handler.evaluate_value().value, want)) << text << " with a = " << value;
      ASSERT_TRUE(same(handler.evaluate()->as_operand()->get_value(), want)) << text << " with a = " << value;
    }
  }
}

// The typed steps run at once while no operand token they read has
// changed; they follow every change between two runs: a variable's kind,
// its being set, a constant's value or kind (the steps read a constant 2 as
// a square, a whole-number constant as a double), and a change in another
// handler.
TEST(CompiledEvaluation, TypedStepsFollowChangesBetweenRuns) {
  ExpressionHandler handler, other;
  handler.tokenize("a ^ 2 + (a * 2 + b) * 3");
  other.tokenize("a + 1");
  const Program& program = std::as_const(handler).program();
  auto constant = [&](std::size_t index) { return std::dynamic_pointer_cast<Operand>(program[index]); };
  ASSERT_EQ(postfix(program), "a 2 ^ a 2 * b + 3 * +");
  auto a = handler.find_variable(u"a");
  auto b = handler.find_variable(u"b");
  const auto agree = [&](const std::string& what) {
    const std::string want = error_of([&] { handler.evaluate_tokens(); });
    if (want != "no exception") {
      EXPECT_EQ(error_of([&] { handler.evaluate_value(); }), want) << what;
      EXPECT_EQ(error_of([&] { handler.evaluate(); }), want) << what;
      return;
    }
    const TokenPtr reference = handler.evaluate_tokens();
    const OperandValue& want_value = reference->as_operand()->get_value();
    const TimeStamp want_stamp = reference->as_operand()->get_timestamp();
    const auto same_double = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    for (int run = 0; run < 2; ++run) {  // the second at once
      const EvaluatedValue value = handler.evaluate_value();
      EXPECT_EQ(value.value.kind, want_value.kind) << what;
      EXPECT_TRUE(same_double(value.value.value_double, want_value.value_double)) << what;
      EXPECT_EQ(value.value.value_int8, want_value.value_int8) << what;
      EXPECT_EQ(value.value.value_string, want_value.value_string) << what;
      EXPECT_EQ(value.stamp, want_stamp) << what;
      const TokenPtr token = handler.evaluate();
      EXPECT_TRUE(same_double(token->as_operand()->get_value().value_double, want_value.value_double)) << what;
      EXPECT_EQ(token->as_operand()->get_value().kind, want_value.kind) << what;
      EXPECT_EQ(token->as_operand()->get_timestamp(), want_stamp) << what;
    }
  };
  a->set_value_double(1.5, 2 * sec);
  b->set_value_double(-4, sec);
  agree("doubles");
  a->set_value_double(2.5, 3 * sec);
  agree("a new value");
  a->set_value_int8(7, sec);
  agree("a whole number");
  b->set_date(5 * sec, sec);
  agree("b a date");
  b->set_value_string("12", sec);
  agree("b a text");
  b->set_value_double(0.25, 4 * sec);
  agree("b a double again");
  a->reset();
  agree("a unset");
  a->set_value_double(-3, sec);
  agree("a set again");
  constant(1)->set_value_int8(3, 0);  // a ^ 3: no longer a square
  agree("the exponent 3");
  constant(1)->set_value_double(2.0, 0);
  agree("the exponent 2.0");
  constant(4)->set_value_int8(5, 0);  // a * 5
  agree("the factor 5");
  constant(4)->set_value_double(0.5, 9 * sec);  // a double, with a later time stamp
  agree("the factor 0.5");
  constant(8)->set_value_string("x", 0);
  agree("a text constant");
  constant(8)->set_value_int8(3, 0);
  agree("the constant back");
  b->set_value_int8(-2, 0);
  agree("b a whole number");
  other.find_variable(u"a")->set_value_int8(1, 0);  // a change elsewhere
  EXPECT_EQ(other.evaluate_value().value.value_int8, 2);
  agree("after another handler's change");
  a->set_value_double(std::numeric_limits<double>::quiet_NaN(), sec);
  agree("a NaN");
  a->set_value_double(-std::numeric_limits<double>::infinity(), sec);
  agree("a minus infinity");
}

// The count of changes is one for the process: handlers on other threads,
// their variables changing kind at every turn, leave each one's typed steps
// right.
TEST(CompiledEvaluation, TypedStepsStayRightBesideChangesOnOtherThreads) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      ExpressionHandler handler;
      handler.tokenize(t % 2 ? "a * 2 + b" : "IIF(a > 5, a ^ 2, b - 1)");
      auto a = handler.find_variable(u"a");
      handler.find_variable(u"b")->set_value_double(0.5, 0);
      for (int i = 0; i < 3000; ++i) {
        if ((i + t) % 3 == 0)
          a->set_value_int8(i, i);
        else
          a->set_value_double(i * 0.25, i);
        const EvaluatedValue value = handler.evaluate_value();
        const TokenPtr reference = handler.evaluate_tokens();
        const OperandValue& want = reference->as_operand()->get_value();
        if (value.value.kind != want.kind || value.value.value_double != want.value_double ||
            value.value.value_int8 != want.value_int8)
          ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Random expressions over the operators, IIF, SelectSwitch, the math
// functions and the spatial statistics, with variables and constants of
// both number kinds: the compiled evaluation agrees with the token loop.
// QEL_RANDOM_EXPRESSIONS=count[,seed] runs more of them.
std::string random_expression(std::mt19937& random, int depth) {
  const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  static const char* const leaves[] = {"a", "b", "a", "b", "c", "2", "2.0", "0.5", "3", "0", "-1", "1e300"};
  static const char* const binaries[] = {"+", "-",  "*", "/", "^",  "+",  "-",   "*",  "/",   "MOD",
                                         "=", "<>", "<", ">", "<=", ">=", "AND", "OR", "XOR", "IMP"};
  static const char* const functions[] = {"ABS", "SQR", "INT", "SGN", "Floor", "EXP", "ToInt", "ToFloat", "-", "NOT "};
  if (depth == 0 || pick(5) == 0) return leaves[pick(std::size(leaves))];
  // The parts made in order, so that a seed gives one expression whatever
  // the compiler's order of evaluation.
  const std::size_t form = pick(10);
  const std::string x = random_expression(random, depth - 1);
  const std::string y = random_expression(random, depth - 1);
  if (form == 0 || form == 1) {
    const std::string z = random_expression(random, depth - 1);
    return (form == 0 ? "IIF(" : "SelectSwitch(") + x + ", " + y + ", " + z + ")";
  }
  if (form == 2) return functions[pick(std::size(functions))] + ("(" + x + ")");
  if (form == 3) return (pick(2) ? "MaxSpa(" : "AvgSpa(") + x + ", " + y + ", 0.5)";
  if (form == 4) return x + " ^ 2";
  const char* op = binaries[pick(std::size(binaries))];
  return "(" + x + " " + op + " " + y + ")";
}

TEST(CompiledEvaluation, AgreesWithTheTokenLoopOnRandomExpressions) {
  unsigned count = 300, seed = 73;
  if (const char* setting = std::getenv("QEL_RANDOM_EXPRESSIONS")) {
    char* end = nullptr;
    count = static_cast<unsigned>(std::strtoul(setting, &end, 10));
    if (*end == ',') seed = static_cast<unsigned>(std::strtoul(end + 1, nullptr, 10));
  }
  std::mt19937 random(seed);
  for (unsigned i = 0; i < count; ++i) {
    const std::string text = random_expression(random, 4);
    ASSERT_EQ(Qel::Fuzz::compare_evaluators(text, 60), "") << "expression " << i << " of seed " << seed;
  }
}

// The comparison operators round both doubles to the seventh decimal place
// as the core library's comparison does, for values on either side of each
// rounding boundary, for large ones and for NaN and the infinities.
TEST(CompiledEvaluation, ComparisonsAtTheSeventhPlaceAgreeWithTheCoreLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  const double bases[] = {0.0, 1.0, -1.0, 0.3, 123.456, -98765.4321, 4.5e8, 9.2e11, 9.3e11, 1e15, 1e300, inf, -inf};
  // Offsets in units of the seventh place, about each boundary.
  const double steps[] = {0, 0.45, 0.5, 0.55, 0.95, 1.0, 1.05, 1.45, 1.5, 1.55, 1.95, 2.0, 2.05, 2.5, 3.0, 1e3};
  const char* const texts[] = {"a = b", "a <> b", "a < b", "a > b", "a <= b", "a >= b"};
  ExpressionHandler handlers[6];
  for (int k = 0; k < 6; ++k) handlers[k].tokenize(texts[k]);
  for (double base : bases) {
    // The values about one base, each against every other and against NaN
    // and the infinities.
    std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(), inf, -inf};
    for (double step : steps) {
      values.push_back(base + step * 1e-7);
      values.push_back(base - step * 1e-7);
      values.push_back(base * (1 + step * 1e-16));
    }
    for (double x : values) {
      for (double y : values) {
        bool unordered = false;
        const std::int64_t order = Qel::compare_doubles(x, y, 7, unordered);
        const bool want[] = {!unordered && order == 0, !unordered && order != 0, !unordered && order < 0,
                             !unordered && order > 0,  !unordered && order <= 0, !unordered && order >= 0};
        for (int k = 0; k < 6; ++k) {
          handlers[k].find_variable(u"a")->set_value_double(x, 0);
          handlers[k].find_variable(u"b")->set_value_double(y, 0);
          const EvaluatedValue got = handlers[k].evaluate_value();
          const bool truth = got.value.kind == kind_int8 ? got.value.value_int8 != 0 : got.value.value_double != 0;
          ASSERT_EQ(truth, want[k]) << texts[k] << " with a = " << x << ", b = " << y;
        }
      }
    }
  }
}

// Each typed step goes on to the next by a jump: a long program runs
// without the stack growing with it.
TEST(CompiledEvaluation, LongProgramRunsTyped) {
  std::string text = "a";
  for (int i = 0; i < 100000; ++i) text += i % 2 ? " + a" : " - 0.5";
  ExpressionHandler handler;
  handler.tokenize(text.c_str());
  handler.find_variable(u"a")->set_value_double(1.5, 7 * sec);
  const EvaluatedValue value = handler.evaluate_value();
  EXPECT_EQ(value.value.kind, kind_double);
  EXPECT_EQ(value.value.value_double, 1.5 + 50000 * 1.0);
  EXPECT_EQ(value.stamp, 7 * sec);
  EXPECT_EQ(handler.evaluate()->as_operand()->get_value_double(), 1.5 + 50000 * 1.0);
}

TEST(CompiledEvaluation, AgreesWithTheTokenLoopOnTheFuzzCorpus) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("../fuzz/corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Qel::Fuzz::compare_evaluators(text, 196), "");
    Qel::Fuzz::expression_one_input(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(CompiledEvaluation, ResultTokenIsReusedOnlyWhenNobodyHoldsIt) {
  ExpressionHandler handler;
  handler.tokenize("a * 2");
  auto a = handler.find_variable(u"a");
  a->set_value_double(1.5, 3 * sec);
  const Operand* first = handler.evaluate()->as_operand();
  a->set_value_double(2.5, 4 * sec);
  TokenPtr held = handler.evaluate();
  EXPECT_EQ(held->as_operand(), first);  // the same token again
  EXPECT_TRUE(held->as_operand()->is_constant());
  EXPECT_EQ(held->as_operand()->get_value_double(), 5.0);
  a->set_value_double(4.0, 5 * sec);
  TokenPtr next = handler.evaluate();
  EXPECT_NE(next, held);  // the held result keeps its value
  EXPECT_EQ(held->as_operand()->get_value_double(), 5.0);
  EXPECT_EQ(held->as_operand()->get_timestamp(), 4 * sec);
  EXPECT_EQ(next->as_operand()->get_value_double(), 8.0);
}

// A result token may be held past later evaluations, past its handler, as a
// weak pointer alone, and released on another thread: it keeps its value,
// and no later evaluation writes over it or over its counts.
TEST(CompiledEvaluation, ResultTokenHeldPastItsHandler) {
  std::vector<TokenPtr> held;
  std::weak_ptr<Token> watched;
  for (int i = 0; i < 3; ++i) {
    ExpressionHandler handler;
    handler.tokenize("a * 2");  // a Constant result
    handler.find_variable(u"a")->set_value_double(i, i * sec);
    held.push_back(handler.evaluate());
    handler.tokenize("a MOD 4");  // a plain Operand result
    handler.find_variable(u"a")->set_value_double(i + 5, i * sec);
    watched = handler.evaluate();  // released at once, watched only
    EXPECT_TRUE(watched.expired());
    TokenPtr next = handler.evaluate();
    EXPECT_EQ(next->as_operand()->get_value_double(), (i + 5) % 4);
    held.push_back(std::move(next));
  }  // each handler goes while two of its results are held
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(held[2 * i]->as_operand()->get_value_double(), 2.0 * i);
    EXPECT_TRUE(held[2 * i]->as_operand()->is_constant());
    EXPECT_EQ(held[2 * i]->as_operand()->get_timestamp(), i * sec);
    EXPECT_EQ(held[2 * i + 1]->as_operand()->get_value_double(), (i + 5) % 4);
    EXPECT_FALSE(held[2 * i + 1]->as_operand()->is_constant());
  }
  std::thread([moved = std::move(held)]() mutable { moved.clear(); }).join();
  watched.reset();
  ExpressionHandler later;  // takes back what the released results left
  later.tokenize("a * 2");
  later.find_variable(u"a")->set_value_double(3, 0);
  EXPECT_EQ(later.evaluate()->as_operand()->get_value_double(), 6.0);
}

// A result that is a constant of the program is that token itself, held or
// not, and stays whole while held past a new program.
TEST(CompiledEvaluation, ProgramConstantAsTheResult) {
  ExpressionHandler handler;
  handler.tokenize("SelectSwitch(a > 1, 7, 8)");
  const Program& program = std::as_const(handler).program();
  auto token_of = [&](double value) -> const Token* {
    for (const TokenPtr& token : program)
      if (token->as_operand() != nullptr && token->as_operand()->is_constant() &&
          token->as_operand()->get_value_double() == value)
        return token.get();
    return nullptr;
  };
  const Token* seven = token_of(7);
  const Token* eight = token_of(8);
  ASSERT_NE(seven, nullptr);
  ASSERT_NE(eight, nullptr);
  auto a = handler.find_variable(u"a");
  a->set_value_double(2, sec);
  EXPECT_EQ(handler.evaluate().get(), seven);
  TokenPtr held = handler.evaluate();
  EXPECT_EQ(held.get(), seven);
  a->set_value_double(0, sec);
  TokenPtr other = handler.evaluate();  // while the first is held
  EXPECT_EQ(other.get(), eight);
  handler.tokenize("a + 1");  // the old program's tokens go, but for those held
  EXPECT_EQ(held->as_operand()->get_value_double(), 7.0);
  EXPECT_EQ(other->as_operand()->get_value_double(), 8.0);
  held.reset();
  handler.find_variable(u"a")->set_value_double(4, sec);
  EXPECT_EQ(handler.evaluate()->as_operand()->get_value_double(), 5.0);
  handler.tokenize("SelectSwitch(a, 3, 4)");
  handler.find_variable(u"a")->set_value_double(0, sec);
  EXPECT_EQ(handler.evaluate()->as_operand()->get_value_double(), 4.0);
}

TEST(CompiledEvaluation, PlainValueAndProgramChanges) {
  ExpressionHandler handler;
  handler.tokenize("Alias(b, a); b + 1");
  EXPECT_FALSE(handler.evaluate_value().has_value);  // the directive ran
  handler.find_variable(u"a")->set_value_int8(41, 2 * sec);
  const EvaluatedValue value = handler.evaluate_value();  // the rewritten program
  ASSERT_TRUE(value.has_value);
  EXPECT_EQ(value.value.kind, kind_int8);
  EXPECT_EQ(value.value.value_int8, 42);
  EXPECT_EQ(value.stamp, 2 * sec);
  // A program edited from outside is compiled again before it runs.
  handler.program().back() = std::make_shared<Subtraction>();
  EXPECT_EQ(handler.evaluate_value().value.value_int8, 40);
}

}  // namespace
