#include "qel/expression/math.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "evaluation.h"
#include "functions.h"
#include "qel/core/float_text.h"
#include "qel/expression/factory.h"
#include "qel/expression/operators.h"
#include "qel/platform/crt.h"

namespace Qel::Expression {

using namespace detail;

namespace {

[[noreturn]] void throw_unary_count(const char* name) {
  throw_msg(std::string("Unable to perform ") + name + ", stack size must be >= 1 to perform unary operations");
}

TokenPtr pop_one(ValueStack& stack, const char* count_name) {
  if (stack.empty()) throw_unary_count(count_name);
  return pop(stack);
}

TokenPtr pop_one_invalid(ValueStack& stack, const char* count_text) {
  if (stack.empty()) throw std::invalid_argument(count_text);
  return pop(stack);
}

// One argument read as double through a C library function.
struct LibraryCall {
  const char* count_name;
  const char* checked_name;  // null: no operand test
  const char* text_error;    // null: text is parsed
};

template <MathFunction F>
void call_library(ValueStack& stack, const LibraryCall& call) {
  const TokenPtr token = pop_one(stack, call.count_name);
  const Operand& x = operand_of(token, call.checked_name);
  if (call.text_error && x.get_value_kind() == kind_string) throw_msg(call.text_error);
  auto result = new_operand();
  call_math<F>(x, x, *result);
  stack.push_back(std::move(result));
}

// The argument of ABS, SGN, FRAC and IsFinite: an operand that is not text.
const Operand& checked_number(const TokenPtr& token, const char* syntax_name, const char* text_error) {
  const Operand& x = operand_of(token, syntax_name);
  if (x.get_value_kind() == kind_string) throw_msg(text_error);
  return x;
}

// Pushes the function's result over x (and y), as the token the function makes.
template <MathFunction F>
void push_result(ValueStack& stack, const Operand& x, const Operand& y) {
  std::shared_ptr<Operand> result;
  if constexpr (makes_operand(F)) result = new_operand();
  else result = new_constant();
  call_math<F>(x, y, *result);
  stack.push_back(std::move(result));
}

const std::vector<const char16_t*> number{u"number"};
const std::vector<const char16_t*> angle{u"angle"};

}  // namespace

const FunctionInfo AbsoluteValue::info{"ABS", cat_math, 1, 1, number, {}};
const FunctionInfo ArcCosine::info{"ACOS", cat_math, 1, 1, number, {}};
const FunctionInfo ArcSine::info{"ASIN", cat_math, 1, 1, number, {}};
const FunctionInfo ArcTangent::info{"ATN", cat_math, 1, 1, number, {}};
const FunctionInfo ArcTangent2::info{"ATN2", cat_math, 2, 2, {u"y", u"x"}, {}};
const FunctionInfo Cosine::info{"COS", cat_math, 1, 1, angle, {}};
const FunctionInfo HyperbolicCosine::info{"COSH", cat_math, 1, 1, angle, {}};
const FunctionInfo Sine::info{"SIN", cat_math, 1, 1, angle, {}};
const FunctionInfo HyperbolicSine::info{"SINH", cat_math, 1, 1, angle, {}};
const FunctionInfo Tangent::info{"TAN", cat_math, 1, 1, angle, {}};
const FunctionInfo HyperbolicTangent::info{"TANH", cat_math, 1, 1, angle, {}};
const FunctionInfo CsgnFunction::info{"CSGN", cat_math, 1, 1, number, {}};
const FunctionInfo EtoPower::info{"EXP", cat_math, 1, 1, {u"exponent"}, {}};
const FunctionInfo Fix::info{"FIX", cat_math, 1, 1, number, {}};
const FunctionInfo FractionalPart::info{"FRAC", cat_math, 1, 1, number, {}};
const FunctionInfo Int::info{"INT", cat_math, 1, 1, number, {}};
const FunctionInfo NaturalLog::info{"LN", cat_math, 1, 1, number, {}};
const FunctionInfo LogBase10::info{"LOG10", cat_math, 1, 1, number, {}};
const FunctionInfo PwrFunction::info{"PWR", cat_math, 2, 2, {u"base", u"exponent"}, {}};
const FunctionInfo Random::info{"RND", cat_math, 0, 0, {}, {}};
const FunctionInfo Sign::info{"SGN", cat_math, 1, 1, number, {}};
const FunctionInfo SquareRoot::info{"SQR", cat_math, 1, 1, number, {}};
const FunctionInfo Ceiling::info{"CEILING", cat_math, 1, 1, number, {}};
const FunctionInfo Floor::info{"FLOOR", cat_math, 1, 1, number, {}};
const FunctionInfo Round::info{"ROUND", cat_math, 2, 2, {u"number", u"decimalPlaces"}, {}};
const FunctionInfo IsFinite::info{"IsFinite", cat_math, 1, 1, {u"value"}, {}};

void ArcCosine::evaluate(ValueStack& s, ExpressionHandler&) {
  call_library<MathFunction::acos>(s, {"ACOS", "ACOS", "Incompatible acos operand"});
}
void ArcSine::evaluate(ValueStack& s, ExpressionHandler&) {
  call_library<MathFunction::asin>(s, {"ASIN", "ASIN", "Incompatible asin operand type"});
}
void ArcTangent::evaluate(ValueStack& s, ExpressionHandler&) { call_library<MathFunction::atan>(s, {"ATN", "ATAN", nullptr}); }
void Cosine::evaluate(ValueStack& s, ExpressionHandler&) { call_library<MathFunction::cos>(s, {"COS", nullptr, nullptr}); }
void HyperbolicCosine::evaluate(ValueStack& s, ExpressionHandler&) {
  call_library<MathFunction::cosh>(s, {"COSH", nullptr, nullptr});
}
void EtoPower::evaluate(ValueStack& s, ExpressionHandler&) { call_library<MathFunction::exp>(s, {"EXP", nullptr, nullptr}); }
void NaturalLog::evaluate(ValueStack& s, ExpressionHandler&) { call_library<MathFunction::log>(s, {"LOG", nullptr, nullptr}); }
void NaturalLog::format(std::ostream& out) const { out << to_utf8(name_); }
void LogBase10::evaluate(ValueStack& s, ExpressionHandler&) {
  call_library<MathFunction::log10>(s, {"LOG10", nullptr, nullptr});
}
void Sine::evaluate(ValueStack& s, ExpressionHandler&) { call_library<MathFunction::sin>(s, {"SIN", nullptr, nullptr}); }
void HyperbolicSine::evaluate(ValueStack& s, ExpressionHandler&) {
  call_library<MathFunction::sinh>(s, {"SINH", nullptr, nullptr});
}
void SquareRoot::evaluate(ValueStack& s, ExpressionHandler&) { call_library<MathFunction::sqrt>(s, {"SQR", nullptr, nullptr}); }
void Tangent::evaluate(ValueStack& s, ExpressionHandler&) { call_library<MathFunction::tan>(s, {"TAN", nullptr, nullptr}); }
void HyperbolicTangent::evaluate(ValueStack& s, ExpressionHandler&) {
  call_library<MathFunction::tanh>(s, {"TANH", nullptr, nullptr});
}

void ArcTangent2::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 2)
    throw_msg("Unable to perform ATN2, stack size must be >= 2 to perform binary operations");
  const TokenPtr x_token = pop(stack), y_token = pop(stack);
  const Operand& x = operand_of(x_token, "ATAN2");
  const Operand& y = operand_of(y_token, nullptr);
  push_result<MathFunction::atan2>(stack, y, x);
}

