// Lexical scan, token making and the infix-to-postfix conversion.
#include "test_support.h"

namespace {

using namespace qel_test;

// Items joined by '|', each followed by '@' and its position.
std::string scanned(const std::string& text) {
  std::vector<LexItem> items;
  ExpressionHandler::scan(items, u16(text));
  std::string out;
  for (const LexItem& item : items) {
    if (!out.empty()) out += '|';
    out += u8(item.text) + "@" + std::to_string(item.position);
  }
  return out;
}

TEST(Scanner, SplitsTextIntoItemsWithPositions) {
  const struct {
    const char* text;
    const char* items;
  } rows[] = {
      {"", ""},
      {" \t\r\n ", ""},
      {"a+b", "a@0|+@1|b@2"},
      {"a + b", "a@0|+@2|b@4"},
      {"x<>y", "x@0|<>@1|y@3"},
      {"x<=y", "x@0|<=@1|y@3"},
      {"x< =y", "x@0|<@1|=@3|y@4"},
      {"x=>y", "x@0|=@1|>@2|y@3"},
      {"a>=b>c", "a@0|>=@1|b@3|>@4|c@5"},
      {"3.14e-2", "3.14e-2@0"},
      {"1e", "1e@0"},
      {"1e+ ", "1e+@0"},
      {"1e+-2", "1e+@0|-@3|2@4"},
      {".5", ".5@0"},
      {"a.b.c", "a.b.c@0"},
      {"a$b x1.y", "a$b@0|x1.y@4"},
      {"&H1f &hFF &B1011", "&H1f@0|&hFF@5|&B1011@10"},
      {"&", "&@0"},
      {"&H", "&H@0"},
      {"$\"a b, (c)\"", "$\"a b, (c)\"@0"},
      {"$\"abc", "$\"abc@0"},
      {"$", "$@0"},
      {"\"Air Temp\"", "\"Air Temp\"@0"},
      {"\"Air Temp\"_max", "\"Air Temp\"_max@0"},
      {"a\"b c\"", "a\"b c\"@0"},
      {"\"a\"b", "\"a\"b@0"},
      {"ABS(x)", "ABS@0|(@3|x@4|)@5"},
      {"f(a,b);g", "f@0|(@1|a@2|,@3|b@4|)@5|;@6|g@7"},
      {"2^-1", "2@0|^@1|-@2|1@3"},
  };
  for (const auto& row : rows) EXPECT_EQ(scanned(row.text), row.items) << row.text;
}

TEST(Scanner, RejectsMalformedLiterals) {
  const struct {
    const char* text;
    const char* message;
    int position;
  } rows[] = {
      {"1.5.2", "Unexpected character in number constant", 3},
      {"12abc", "Unexpected character in number constant", 2},
      {"2x", "Unexpected character in number constant", 1},
      {"1ex", "Unexpected character in number constant", 2},
      {"1e5e2", "Unexpected character in number constant", 3},
      {"&X1", "Invalid ampersand expression", 1},
      {"&H1G", "Invalid hexadecimal sequence", 3},
      {"&B102", "Invalid binary sequence", 4},
      {"$a", "Double quotes expected after an unquoted dollar sign", 1},
      {"\"a b", "Unbalanced quotes in expression", 4},
      {"x + \"y", "Unbalanced quotes in expression", 6},
  };
  for (const auto& row : rows) {
    std::vector<LexItem> items;
    try {
      ExpressionHandler::scan(items, u16(row.text));
      ADD_FAILURE() << row.text << " scanned";
    } catch (const ExcParseError& e) {
      EXPECT_STREQ(e.what(), row.message) << row.text;
      EXPECT_EQ(e.get_position(), row.position) << row.text;
    }
  }
}

TEST(TokenFactory, RecognisesNumbers) {
  const struct {
    const char* text;
    bool number;
  } rows[] = {{"1", true},   {"1.", true},     {".5", true},     {".", true},    {"1e", true},
              {"1e5", true}, {"2.5E-3", true}, {"1e5e2", false}, {"1.2.3", false}, {"1+2", false},
              {"1e+-2", false}, {"e5", false}, {"1.5e2.1", false}};
  for (const auto& row : rows) EXPECT_EQ(TokenFactory::is_number(u16(row.text)), row.number) << row.text;
  EXPECT_EQ(error_of([] { TokenFactory::is_number(u""); }), "Invalid charAt subscript");
}

// The class of the token the factory makes for the last item of a text.
TEST(TokenFactory, NamesIgnoreCaseAndMinusIsUnaryOnlyInUnaryPositions) {
  TokenFactory factory;
  auto make = [&](const std::vector<std::string>& items) {
    TokenPtr prev;
    for (const std::string& item : items) prev = factory.make_token(prev, u16(item), 0);
    return prev;
  };
  EXPECT_EQ(make({"iif"}), make({"IIF"}));
  EXPECT_EQ(make({"Pi"}), factory.name_table().at(u"PI"));
  EXPECT_EQ(make({"E"})->to_text(), "e");
  EXPECT_EQ(make({"iif"})->to_text(), "IIF");

  const struct {
    std::vector<std::string> items;
    bool negation;
  } rows[] = {
      {{"-"}, true},
      {{"2", "*", "-"}, true},
      {{"(", "-"}, true},
      {{"IIF", "(", "1", ",", "-"}, true},
      {{"a", ";", "-"}, true},
      {{"a", "-"}, false},
      {{"IIF", "-"}, false},
      {{"(", "a", ")", "-"}, false},
  };
  for (const auto& row : rows) {
    const TokenPtr token = make(row.items);
    EXPECT_EQ(dynamic_cast<Negation*>(token.get()) != nullptr, row.negation) << row.items.size();
    EXPECT_EQ(dynamic_cast<Subtraction*>(token.get()) != nullptr, !row.negation) << row.items.size();
  }
  EXPECT_EQ(make({"+"}), nullptr);
  EXPECT_EQ(make({"5", "+", "+"}), nullptr);

  // Stateful and argument-counting tokens are cloned for each use.
  EXPECT_NE(make({"SelectSwitch"}), make({"SelectSwitch"}));
  EXPECT_EQ(make({"PI"}), make({"PI"}));
}

TEST(Parser, CompilesToPostfix) {
  const struct {
    const char* text;
    const char* program;
  } rows[] = {
      {"1 + 2 * 3", "1 2 3 * +"},
      {"(1 + 2) * 3", "1 2 + 3 *"},
      {"2^3^2", "2 3 ^ 2 ^"},
      {"-2^2", "2 (-) 2 ^"},
      {"2^-1", "2 1 (-) ^"},
      {"10 - 2 - 3", "10 2 - 3 -"},
      // prefix operators pop nothing: they bind to what follows them
      {"a = b AND NOT c", "a b = c NOT AND"},
      {"a AND NOT b", "a b NOT AND"},
      {"NOT NOT a", "a NOT NOT"},
      {"x = NOT y", "x y NOT ="},
      {"NOT a AND b", "a NOT b AND"},
      {"NOT a = b", "a b = NOT"},
      {"- -3", "3 (-) (-)"},
      {"a AND (NOT b)", "a b NOT AND"},
      {"a OR NOT b", "a b NOT OR"},
      {"x mod 3 + 1", "x 3 MOD 1 +"},
      {"IIF(a > 1, a, -a)", "a 1 > a a (-) IIF"},
      {"SelectSwitch(a, b, c) * 2", "a b c SelectSwitch 2 *"},
      {"5)", "5"},
      {", 5", "5"},
      {"(1 + 2))", "1 2 +"},
      {"1, 2", "1 2"},
      {"x; y", "x y"},
      {"x x", "x x"},
      {"(a; b", "a b"},
      {"a + (b, c)", "a b c +"},
      {"StartAtNewest(OrderCollected); Temp * 2", "OrderCollected StartAtNewest Temp 2 *"},
      {"\"Air Temp\" * 2", "\"Air Temp\" 2 *"},
      {"$\"abc\" + 1", "\"abc\" 1 +"},
      {"&H1F + 1e5", "31 100000 +"},
  };
  for (const auto& row : rows) {
    ExpressionHandler handler;
    handler.tokenize(row.text);
    EXPECT_EQ(postfix(handler.program()), row.program) << row.text;
  }
}

TEST(Parser, ReportsCompileErrorsWithPositions) {
  const struct {
    const char* text;
    const char* message;
    int position;
  } rows[] = {
      {"(5", "Mismatched parenthesis", 0},
      {"1 + (2", "Mismatched parenthesis", 4},
      {"a + b, c", "Commas must appear within parentheses", 2},
      {"2 3", "Syntax Error: operand followed by an operand", 2},
      {"x y", "Syntax Error: operand followed by an operand", 2},
      {"+5", "unrecognised token name", 0},
      {"5+ +5", "unrecognised token name", 3},
      {"1 + .", "invalid floating point conversion", 4},
      {"1.5.2", "Unexpected character in number constant", 3},
  };
  for (const auto& row : rows) {
    ExpressionHandler handler;
    try {
      handler.tokenize(row.text);
      ADD_FAILURE() << row.text << " compiled";
    } catch (const ExcParseError& e) {
      EXPECT_STREQ(e.what(), row.message) << row.text;
      EXPECT_EQ(e.get_position(), row.position) << row.text;
    }
  }
}

TEST(Parser, ScanErrorKeepsTheProgramAndVariables) {
  ExpressionHandler handler;
  handler.tokenize("a + 1");
  EXPECT_THROW(handler.tokenize("$x"), ExcParseError);
  EXPECT_EQ(postfix(handler.program()), "a 1 +");
  EXPECT_NE(handler.find_variable(u"A"), nullptr);
}

TEST(Parser, VariablesAreOnePerNameIgnoringCaseAndQuotesCount) {
  ExpressionHandler handler;
  handler.tokenize("TEMP + temp + \"temp\" + \"Total\"");
  EXPECT_EQ(handler.variables().size(), 3u);
  EXPECT_EQ(handler.program()[0], handler.program()[1]);
  EXPECT_NE(handler.find_variable(u"\"Total\""), nullptr);
  handler.find_variable(u"Temp")->set_value_int8(2, 0);
  handler.find_variable(u"\"temp\"")->set_value_int8(10, 0);
  handler.find_variable(u"\"Total\"")->set_value_int8(100, 0);
  EXPECT_EQ(handler.evaluate()->to_text(), "114");
}

TEST(Parser, CountsArgumentsOfCountingFunctions) {
  const struct {
    const char* text;
    int count;
  } rows[] = {{"SelectSwitch(a, b, c)", 3},
              {"SelectSwitch()", 1},
              {"SelectSwitch(a, IIF(b, c, d), (e), f, g)", 5},
              {"1 + SelectSwitch(a, b, c, d, e, f, g)", 7}};
  for (const auto& row : rows) {
    ExpressionHandler handler;
    handler.tokenize(row.text);
    const Switch* token = nullptr;
    for (const TokenPtr& t : handler.program())
      if (auto* s = dynamic_cast<const Switch*>(t.get())) token = s;
    ASSERT_NE(token, nullptr) << row.text;
    EXPECT_EQ(token->get_argument_count(), row.count) << row.text;
  }
}

TEST(Handler, EvaluatesByPrecedenceAndAssociativity) {
  const struct {
    const char* text;
    const char* value;
  } rows[] = {
      {"1 + 2 * 3", "7"},  {"(1 + 2) * 3", "9"}, {"2^3^2", "64"},   {"-2^2", "4"},
      {"2^-1", "0.5"},     {"10 - 2 - 3", "5"},  {"8 / 2 / 2", "2"}, {"5)", "5"},
      {", 5", "5"},        {"(1 + 2))", "3"},    {"-(-3)", "3"},     {"1 < 2 AND 2 < 3", "-1"},
      {"7 MOD 4 * 2", "6"}, {"1e5", "100000"},   {"1.", "1"},        {"3e5 / 2", "150000"},
  };
  for (const auto& row : rows) {
    ExpressionHandler handler;
    handler.tokenize(row.text);
    const TokenPtr result = handler.evaluate();
    ASSERT_NE(result, nullptr) << row.text;
    EXPECT_EQ(dynamic_cast<Operand&>(*result).get_value_string(), row.value) << row.text;
  }
}

TEST(Handler, InvalidStateWhenTheProgramLeavesOtherThanOneValue) {
  const char* texts[] = {"", "1, 2", "x; y", "x x", "a + (b, c)"};
  for (const char* text : texts) {
    ExpressionHandler handler;
    handler.tokenize(text);
    for (auto& [name, variable] : handler.variables())
      std::dynamic_pointer_cast<Variable>(variable)->set_value_int8(1, 0);
    EXPECT_EQ(error_of([&] { handler.evaluate(); }), "Qel::Expression::ExpressionHandler: Invalid state") << text;
  }
  ExpressionHandler fresh;
  EXPECT_THROW(fresh.evaluate(), ExcInvalidState);
}

// Rules of device descriptions put NOT after another operator; they must
// evaluate as written.
TEST(Handler, NotAfterAnOperatorEvaluatesAsWritten) {
  const struct {
    const char* text;
    std::int64_t a, b;
    const char* value;
  } rows[] = {
      {"a AND NOT b", -1, 0, "-1"}, {"a AND NOT b", -1, -1, "0"}, {"NOT NOT a", -1, 0, "-1"},
      {"a = NOT b", 0, -1, "-1"},   {"a OR NOT b", 0, 0, "-1"},   {"- -a + b", 2, 3, "5"},
  };
  for (const auto& row : rows) {
    ExpressionHandler handler;
    handler.tokenize(row.text);
    handler.find_variable(u"a")->set_value_int8(row.a, 0);
    if (auto b = handler.find_variable(u"b")) b->set_value_int8(row.b, 0);
    const TokenPtr result = handler.evaluate();
    ASSERT_NE(result, nullptr) << row.text;
    EXPECT_EQ(dynamic_cast<Operand&>(*result).get_value_string(), row.value) << row.text;
  }
}

TEST(Handler, AcceptsUtf8TextAndNull) {
  ExpressionHandler handler;
  handler.tokenize("$\"\xC3\xA9t\xC3\xA9\" + 1");
  EXPECT_EQ(dynamic_cast<Operand&>(*handler.evaluate()).get_value_string(), "\xC3\xA9t\xC3\xA9" "1");
  handler.tokenize(static_cast<const char*>(nullptr));
  EXPECT_TRUE(handler.program().empty());
}

}  // namespace
