#include "expression_fuzz.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "compiled.h"

#include "qel/core/strings.h"
#include "qel/expression/handler.h"
#include "qel/expression/time.h"

namespace Qel::Fuzz {

namespace {

using namespace Qel::Expression;

constexpr std::int64_t second = 1000000000;

// Gives the variable value number `choice` of a fixed table.
void assign(Variable& variable, unsigned choice) {
  const TimeStamp stamp = static_cast<TimeStamp>(choice % 3) * 5 * second;
  switch (choice % 14) {
    case 0: variable.set_value_double(2.5, stamp); break;
    case 1: variable.set_value_double(-3.0, stamp); break;
    case 2: variable.set_value_int8(7, stamp); break;
    case 3: variable.set_value_int8(0, stamp); break;
    case 4: variable.set_date(10 * second + 5, stamp); break;
    case 5: variable.set_value_string("12", stamp); break;
    case 6: variable.reset(); break;
    case 7: variable.set_value_double(std::numeric_limits<double>::quiet_NaN(), stamp); break;
    case 8: variable.set_value_double(std::numeric_limits<double>::infinity(), stamp); break;
    case 9: variable.set_value_int8(std::numeric_limits<std::int64_t>::min(), stamp); break;
    case 10: variable.set_value_double(0.0, stamp); break;
    case 11: variable.set_value_double(1e300, stamp); break;
    case 12: variable.set_value_int8(-1, stamp); break;
    default: variable.set_value_double(3.0, stamp); break;
  }
}

// Seeds 0 to 195 give the first two variables every pair of values; each
// round moves every variable on to the next value.
void assign_all(ExpressionHandler& handler, unsigned seed, int round) {
  unsigned digits = seed;
  for (const auto& [name, token] : handler.variables()) {
    if (auto* variable = dynamic_cast<Variable*>(token.get()))
      assign(*variable, digits % 14 + static_cast<unsigned>(round));
    digits = digits / 14 + 3;
  }
}

std::string describe_double(double value) {
  if (std::isnan(value)) return "nan";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string describe_record(const OperandValue& value, TimeStamp stamp) {
  std::ostringstream out;
  out << "kind " << value.kind << " double " << describe_double(value.value_double) << " int8 "
      << value.value_int8 << " text \"" << value.value_string << "\" stamp " << stamp;
  return out.str();
}

// The outcome of one evaluation as text.
template <class Run>
std::string outcome(Run run) {
  try {
    return run();
  } catch (const std::exception& e) {
    return std::string("error ") + typeid(e).name() + ": " + e.what();
  }
}

std::string describe_token(const TokenPtr& token) {
  if (!token) return "empty";
  const Operand* operand = token->as_operand();
  const auto& object = *token;
  if (!operand) return std::string("token ") + typeid(object).name();
  std::string text = typeid(object).name();
  if (auto* variable = dynamic_cast<const Variable*>(operand); variable && !variable->has_value())
    return text + " unset";
  return text + " " + describe_record(operand->get_value(), operand->get_timestamp());
}

std::string describe_value(const EvaluatedValue& value) {
  if (!value.has_value) return "empty";
  return describe_record(value.value, value.stamp);
}

// What evaluate_value() must answer where the token loop answered want.
std::string expected_value(const std::string& want) {
  if (want.rfind("error ", 0) == 0 || want == "empty") return want;
  const std::size_t space = want.find(' ');
  const std::string rest = want.substr(space + 1);
  // An unset variable as the result has no value to give.
  if (rest == "unset") return "error " + std::string(typeid(std::invalid_argument).name()) + ": variable value not set";
  return rest;
}

// The typed steps against the general steps of the same compiled program:
// the same result (kind, value, time stamp and the token it stands for), or
// both leaving the run to the token loop.
std::string compare_compiled_paths(detail::CompiledProgram& typed, detail::CompiledProgram& general,
                                   const Program& program) {
  if (!typed.matches(program)) {
    typed.compile(program);
    general.compile(program);
  }
  const detail::Slot* a = typed.run();
  const detail::Slot* b = general.run();
  if (!a || !b) return !a && !b ? "" : std::string("typed steps ") + (a ? "ran" : "fell back") + ", general steps not";
  const auto describe = [](const detail::Slot& slot) {
    return describe_record(slot.record(), slot.stamp) + " origin " + std::to_string(static_cast<int>(slot.origin)) +
           " source " + std::to_string(slot.origin == detail::Origin::from_program ? slot.source : -1);
  };
  const std::string x = describe(*a), y = describe(*b);
  return x == y ? "" : "typed steps " + x + ", general steps " + y;
}

}  // namespace

std::string compare_evaluators(const std::string& text, unsigned seeds, int rounds) {
  // One fixed clock, so that the clock functions agree between the evaluators.
  set_utc_clock([] { return TimeStamp(1000) * second; });
  struct ClockReset {
    ~ClockReset() { set_utc_clock(nullptr); }
  } clock_reset;
  ExpressionHandler compiled, plain, reference;
  std::string compile_error;
  try {
    compiled.tokenize(text.c_str());
  } catch (const ExcParseError& e) {
    // The position is a UTF-16 index into the text, the end at the most.
    const std::size_t length = StrUni(text.c_str()).length();
    if (e.get_position() < 0 || static_cast<std::size_t>(e.get_position()) > length)
      return text + ": parse error position " + std::to_string(e.get_position()) + " outside the text";
    compile_error = e.what();
  } catch (const std::exception& e) {
    compile_error = e.what();
  }
  if (!compile_error.empty()) return "";
  plain.tokenize(text.c_str());
  reference.tokenize(text.c_str());
  detail::CompiledProgram typed, general;
  general.set_typed(false);
  for (unsigned seed = 0; seed < seeds; ++seed) {
    for (int round = 0; round < rounds; ++round) {
      assign_all(compiled, seed, round);
      assign_all(plain, seed, round);
      assign_all(reference, seed, round);
      const std::string where = text + " (seed " + std::to_string(seed) + ", round " + std::to_string(round) + "): ";
      const std::string want = outcome([&] { return describe_token(reference.evaluate_tokens()); });
      const std::string got = outcome([&] { return describe_token(compiled.evaluate()); });
      if (got != want) return where + "evaluate() " + got + ", token loop " + want;
      const std::string value = outcome([&] { return describe_value(plain.evaluate_value()); });
      if (value != expected_value(want)) return where + "evaluate_value() " + value + ", token loop " + want;
      const std::string paths = compare_compiled_paths(typed, general, std::as_const(plain).program());
      if (!paths.empty()) return where + paths;
    }
  }
  return "";
}

int typed_steps(const std::string& text) {
  ExpressionHandler handler;
  handler.tokenize(text.c_str());
  for (const auto& [name, token] : handler.variables())
    if (auto* variable = dynamic_cast<Variable*>(token.get())) variable->set_value_double(1.5, 0);
  detail::CompiledProgram program;
  program.compile(std::as_const(handler).program());
  if (!program.run()) return 0;
  return static_cast<int>(program.typed_step_count());
}

int expression_one_input(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) size = 4096;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;
  const std::string difference = compare_evaluators(text, 196);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace Qel::Fuzz
