// Operator and separator tokens.
#pragma once

#include "qel/expression/token.h"

namespace Qel::Expression {

// Common answers of an operator or separator token; Derived::written_as is
// the text format() writes.
template <class Derived, std::uint16_t Precedence, std::int32_t Category, bool IsOperator = true>
class OperatorToken : public Token {
 public:
  bool is_operator() const override { return IsOperator; }
  std::uint16_t get_precedence() const override { return Precedence; }
  std::int32_t get_category() const override { return Category; }
  void format(std::ostream& out) const override { out << Derived::written_as; }
  TokenPtr clone() const override { return std::make_shared<Derived>(); }
};

#define QEL_EXPRESSION_OPERATOR(Class, Text, Precedence, Category)             \
  class Class : public OperatorToken<Class, Precedence, Category> {              \
   public:                                                                       \
    static constexpr const char* written_as = Text;                              \
    void evaluate(ValueStack& stack, ExpressionHandler& handler) override;       \
  };

QEL_EXPRESSION_OPERATOR(Addition, "+", 3, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(Subtraction, "-", 3, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(Multiplication, "*", 4, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(Division, "/", 4, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(Exponentiation, "^", 5, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(IsEqual, "=", 2, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(NotEqual, "<>", 2, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(Greater, ">", 2, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(Less, "<", 2, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(GreaterEqual, ">=", 2, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(LessEqual, "<=", 2, cat_arithmetic)
QEL_EXPRESSION_OPERATOR(AndOperator, "AND", 1, cat_logical)
QEL_EXPRESSION_OPERATOR(NotOperator, "NOT", 1, cat_logical)
QEL_EXPRESSION_OPERATOR(OrOperator, "OR", 0, cat_logical)
QEL_EXPRESSION_OPERATOR(XOrOperator, "XOR", 0, cat_logical)
QEL_EXPRESSION_OPERATOR(Equivalence, "EQV", 2, cat_logical)
QEL_EXPRESSION_OPERATOR(Implication, "IMP", 0, cat_logical)

#undef QEL_EXPRESSION_OPERATOR

class Modulo : public OperatorToken<Modulo, 4, cat_modulo> {
 public:
  static constexpr const char* written_as = "MOD";
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  std::int32_t get_argument_count() const { return 2; }
  const char16_t* get_argument_name(std::int32_t index) const;  // "dividend", "divisor"
};

// Unary minus; it writes the name it was made under ("(-)" in the factory).
class Negation : public Token {
 public:
  explicit Negation(std::u16string name = u"(-)") : name_(std::move(name)) {}
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  bool is_operator() const override { return true; }
  std::uint16_t get_precedence() const override { return 6; }
  std::int32_t get_category() const override { return cat_arithmetic; }
  void format(std::ostream& out) const override;
  TokenPtr clone() const override { return std::make_shared<Negation>(name_); }
  const std::u16string& get_name() const { return name_; }

 private:
  std::u16string name_;
};

// Separators: evaluating them does nothing.
template <class Derived, std::uint16_t Precedence, bool IsOperator>
class SeparatorToken : public OperatorToken<Derived, Precedence, cat_none, IsOperator> {
 public:
  void evaluate(ValueStack&, ExpressionHandler&) override {}
};

class LeftParen : public SeparatorToken<LeftParen, 10, false> {
 public:
  static constexpr const char* written_as = "(";
  bool is_left_paren() const override { return true; }
};

class RightParen : public SeparatorToken<RightParen, 10, false> {
 public:
  static constexpr const char* written_as = ")";
  bool is_right_paren() const override { return true; }
};

class Comma : public SeparatorToken<Comma, 9, true> {
 public:
  static constexpr const char* written_as = ",";
  bool is_comma() const override { return true; }
};

class SemiColon : public SeparatorToken<SemiColon, 11, false> {
 public:
  static constexpr const char* written_as = ";";
  bool is_semicolon() const override { return true; }
};

}  // namespace Qel::Expression
