// Compiles expression text into a postfix program of tokens and evaluates it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qel/expression/token.h"

namespace Qel::Expression {

class TokenFactory;
namespace detail {
class CompiledProgram;
struct Slot;
struct ResultLease;
}  // namespace detail

// The plain result of an evaluation: the value record and time stamp of the
// token evaluate() would return; has_value is false after a directive ran.
struct EvaluatedValue {
  bool has_value = false;
  OperandValue value;
  TimeStamp stamp = 0;
};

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
  // Programs of operands, operators, IIF and SelectSwitch run compiled, over
  // plain value records; a computed result comes in a result token that is
  // reused by the next evaluation unless the caller still holds it (a copy
  // or a weak pointer counts). A result may outlive the handler.
  TokenPtr evaluate();
  // The same evaluation, answering the plain value (no token is touched).
  EvaluatedValue evaluate_value();
  // The token loop on its own: every token evaluated over the value stack.
  // evaluate() gives the same results, time stamps and errors.
  TokenPtr evaluate_tokens();
  bool has_directive() const;

  // 1 to 4; anything else raises "Invalid order option specified".
  void set_order_option(std::int64_t option);

  // The lexical scan on its own (appends to items). Throws ExcParseError.
  static void scan(std::vector<LexItem>& items, const std::u16string& text);

  // Write access: from then on every evaluation first compares the program
  // with its compiled form, since the caller may edit it at any time.
  Program& program() {
    program_shared_ = true;
    compiled_current_ = false;
    return program_;
  }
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
  // Runs the compiled program (compiling it again when the program changed);
  // null when the token loop has to run instead.
  const detail::Slot* run_compiled();
  // The compiled form brought up to date with program_ (when a caller may
  // have edited it, or a directive shortened it).
  void update_compiled();
  TokenPtr result_token(const detail::Slot& result);
  // evaluate_value() for a result that is not a plain computed value: an
  // operand of the program, or the token loop's result (result null).
  EvaluatedValue value_of(const detail::Slot* result);
  // The program's own token as the result (a constant is lent).
  TokenPtr program_result(std::size_t index);
  // The slot's value into a result token we made (an Operand or a Constant,
  // whose setters are the Operand ones), fields written in place.
  static void write_result(Operand& out, const detail::Slot& result);

  Program program_;
  TokenFactory* factory_;
  bool owns_factory_;
  VariableMap variables_;
  QueryOptions options_;
  ValueStack stack_;  // reused between evaluations to save allocations
  std::unique_ptr<detail::CompiledProgram> compiled_;
  bool program_shared_ = false;  // a caller has had write access to program_
  // The compiled form is known to match program_ and no caller can have
  // edited it since (set after compiling, unless a caller has write access;
  // cleared where the handler edits program_ itself).
  bool compiled_current_ = false;
  void set_compiled_current(bool current) { compiled_current_ = current && !program_shared_; }
  // The result tokens lent without a shared count (made on first use): a
  // Constant and a plain Operand.
  detail::ResultLease* constant_lease_ = nullptr;
  detail::ResultLease* operand_lease_ = nullptr;
  detail::ResultLease* program_lease_ = nullptr;  // a constant of the program
  // While a lent one is still held: a Constant and a plain Operand, reused
  // while only we hold them.
  std::shared_ptr<Operand> constant_result_;
  std::shared_ptr<Operand> operand_result_;
};

}  // namespace Qel::Expression
