// Helpers shared by the expression tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "qel/expression/control.h"
#include "qel/expression/factory.h"
#include "qel/expression/handler.h"
#include "qel/expression/operators.h"

namespace qel_test {

using namespace Qel::Expression;

inline std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline std::string u8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The program in postfix order: variables by name, other tokens as written.
inline std::string postfix(const Program& program) {
  std::string out;
  for (const TokenPtr& token : program) {
    if (!out.empty()) out += ' ';
    if (auto* variable = dynamic_cast<const Variable*>(token.get())) out += u8(variable->get_name());
    else out += token->to_text();
  }
  return out;
}

// The what() text of the exception fn throws, or "no exception".
inline std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no exception";
}

inline std::shared_ptr<Operand> D(double v, TimeStamp stamp = 0) {
  auto o = std::make_shared<Operand>();
  o->set_value_double(v, stamp);
  return o;
}
inline std::shared_ptr<Operand> I(std::int64_t v, TimeStamp stamp = 0) {
  auto o = std::make_shared<Operand>();
  o->set_value_int8(v, stamp);
  return o;
}
inline std::shared_ptr<Operand> S(const std::string& v, TimeStamp stamp = 0) {
  auto o = std::make_shared<Operand>();
  o->set_value_string(v, stamp);
  return o;
}
inline std::shared_ptr<Operand> T(std::int64_t nsec, TimeStamp stamp = 0) {
  auto o = std::make_shared<Operand>();
  o->set_value_date(nsec, stamp);
  return o;
}

constexpr std::int64_t sec = 1000000000;

}  // namespace qel_test

namespace qel_test {

// The result of an expression without variables, as an operand.
inline std::shared_ptr<Operand> eval(const std::string& text) {
  ExpressionHandler handler;
  handler.tokenize(text.c_str());
  return std::dynamic_pointer_cast<Operand>(handler.evaluate());
}

// One row of a function table: the expression, the result kind, the value
// as text (doubles with 7 digits, "NAN", "INF") and the time stamp.
struct ResultRow {
  const char* text;
  std::uint32_t kind;
  const char* value;
  TimeStamp stamp = 0;
};

inline void expect_results(std::initializer_list<ResultRow> rows) {
  for (const ResultRow& row : rows) {
    std::shared_ptr<Operand> result;
    const std::string error = error_of([&] { result = eval(row.text); });
    ASSERT_EQ(error, "no exception") << row.text;
    ASSERT_TRUE(result) << row.text;
    EXPECT_EQ(result->get_value_kind(), row.kind) << row.text;
    EXPECT_EQ(result->get_value_string(), row.value) << row.text;
    EXPECT_EQ(result->get_timestamp(), row.stamp) << row.text;
  }
}

// Rows of expressions that fail, with the message each raises.
struct ErrorRow {
  const char* text;
  const char* message;
};

inline void expect_errors(std::initializer_list<ErrorRow> rows) {
  for (const ErrorRow& row : rows) EXPECT_EQ(error_of([&] { eval(row.text); }), row.message) << row.text;
}

}  // namespace qel_test

namespace qel_test {

// One evaluation of a series: the value given to x (kind and text), its time
// stamp, and the result expected (value as text and time stamp).
struct SeriesStep {
  std::uint32_t kind;
  const char* in;
  TimeStamp stamp;
  const char* out;
  TimeStamp out_stamp;
};

inline OperandValue value_of(std::uint32_t kind, const std::string& text) {
  OperandValue value;
  value.kind = kind;
  if (kind == kind_double) value.value_double = std::stod(text);
  else if (kind == kind_int8) value.value_int8 = std::stoll(text);
  else if (kind == kind_string) value.value_string = text;
  else value.value_int8 = S(text)->get_value_nsec();
  return value;
}

// Evaluates one compiled expression once per step, x taking the step's value.
inline void expect_series(ExpressionHandler& handler, std::initializer_list<SeriesStep> steps) {
  auto x = handler.find_variable(u"x");
  int index = 0;
  for (const SeriesStep& step : steps) {
    x->set_value(value_of(step.kind, step.in), step.stamp);
    std::shared_ptr<Operand> result;
    ASSERT_EQ(error_of([&] { result = std::dynamic_pointer_cast<Operand>(handler.evaluate()); }), "no exception")
        << "step " << index;
    EXPECT_EQ(result->get_value_string(), step.out) << "step " << index;
    EXPECT_EQ(result->get_timestamp(), step.out_stamp) << "step " << index;
    ++index;
  }
}

inline void expect_series(const char* text, std::initializer_list<SeriesStep> steps) {
  ExpressionHandler handler;
  handler.tokenize(text);
  SCOPED_TRACE(text);
  expect_series(handler, steps);
}

}  // namespace qel_test
