// The JavaScript form of tokens: the script file that defines each token
// class's JavaScript class and the expression that constructs an equivalent
// object. A host that turns a compiled program into a script loads the file
// of every token class it uses and constructs one object per token; the
// values of the expression's variables live in a script array "variables".
//
// The forms are kept here, one table keyed by the exact class of the token,
// so that the token classes need no code of their own for it. A class
// missing from the table (separators, directives, plain operands, functions
// of host factories) has no form: an empty file name, and format_js raises.
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "qel/core/strings.h"
#include "qel/expression/control.h"
#include "qel/expression/conversion.h"
#include "qel/expression/math.h"
#include "qel/expression/operators.h"
#include "qel/expression/statistics.h"
#include "qel/expression/strings.h"
#include "qel/expression/time.h"
#include "qel/json/json.h"
#include "support.h"

namespace Qel::Expression {

using namespace detail;

namespace {

// Writes what goes between the constructor's parentheses (or the whole text
// for a variable); null for an empty argument list.
using ArgumentWriter = void (*)(std::ostream& out, const Token& token);

struct JsForm {
  const char* file_class;         // the file is "Qel" + this + ".js"
  const char* constructor_class;  // the constructor is "new Qel" + this + "(...)"
  ArgumentWriter arguments;
  bool bare = false;  // the writer writes the whole text (variables)
};

template <class T>
void write_count(std::ostream& out, const Token& token) {
  out << std::to_string(static_cast<const T&>(token).get_argument_count());
}

// A number with the stream's settings; whole numbers as 64-bit integers.
void write_constant(std::ostream& out, const Token& token) {
  const OperandValue& value = static_cast<const Constant&>(token).get_value();
  if (value.kind == kind_int8) {
    out << std::to_string(value.value_int8);
  } else if (value.kind == kind_double) {
    const double d = value.value_double;
    if (std::isnan(d)) out << "Number.NaN";
    else if (std::isinf(d)) out << (d > 0 ? "Number.POSITIVE_INFINITY" : "Number.NEGATIVE_INFINITY");
    else if (d == std::trunc(d) && std::fabs(d) < 9.2e18) out << std::to_string(static_cast<std::int64_t>(d));
    else out << d;
  } else {
    const std::u16string wide = to_utf16(value.value_string);
    out << '"';
    Qel::Json::format_string(out, StrUni(std::u16string_view(wide)));
    out << '"';
  }
}

void write_variable(std::ostream& out, const Token& token) {
  out << "variables[" << std::to_string(static_cast<const Variable&>(token).get_index()) << ']';
}

void write_synch_variable(std::ostream& out, const Token& token) {
  const auto& variable = static_cast<const SynchVariable&>(token).variable();
  if (!variable) throw_null<Variable>();
  write_variable(out, *variable);
}

#define QEL_JS(Class) {std::type_index(typeid(Class)), JsForm{#Class, #Class, nullptr}}
#define QEL_JS_AS(Class, JsClass) {std::type_index(typeid(Class)), JsForm{JsClass, JsClass, nullptr}}
#define QEL_JS_COUNTED(Class) {std::type_index(typeid(Class)), JsForm{#Class, #Class, &write_count<Class>}}

const JsForm* form_of(const Token& token) {
  static const std::unordered_map<std::type_index, JsForm> table{
      QEL_JS(Addition), QEL_JS(Subtraction), QEL_JS(Multiplication), QEL_JS(Division), QEL_JS(Modulo),
      QEL_JS(Exponentiation), QEL_JS(Negation), QEL_JS(IsEqual), QEL_JS(NotEqual), QEL_JS(Greater),
      QEL_JS(Less), QEL_JS(GreaterEqual), QEL_JS(LessEqual), QEL_JS(AndOperator), QEL_JS(OrOperator),
      QEL_JS(Equivalence), QEL_JS(Implication), QEL_JS(AbsoluteValue), QEL_JS(ArcCosine), QEL_JS(ArcSine),
      QEL_JS(ArcTangent), QEL_JS(ArcTangent2), QEL_JS(Cosine), QEL_JS(HyperbolicCosine), QEL_JS(Sine),
      QEL_JS(HyperbolicSine), QEL_JS(Tangent), QEL_JS(HyperbolicTangent), QEL_JS(EtoPower), QEL_JS(Fix),
      QEL_JS(FractionalPart), QEL_JS(Int), QEL_JS(NaturalLog), QEL_JS(LogBase10), QEL_JS(Random),
      QEL_JS(Sign), QEL_JS(SquareRoot), QEL_JS(Ceiling), QEL_JS(Floor), QEL_JS(Round), QEL_JS(IsFinite),
      QEL_JS(IIF), QEL_JS(StrComp), QEL_JS(InStr), QEL_JS(InStrRev), QEL_JS(StrReverse), QEL_JS(Space),
      QEL_JS(Len), QEL_JS(Left), QEL_JS(Right), QEL_JS(LTrim), QEL_JS(RTrim), QEL_JS(Trim), QEL_JS(Mid),
      QEL_JS(Replace), QEL_JS(FormatFloat), QEL_JS(Hex), QEL_JS(HexToDec), QEL_JS(ToDate), QEL_JS(ToFloat),
      QEL_JS(ToInt), QEL_JS(Timestamp), QEL_JS(SetTimestamp), QEL_JS(SystemTime), QEL_JS(SystemTimeGmt),
      QEL_JS(FormatTime), QEL_JS(LocalToGmt), QEL_JS(GmtToLocal), QEL_JS(AvgRun), QEL_JS(MaxRun),
      QEL_JS(MinRun), QEL_JS(MedianRun), QEL_JS(StdDev), QEL_JS(Total), QEL_JS(Last), QEL_JS(ValueAtTime),
      QEL_JS(AvgRunOverTime), QEL_JS(MaxRunOverTime), QEL_JS(MinRunOverTime), QEL_JS(MedianRunOverTime),
      QEL_JS(TotalOverTime), QEL_JS(StdDevOverTime),
      // classes whose script class has another name
      QEL_JS_AS(XOrOperator, "XorOperator"), QEL_JS_AS(CsgnFunction, "Negation"),
      QEL_JS_AS(PwrFunction, "Exponentiation"), QEL_JS_AS(FormatFloatL, "FormatFloat"),
      {std::type_index(typeid(NotOperator)), JsForm{"Not", "NotOperator", nullptr}},
      // classes constructed with the number of arguments written
      {std::type_index(typeid(Switch)), JsForm{"SwitchFunction", "SwitchFunction", &write_count<Switch>}},
      QEL_JS_COUNTED(AvgSpa), QEL_JS_COUNTED(MaxSpa),
      QEL_JS_COUNTED(MinSpa), QEL_JS_COUNTED(AvgRunOverTimeWithReset), QEL_JS_COUNTED(MaxRunOverTimeWithReset),
      QEL_JS_COUNTED(MinRunOverTimeWithReset), QEL_JS_COUNTED(TotalOverTimeWithReset),
      QEL_JS_COUNTED(StdDevOverTimeWithReset),
      // operands
      {std::type_index(typeid(Constant)), JsForm{"Constant", "Constant", &write_constant}},
      {std::type_index(typeid(Variable)), JsForm{"Variable", nullptr, &write_variable, true}},
      {std::type_index(typeid(SynchVariable)), JsForm{"SynchVariable", "SynchVariable", &write_synch_variable}},
  };
  const auto found = table.find(std::type_index(typeid(token)));
  return found == table.end() ? nullptr : &found->second;
}

#undef QEL_JS
#undef QEL_JS_AS
#undef QEL_JS_COUNTED

}  // namespace

std::string Token::get_js_file() const {
  const JsForm* form = form_of(*this);
  return form ? std::string("Qel") + form->file_class + ".js" : std::string();
}

std::ostream& Token::format_js(std::ostream& out) const {
  const JsForm* form = form_of(*this);
  if (!form) throw std::invalid_argument("unable to format \"" + to_text() + "\" as Javascript");
  // Built aside first, so that nothing reaches the caller's stream when the
  // token cannot be written.
  std::ostringstream text;
  text.copyfmt(out);
  text.width(0);
  if (form->bare) {
    form->arguments(text, *this);
  } else {
    text << "new Qel" << form->constructor_class << '(';
    if (form->arguments) form->arguments(text, *this);
    text << ')';
  }
  const std::string written = text.str();
  return out.write(written.data(), static_cast<std::streamsize>(written.size()));
}

}  // namespace Qel::Expression
