// Numeric functions of the expression language: trigonometry, logarithms,
// powers, whole-number conversions, sign, rounding and the random number.
#pragma once

#include <string>

#include "qel/expression/function.h"

namespace Qel::Expression {

class TokenFactory;

QEL_EXPRESSION_FUNCTION(AbsoluteValue)
QEL_EXPRESSION_FUNCTION(ArcCosine)
QEL_EXPRESSION_FUNCTION(ArcSine)
QEL_EXPRESSION_FUNCTION(ArcTangent)
QEL_EXPRESSION_FUNCTION(ArcTangent2)
QEL_EXPRESSION_FUNCTION(Ceiling)
QEL_EXPRESSION_FUNCTION(Cosine)
QEL_EXPRESSION_FUNCTION(HyperbolicCosine)
QEL_EXPRESSION_FUNCTION(EtoPower)
QEL_EXPRESSION_FUNCTION(Fix)
QEL_EXPRESSION_FUNCTION(Floor)
QEL_EXPRESSION_FUNCTION(FractionalPart)
QEL_EXPRESSION_FUNCTION(Int)
QEL_EXPRESSION_FUNCTION(IsFinite)
QEL_EXPRESSION_FUNCTION(LogBase10)
// RND: a new copy seeds the run time's generator again, as the factory does.
class Random : public StatelessFunction<Random> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  TokenPtr clone() const override;
};
QEL_EXPRESSION_FUNCTION(Round)
QEL_EXPRESSION_FUNCTION(Sign)
QEL_EXPRESSION_FUNCTION(Sine)
QEL_EXPRESSION_FUNCTION(HyperbolicSine)
QEL_EXPRESSION_FUNCTION(SquareRoot)
QEL_EXPRESSION_FUNCTION(Tangent)
QEL_EXPRESSION_FUNCTION(HyperbolicTangent)

// Functions whose arguments are all numbers.
template <class Derived>
class NumericFunction : public StatelessFunction<Derived> {
 public:
  ArgumentKind get_argument_kind(std::int32_t) const override { return arg_number; }
};

class CsgnFunction : public NumericFunction<CsgnFunction> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
};

class PwrFunction : public NumericFunction<PwrFunction> {
 public:
  static const FunctionInfo info;
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
};

// "LN" and "LOG": the token writes the name it was made under.
class NaturalLog : public CatalogFunction {
 public:
  static const FunctionInfo info;
  explicit NaturalLog(std::u16string name) : CatalogFunction(info), name_(std::move(name)) {}
  void evaluate(ValueStack& stack, ExpressionHandler& handler) override;
  void format(std::ostream& out) const override;
  TokenPtr clone() const override { return std::make_shared<NaturalLog>(name_); }

 private:
  std::u16string name_;
};

// Enters the math functions into the factory's table and seeds the random
// generator with the current time in seconds.
void add_math_tokens(TokenFactory& factory);

}  // namespace Qel::Expression
