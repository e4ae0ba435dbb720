#include "expression_fuzz.h"

#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

#include "qel/core/strings.h"
#include "qel/expression/handler.h"
#include "qel/expression/time.h"

namespace Qel::Fuzz {

namespace {

using namespace Qel::Expression;

// The fixed values, by the order of the variable map.
void set_variables(ExpressionHandler& handler) {
  int i = 0;
  for (auto& [name, token] : handler.variables()) {
    auto* variable = dynamic_cast<Variable*>(token.get());
    if (variable == nullptr) continue;
    const TimeStamp stamp = TimeStamp(i + 1) * 1000000000;
    switch (i++ % 4) {
      case 0: variable->set_value_double(2.5, stamp); break;
      case 1: variable->set_value_int8(-3, stamp); break;
      case 2: variable->set_value_string("12ab", stamp); break;
      default: variable->set_date(stamp * 1000, stamp); break;
    }
  }
}

void write_tokens(const ExpressionHandler& handler) {
  for (const TokenPtr& token : handler.program()) {
    if (!token) std::abort();
    std::ostringstream out;
    try {
      token->format(out);
      token->get_js_file();
      token->format_js(out);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

int expression_one_input(const uint8_t* data, size_t size) {
  // A fixed clock keeps runs repeatable.
  set_utc_clock([] { return TimeStamp(1000) * 1000000000; });
  const StrUni wide(StrAsc(reinterpret_cast<const char*>(data), uint32(size)));
  const std::u16string text(wide.c_str(), wide.length());
  ExpressionHandler handler;
  try {
    handler.tokenize(text);
  } catch (const ExcParseError& e) {
    if (e.get_position() < 0 || std::size_t(e.get_position()) > text.size()) std::abort();
    set_utc_clock(nullptr);
    return 0;
  } catch (const std::exception&) {
    set_utc_clock(nullptr);
    return 0;
  }
  set_variables(handler);
  write_tokens(handler);
  for (std::size_t runs = handler.program().size() + 1; runs > 0; --runs) {
    try {
      if (handler.evaluate()) break;
    } catch (const std::exception&) {
      break;
    }
  }
  set_utc_clock(nullptr);
  return 0;
}

}  // namespace Qel::Fuzz
