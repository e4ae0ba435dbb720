// The vocabulary of the expression language: reserved names and literals.
#pragma once

#include <map>
#include <string>

#include "qel/expression/token.h"

namespace Qel::Expression {

class TokenFactory {
 public:
  using NameTable = std::map<std::u16string, TokenPtr, NameLess>;

  TokenFactory();
  virtual ~TokenFactory();
  TokenFactory(const TokenFactory&) = delete;
  TokenFactory& operator=(const TokenFactory&) = delete;

  // Turns one lexical item into a token. prev is the token made for the
  // previous item (empty for the first). Returns an empty pointer for a
  // unary plus. Throws ExcParseError for an operand after an operand.
  virtual TokenPtr make_token(const TokenPtr& prev, const std::u16string& text, std::uint32_t position);

  // True for a decimal number literal ("1", "1.", ".5", "1e5", "2.5E-3").
  static bool is_number(const std::u16string& text);

  // Enters a prototype under a name, replacing one of an equal name.
  void add_token(const std::u16string& name, TokenPtr token);

  const NameTable& name_table() const { return name_table_; }

 private:
  NameTable name_table_;
};

// Each family of tokens enters its names through one of these; the factory's
// constructor calls them in turn.
void add_separator_tokens(TokenFactory& factory);
void add_constant_tokens(TokenFactory& factory);
void add_operator_tokens(TokenFactory& factory);
void add_control_tokens(TokenFactory& factory);

}  // namespace Qel::Expression
