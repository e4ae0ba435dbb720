// The lexical scan of expression text.
#include <cwctype>

#include "qel/expression/handler.h"
#include "qel/platform/codepage.h"

namespace Qel::Expression {

namespace {

enum class State {
  start, name, quoted, integer, fraction, exponent_mark, exponent, ampersand, hex, binary, less, greater,
  dollar, string_literal
};

bool is_operator_char(char16_t c) {
  switch (c) {
    case u'+': case u'-': case u'*': case u'/': case u'(': case u')':
    case u'^': case u',': case u'=': case u'<': case u'>': case u';':
      return true;
    default:
      return false;
  }
}
bool is_space(char16_t c) { return std::iswspace(c) != 0; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_hex_digit(char16_t c) { return qel::platform::codepage::hex_digit_value(c) >= 0; }
bool is_delimiter(char16_t c) { return is_operator_char(c) || is_space(c); }

}  // namespace

void ExpressionHandler::scan(std::vector<LexItem>& items, const std::u16string& text) {
  State state = State::start;
  std::u16string current;
  std::uint32_t item_start = 0;
  auto emit = [&] {
    items.push_back(LexItem{current, item_start});
    current.clear();
  };
  auto fail = [](std::size_t index, const char* message) {
    throw ExcParseError(static_cast<std::int32_t>(index), message);
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    bool advance = true;
    if (current.empty()) item_start = static_cast<std::uint32_t>(i);
    switch (state) {
      case State::start:
        if (is_digit(c)) { current += c; state = State::integer; }
        else if (c == u'.') { current += c; state = State::fraction; }
        else if (c == u'&') { current += c; state = State::ampersand; }
        else if (c == u'>') { current += c; state = State::greater; }
        else if (c == u'<') { current += c; state = State::less; }
        else if (is_operator_char(c)) { current += c; emit(); }
        else if (c == u'"') { current += c; state = State::quoted; }
        else if (c == u'$') { current += c; state = State::dollar; }
        else if (is_space(c)) {}
        else { current += c; state = State::name; }
        break;
      case State::name:
        if (is_space(c)) { emit(); state = State::start; }
        else if (is_operator_char(c)) { emit(); state = State::start; advance = false; }
        else { current += c; if (c == u'"') state = State::quoted; }
        break;
      case State::quoted:
        current += c;
        if (c == u'"') state = State::name;
        break;
      case State::integer:
      case State::fraction:
      case State::exponent:
        if (is_digit(c)) current += c;
        else if (c == u'.' && state == State::integer) { current += c; state = State::fraction; }
        else if ((c == u'e' || c == u'E') && state != State::exponent) { current += c; state = State::exponent_mark; }
        else if (is_delimiter(c)) { emit(); state = State::start; advance = is_space(c); }
        else fail(i, "Unexpected character in number constant");
        break;
      case State::exponent_mark:
        if (c == u'+' || c == u'-' || is_digit(c)) { current += c; state = State::exponent; }
        else fail(i, "Unexpected character in number constant");
        break;
      case State::ampersand:
        if (c == u'h' || c == u'H') { current += c; state = State::hex; }
        else if (c == u'b' || c == u'B') { current += c; state = State::binary; }
        else fail(i, "Invalid ampersand expression");
        break;
      case State::hex:
        if (is_hex_digit(c)) current += c;
        else if (is_delimiter(c)) { emit(); state = State::start; advance = is_space(c); }
        else fail(i, "Invalid hexadecimal sequence");
        break;
      case State::binary:
        if (c == u'0' || c == u'1') current += c;
        else if (is_delimiter(c)) { emit(); state = State::start; advance = is_space(c); }
        else fail(i, "Invalid binary sequence");
        break;
      case State::less:
        if (c == u'>' || c == u'=') { current += c; emit(); }
        else { emit(); advance = false; }
        state = State::start;
        break;
      case State::greater:
        if (c == u'=') { current += c; emit(); }
        else { emit(); advance = false; }
        state = State::start;
        break;
      case State::dollar:
        if (c == u'"') { current += c; state = State::string_literal; }
        else fail(i, "Double quotes expected after an unquoted dollar sign");
        break;
      case State::string_literal:
        current += c;
        if (c == u'"') { emit(); state = State::start; }
        break;
    }
    if (advance) ++i;
  }
  if (!current.empty()) emit();
  if (state == State::quoted) fail(text.size(), "Unbalanced quotes in expression");
}

}  // namespace Qel::Expression