void PwrFunction::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 2)
    throw_msg("Unable to perform Exponentiation, stack size must be >= 2 to perform binary operations");
  const TokenPtr y_token = pop(stack), x_token = pop(stack);
  const Operand& y = operand_of(y_token, nullptr);
  const Operand& x = operand_of(x_token, nullptr);
  push_result<MathFunction::pwr>(stack, x, y);
}

void Ceiling::evaluate(ValueStack& stack, ExpressionHandler&) {
  const TokenPtr token = pop_one_invalid(stack, "Ceiling() requires one argument");
  const Operand& x = operand_of(token, nullptr);
  push_result<MathFunction::ceiling>(stack, x, x);
}

void Floor::evaluate(ValueStack& stack, ExpressionHandler&) {
  const TokenPtr token = pop_one_invalid(stack, "Floor() requires one argument");
  const Operand& x = operand_of(token, nullptr);
  push_result<MathFunction::floor>(stack, x, x);
}

void Int::evaluate(ValueStack& stack, ExpressionHandler&) {
  const TokenPtr token = pop_one(stack, "INT");
  const Operand& x = operand_of(token, nullptr);
  push_result<MathFunction::int_part>(stack, x, x);
}

void Fix::evaluate(ValueStack& stack, ExpressionHandler&) {
  const TokenPtr token = pop_one(stack, "FIX");
  const Operand& x = operand_of(token, nullptr);
  push_result<MathFunction::fix>(stack, x, x);
}

