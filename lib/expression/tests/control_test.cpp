// IIF, SelectSwitch, Alias, ValueSynch, the query-range directives and
// what tokens report about themselves.
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace qel_test;

std::shared_ptr<Operand> run(ExpressionHandler& handler) {
  return std::dynamic_pointer_cast<Operand>(handler.evaluate());
}

TEST(IIF, ChoosesByTheConditionAndCarriesTheRightStamp) {
  ExpressionHandler handler;
  handler.tokenize("IIF(c, a, b)");
  auto c = handler.find_variable(u"c"), a = handler.find_variable(u"a"), b = handler.find_variable(u"b");
  c->set_value_int8(1, 0);
  a->set_value_int8(5, 0);
  b->set_value_int8(6, 9 * sec);
  auto result = run(handler);
  EXPECT_EQ(result->get_value_string(), "5");
  EXPECT_EQ(result->get_timestamp(), 9 * sec);  // the latest of the three
  a->set_value_int8(5, 2 * sec);
  EXPECT_EQ(run(handler)->get_timestamp(), 2 * sec);  // the chosen one's own stamp

  const struct {
    const char* text;
    const char* value;
  } rows[] = {{"IIF(0.5, 1, 2)", "2"}, {"IIF(NAN, 1, 2)", "1"}, {"IIF(-0.5, 1, 2)", "2"},
              {"IIF(INF, $\"y\", 2)", "y"}, {"IIF(FALSE, 1, 2.5)", "2.5"}};
  for (const auto& row : rows) {
    ExpressionHandler h;
    h.tokenize(row.text);
    EXPECT_EQ(run(h)->get_value_string(), row.value) << row.text;
  }
  ExpressionHandler short_stack;
  short_stack.tokenize("IIF(1, 2)");
  EXPECT_EQ(error_of([&] { short_stack.evaluate(); }),
            "Unable to perform IIF, stack size must be >= 3 to perform tertiary operations");
  ExpressionHandler unchosen;  // the value not chosen is never read
  unchosen.tokenize("IIF(1, 2, never_set)");
  EXPECT_EQ(run(unchosen)->get_value_string(), "2");
}

TEST(SelectSwitch, FirstTruePredicateInSourceOrderWins) {
  ExpressionHandler handler;
  handler.tokenize("SelectSwitch(x > 5, 1, x > 3, 2, 0)");
  auto x = handler.find_variable(u"x");
  const struct {
    std::int64_t x;
    const char* value;
  } rows[] = {{10, "1"}, {4, "2"}, {0, "0"}};
  for (const auto& row : rows) {
    x->set_value_int8(row.x, 0);
    EXPECT_EQ(run(handler)->get_value_string(), row.value) << row.x;
  }
  ExpressionHandler pushes_argument;  // the selected argument itself is pushed
  pushes_argument.tokenize("SelectSwitch(1, v, 0)");
  pushes_argument.find_variable(u"v")->set_value_int8(3, 0);
  EXPECT_EQ(pushes_argument.evaluate(), pushes_argument.find_variable(u"v"));

  const struct {
    const char* text;
    const char* message;
  } errors[] = {
      {"SelectSwitch(1, 2, 3, 4)", "Switch(): missing default value"},
      {"SelectSwitch(1)", "Switch() requires at least one predicate, value, and default value"},
      {"SelectSwitch", "Switch(): missing default value"},
  };
  for (const auto& row : errors) {
    ExpressionHandler h;
    h.tokenize(row.text);
    EXPECT_EQ(error_of([&] { h.evaluate(); }), row.message) << row.text;
  }
  Switch three;
  three.begin_arguments();
  three.add_argument();
  three.add_argument();
  ValueStack two{I(1), I(2)};
  EXPECT_EQ(error_of([&] { three.evaluate(two, handler); }), "Switch() requires at least 3 arguments");
}

