#include "qel/expression/conversion.h"

#include <boost/format.hpp>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "evaluation.h"
#include "functions.h"
#include "qel/expression/factory.h"
#include "qel/platform/crt.h"

namespace Qel::Expression {

using namespace detail;

namespace {

void push_result(ValueStack& stack, const OperandValue& value, TimeStamp stamp) {
  auto result = new_constant();
  result->set_value(value, stamp);
  stack.push_back(std::move(result));
}

OperandValue text_value(std::string text) {
  OperandValue value;
  value.kind = kind_string;
  value.value_string = std::move(text);
  return value;
}

OperandValue int_value(std::int64_t number) {
  OperandValue value;
  value.kind = kind_int8;
  value.value_int8 = number;
  return value;
}

// Widths and precisions of a format are kept to a size a text can sensibly
// hold; a larger one would make the stream allocate that many characters.
constexpr long max_format_field = 4096;

void check_format_fields(const std::string& format) {
  bool in_directive = false;
  long field = 0;
  for (const char c : format) {
    if (c >= '0' && c <= '9') {
      if (in_directive && (field = field * 10 + (c - '0')) > max_format_field)
        throw_msg("FormatFloat() width or precision too large");
      continue;
    }
    field = 0;
    if (c == '%') in_directive = !in_directive;
    else if (in_directive && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) in_directive = false;
  }
}

void format_float(ValueStack& stack, const std::locale& locale) {
  if (stack.size() < 2) throw_msg("FormatFloat() requires two parameters");
  const auto args = take<2>(stack);
  const Operand& value = operand_of(args[0], nullptr);
  const double x = value.get_value_double();
  std::string text;
  if (std::isnan(x)) {
    text = "NAN";
  } else if (std::isinf(x)) {
    text = x < 0 ? "-INF" : "INF";
  } else {
    const std::string pattern = operand_of(args[1], nullptr).get_value_string();
    check_format_fields(pattern);
    boost::format format(pattern, locale);
    format.exceptions(boost::io::all_error_bits);
    format % x;
    std::ostringstream out;
    out.imbue(locale);
    out << format;
    text = out.str();
  }
  push_result(stack, text_value(std::move(text)), value.get_timestamp());
}

const Operand& pop_single(ValueStack& stack, const char* count_error, TokenPtr& holder, const char* checked_name) {
  if (stack.empty()) throw std::invalid_argument(count_error);
  holder = pop(stack);
  if (checked_name && holder && !holder->as_operand())
    throw std::invalid_argument(std::string("Expression syntax error - unable to perform ") + checked_name);
  return operand_of(holder, nullptr);
}

const std::vector<const char16_t*> format_names{u"value", u"format"};
const std::vector<const char16_t*> value_name{u"value"};

}  // namespace

const FunctionInfo FormatFloat::info{"FormatFloat", cat_text, 2, 2, format_names, {}};
const FunctionInfo FormatFloatL::info{"FormatFloatL", cat_text, 2, 2, format_names, {}};
const FunctionInfo Hex::info{"Hex", cat_text, 1, 1, {u"number"}, {}};
const FunctionInfo HexToDec::info{"HexToDec", cat_text, 1, 1, {u"string"}, {}};
const FunctionInfo ToFloat::info{"ToFloat", cat_conversion, 1, 1, value_name, {}};
const FunctionInfo ToInt::info{"ToInt", cat_conversion, 1, 1, value_name, {}};

void FormatFloat::evaluate(ValueStack& stack, ExpressionHandler&) { format_float(stack, std::locale::classic()); }
void FormatFloatL::evaluate(ValueStack& stack, ExpressionHandler&) { format_float(stack, user_locale()); }

void Hex::evaluate(ValueStack& stack, ExpressionHandler&) {
  TokenPtr holder;
  const Operand& x = pop_single(stack, "Hex(int) requires one integer argument", holder, nullptr);
  std::ostringstream out;
  out << std::hex << static_cast<std::uint32_t>(x.get_value_int8());
  push_result(stack, text_value(out.str()), x.get_timestamp());
}

void HexToDec::evaluate(ValueStack& stack, ExpressionHandler&) {
  TokenPtr holder;
  const Operand& x = pop_single(stack, "HexToDec(str) requires one string argument", holder, nullptr);
  std::size_t consumed = 0;
  const std::uint32_t bits = qel::platform::crt::strtoul32(x.get_value_string(), &consumed, 16);
  push_result(stack, int_value(static_cast<std::int32_t>(bits)), x.get_timestamp());
}

void ToFloat::evaluate(ValueStack& stack, ExpressionHandler&) {
  TokenPtr holder;
  const Operand& x = pop_single(stack, "ToFloat() requires one parameter", holder, "ToFloat");
  auto result = new_constant();
  call_math<MathFunction::to_float>(x, x, *result);
  stack.push_back(std::move(result));
}

void ToInt::evaluate(ValueStack& stack, ExpressionHandler&) {
  TokenPtr holder;
  const Operand& x = pop_single(stack, "ToInt() requires one parameter", holder, "ToInt");
  auto result = new_constant();
  call_math<MathFunction::to_int>(x, x, *result);
  stack.push_back(std::move(result));
}

void add_conversion_tokens(TokenFactory& factory) {
  factory.add_token(u"FormatFloat", std::make_shared<FormatFloat>());
  factory.add_token(u"FormatFloatL", std::make_shared<FormatFloatL>());
  factory.add_token(u"Hex", std::make_shared<Hex>());
  factory.add_token(u"HexToDec", std::make_shared<HexToDec>());
  factory.add_token(u"ToFloat", std::make_shared<ToFloat>());
  factory.add_token(u"ToInt", std::make_shared<ToInt>());
}

}  // namespace Qel::Expression
