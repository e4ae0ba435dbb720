// Tokens of the expression language: the interface every token implements,
// the function base, operand values, constants and variables.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Qel::Expression {

class Token;
class Operand;
class Variable;
class ExpressionHandler;
namespace detail {
class CompiledProgram;
}

// Tokens are shared by the factory's table, compiled programs and value
// stacks; one token object may sit in several lists at once.
using TokenPtr = std::shared_ptr<Token>;
using ValueStack = std::vector<TokenPtr>;  // back() is the top
using Program = std::vector<TokenPtr>;
using TimeStamp = std::int64_t;  // nanoseconds since 1990-01-01, 0 = none

// What a function expects of an argument (reported to hosts only).
using ArgumentKind = std::int32_t;
enum : ArgumentKind { arg_any = 0, arg_time = 1, arg_number = 2, arg_order_option = 3 };

// Category codes reported by get_category().
enum Category : std::int32_t {
  cat_none = 0, cat_arithmetic = 1, cat_modulo = 2, cat_named_number = 3,
  cat_nsec_unit = 4, cat_alias = 5, cat_query_range = 6, cat_record_order = 7,
  cat_math = 8, cat_logical = 9, cat_text = 10, cat_conversion = 11,
  cat_time = 12, cat_statistics = 13, cat_reset_option = 14
};

// A compile error: the 0-based UTF-16 index in the expression text and a message.
class ExcParseError : public std::exception {
 public:
  ExcParseError(std::int32_t position, std::string message)
      : position_(position), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  std::int32_t get_position() const { return position_; }
  const std::string& get_message() const { return message_; }

 private:
  std::int32_t position_;
  std::string message_;
};

// A program that cannot be evaluated in its present state.
class ExcInvalidState : public std::exception {
 public:
  const char* what() const noexcept override {
    return "Qel::Expression::ExpressionHandler: Invalid state";
  }
};

class Token {
 public:
  virtual ~Token() = default;
  virtual void evaluate(ValueStack& stack, ExpressionHandler& handler) = 0;
  virtual std::uint16_t get_precedence() const = 0;
  virtual bool is_left_paren() const { return false; }
  virtual bool is_right_paren() const { return false; }
  // Operators, functions and the comma are evaluated; every other token is
  // pushed onto the value stack unchanged.
  virtual bool is_operator() const { return false; }
  virtual bool is_variable() const { return false; }
  virtual bool is_operand() const { return false; }
  virtual bool is_comma() const { return false; }
  virtual bool is_function() const { return false; }
  virtual bool is_semicolon() const { return false; }
  virtual void format(std::ostream& out) const = 0;
  // True for tokens that keep state or count their arguments: each use in an
  // expression gets its own clone instead of the shared prototype.
  virtual bool needs_own_copy() const { return false; }
  virtual void reset() {}
  virtual TokenPtr clone() const = 0;
  // A statement that configures the handler; it runs once and is then removed
  // from the program together with everything before it.
  virtual bool is_directive() const { return false; }
  // The JavaScript form (src/javascript.cpp): the script file of the token's
  // class (empty when it has none) and the constructor expression; format_js
  // raises "unable to format ... as Javascript" for a token without a form.
  virtual std::string get_js_file() const;
  virtual std::ostream& format_js(std::ostream& out) const;
  virtual void begin_arguments() {}
  virtual void add_argument() {}
  virtual std::int32_t get_category() const { return cat_none; }

  std::string to_text() const;  // format() into a string
  // The token as an operand, or null (cheaper than a dynamic cast).
  virtual const Operand* as_operand() const { return nullptr; }
};

// Base of every function token.
class Function : public Token {
 public:
  std::uint16_t get_precedence() const override { return 7; }
  bool is_operator() const override { return true; }
  bool is_function() const override { return true; }
  virtual std::int32_t get_min_arguments() const = 0;
  virtual std::int32_t get_max_arguments() const { return get_min_arguments(); }
  virtual const char16_t* get_argument_name(std::int32_t index) const = 0;
  virtual ArgumentKind get_argument_kind(std::int32_t) const { return arg_any; }
  virtual bool is_query_option() const { return false; }
  virtual bool is_alias() const { return false; }
  virtual bool is_value_synch() const { return false; }
};

// What a catalogue function reports about itself.
struct FunctionInfo {
  const char* written_as;
  std::int32_t category;
  std::int32_t min_arguments;
  std::int32_t max_arguments;  // -1: no upper limit
  std::vector<const char16_t*> argument_names;
  std::vector<ArgumentKind> argument_kinds;  // missing entries answer arg_any
};

// A function whose self-description is a fixed FunctionInfo. Argument names
// outside the list raise "invalid argument index".
class CatalogFunction : public Function {
 public:
  explicit CatalogFunction(const FunctionInfo& info) : info_(&info) {}
  void format(std::ostream& out) const override { out << info_->written_as; }
  std::int32_t get_category() const override { return info_->category; }
  std::int32_t get_min_arguments() const override { return info_->min_arguments; }
  std::int32_t get_max_arguments() const override { return info_->max_arguments; }
  const char16_t* get_argument_name(std::int32_t index) const override;
  ArgumentKind get_argument_kind(std::int32_t index) const override;
  const FunctionInfo& info() const { return *info_; }

 private:
  const FunctionInfo* info_;
};

enum ValueKind : std::uint32_t { kind_double = 0, kind_int8 = 1, kind_string = 2, kind_date = 3 };

