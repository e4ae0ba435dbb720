#include "qel/expression/token.h"
#include "qel/core/strings.h"
#include "qel/platform/codepage.h"

#include <limits>
#include <sstream>
#include <stdexcept>

#include "support.h"

namespace Qel::Expression {

using namespace detail;

std::string Token::to_text() const {
  std::ostringstream out;
  format(out);
  return out.str();
}

const char16_t* CatalogFunction::get_argument_name(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= info_->argument_names.size())
    throw std::invalid_argument("invalid argument index");
  return info_->argument_names[static_cast<std::size_t>(index)];
}

ArgumentKind CatalogFunction::get_argument_kind(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= info_->argument_kinds.size()) return arg_any;
  return info_->argument_kinds[static_cast<std::size_t>(index)];
}

// ---- Operand ----

namespace detail {
std::atomic<std::uint64_t> watched_changes{0};
}  // namespace detail

void Operand::note_change() { watched_changes.fetch_add(1, std::memory_order_relaxed); }

Operand::Operand(double value, TimeStamp stamp) : stamp_(stamp) { value_.value_double = value; }

void Operand::format(std::ostream& out) const {
  switch (value_.kind) {
    case kind_double: out << format_double7(value_.value_double); break;
    case kind_int8: out << value_.value_int8; break;
    case kind_string: out << '"' << value_.value_string << '"'; break;
    case kind_date: out << '"' << format_date(value_.value_int8) << '"'; break;
    default: break;
  }
}

void Operand::reset() {
  note_write();
  value_.kind = kind_double;
  value_.value_double = -1.0;
  stamp_ = 0;
}

TokenPtr Operand::clone() const {
  auto copy = std::make_shared<Operand>();
  copy->value_ = value_;
  copy->stamp_ = stamp_;
  return copy;
}

double Operand::get_value_double() const {
  if (value_.kind == kind_string) return text_to_double(value_.value_string);
  return number_as_double(value_.kind, value_.value_double, value_.value_int8);
}

std::int64_t Operand::get_value_int8() const {
  if (value_.kind == kind_string) return double_to_int8(text_to_double(value_.value_string));
  return number_as_int8(value_.kind, value_.value_double, value_.value_int8);
}

std::string Operand::get_value_string() const {
  switch (value_.kind) {
    case kind_double: return format_double7(value_.value_double);
    case kind_int8: return std::to_string(value_.value_int8);
    case kind_string: return value_.value_string;
    case kind_date: return format_date(value_.value_int8);
    default: return {};
  }
}

std::int64_t Operand::get_value_nsec() const {
  if (value_.kind == kind_string) return parse_date(value_.value_string);
  return number_as_nsec(value_.kind, value_.value_double, value_.value_int8);
}

void Operand::set_value(const OperandValue& value, TimeStamp stamp) {
  note_write();
  value_ = value;
  stamp_ = stamp;
}

void Operand::set_value_string(const std::string& value, TimeStamp stamp) {
  note_write();
  value_.kind = kind_string;
  value_.value_string = value;
  stamp_ = stamp;
}

void Operand::set_value_int8(std::int64_t value, TimeStamp stamp) {
  note_write();
  value_.kind = kind_int8;
  value_.value_int8 = value;
  stamp_ = stamp;
}

void Operand::set_value_double(double value, TimeStamp stamp) {
  note_write();
  value_.kind = kind_double;
  value_.value_double = value;
  stamp_ = stamp;
}

void Operand::set_value_date(std::int64_t nsec, TimeStamp stamp) {
  note_write();
  value_.kind = kind_date;
  value_.value_int8 = nsec;
  stamp_ = stamp;
}

// ---- Constant ----

Constant::Constant(double value, std::u16string name, std::int32_t category)
    : name_(std::move(name)), category_(category) {
  value_.value_double = value;
}

Constant::Constant(std::int64_t value, std::u16string name, std::int32_t category)
    : name_(std::move(name)), category_(category) {
  value_.kind = kind_int8;
  value_.value_int8 = value;
}

Constant::Constant(const std::u16string& literal) { read_literal(to_utf8(literal)); }

Constant::Constant(const std::string& literal) { read_literal(literal); }

