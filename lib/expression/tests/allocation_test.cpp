// Evaluating a compiled program allocates nothing: every allocation of this
// test program is counted.
#include <gtest/gtest.h>

// This program replaces new and delete together (both on malloc and free);
// GCC still pairs an inlined delete with the library's new and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

#include "qel/expression/handler.h"

namespace {
std::atomic<long> allocations{0};
}

// (Replaced together, so that new and delete pair as malloc and free.)
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Qel::Expression;

TEST(CompiledEvaluation, AllocatesNothingPerEvaluation) {
  for (const char* text :
       {"a * 2 + b", "(a + b) * (a - b) / 2", "a ^ 2 + b ^ 2 - 2 * a * b", "IIF(a > 5, a * 2, b - 1)",
        "(a > 1) AND (b < 10) OR (a = b)", "SelectSwitch(a > 5, a, b > 3, b, 0)", "SQR(ABS(a)) + ABS(b - a)",
        "Round(ATN2(a, b), 2) + Floor(a) * SGN(b)", "ToInt(a) + ToFloat(b)",
        "AvgSpa(a, b, a * b) + MaxSpa(a, b) - MinSpa(a, b, 1)", "ToDate(a + b)", "SetTimestamp(a * 2, b)"}) {
    ExpressionHandler handler;
    handler.tokenize(text);
    auto a = handler.find_variable(u"a");
    auto b = handler.find_variable(u"b");
    a->set_value_double(1, 0);
    b->set_value_int8(3, 0);
    handler.evaluate();  // the first result token
    const long before = allocations.load();
    double sum = 0;
    for (int i = 0; i < 1000; ++i) {
      a->set_value_double(i, i);
      b->set_value_int8(i % 7, 2 * i);
      sum += handler.evaluate_value().value.value_double;
      sum += handler.evaluate()->as_operand()->get_value_double();
    }
    EXPECT_EQ(allocations.load() - before, 0) << text;
    EXPECT_NE(sum, 0.0);
  }
}

}  // namespace
