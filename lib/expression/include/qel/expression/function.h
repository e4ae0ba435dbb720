// Bases for function tokens of the catalogue. A family of functions defines
// its classes on these, enters its names through an add_..._tokens()
// function called by the TokenFactory constructor, and evaluates by the
// contract of the operators: check the stack, pop, build a new result, push.
#pragma once

#include <memory>

#include "qel/expression/token.h"

namespace Qel::Expression {

// A catalogue function without state: clone() makes a new instance.
template <class Derived>
class StatelessFunction : public CatalogFunction {
 public:
  StatelessFunction() : CatalogFunction(Derived::info) {}
  TokenPtr clone() const override { return std::make_shared<Derived>(); }
};

// A function that counts the arguments written in the expression.
template <class Derived>
class CountingFunction : public CatalogFunction {
 public:
  CountingFunction() : CatalogFunction(Derived::info) {}
  TokenPtr clone() const override { return std::make_shared<Derived>(); }
  bool needs_own_copy() const override { return true; }
  void begin_arguments() override { argument_count_ = 1; }
  void add_argument() override { ++argument_count_; }
  std::int32_t get_argument_count() const { return argument_count_; }

 protected:
  std::int32_t argument_count_ = 0;
};

// Declares a catalogue function without state: its FunctionInfo and evaluate.
#define QEL_EXPRESSION_FUNCTION(Name)                                   \
  class Name : public StatelessFunction<Name> {                         \
   public:                                                              \
    static const FunctionInfo info;                                     \
    void evaluate(ValueStack& stack, ExpressionHandler& handler) override; \
  };

}  // namespace Qel::Expression
