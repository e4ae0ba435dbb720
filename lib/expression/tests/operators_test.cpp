// Operators: result kind, value and time stamp by operand kinds; errors.
#include <limits>

#include "test_support.h"

namespace {

using namespace qel_test;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();
constexpr std::int64_t int_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int_max = std::numeric_limits<std::int64_t>::max();

class Operators : public ::testing::Test {
 protected:
  // Evaluates the operator of the name on (left, right), or on right alone
  // when left is null; returns the result operand.
  std::shared_ptr<Operand> apply(const std::shared_ptr<Operand>& left, const std::string& op,
                                 const std::shared_ptr<Operand>& right) {
    ValueStack stack;
    if (left) stack.push_back(left);
    stack.push_back(right);
    factory.name_table().at(u16(op))->evaluate(stack, handler);
    EXPECT_EQ(stack.size(), 1u) << op;
    return std::dynamic_pointer_cast<Operand>(stack.back());
  }

  TokenFactory factory;
  ExpressionHandler handler{&factory};
};

struct Row {
  std::shared_ptr<Operand> left;  // null for the unary operators
  const char* op;
  std::shared_ptr<Operand> right;
  std::uint32_t kind;
  const char* value;
};

TEST_F(Operators, ResultKindValueAndStampByOperandKinds) {
  const Row rows[] = {
      // addition: text wins, then double, then date, then integer
      {I(1), "+", I(2), kind_int8, "3"},
      {I(1), "+", D(2.5), kind_double, "3.5"},
      {S("a"), "+", I(1), kind_string, "a1"},
      {S("1"), "+", I(1), kind_string, "11"},
      {D(1.0), "+", S("1"), kind_string, "11"},
      {T(0), "+", I(1000000000), kind_date, "1990-01-01 00:00:01"},
      {T(sec), "+", D(0.5), kind_double, "1e+09"},
      {I(int_max), "+", I(1), kind_int8, "-9223372036854775808"},
      // subtraction
      {T(10 * sec), "-", T(4 * sec), kind_date, "1990-01-01 00:00:06"},
      {S("5"), "-", I(3), kind_int8, "2"},
      {D(0.5), "-", I(1), kind_double, "-0.5"},
      // multiplication
      {S("2"), "*", S("3"), kind_double, "6"},
      {I(6), "*", I(7), kind_int8, "42"},
      {T(2), "*", I(3), kind_date, "1990-01-01 00:00:00.000000006"},
      {D(1.5), "*", I(2), kind_double, "3"},
      // division: zero divisors give NaN or plus infinity
      {I(7), "/", I(2), kind_int8, "3"},
      {D(7.0), "/", I(2), kind_double, "3.5"},
      {I(-7), "/", I(2), kind_int8, "-3"},
      {S("7"), "/", S("2"), kind_double, "3.5"},
      {T(10 * sec), "/", T(2 * sec), kind_int8, "5"},
      {I(1), "/", I(0), kind_double, "INF"},
      {I(-1), "/", I(0), kind_double, "INF"},
      {I(0), "/", I(0), kind_double, "NAN"},
      {D(-2.0), "/", D(0.0), kind_double, "INF"},
      {D(0.0), "/", D(0.0), kind_double, "NAN"},
      {T(sec), "/", I(0), kind_double, "INF"},
      {I(int_min), "/", I(-1), kind_int8, "-9223372036854775808"},
      // modulo: integer remainder by 0 gives NaN like the double form
      {I(7), "MOD", I(3), kind_int8, "1"},
      {I(-7), "MOD", I(3), kind_int8, "-1"},
      {D(7.5), "MOD", I(2), kind_double, "1.5"},
      {I(7), "MOD", D(2.5), kind_double, "2"},
      {T(7), "MOD", I(4), kind_int8, "3"},
      {I(7), "MOD", I(0), kind_double, "NAN"},
      {I(0), "MOD", I(0), kind_double, "NAN"},
      {T(7), "MOD", I(0), kind_double, "NAN"},
      {D(7.0), "MOD", D(0.0), kind_double, "NAN"},
      {I(int_min), "MOD", I(-1), kind_int8, "0"},
      // exponentiation always gives a double
      {I(2), "^", D(0.5), kind_double, "1.414214"},
      {I(2), "^", I(3), kind_double, "8"},
      // unary minus keeps the kind
      {nullptr, "(-)", D(2.5), kind_double, "-2.5"},
      {nullptr, "(-)", I(5), kind_int8, "-5"},
      {nullptr, "(-)", T(sec), kind_date, "1989-12-31 23:59:59"},
      {nullptr, "(-)", I(int_min), kind_int8, "-9223372036854775808"},
      // comparisons: the right operand's kind picks the method
      {D(0.1 + 0.2), "=", D(0.3), kind_int8, "-1"},
      {D(0.30000001), "=", D(0.3), kind_int8, "-1"},
      {D(0.3000001), "=", D(0.3), kind_int8, "0"},
      {D(-0.00000005), "=", D(0.00000005), kind_int8, "0"},
      // halves round away from zero on both signs, so -0.4e-7 rounds to 0
      {D(-0.00000004), "=", D(0.0), kind_int8, "-1"},
      {D(-0.00000004), "<", D(0.0), kind_double, "0"},
      {D(-0.00000006), "<", D(0.0), kind_double, "-1"},
      {D(-1.00000004), "=", D(-1.0), kind_int8, "-1"},
      {D(nan_value), "=", D(nan_value), kind_int8, "-1"},
      {D(nan_value), ">=", D(nan_value), kind_double, "-1"},
      {D(nan_value), "=", D(1.0), kind_int8, "0"},
      {D(nan_value), "<>", D(1.0), kind_int8, "0"},
      {D(nan_value), "<", D(1.0), kind_double, "0"},
      {D(nan_value), "<>", I(1), kind_double, "-1"},
      {I(3), "<>", I(3), kind_double, "0"},
      {I(5), "<", D(inf_value), kind_double, "-1"},
      {D(-inf_value), "<", D(-1e300), kind_double, "-1"},
      {D(inf_value), ">", I(5), kind_int8, "0"},
      {D(inf_value), ">", D(5.0), kind_double, "-1"},
      {D(5.5), ">", I(5), kind_int8, "0"},
      {I(5), "<", D(5.5), kind_double, "-1"},
      {T(2 * sec), ">=", T(sec), kind_int8, "-1"},
      {S("abc"), "=", S("ABC"), kind_int8, "-1"},
      {S("abc"), "<>", S("ABC"), kind_int8, "0"},
      {S("abc"), ">", I(1), kind_int8, "0"},
      {S("abc"), "<", S("abd"), kind_int8, "-1"},
      {S("ab"), "<", S("abc"), kind_int8, "-1"},
      {S(""), "<", S("a"), kind_int8, "-1"},
      {S("\xC3\xA9"), "<", S("a"), kind_int8, "-1"},
      {I(10), "=", S("10"), kind_int8, "-1"},
      // logical operators work bitwise on 64-bit integers
      {D(-1.0), "AND", D(0.0), kind_int8, "0"},
      {I(6), "AND", I(3), kind_int8, "2"},
      {I(6), "OR", I(3), kind_int8, "7"},
      {I(6), "XOR", I(3), kind_int8, "5"},
      {I(-1), "EQV", I(0), kind_int8, "0"},
      {I(0), "EQV", I(0), kind_int8, "-1"},
      {D(0.0), "IMP", I(0), kind_int8, "-1"},
      {I(-1), "IMP", I(0), kind_int8, "0"},
      {S("3"), "AND", I(1), kind_int8, "1"},
      {nullptr, "NOT", D(-1.0), kind_double, "0"},
      {nullptr, "NOT", I(0), kind_int8, "-1"},
      {nullptr, "NOT", D(5.7), kind_double, "-6"},
      {nullptr, "NOT", D(nan_value), kind_double, "NAN"},
      {nullptr, "NOT", S("2"), kind_int8, "-3"},
  };
  for (const Row& row : rows) {
    if (row.left) row.left->set_value(row.left->get_value(), sec);
    row.right->set_value(row.right->get_value(), 2 * sec);
    const std::string context = (row.left ? row.left->to_text() + " " : "") + row.op + " " + row.right->to_text();
    const auto result = apply(row.left, row.op, row.right);
    ASSERT_NE(result, nullptr) << context;
    EXPECT_EQ(result->get_value_kind(), row.kind) << context;
    EXPECT_EQ(result->get_value_string(), row.value) << context;
    EXPECT_EQ(result->get_timestamp(), 2 * sec) << context;
  }
}

TEST_F(Operators, StampIsTheLaterOfBothAndResultClassFollowsTheOperator) {
  EXPECT_EQ(apply(I(1, 5 * sec), "+", I(2, sec))->get_timestamp(), 5 * sec);
  EXPECT_EQ(apply(I(1, -sec), "+", I(2, 0))->get_timestamp(), 0);
  const struct {
    const char* op;
    bool constant;
  } rows[] = {{"+", true},   {"-", true},  {"*", true},   {"/", true},   {"MOD", false},
              {"^", false},  {"=", true},  {"<>", true},  {"<", true},   {"AND", true},
              {"OR", true},  {"XOR", true}, {"EQV", true}, {"IMP", false}};
  for (const auto& row : rows) EXPECT_EQ(apply(I(6), row.op, I(3))->is_constant(), row.constant) << row.op;
  EXPECT_TRUE(apply(nullptr, "(-)", I(3))->is_constant());
  EXPECT_FALSE(apply(nullptr, "NOT", I(3))->is_constant());
}

TEST_F(Operators, RejectUnsuitableOperandsWithTheirTexts) {
  const struct {
    std::shared_ptr<Operand> left;
    const char* op;
    std::shared_ptr<Operand> right;
    const char* message;
  } rows[] = {
      {S("5"), "-", S("3"), "invalid subtraction operand types"},
      {S("7"), "MOD", I(2), "Unsupported modulo operand type"},
      {I(7), "MOD", T(2), "Unsupported modulo operand type"},
      {I(7), "MOD", S("2"), "Unsupported modulo operand type"},
      {S("a"), "XOR", I(1), "Incompatible XOR operand types"},
      {nullptr, "(-)", S("a"), "Invalid negation operand"},
      {T(0), "+", S("x"), "no exception"},
      {T(0), "-", S("x"), "Unknown date format"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(error_of([&] { apply(row.left, row.op, row.right); }), row.message) << row.op;
}

TEST_F(Operators, CheckTheStackBeforeAnything) {
  const struct {
    const char* op;
    const char* too_few;
    const char* not_operand;
  } rows[] = {
      {"+", "Unable to perform addition, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform addition"},
      {"-", "Unable to perform subtraction, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform subtraction"},
      {"*", "Unable to perform multiplication, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform multiplication"},
      {"/", "Unable to perform division, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform division"},
      {"MOD", "Unable to perform modulo, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform modulo"},
      {"^", "Unable to perform Exponentiation, stack size must be >= 2 to perform binary operations",
       "attempt to reference null pointer of type class Qel::Expression::Operand"},
      {"=", "Unable to perform = operation, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform ="},
      {"<>", "Unable to perform <> operation, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform <>"},
      {">=", "Unable to perform >= operation, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform >="},
      {"AND", "Unable to perform AND, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform AND"},
      {"OR", "Unable to perform OR, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform OR"},
      {"XOR", "Unable to perform XOR, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform XOR"},
      {"EQV", "Unable to perform EQV, stack size must be >= 2 to perform binary operations",
       "Expression syntax error - unable to perform EQV"},
      {"IMP", "Unable to perform IMP, stack size must be >= 2 to perform binary operations",
       "attempt to reference null pointer of type class Qel::Expression::Operand"},
  };
  for (const auto& row : rows) {
    const TokenPtr op = factory.name_table().at(u16(row.op));
    ValueStack one{I(1)};
    EXPECT_EQ(error_of([&] { op->evaluate(one, handler); }), row.too_few);
    EXPECT_EQ(one.size(), 1u) << row.op;
    ValueStack with_comma{I(1), std::make_shared<Comma>()};
    EXPECT_EQ(error_of([&] { op->evaluate(with_comma, handler); }), row.not_operand);
  }
  const TokenPtr negation = factory.name_table().at(u"(-)");
  const TokenPtr not_op = factory.name_table().at(u"NOT");
  ValueStack empty;
  EXPECT_EQ(error_of([&] { negation->evaluate(empty, handler); }),
            "Unable to perform negation, stack size must be >= 1 to perform unary operations");
  EXPECT_EQ(error_of([&] { not_op->evaluate(empty, handler); }),
            "Unable to perform NOT, stack size must be >= 1 to perform unary operations");
  ValueStack null_entry{I(1), nullptr};
  EXPECT_EQ(error_of([&] { factory.name_table().at(u"+")->evaluate(null_entry, handler); }),
            "attempt to reference null pointer of type class Qel::Expression::Token");
}

TEST_F(Operators, UnsetVariableIsAnErrorNotAValue) {
  ExpressionHandler h;
  h.tokenize("x + 1");
  EXPECT_EQ(error_of([&] { h.evaluate(); }), "variable value not set");
  h.find_variable(u"x")->set_value_string("a", 0);
  EXPECT_EQ(dynamic_cast<Operand&>(*h.evaluate()).get_value_string(), "a1");
}

}  // namespace