TEST(Alias, GivesAVariableASecondName) {
  ExpressionHandler handler;
  handler.tokenize("Alias(b, a); b * 2 + A");
  EXPECT_TRUE(handler.has_directive());
  EXPECT_EQ(handler.evaluate(), nullptr);
  EXPECT_FALSE(handler.has_directive());
  EXPECT_EQ(postfix(handler.program()), "a 2 * a +");
  EXPECT_EQ(handler.variables().size(), 1u);
  EXPECT_EQ(handler.find_variable(u"b"), nullptr);
  handler.find_variable(u"a")->set_value_int8(3, 0);
  EXPECT_EQ(run(handler)->get_value_string(), "9");

  ExpressionHandler only;  // an expression that is only Alias(b, a) gives an empty result
  only.tokenize("Alias(b, a)");
  EXPECT_EQ(only.evaluate(), nullptr);
  EXPECT_THROW(only.evaluate(), ExcInvalidState);

  const struct {
    const char* text;
    const char* message;
  } errors[] = {
      {"Alias(b)", "Alias(alias_name, var_name) requires two variable names"},
      {"Alias(1, a)", "Alias(alias_name, var_name) requires two variable names"},
      {"ValueSynch(b)", "ValueSynch(alias_name, variable) requires two arguments"},
      {"ValueSynch(b, 2)", "ValueSynch(alias_name, variable) requires two variable names"},
      {"1; Alias(b, a)", "Qel::Expression::ExpressionHandler: Invalid state"},
  };
  for (const auto& row : errors) {
    ExpressionHandler h;
    h.tokenize(row.text);
    EXPECT_EQ(error_of([&] { h.evaluate(); }), row.message) << row.text;
  }
}

class ValueSynchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler.tokenize("ValueSynch(x, t1); ValueSynch(y, t2); x + y");
    t1 = handler.find_variable(u"t1");
    t2 = handler.find_variable(u"t2");
    EXPECT_EQ(handler.evaluate(), nullptr);
    EXPECT_EQ(handler.evaluate(), nullptr);
    for (const TokenPtr& token : handler.program())
      if (auto synch = std::dynamic_pointer_cast<SynchVariable>(token)) synchs.push_back(synch);
    ASSERT_EQ(synchs.size(), 2u);
  }
  static constexpr std::int64_t ten_oclock = 36000 * sec;
  ExpressionHandler handler;
  std::shared_ptr<Variable> t1, t2;
  std::vector<std::shared_ptr<SynchVariable>> synchs;
};

TEST_F(ValueSynchTest, CombinesValuesAtTheTimeAllInputsHaveReached) {
  EXPECT_EQ(postfix(handler.program()), "SynchVariable(t1) SynchVariable(t2) +");
  t1->set_value_int8(1, ten_oclock + 200000000);
  EXPECT_EQ(error_of([&] { handler.evaluate(); }), "No matching values for ValueSynch()");
  EXPECT_FALSE(t1->has_value());  // each value is taken once

  t1->set_value_int8(2, ten_oclock + sec);
  t2->set_value_int8(5, ten_oclock + 700000000);
  const auto result = run(handler);
  EXPECT_EQ(result->get_value_string(), "6");  // 1 (recorded at 10:00:00.2) + 5
  EXPECT_EQ(result->get_timestamp(), ten_oclock);
  ASSERT_EQ(synchs[0]->history().size(), 1u);
  EXPECT_EQ(synchs[0]->history().begin()->first, ten_oclock + sec);
  EXPECT_TRUE(synchs[1]->history().empty());
}

TEST_F(ValueSynchTest, ValuesWithinOneSecondShareAnEntryAndAnUnsetInputBlocks) {
  t1->set_value_int8(1, ten_oclock + 200000000);
  synchs[0]->record();
  t1->set_value_int8(2, ten_oclock + 900000000);
  synchs[0]->record();
  ASSERT_EQ(synchs[0]->history().size(), 1u);
  EXPECT_EQ(synchs[0]->history().at(ten_oclock).value_int8, 2);
  EXPECT_EQ(error_of([&] { handler.evaluate(); }), "No matching values for ValueSynch()");
  EXPECT_EQ(error_of([&] { handler.evaluate(); }), "No matching values for ValueSynch()");
  EXPECT_EQ(error_of([&] { synchs[0]->clone(); }), "cloning of SynchVariable not allowed");
  SynchVariable empty(nullptr);
  EXPECT_EQ(error_of([&] { empty.to_text(); }),
            "attempt to reference null pointer of type class Qel::Expression::Variable");
}