void AbsoluteValue::evaluate(ValueStack& stack, ExpressionHandler&) {
  const TokenPtr token = pop_one(stack, "ABS");
  const Operand& x = checked_number(token, "ABS", "Incompatible abs operand type");
  push_result<MathFunction::abs>(stack, x, x);
}

void Sign::evaluate(ValueStack& stack, ExpressionHandler&) {
  const TokenPtr token = pop_one(stack, "SIGN");
  const Operand& x = checked_number(token, "SIGN", "Incompatible SIGN operand type");
  push_result<MathFunction::sign>(stack, x, x);
}

void FractionalPart::evaluate(ValueStack& stack, ExpressionHandler&) {
  const TokenPtr token = pop_one(stack, "FRAC");
  const Operand& x = checked_number(token, "FRAC", "Invalid FRAC operand type");
  push_result<MathFunction::frac>(stack, x, x);
}

void IsFinite::evaluate(ValueStack& stack, ExpressionHandler&) {
  const TokenPtr token = pop_one(stack, "IsFinite");
  const Operand& x = checked_number(token, "IsFinite", "Invalid IsFinite operand type");
  push_result<MathFunction::is_finite>(stack, x, x);
}

void CsgnFunction::evaluate(ValueStack& stack, ExpressionHandler& handler) {
  Negation(u"(-)").evaluate(stack, handler);
}

void Round::evaluate(ValueStack& stack, ExpressionHandler&) {
  if (stack.size() < 2) throw std::invalid_argument("Round(val, deci) requires two arguments");
  const TokenPtr deci_token = pop(stack), val_token = pop(stack);
  const Operand& deci = operand_of(deci_token, nullptr);
  const Operand& val = operand_of(val_token, nullptr);
  push_result<MathFunction::round>(stack, val, deci);
}

void Random::evaluate(ValueStack& stack, ExpressionHandler&) {
  auto result = new_constant();
  result->set_value_double(qel::platform::crt::rand() / 32766.0, TimeStamp{0});
  stack.push_back(std::move(result));
}

namespace {
void seed_random() { qel::platform::crt::srand(static_cast<std::uint32_t>(std::time(nullptr))); }
}  // namespace

TokenPtr Random::clone() const {
  seed_random();
  return std::make_shared<Random>();
}

void add_math_tokens(TokenFactory& factory) {
  const struct {
    const char16_t* name;
    TokenPtr token;
  } entries[] = {
      {u"ABS", std::make_shared<AbsoluteValue>()},   {u"ACOS", std::make_shared<ArcCosine>()},
      {u"ASIN", std::make_shared<ArcSine>()},        {u"ATN", std::make_shared<ArcTangent>()},
      {u"ATN2", std::make_shared<ArcTangent2>()},    {u"COS", std::make_shared<Cosine>()},
      {u"COSH", std::make_shared<HyperbolicCosine>()}, {u"CSGN", std::make_shared<CsgnFunction>()},
      {u"EXP", std::make_shared<EtoPower>()},        {u"FIX", std::make_shared<Fix>()},
      {u"FRAC", std::make_shared<FractionalPart>()}, {u"INT", std::make_shared<Int>()},
      {u"LN", std::make_shared<NaturalLog>(u"LN")},  {u"LOG", std::make_shared<NaturalLog>(u"LOG")},
      {u"LOG10", std::make_shared<LogBase10>()},     {u"PWR", std::make_shared<PwrFunction>()},
      {u"SGN", std::make_shared<Sign>()},            {u"SIN", std::make_shared<Sine>()},
      {u"SINH", std::make_shared<HyperbolicSine>()}, {u"SQR", std::make_shared<SquareRoot>()},
      {u"TAN", std::make_shared<Tangent>()},         {u"TANH", std::make_shared<HyperbolicTangent>()},
      {u"IsFinite", std::make_shared<IsFinite>()},   {u"Ceiling", std::make_shared<Ceiling>()},
      {u"Floor", std::make_shared<Floor>()},         {u"Round", std::make_shared<Round>()},
  };
  for (const auto& entry : entries) factory.add_token(entry.name, entry.token);
  seed_random();
  factory.add_token(u"RND", std::make_shared<Random>());
}

}  // namespace Qel::Expression