namespace {
// Unsigned 32-bit conversion in a base: stops at the first character that is
// not a digit of the base; an overflow gives the largest value.
std::int64_t read_unsigned32(std::string_view digits, unsigned base) {
  std::uint64_t value = 0;
  for (char c : digits) {
    const int digit = qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(c));
    if (digit < 0) break;
    const auto d = static_cast<unsigned>(digit);
    if (d >= base) break;
    value = value * base + d;
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<std::int64_t>(value);
}

// Signed 32-bit decimal conversion that saturates.
std::int64_t read_signed32(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (negative) return -value;
  return value > 2147483647LL ? 2147483647LL : value;
}
}  // namespace

void Constant::read_literal(const std::string& text) {
  if (text.empty()) return;
  if (text.size() > 2 && text[0] == '&') {
    if (text[1] == 'h' || text[1] == 'H') {
      value_.kind = kind_int8;
      value_.value_int8 = read_unsigned32(std::string_view(text).substr(2), 16);
    } else if (text[1] == 'b' || text[1] == 'B') {
      value_.kind = kind_int8;
      value_.value_int8 = read_unsigned32(std::string_view(text).substr(2), 2);
    }
    return;
  }
  if (text.size() > 2 && text[0] == '$' && text[1] == '"' && text.back() == '"') {
    value_.kind = kind_string;
    value_.value_string = text.substr(2, text.size() - 3);
    return;
  }
  if (text.find_first_of(".eE") != std::string::npos) {
    bool ok = false;
    const double value = text_to_double(text, &ok);
    if (!ok) {
      if (!Qel::contains_ignoring_case(text, "inf") && !Qel::contains_ignoring_case(text, "nan"))
        throw std::invalid_argument("invalid floating point conversion");
    }
    value_.kind = kind_double;
    value_.value_double = value;
    return;
  }
  value_.kind = kind_int8;
  value_.value_int8 = read_signed32(text);
}

void Constant::format(std::ostream& out) const {
  if (name_.empty()) Operand::format(out);
  else out << to_utf8(name_);
}

// ---- Variable ----

Variable::Variable(std::u16string name) : name_(std::move(name)) {}

void Variable::format(std::ostream& out) const {
  out << '(' << to_utf8(name_) << '=';
  Operand::format(out);
  out << ')';
}

void Variable::reset() {
  Operand::reset();
  has_value_ = false;
}

void Variable::check_value() const {
  if (!has_value_) throw std::invalid_argument("variable value not set");
}

const OperandValue& Variable::get_value() const {
  check_value();
  return value_;
}

double Variable::get_value_double() const {
  check_value();
  return Operand::get_value_double();
}

std::int64_t Variable::get_value_int8() const {
  check_value();
  return Operand::get_value_int8();
}

std::string Variable::get_value_string() const {
  check_value();
  return Operand::get_value_string();
}

std::int64_t Variable::get_value_nsec() const {
  check_value();
  return Operand::get_value_nsec();
}

// A variable's typed steps depend on its kind and on its being set only.
inline void Variable::note_kind(std::uint32_t kind) const {
  if (value_.kind != kind || !has_value_) note_write();
}

void Variable::set_value(const OperandValue& value, TimeStamp stamp) {
  note_kind(value.kind);
  value_ = value;
  stamp_ = stamp;
  has_value_ = true;
}

void Variable::set_value_string(const std::string& value, TimeStamp stamp) {
  note_kind(kind_string);
  value_.kind = kind_string;
  value_.value_string = value;
  stamp_ = stamp;
  has_value_ = true;
}

void Variable::set_value_int8(std::int64_t value, TimeStamp stamp) {
  note_kind(kind_int8);
  value_.kind = kind_int8;
  value_.value_int8 = value;
  stamp_ = stamp;
  has_value_ = true;
}

void Variable::set_value_double(double value, TimeStamp stamp) {
  note_kind(kind_double);
  value_.kind = kind_double;
  value_.value_double = value;
  stamp_ = stamp;
  has_value_ = true;
}

void Variable::set_date(std::int64_t nsec, TimeStamp stamp) {
  note_kind(kind_date);
  value_.kind = kind_date;
  value_.value_int8 = nsec;
  stamp_ = stamp;
  has_value_ = true;
}

}  // namespace Qel::Expression