TEST(QueryOptions, DirectivesWriteTheHandlerOptions) {
  const struct {
    const char* text;
    std::int32_t start_option, order_option;
    QueryOptions expected;
  } rows[] = {
      {"StartAtNewest(OrderLoggedWithHoles)", 3, 2, {}},
      {"StartAfterNewest(1)", 4, 1, {}},
      {"StartAtRecord(4294967301.0, 7, 3)", 1, 3, {.start_file_mark = 5, .start_record_no = 7}},
      {"StartAtTime($\"1990-01-02 00:00:00\", 1)", 2, 1, {.start_time = 86400 * sec}},
      {"StartAtTime(2.9, 1)", 2, 1, {.start_time = 2}},
      {"StartRelativeToNewest(nsecPerHour, OrderRealTime)", 5, 4, {.interval = 3600 * sec}},
      {"StartAtOffsetFromNewest(10, 3)", 6, 3, {.offset = 10}},
      {"ReportOffset(5)", 3, 4, {.report_offset = 5}},
  };
  for (const auto& row : rows) {
    ExpressionHandler handler;
    handler.tokenize(row.text);
    EXPECT_EQ(handler.evaluate(), nullptr) << row.text;
    const QueryOptions& o = handler.options();
    EXPECT_TRUE(o.options_set) << row.text;
    EXPECT_EQ(o.start_option, row.start_option) << row.text;
    EXPECT_EQ(o.order_option, row.order_option) << row.text;
    EXPECT_EQ(o.start_file_mark, row.expected.start_file_mark) << row.text;
    EXPECT_EQ(o.start_record_no, row.expected.start_record_no) << row.text;
    EXPECT_EQ(o.start_time, row.expected.start_time) << row.text;
    EXPECT_EQ(o.interval, row.expected.interval) << row.text;
    EXPECT_EQ(o.offset, row.expected.offset) << row.text;
    EXPECT_EQ(o.report_offset, row.expected.report_offset) << row.text;
  }
}

TEST(QueryOptions, DirectiveRunsOnceThenTheExpressionComputes) {
  ExpressionHandler handler;
  handler.tokenize("StartAtNewest(OrderCollected); Temp * 2");
  handler.find_variable(u"temp")->set_value_double(1.5, 0);
  EXPECT_TRUE(handler.has_directive());
  EXPECT_EQ(handler.evaluate(), nullptr);
  EXPECT_EQ(handler.options().start_option, 3);
  EXPECT_EQ(handler.options().order_option, 1);
  EXPECT_EQ(postfix(handler.program()), "Temp 2 *");
  EXPECT_FALSE(handler.has_directive());
  EXPECT_EQ(run(handler)->get_value_string(), "3");
  handler.tokenize("Temp");  // options survive a new compile
  EXPECT_EQ(handler.options().order_option, 1);

  const struct {
    const char* text;
    const char* message;
  } errors[] = {
      {"StartAfterNewest(7)", "Invalid order option specified"},
      {"StartAtNewest()", "StartAtNewest() requires at least one operand"},
      {"StartAtRecord(1, 2)", "StartAtRecord() requires at least three operands"},
      {"StartAtTime(1)", "StartAtTime() requires at least two operands"},
      {"StartRelativeToNewest(1)", "StartRelativeToNewest() requires at least two operands"},
      {"ReportOffset()", "ReportOffset() requires one operand"},
      {"StartAtOffsetFromNewest(1)", "StartAtOffsetFromNewest() requires at least two operands"},
      {"1; StartAtNewest(1)", "Qel::Expression::ExpressionHandler: Invalid state"},
  };
  for (const auto& row : errors) {
    ExpressionHandler h;
    h.tokenize(row.text);
    EXPECT_EQ(error_of([&] { h.evaluate(); }), row.message) << row.text;
  }
  ExpressionHandler bad_order;  // the start option is written before the order is refused
  bad_order.tokenize("StartAfterNewest(7)");
  EXPECT_THROW(bad_order.evaluate(), std::invalid_argument);
  EXPECT_EQ(bad_order.options().start_option, 4);
  EXPECT_EQ(bad_order.options().order_option, 4);
  EXPECT_TRUE(bad_order.options().options_set);

  ExpressionHandler handler_for_tokens;  // a stack entry that is no operand
  const struct {
    std::shared_ptr<Function> token;
    const char* message;
  } not_operands[] = {{std::make_shared<StartAtNewestFunction>(), "invalid operands for StartAtNewest"},
                      {std::make_shared<StartAtOffsetFromNewestFunction>(),
                       "invalid operands for StartAtOffsetFromNewest()"},
                      {std::make_shared<ReportOffsetFunction>(), "invalid operand type for ReportOffset()"}};
  for (const auto& row : not_operands) {
    ValueStack stack{std::make_shared<Comma>(), std::make_shared<Comma>()};
    EXPECT_EQ(error_of([&] { row.token->evaluate(stack, handler_for_tokens); }), row.message);
    EXPECT_FALSE(handler_for_tokens.options().options_set);
  }
}

