// Compiles expression text into a postfix program of tokens and evaluates it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qel/expression/token.h"

namespace Qel::Expression {

class TokenFactory;

// One lexical item of an expression text.
struct LexItem {
  std::u16string text;     // as written: quotes, dollar sign and ampersand included
  std::uint32_t position;  // index of its first UTF-16 unit
};

// Data-request options written by the query-range directives.
struct QueryOptions {
  bool options_set = false;
  std::int32_t start_option = 3;  // 1 record, 2 time, 3 newest, 4 after newest, 5 relative, 6 offset
  std::int32_t order_option = 4;  // 1 to 4
  std::uint32_t start_file_mark = 0;
  std::uint32_t start_record_no = 0;
  TimeStamp start_time = 0;
  std::int64_t interval = 0;  // nanoseconds before the newest record
  std::uint32_t offset = 0;   // records before the newest
  std::int64_t report_offset = 0;
};

using VariableMap = std::map<std::u16string, TokenPtr, NameLess>;

class ExpressionHandler {
 public:
  // A null factory makes the handler create and own a plain TokenFactory;
  // a factory passed in is borrowed and must outlive the handler.
  explicit ExpressionHandler(TokenFactory* factory = nullptr);
  virtual ~ExpressionHandler();
  ExpressionHandler(const ExpressionHandler&) = delete;
  ExpressionHandler& operator=(const ExpressionHandler&) = delete;

  // Compiles the text; replaces the program and the variables. Throws ExcParseError.
  void tokenize(const std::u16string& text);
  void tokenize(const char* utf8_text);  // null counts as the empty text

  // Runs the program once. The result is empty after a directive ran.
  TokenPtr evaluate();
  bool has_directive() const;

  // 1 to 4; anything else raises "Invalid order option specified".
  void set_order_option(std::int64_t option);

  // The lexical scan on its own (appends to items). Throws ExcParseError.
  static void scan(std::vector<LexItem>& items, const std::u16string& text);

  Program& program() { return program_; }
  const Program& program() const { return program_; }
  VariableMap& variables() { return variables_; }
  const VariableMap& variables() const { return variables_; }
  // The variable of that name (case ignored), or null.
  std::shared_ptr<Variable> find_variable(const std::u16string& name) const;
  QueryOptions& options() { return options_; }
  const QueryOptions& options() const { return options_; }
  TokenFactory& factory() { return *factory_; }

 private:
  struct TokenEntry {
    TokenPtr token;
    std::uint32_t position;
    std::uint32_t length;
  };
  void make_tokens(const std::vector<LexItem>& items, std::vector<TokenEntry>& infix);
  void to_postfix(const std::vector<TokenEntry>& infix);

  Program program_;
  TokenFactory* factory_;
  bool owns_factory_;
  VariableMap variables_;
  QueryOptions options_;
  ValueStack stack_;  // reused between evaluations to save allocations
};

}  // namespace Qel::Expression
