#include "qel/settings_panels/spin_rules.h"

#include <cctype>
#include <limits>

namespace Qel::Panels {

int32 leading_long(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64 value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64(std::numeric_limits<int32>::max()) + 1) value = int64(std::numeric_limits<int32>::max()) + 1;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32>::max()) value = std::numeric_limits<int32>::max();
  return int32(value);
}

int64 leading_int64(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a negative number, whose range is one larger.
  constexpr int64 lowest = std::numeric_limits<int64>::min();
  int64 value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (value < (lowest + digit) / 10) value = lowest;
    else value = value * 10 - digit;
  }
  if (negative) return value;
  return value == lowest ? std::numeric_limits<int64>::max() : -value;
}

bool whole_number(std::string_view text, int64& out) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  const int64 v = leading_int64(text);
  if (text.size() > 20 || v == std::numeric_limits<int64>::max() || v == std::numeric_limits<int64>::min())
    return false;
  out = v;
  return true;
}

bool whole_number(std::string_view text, int32& out) {
  int64 v = 0;
  if (!whole_number(text, v) || v < std::numeric_limits<int32>::min() || v > std::numeric_limits<int32>::max())
    return false;
  out = int32(v);
  return true;
}

bool SpinModel::set_value(int64 v) {
  if (v < minimum_ || v > maximum_) return false;
  value_ = v;
  return true;
}

bool SpinModel::step(int direction) {
  if (direction > 0 ? value_ >= maximum_ : value_ <= minimum_) return false;
  value_ += direction > 0 ? 1 : -1;
  valid_ = true;
  return true;
}

bool SpinModel::edit(std::string_view text) {
  const int64 number = leading_int64(text);
  valid_ = number >= minimum_ && number <= maximum_;
  if (valid_) value_ = number;
  return valid_;
}

SpinModel::Leave SpinModel::leave(std::string_view text) {
  int64 number = 0;
  if (text.empty()) {
    value_ = minimum_;
  } else {
    number = leading_int64(text);
    if (number < minimum_) value_ = minimum_;
    else if (number > maximum_) value_ = maximum_;
  }
  Leave out;
  if (text.empty() || number != value_) {
    out.rewrite = true;
    out.text = std::to_string(value_);
  }
  return out;
}

}  // namespace Qel::Panels