TEST(Catalogue, TokensDescribeThemselves) {
  TokenFactory factory;
  auto function = [&](const char16_t* name) {
    return std::dynamic_pointer_cast<Function>(factory.name_table().at(name));
  };
  const struct {
    const char16_t* name;
    const char* written_as;
    int category, min, max;
    bool directive, own_copy;
  } rows[] = {
      {u"IIF", "IIF", 9, 3, 3, false, false},
      {u"SelectSwitch", "SelectSwitch", 9, 3, -1, false, true},
      {u"Alias", "Alias", 5, 2, 2, true, false},
      {u"ValueSynch", "ValueSynch", 5, 2, 2, true, false},
      {u"StartAtRecord", "StartAtRecord", 6, 3, 3, true, false},
      {u"ReportOffset", "ReportOffset", 6, 1, 1, true, false},
  };
  for (const auto& row : rows) {
    const auto f = function(row.name);
    ASSERT_NE(f, nullptr) << row.written_as;
    EXPECT_EQ(f->to_text(), row.written_as);
    EXPECT_EQ(f->get_category(), row.category) << row.written_as;
    EXPECT_EQ(f->get_min_arguments(), row.min) << row.written_as;
    EXPECT_EQ(f->get_max_arguments(), row.max) << row.written_as;
    EXPECT_EQ(f->is_directive(), row.directive) << row.written_as;
    EXPECT_EQ(f->needs_own_copy(), row.own_copy) << row.written_as;
    EXPECT_EQ(f->get_precedence(), 7) << row.written_as;
  }
  EXPECT_EQ(u8(function(u"IIF")->get_argument_name(1)), "trueValue");
  EXPECT_EQ(error_of([&] { function(u"IIF")->get_argument_name(3); }), "invalid argument index");
  const auto record = function(u"StartAtRecord");
  EXPECT_EQ(record->get_argument_kind(0), arg_number);
  EXPECT_EQ(record->get_argument_kind(2), arg_order_option);
  EXPECT_EQ(record->get_argument_kind(5), arg_any);
  EXPECT_TRUE(record->is_query_option());
  EXPECT_TRUE(function(u"Alias")->is_alias());
  EXPECT_TRUE(function(u"ValueSynch")->is_value_synch());

  Switch fresh;
  const std::string fresh_names[] = {"predicate", "value", "defaultValue", "defaultValue"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(u8(fresh.get_argument_name(i)), fresh_names[i]);
  ExpressionHandler handler(&factory);
  handler.tokenize("SelectSwitch(a, b, c, d, e)");
  const auto& compiled = dynamic_cast<const Switch&>(*handler.program().back());
  const std::string compiled_names[] = {"predicate_i", "value_i", "predicate_i", "value_i", "default_value"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(u8(compiled.get_argument_name(i)), compiled_names[i]);
  EXPECT_EQ(dynamic_cast<const Switch&>(*compiled.clone()).get_argument_count(), 0);

  const auto modulo = std::dynamic_pointer_cast<Modulo>(factory.name_table().at(u"mod"));
  EXPECT_EQ(u8(modulo->get_argument_name(1)), "divisor");
  EXPECT_EQ(modulo->get_argument_count(), 2);
  EXPECT_EQ(error_of([&] { modulo->get_argument_name(2); }), "invalid argument index");

  const struct {
    const char16_t* name;
    int precedence;
    bool is_operator;
  } tokens[] = {{u"OR", 0, true},  {u"XOR", 0, true}, {u"IMP", 0, true}, {u"NOT", 1, true},
                {u"EQV", 2, true}, {u"(-)", 6, true}, {u",", 9, true},   {u"(", 10, false},
                {u")", 10, false}, {u";", 11, false}, {u"PI", 65535, false}};
  for (const auto& row : tokens) {
    const TokenPtr& t = factory.name_table().at(row.name);
    EXPECT_EQ(t->get_precedence(), row.precedence) << u8(row.name);
    EXPECT_EQ(t->is_operator(), row.is_operator) << u8(row.name);
  }
  EXPECT_EQ(factory.name_table().at(u"(-)")->to_text(), "(-)");
  EXPECT_EQ(factory.name_table().at(u"nsecPerWeek")->get_category(), cat_nsec_unit);
  EXPECT_EQ(factory.name_table().at(u"RESET_WEEKLY")->to_text(), "RESET_WEEKLY");
  EXPECT_EQ(dynamic_cast<Operand&>(*factory.name_table().at(u"reset_weekly")).get_value_int8(), 5);

  std::ostringstream js;
  EXPECT_EQ(error_of([&] { factory.name_table().at(u",")->format_js(js); }),
            "unable to format \",\" as Javascript");
  EXPECT_EQ(error_of([&] { function(u"Alias")->format_js(js); }), "unable to format \"Alias\" as Javascript");
  EXPECT_TRUE(js.str().empty());
}

// Every function of the name table as the catalogue lists it: the text it
// writes, its category, argument counts and names, and whether the factory
// hands out a copy of it.
TEST(Catalogue, EveryFunctionAsListed) {
  TokenFactory factory;
  const struct {
    const char16_t* name;
    const char* written_as;
    int category, min, max;
    std::vector<std::string> argument_names;
    std::string every_index;  // the name every further index answers, or none
    bool own_copy;
  } rows[] = {
      {u"ABS", "ABS", 8, 1, 1, {"number"}, "", false},
      {u"ACOS", "ACOS", 8, 1, 1, {"number"}, "", false},
      {u"ASIN", "ASIN", 8, 1, 1, {"number"}, "", false},
      {u"ATN", "ATN", 8, 1, 1, {"number"}, "", false},
      {u"ATN2", "ATN2", 8, 2, 2, {"y", "x"}, "", false},
      {u"COS", "COS", 8, 1, 1, {"angle"}, "", false},
      {u"COSH", "COSH", 8, 1, 1, {"angle"}, "", false},
      {u"SIN", "SIN", 8, 1, 1, {"angle"}, "", false},
      {u"SINH", "SINH", 8, 1, 1, {"angle"}, "", false},
      {u"TAN", "TAN", 8, 1, 1, {"angle"}, "", false},
      {u"TANH", "TANH", 8, 1, 1, {"angle"}, "", false},
      {u"CSGN", "CSGN", 8, 1, 1, {"number"}, "", false},
      {u"EXP", "EXP", 8, 1, 1, {"exponent"}, "", false},
      {u"FIX", "FIX", 8, 1, 1, {"number"}, "", false},
      {u"FRAC", "FRAC", 8, 1, 1, {"number"}, "", false},
      {u"INT", "INT", 8, 1, 1, {"number"}, "", false},
      {u"LN", "LN", 8, 1, 1, {"number"}, "", false},
      {u"LOG10", "LOG10", 8, 1, 1, {"number"}, "", false},
      {u"PWR", "PWR", 8, 2, 2, {"base", "exponent"}, "", false},
      {u"RND", "RND", 8, 0, 0, {}, "", false},
      {u"SGN", "SGN", 8, 1, 1, {"number"}, "", false},
      {u"SQR", "SQR", 8, 1, 1, {"number"}, "", false},
      {u"CEILING", "CEILING", 8, 1, 1, {"number"}, "", false},
      {u"FLOOR", "FLOOR", 8, 1, 1, {"number"}, "", false},
      {u"ROUND", "ROUND", 8, 2, 2, {"number", "decimalPlaces"}, "", false},
      {u"IsFinite", "IsFinite", 8, 1, 1, {"value"}, "", false},
      {u"IIF", "IIF", 9, 3, 3, {"predicate", "trueValue", "falseValue"}, "", false},
      {u"StrComp", "StrComp", 10, 2, 2, {"string1", "string2"}, "", false},
      {u"InStr", "InStr", 10, 3, 3, {"start", "source", "pattern"}, "", false},
      {u"InStrRev", "InStrRev", 10, 3, 3, {"start", "source", "pattern"}, "", false},
      {u"StrReverse", "StrReverse", 10, 1, 1, {"source"}, "", false},
      {u"Space", "Space", 10, 1, 1, {"count"}, "", false},
      {u"Len", "Len", 10, 1, 1, {"string"}, "", false},
      {u"Left", "Left", 10, 2, 2, {"source", "count"}, "", false},
      {u"Right", "Right", 10, 2, 2, {"source", "count"}, "", false},
      {u"LTrim", "LTrim", 10, 1, 1, {"source"}, "", false},
      {u"RTrim", "RTrim", 10, 1, 1, {"source"}, "", false},
      {u"Trim", "Trim", 10, 1, 1, {"source"}, "", false},
      {u"Mid", "Mid", 10, 3, 3, {"source", "start", "count"}, "", false},
      {u"Replace", "Replace", 10, 5, 5, {"source", "pattern", "replacement", "start", "count"}, "", false},
      {u"FormatFloat", "FormatFloat", 10, 2, 2, {"value", "format"}, "", false},
      {u"FormatFloatL", "FormatFloatL", 10, 2, 2, {"value", "format"}, "", false},
      {u"Hex", "Hex", 10, 1, 1, {"number"}, "", false},
      {u"HexToDec", "HexToDec", 10, 1, 1, {"string"}, "", false},
      {u"ToDate", "ToDate", 11, 1, 1, {"value"}, "", false},
      {u"ToFloat", "ToFloat", 11, 1, 1, {"value"}, "", false},
      {u"ToInt", "ToInt", 11, 1, 1, {"value"}, "", false},
      {u"Timestamp", "Timestamp", 12, 1, 1, {"value"}, "", false},
      {u"SetTimestamp", "SetTimestamp", 12, 2, 2, {"value", "value_timestamp"}, "", false},
      {u"SystemTime", "SystemTime", 12, 0, 0, {}, "", false},
      {u"SystemTimeGmt", "SystemTimeGmt", 12, 0, 0, {}, "", false},
      {u"FormatTime", "FormatTime", 12, 2, 2, {"time", "format"}, "", false},
      {u"LocalToGmt", "LocalToGmt", 12, 1, 1, {"valueTimestamp"}, "valueTimestamp", false},
      {u"GmtToLocal", "GmtToLocal", 12, 1, 1, {"valueTimestamp"}, "valueTimestamp", false},
      {u"AvgRun", "AvgRun", 13, 2, 2, {"number", "count"}, "", true},
      {u"MaxRun", "MaxRun", 13, 1, 1, {"number"}, "", true},
      {u"MinRun", "MinRun", 13, 1, 1, {"number"}, "", true},
      {u"MedianRun", "MedianRun", 13, 2, 2, {"number", "count"}, "", true},
      {u"StdDev", "StdDev", 13, 2, 2, {"number", "count"}, "", true},
      {u"Total", "Total", 13, 1, 1, {"number"}, "", true},
      {u"Last", "Last", 13, 1, 1, {"value"}, "", true},
      {u"ValueAtTime", "ValueAtTime", 13, 4, 4, {"value", "valueTimestamp", "interval", "defaultValue"}, "", true},
      {u"AvgRunOverTime", "AvgRunOverTime", 13, 3, 3, {"number", "valueTimestamp", "interval"}, "", true},
      {u"MaxRunOverTime", "MaxRunOverTime", 13, 3, 3, {"number", "valueTimestamp", "interval"}, "", true},
      {u"MinRunOverTime", "MinRunOverTime", 13, 3, 3, {"number", "valueTimestamp", "interval"}, "", true},
      {u"MedianRunOverTime", "MedianRunOverTime", 13, 3, 3, {"number", "valueTimestamp", "interval"}, "", true},
      {u"TotalOverTime", "TotalOverTime", 13, 3, 3, {"number", "valueTimestamp", "interval"}, "", true},
      {u"StdDevOverTime", "StdDevOverTime", 13, 3, 3, {"number", "valueTimestamp", "interval"}, "", true},
      {u"AvgRunOverTimeWithReset", "AvgRunOverTimeWithReset", 13, 3, 4, {"number", "valueTimestamp", "resetOption", "resetFlag"}, "", true},
      {u"MaxRunOverTimeWithReset", "MaxRunOverTimeWithReset", 13, 3, 4, {"number", "valueTimestamp", "resetOption", "resetFlag"}, "", true},
      {u"MinRunOverTimeWithReset", "MinRunOverTimeWithReset", 13, 3, 4, {"number", "valueTimestamp", "resetOption", "resetFlag"}, "", true},
      {u"TotalOverTimeWithReset", "TotalOverTimeWithReset", 13, 3, 4, {"number", "valueTimestamp", "resetOption", "resetFlag"}, "", true},
      {u"StdDevOverTimeWithReset", "StdDevOverTimeWithReset", 13, 3, 4, {"number", "valueTimestamp", "resetOption", "resetFlag"}, "", true},
      {u"AvgSpa", "AvgSpa", 13, 2, -1, {"number"}, "number", true},
      {u"MaxSpa", "MaxSpa", 13, 1, -1, {"number"}, "number", true},
      {u"MinSpa", "MinSpa", 13, 1, -1, {"number"}, "number", true},
      {u"Alias", "Alias", 5, 2, 2, {"name", "variable"}, "", false},
      {u"ValueSynch", "ValueSynch", 5, 2, 2, {"name", "variable"}, "", false},
      {u"StartAtRecord", "StartAtRecord", 6, 3, 3, {"fileMark", "recordNo", "orderOption"}, "", false},
      {u"StartAtTime", "StartAtTime", 6, 2, 2, {"time", "orderOption"}, "", false},
      {u"StartAtNewest", "StartAtNewest", 6, 1, 1, {"orderOption"}, "", false},
      {u"StartAfterNewest", "StartAfterNewest", 6, 1, 1, {"orderOption"}, "", false},
      {u"StartRelativeToNewest", "StartRelativeToNewest", 6, 2, 2, {"interval", "orderOption"}, "", false},
      {u"StartAtOffsetFromNewest", "StartAtOffsetFromNewest", 6, 2, 2, {"count", "orderOption"}, "", false},
      {u"ReportOffset", "ReportOffset", 6, 1, 1, {"interval"}, "", false},

      {u"LOG", "LOG", 8, 1, 1, {"number"}, "", false},
  };
  const struct {
    const char16_t* name;
    const char* written_as;
    int precedence, category;
  } operators[] = {
      {u"+", "+", 3, 1},     {u"-", "-", 3, 1},     {u"*", "*", 4, 1},     {u"/", "/", 4, 1},
      {u"MOD", "MOD", 4, 2}, {u"^", "^", 5, 1},     {u"(-)", "(-)", 6, 1}, {u"=", "=", 2, 1},
      {u"<>", "<>", 2, 1},   {u">", ">", 2, 1},     {u"<", "<", 2, 1},     {u">=", ">=", 2, 1},
      {u"<=", "<=", 2, 1},   {u"AND", "AND", 1, 9}, {u"NOT", "NOT", 1, 9}, {u"OR", "OR", 0, 9},
      {u"XOR", "XOR", 0, 9}, {u"EQV", "EQV", 2, 9}, {u"IMP", "IMP", 0, 9}, {u"(", "(", 10, 0},
      {u")", ")", 10, 0},    {u",", ",", 9, 0},     {u";", ";", 11, 0},
  };
  for (const auto& row : operators) {
    SCOPED_TRACE(row.written_as);
    const TokenPtr& t = factory.name_table().at(row.name);
    EXPECT_EQ(t->to_text(), row.written_as);
    EXPECT_EQ(t->get_precedence(), row.precedence);
    EXPECT_EQ(t->get_category(), row.category);
    EXPECT_FALSE(t->is_function() || t->needs_own_copy());
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.written_as);
    const auto f = std::dynamic_pointer_cast<Function>(factory.name_table().at(row.name));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->to_text(), row.written_as);
    EXPECT_EQ(f->get_category(), row.category);
    EXPECT_EQ(f->get_min_arguments(), row.min);
    EXPECT_EQ(f->get_max_arguments(), row.max);
    EXPECT_EQ(f->get_precedence(), 7);
    EXPECT_TRUE(f->is_operator() && f->is_function());
    EXPECT_EQ(f->needs_own_copy(), row.own_copy);
    const int named = int(row.argument_names.size());
    for (int i = 0; i < named; ++i) EXPECT_EQ(u8(f->get_argument_name(i)), row.argument_names[size_t(i)]) << i;
    if (!row.every_index.empty()) {
      EXPECT_EQ(u8(f->get_argument_name(named + 6)), row.every_index);
    } else {
      const std::string refusal = row.written_as == std::string("ToDate") ? "unsupported argument index"
                                                                            : "invalid argument index";
      EXPECT_EQ(error_of([&] { f->get_argument_name(named); }), refusal);
    }
  }
}

}  // namespace
