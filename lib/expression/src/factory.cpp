#include "qel/expression/factory.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "qel/expression/control.h"
#include "qel/expression/conversion.h"
#include "qel/expression/math.h"
#include "qel/expression/statistics.h"
#include "qel/expression/strings.h"
#include "qel/expression/time.h"
#include "qel/expression/operators.h"

namespace Qel::Expression {

TokenFactory::TokenFactory() {
  add_separator_tokens(*this);
  add_constant_tokens(*this);
  add_operator_tokens(*this);
  add_control_tokens(*this);
  add_math_tokens(*this);
  add_string_tokens(*this);
  add_conversion_tokens(*this);
  add_time_tokens(*this);
  add_statistics_tokens(*this);
}

TokenFactory::~TokenFactory() = default;

void TokenFactory::add_token(const std::u16string& name, TokenPtr token) {
  name_table_.insert_or_assign(name, std::move(token));
}

bool TokenFactory::is_number(const std::u16string& text) {
  if (text.empty()) throw std::out_of_range("Invalid charAt subscript");
  auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  if (!digit(text[0]) && text[0] != u'.') return false;
  bool seen_dot = text[0] == u'.', seen_exponent = false, seen_sign = false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (digit(c)) continue;
    if (c == u'.' && !seen_dot && !seen_exponent) {
      seen_dot = true;
    } else if ((c == u'e' || c == u'E') && !seen_exponent) {
      seen_exponent = true;
    } else if ((c == u'+' || c == u'-') && !seen_sign && (text[i - 1] == u'e' || text[i - 1] == u'E')) {
      seen_sign = true;
    } else {
      return false;
    }
  }
  return true;
}

TokenPtr TokenFactory::make_token(const TokenPtr& prev, const std::u16string& text, std::uint32_t position) {
  TokenPtr result;
  if (auto found = name_table_.find(text); found != name_table_.end()) {
    result = found->second->needs_own_copy() ? found->second->clone() : found->second;
  } else if (is_number(text)) {
    try {
      result = std::make_shared<Constant>(text);
    } catch (const std::invalid_argument& e) {
      // "." alone is a number item that reads as nothing.
      throw ExcParseError(static_cast<std::int32_t>(position), e.what());
    }
  } else if (text.size() > 2 && text[0] == u'$' && text[1] == u'"' && text.back() == u'"') {
    result = std::make_shared<Constant>(text);
  } else if (text.size() > 2 && text[0] == u'&') {
    result = std::make_shared<Constant>(text);
  } else {
    result = std::make_shared<Variable>(text);
  }

  const bool unary = !prev || (prev->is_operator() && !prev->is_function()) || prev->is_left_paren() ||
                     prev->is_semicolon();
  if (unary) {
    if (text == u"+") return nullptr;
    if (text == u"-") result = name_table_.at(u"(-)");
  }
  if (prev && prev->is_operand() && result->is_operand())
    throw ExcParseError(static_cast<std::int32_t>(position), "Syntax Error: operand followed by an operand");
  return result;
}

void add_separator_tokens(TokenFactory& factory) {
  factory.add_token(u"(", std::make_shared<LeftParen>());
  factory.add_token(u")", std::make_shared<RightParen>());
  factory.add_token(u";", std::make_shared<SemiColon>());
  factory.add_token(u",", std::make_shared<Comma>());
}

void add_constant_tokens(TokenFactory& factory) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char16_t* name;
    double value;
  } doubles[] = {{u"NOPLOT", nan}, {u"NAN", nan}, {u"INF", inf},           {u"TRUE", -1.0},
                 {u"FALSE", 0.0},  {u"PI", 3.14159265359}, {u"e", 2.718282}};
  for (const auto& c : doubles)
    factory.add_token(c.name, std::make_shared<Constant>(c.value, c.name, cat_named_number));
  const struct {
    const char16_t* name;
    std::int64_t value;
    std::int32_t category;
  } integers[] = {
      {u"nsecPerUSec", 1000, cat_nsec_unit},
      {u"nsecPerMSec", 1000000, cat_nsec_unit},
      {u"nsecPerSec", 1000000000, cat_nsec_unit},
      {u"nsecPerMin", 60000000000, cat_nsec_unit},
      {u"nsecPerHour", 3600000000000, cat_nsec_unit},
      {u"nsecPerDay", 86400000000000, cat_nsec_unit},
      {u"nsecPerWeek", 604800000000000, cat_nsec_unit},
      {u"RESET_HOURLY", 1, cat_reset_option},
      {u"RESET_DAILY", 2, cat_reset_option},
      {u"RESET_WEEKLY", 5, cat_reset_option},
      {u"RESET_MONTHLY", 3, cat_reset_option},
      {u"RESET_YEARLY", 4, cat_reset_option},
      {u"RESET_CUSTOM", 6, cat_reset_option},
      {u"OrderCollected", 1, cat_record_order},
      {u"OrderLoggedWithHoles", 2, cat_record_order},
      {u"OrderLoggedWithoutHoles", 3, cat_record_order},
      {u"OrderRealTime", 4, cat_record_order},
  };
  for (const auto& c : integers)
    factory.add_token(c.name, std::make_shared<Constant>(c.value, c.name, c.category));
}

void add_operator_tokens(TokenFactory& factory) {
  factory.add_token(u"^", std::make_shared<Exponentiation>());
  factory.add_token(u"*", std::make_shared<Multiplication>());
  factory.add_token(u"/", std::make_shared<Division>());
  factory.add_token(u"+", std::make_shared<Addition>());
  factory.add_token(u"-", std::make_shared<Subtraction>());
  factory.add_token(u"(-)", std::make_shared<Negation>(u"(-)"));
  factory.add_token(u"=", std::make_shared<IsEqual>());
  factory.add_token(u"<>", std::make_shared<NotEqual>());
  factory.add_token(u">", std::make_shared<Greater>());
  factory.add_token(u"MOD", std::make_shared<Modulo>());
  factory.add_token(u"<", std::make_shared<Less>());
  factory.add_token(u">=", std::make_shared<GreaterEqual>());
  factory.add_token(u"<=", std::make_shared<LessEqual>());
  factory.add_token(u"AND", std::make_shared<AndOperator>());
  factory.add_token(u"OR", std::make_shared<OrOperator>());
  factory.add_token(u"XOR", std::make_shared<XOrOperator>());
  factory.add_token(u"NOT", std::make_shared<NotOperator>());
  factory.add_token(u"EQV", std::make_shared<Equivalence>());
  factory.add_token(u"IMP", std::make_shared<Implication>());
}

void add_control_tokens(TokenFactory& factory) {
  factory.add_token(u"IIF", std::make_shared<IIF>());
  factory.add_token(u"SelectSwitch", std::make_shared<Switch>());
  factory.add_token(u"Alias", std::make_shared<Alias>());
  factory.add_token(u"ValueSynch", std::make_shared<ValueSynch>());
  factory.add_token(u"StartAtRecord", std::make_shared<StartAtRecordFunction>());
  factory.add_token(u"StartAtTime", std::make_shared<StartAtTimeFunction>());
  factory.add_token(u"StartAtNewest", std::make_shared<StartAtNewestFunction>());
  factory.add_token(u"StartAfterNewest", std::make_shared<StartAfterNewestFunction>());
  factory.add_token(u"StartRelativeToNewest", std::make_shared<StartRelativeToNewestFunction>());
  factory.add_token(u"StartAtOffsetFromNewest", std::make_shared<StartAtOffsetFromNewestFunction>());
  factory.add_token(u"ReportOffset", std::make_shared<ReportOffsetFunction>());
}

}  // namespace Qel::Expression
