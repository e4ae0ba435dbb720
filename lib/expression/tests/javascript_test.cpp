// JavaScript form of tokens: file names and constructor texts of every
// token class, constants by value kind, counted arguments, variables and
// the refusals.
#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include "qel/core/shared_ptr.h"
#include "test_support.h"

namespace {

using namespace qel_test;

struct JsForm {
  std::string file;
  std::string constructor;  // empty: format_js raises
};

// A class named C writes "QelC.js" and "new QelC()".
JsForm by_rule(const std::string& c) { return {"Qel" + c + ".js", "new Qel" + c + "()"}; }

JsForm form_of(const Token& token) {
  std::ostringstream out;
  JsForm form{token.get_js_file(), {}};
  try {
    token.format_js(out);
    form.constructor = out.str();
  } catch (const std::invalid_argument&) {
    EXPECT_EQ(out.str(), "") << "written before the refusal";
  }
  return form;
}

TEST(JavaScriptForm, EveryNameOfTheTable) {
  const std::map<std::string, std::string> rule_classes{
      {"+", "Addition"}, {"-", "Subtraction"}, {"*", "Multiplication"}, {"/", "Division"}, {"MOD", "Modulo"},
      {"^", "Exponentiation"}, {"(-)", "Negation"}, {"=", "IsEqual"}, {"<>", "NotEqual"}, {">", "Greater"},
      {"<", "Less"}, {">=", "GreaterEqual"}, {"<=", "LessEqual"}, {"AND", "AndOperator"}, {"OR", "OrOperator"},
      {"EQV", "Equivalence"}, {"IMP", "Implication"}, {"ABS", "AbsoluteValue"}, {"ACOS", "ArcCosine"},
      {"ASIN", "ArcSine"}, {"ATN", "ArcTangent"}, {"ATN2", "ArcTangent2"}, {"COS", "Cosine"},
      {"COSH", "HyperbolicCosine"}, {"SIN", "Sine"}, {"SINH", "HyperbolicSine"}, {"TAN", "Tangent"},
      {"TANH", "HyperbolicTangent"}, {"EXP", "EtoPower"}, {"FIX", "Fix"}, {"FRAC", "FractionalPart"},
      {"INT", "Int"}, {"LN", "NaturalLog"}, {"LOG", "NaturalLog"}, {"LOG10", "LogBase10"}, {"RND", "Random"},
      {"SGN", "Sign"}, {"SQR", "SquareRoot"}, {"Ceiling", "Ceiling"}, {"Floor", "Floor"}, {"Round", "Round"},
      {"IsFinite", "IsFinite"}, {"IIF", "IIF"}, {"StrComp", "StrComp"}, {"InStr", "InStr"},
      {"InStrRev", "InStrRev"}, {"StrReverse", "StrReverse"}, {"Space", "Space"}, {"Len", "Len"},
      {"Left", "Left"}, {"Right", "Right"}, {"LTrim", "LTrim"}, {"RTrim", "RTrim"}, {"Trim", "Trim"},
      {"Mid", "Mid"}, {"Replace", "Replace"}, {"FormatFloat", "FormatFloat"}, {"Hex", "Hex"},
      {"HexToDec", "HexToDec"}, {"ToDate", "ToDate"}, {"ToFloat", "ToFloat"}, {"ToInt", "ToInt"},
      {"Timestamp", "Timestamp"}, {"SetTimestamp", "SetTimestamp"}, {"SystemTime", "SystemTime"},
      {"SystemTimeGmt", "SystemTimeGmt"}, {"FormatTime", "FormatTime"}, {"LocalToGmt", "LocalToGmt"},
      {"GmtToLocal", "GmtToLocal"}, {"AvgRun", "AvgRun"}, {"MaxRun", "MaxRun"}, {"MinRun", "MinRun"},
      {"MedianRun", "MedianRun"}, {"StdDev", "StdDev"}, {"Total", "Total"}, {"Last", "Last"},
      {"ValueAtTime", "ValueAtTime"}, {"AvgRunOverTime", "AvgRunOverTime"},
      {"MaxRunOverTime", "MaxRunOverTime"}, {"MinRunOverTime", "MinRunOverTime"},
      {"MedianRunOverTime", "MedianRunOverTime"}, {"TotalOverTime", "TotalOverTime"},
      {"StdDevOverTime", "StdDevOverTime"},
  };
  const std::map<std::string, JsForm> other_forms{
      {"XOR", {"QelXorOperator.js", "new QelXorOperator()"}},
      {"NOT", {"QelNot.js", "new QelNotOperator()"}},
      {"CSGN", {"QelNegation.js", "new QelNegation()"}},
      {"PWR", {"QelExponentiation.js", "new QelExponentiation()"}},
      {"FormatFloatL", {"QelFormatFloat.js", "new QelFormatFloat()"}},
      // counting classes, as the factory hands them out (not yet compiled)
      {"SelectSwitch", {"QelSwitchFunction.js", "new QelSwitchFunction(0)"}},
      {"AvgSpa", {"QelAvgSpa.js", "new QelAvgSpa(0)"}},
      {"MaxSpa", {"QelMaxSpa.js", "new QelMaxSpa(0)"}},
      {"MinSpa", {"QelMinSpa.js", "new QelMinSpa(0)"}},
      {"AvgRunOverTimeWithReset", {"QelAvgRunOverTimeWithReset.js", "new QelAvgRunOverTimeWithReset(0)"}},
      {"MaxRunOverTimeWithReset", {"QelMaxRunOverTimeWithReset.js", "new QelMaxRunOverTimeWithReset(0)"}},
      {"MinRunOverTimeWithReset", {"QelMinRunOverTimeWithReset.js", "new QelMinRunOverTimeWithReset(0)"}},
      {"TotalOverTimeWithReset", {"QelTotalOverTimeWithReset.js", "new QelTotalOverTimeWithReset(0)"}},
      {"StdDevOverTimeWithReset", {"QelStdDevOverTimeWithReset.js", "new QelStdDevOverTimeWithReset(0)"}},
      // named constants: the value, never the name
      {"NOPLOT", {"QelConstant.js", "new QelConstant(Number.NaN)"}},
      {"NAN", {"QelConstant.js", "new QelConstant(Number.NaN)"}},
      {"INF", {"QelConstant.js", "new QelConstant(Number.POSITIVE_INFINITY)"}},
      {"TRUE", {"QelConstant.js", "new QelConstant(-1)"}},
      {"FALSE", {"QelConstant.js", "new QelConstant(0)"}},
      {"PI", {"QelConstant.js", "new QelConstant(3.14159)"}},
      {"e", {"QelConstant.js", "new QelConstant(2.71828)"}},
      {"nsecPerUSec", {"QelConstant.js", "new QelConstant(1000)"}},
      {"nsecPerMSec", {"QelConstant.js", "new QelConstant(1000000)"}},
      {"nsecPerSec", {"QelConstant.js", "new QelConstant(1000000000)"}},
      {"nsecPerMin", {"QelConstant.js", "new QelConstant(60000000000)"}},
      {"nsecPerHour", {"QelConstant.js", "new QelConstant(3600000000000)"}},
      {"nsecPerDay", {"QelConstant.js", "new QelConstant(86400000000000)"}},
      {"nsecPerWeek", {"QelConstant.js", "new QelConstant(604800000000000)"}},
      {"RESET_HOURLY", {"QelConstant.js", "new QelConstant(1)"}},
      {"RESET_DAILY", {"QelConstant.js", "new QelConstant(2)"}},
      {"RESET_WEEKLY", {"QelConstant.js", "new QelConstant(5)"}},
      {"RESET_MONTHLY", {"QelConstant.js", "new QelConstant(3)"}},
      {"RESET_YEARLY", {"QelConstant.js", "new QelConstant(4)"}},
      {"RESET_CUSTOM", {"QelConstant.js", "new QelConstant(6)"}},
      {"OrderCollected", {"QelConstant.js", "new QelConstant(1)"}},
      {"OrderLoggedWithHoles", {"QelConstant.js", "new QelConstant(2)"}},
      {"OrderLoggedWithoutHoles", {"QelConstant.js", "new QelConstant(3)"}},
      {"OrderRealTime", {"QelConstant.js", "new QelConstant(4)"}},
      // no form
      {"(", {}}, {")", {}}, {",", {}}, {";", {}}, {"Alias", {}}, {"ValueSynch", {}},
      {"StartAtRecord", {}}, {"StartAtTime", {}}, {"StartAtNewest", {}}, {"StartAfterNewest", {}},
      {"StartRelativeToNewest", {}}, {"StartAtOffsetFromNewest", {}}, {"ReportOffset", {}},
  };
  TokenFactory factory;
  for (const auto& [name, prototype] : factory.name_table()) {
    const std::string key = u8(name);
    JsForm expected;
    if (auto rule = rule_classes.find(key); rule != rule_classes.end()) expected = by_rule(rule->second);
    else if (auto other = other_forms.find(key); other != other_forms.end()) expected = other->second;
    else ADD_FAILURE() << "no expected form for " << key;
    const JsForm written = form_of(*prototype);
    EXPECT_EQ(written.file, expected.file) << key;
    EXPECT_EQ(written.constructor, expected.constructor) << key;
  }
  EXPECT_EQ(factory.name_table().size(), rule_classes.size() + other_forms.size());
}

TEST(JavaScriptForm, CountedArgumentsFollowTheCompiler) {
  const struct {
    const char* text;
    const char* function;
    const char* constructor;
    const char* clone_constructor;  // a clone is not compiled again
  } rows[] = {
      {"SelectSwitch(a, 1, b, 2, 0)", "SelectSwitch", "new QelSwitchFunction(5)", "new QelSwitchFunction(0)"},
      {"AvgSpa()", "AvgSpa", "new QelAvgSpa(1)", "new QelAvgSpa(0)"},
      {"MinSpa(a, b, 3)", "MinSpa", "new QelMinSpa(3)", "new QelMinSpa(0)"},
      // the reset statistics keep their count in a clone
      {"TotalOverTimeWithReset(a, b, 1, c)", "TotalOverTimeWithReset", "new QelTotalOverTimeWithReset(4)",
       "new QelTotalOverTimeWithReset(4)"},
  };
  for (const auto& row : rows) {
    ExpressionHandler handler;
    handler.tokenize(row.text);
    const TokenPtr& function = handler.program().back();
    EXPECT_EQ(function->to_text(), row.function);
    EXPECT_EQ(form_of(*function).constructor, row.constructor) << row.text;
    EXPECT_EQ(form_of(*function->clone()).constructor, row.clone_constructor) << row.text;
  }
}

TEST(JavaScriptForm, ConstantsByValueKind) {
  auto constant = [](double v) { return std::make_shared<Constant>(v, u"", 0); };
  const struct {
    std::shared_ptr<Constant> token;
    const char* constructor;
  } rows[] = {
      {constant(3.0), "new QelConstant(3)"},
      {constant(2.5), "new QelConstant(2.5)"},
      {constant(-0.0), "new QelConstant(0)"},
      {constant(-1.0 / 3.0), "new QelConstant(-0.333333)"},
      {constant(-std::numeric_limits<double>::infinity()), "new QelConstant(Number.NEGATIVE_INFINITY)"},
      {constant(-std::numeric_limits<double>::quiet_NaN()), "new QelConstant(Number.NaN)"},
      {constant(1e300), "new QelConstant(1e+300)"},
      {std::make_shared<Constant>(std::int64_t{-7}, u"", 0), "new QelConstant(-7)"},
      {std::make_shared<Constant>(u"$\"say \"\""), "new QelConstant(\"say \\\"\")"},
      {std::make_shared<Constant>(u"$\"caf\u00e9\\\""), "new QelConstant(\"caf\\u00e9\\\\\")"},
      {std::make_shared<Constant>(u"&HFF"), "new QelConstant(255)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.token->get_js_file(), "QelConstant.js");
    EXPECT_EQ(form_of(*row.token).constructor, row.constructor) << row.constructor;
  }
  // Non-whole numbers follow the caller's stream settings.
  std::ostringstream precise;
  precise.precision(3);
  constant(2.71828)->format_js(precise);
  EXPECT_EQ(precise.str(), "new QelConstant(2.72)");
}

TEST(JavaScriptForm, VariablesAndOperands) {
  ExpressionHandler handler;
  handler.tokenize("Temp * 2");
  auto temp = handler.find_variable(u"Temp");
  EXPECT_EQ(temp->get_js_file(), "QelVariable.js");
  EXPECT_EQ(form_of(*temp).constructor, "variables[0]");
  temp->set_index(12);
  EXPECT_EQ(form_of(*temp).constructor, "variables[12]");

  SynchVariable synch(temp);
  EXPECT_EQ(synch.get_js_file(), "QelSynchVariable.js");
  EXPECT_EQ(form_of(synch).constructor, "new QelSynchVariable(variables[12])");
  SynchVariable empty(nullptr);
  std::ostringstream out;
  EXPECT_THROW(empty.format_js(out), Qel::SharedPtrException<Variable>);
  EXPECT_EQ(out.str(), "");

  // A clone of a constant or variable is a plain operand, which has no form.
  const JsForm plain = form_of(*temp->clone());
  EXPECT_EQ(plain.file, "");
  EXPECT_EQ(plain.constructor, "");
}

TEST(JavaScriptForm, RefusalsNameTheTokenAndWriteNothing) {
  TokenFactory factory;
  const struct {
    const char16_t* name;
    const char* message;
  } rows[] = {
      {u",", "unable to format \",\" as Javascript"},
      {u"Alias", "unable to format \"Alias\" as Javascript"},
      {u"StartAtTime", "unable to format \"StartAtTime\" as Javascript"},
      {u"(", "unable to format \"(\" as Javascript"},
  };
  for (const auto& row : rows) {
    std::ostringstream out;
    out << "kept";
    EXPECT_EQ(error_of([&] { factory.name_table().at(row.name)->format_js(out); }), row.message);
    EXPECT_EQ(out.str(), "kept");
  }
}

}  // namespace