// The value an operand carries. Only the field of its kind is meaningful;
// dates use the integer field (nanoseconds since 1990-01-01).
struct OperandValue {
  std::uint32_t kind = kind_double;
  double value_double = -1.0;
  std::int64_t value_int8 = 0;
  std::string value_string;  // UTF-8
};

class Operand : public Token {
 public:
  Operand() = default;
  Operand(double value, TimeStamp stamp);

  void evaluate(ValueStack&, ExpressionHandler&) override {}
  std::uint16_t get_precedence() const override { return 65535; }
  bool is_operand() const override { return true; }
  void format(std::ostream& out) const override;
  void reset() override;
  TokenPtr clone() const override;
  const Operand* as_operand() const override { return this; }

  virtual const OperandValue& get_value() const { return value_; }
  virtual double get_value_double() const;
  virtual std::int64_t get_value_int8() const;
  virtual std::string get_value_string() const;
  // The value as nanoseconds: a double truncated, integer and date as stored,
  // text parsed as a date ("Unknown date format" otherwise).
  virtual std::int64_t get_value_nsec() const;
  virtual void set_value(const OperandValue& value, TimeStamp stamp);
  virtual void set_value_string(const std::string& value, TimeStamp stamp);
  virtual void set_value_int8(std::int64_t value, TimeStamp stamp);
  virtual void set_value_double(double value, TimeStamp stamp);
  virtual void set_value_date(std::int64_t nsec, TimeStamp stamp);
  virtual bool is_constant() const { return false; }

  std::uint32_t get_value_kind() const { return get_value().kind; }
  TimeStamp get_timestamp() const { return stamp_; }
  // The stored value record without the checks of get_value (a variable's
  // record is meaningful only while has_value() is true).
  const OperandValue& value_record() const { return value_; }

protected:
  // Called before a write: when a compiled program reads this token in
  // place, tells it the token changed (any write of an operand that is not
  // a variable; a variable's own setters tell only a change of kind or of
  // whether it is set).
  void note_write() const {
    if (watched()) [[unlikely]]
      note_change();
  }
  bool watched() const { return std::atomic_ref<bool>(watched_).load(std::memory_order_relaxed); }
  static void note_change();

  OperandValue value_;
  TimeStamp stamp_ = 0;

private:
  friend class ExpressionHandler;        // writes its result tokens' fields in place
  friend class detail::CompiledProgram;  // reads the time stamp where it lies, watches the token
  // Set, never cleared, once a compiled program reads the token in place
  // (read and written through std::atomic_ref: a shared token may be taken
  // by programs on several threads).
  mutable bool watched_ = false;
};

class Constant : public Operand {
 public:
  Constant(double value, std::u16string name, std::int32_t category);
  Constant(std::int64_t value, std::u16string name, std::int32_t category);
  // From the text of a literal: "&H..." hex, "&B..." binary, $"..." text,
  // a text with "." or an exponent mark a double, else a 32-bit decimal.
  explicit Constant(const std::u16string& literal);
  explicit Constant(const std::string& literal);

  void format(std::ostream& out) const override;
  std::int32_t get_category() const override { return category_; }
  bool is_constant() const override { return true; }
  const std::u16string& get_name() const { return name_; }

 private:
  void read_literal(const std::string& literal);
  std::u16string name_;
  std::int32_t category_ = cat_none;
};

// What a host ties to a variable (the data binding keeps the variable's data
// request in one); the expression library only holds it.
class VariableBinding {
 public:
  virtual ~VariableBinding() = default;
};

class Variable : public Operand {
 public:
  explicit Variable(std::u16string name);

  bool is_variable() const override { return true; }
  void format(std::ostream& out) const override;
  void reset() override;

  // The readers raise "variable value not set" until a setter has run.
  const OperandValue& get_value() const override;
  double get_value_double() const override;
  std::int64_t get_value_int8() const override;
  std::string get_value_string() const override;
  std::int64_t get_value_nsec() const override;
  std::int64_t get_value_date() const { return get_value_nsec(); }

  void set_value(const OperandValue& value, TimeStamp stamp) override;
  void set_value_string(const std::string& value, TimeStamp stamp) override;
  void set_value_int8(std::int64_t value, TimeStamp stamp) override;
  void set_value_double(double value, TimeStamp stamp) override;
  // Stores a date and marks the value as set (the inherited set_value_date
  // stores the date without touching the flag).
  void set_date(std::int64_t nsec, TimeStamp stamp);

  const std::u16string& get_name() const { return name_; }
  bool has_value() const { return has_value_; }
  std::int32_t get_index() const { return index_; }
  void set_index(std::int32_t index) { index_ = index; }
  const std::shared_ptr<VariableBinding>& get_binding() const { return binding_; }
  void set_binding(std::shared_ptr<VariableBinding> binding) { binding_ = std::move(binding); }

 private:
  void check_value() const;
  void note_kind(std::uint32_t kind) const;
  std::u16string name_;
  bool has_value_ = false;
  std::int32_t index_ = 0;
  std::shared_ptr<VariableBinding> binding_;
};

// Names of variables and of the factory's table compare without regard to
// case by the tools' one rule (Qel::compare_ignoring_case: code points
// folded to capitals, then compared as numbers); a name that begins another
// sorts first.
int compare_names(std::u16string_view a, std::u16string_view b);
bool names_equal(std::u16string_view a, std::u16string_view b);
struct NameLess {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const {
    return compare_names(a, b) < 0;
  }
};

// The later of two time stamps; a when they are equal.
inline TimeStamp later_of(TimeStamp a, TimeStamp b) { return b > a ? b : a; }

}  // namespace Qel::Expression
