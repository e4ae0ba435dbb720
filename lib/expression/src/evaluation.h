// Private helpers shared by the evaluations of operators and functions.
#pragma once

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "qel/expression/token.h"
#include "support.h"

namespace Qel::Expression::detail {

// Takes the top of the stack (the caller has checked the size).
inline TokenPtr pop(ValueStack& stack) {
  TokenPtr top = std::move(stack.back());
  stack.pop_back();
  return top;
}

// The operand a stack entry holds. With a name, an empty entry raises the
// empty-pointer error of Token and a non-operand "Expression syntax error -
// unable to perform <name>"; without one, both raise the empty-pointer error
// of Operand.
inline const Operand& operand_of(const TokenPtr& token, const char* name) {
  if (!token) {
    if (name) throw_null<Token>();
    throw_null<Operand>();
  }
  const auto* operand = token->as_operand();
  if (!operand) {
    if (!name) throw_null<Operand>();
    throw_msg(std::string("Expression syntax error - unable to perform ") + name);
  }
  return *operand;
}

// Removes the top n entries; the result lists them in source order (the
// caller has checked the size).
template <std::size_t N>
std::array<TokenPtr, N> take(ValueStack& stack) {
  std::array<TokenPtr, N> args;
  for (std::size_t i = N; i-- > 0;) args[i] = pop(stack);
  return args;
}

// A whole double as a 64-bit integer; NaN, the infinities and values outside
// the range give the most negative integer.
inline std::int64_t whole_to_int8(double value) {
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// ASCII letters folded to upper case; other bytes as signed numbers.
inline int fold_ascii(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<signed char>(c);
}

// -1, 0 or 1: byte by byte without ASCII case over the shorter length, then
// the longer text is the greater.
inline int compare_folded(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = fold_ascii(a[i]), cb = fold_ascii(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// A fresh result token of the kind the operators push.
inline std::shared_ptr<Constant> new_constant() {
  return std::make_shared<Constant>(-1.0, std::u16string(), 0);
}
inline std::shared_ptr<Operand> new_operand() { return std::make_shared<Operand>(-1.0, 0); }

}  // namespace Qel::Expression::detail
