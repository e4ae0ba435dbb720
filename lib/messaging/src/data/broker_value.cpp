#include "qel/messaging/data/broker_value.h"

#include "qel/json/json.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Mirex::Broker {

namespace {

// Stores the low width bytes of v, most significant first or last.
void put(uint8* p, uint64 v, uint32 width, bool msf) {
  for (uint32 i = 0; i < width; ++i) p[msf ? width - 1 - i : i] = uint8(v >> (8 * i));
}

uint64 get(const uint8* p, uint32 width, bool msf) {
  uint64 v = 0;
  for (uint32 i = 0; i < width; ++i) v |= uint64(p[msf ? width - 1 - i : i]) << (8 * i);
  return v;
}

// Bytes of the stored time by code; 0 for a code that keeps none.
uint32 stamp_width(uint32 type) {
  switch (type) {
    case type_sec: return 4;
    case type_usec: return 6;
    case type_nsec:
    case type_nsec_lsf:
    case type_lgr_date_lsf:
    case type_lgr_date: return 8;
    default: return 0;
  }
}

// Integer kinds: width, order and whether a JSON boolean is taken.
struct IntegerKind {
  uint32 width;
  bool msf;
  bool boolean;
};

bool integer_kind(uint32 type, IntegerKind& kind) {
  switch (type) {
    case type_uint1:
    case type_int1: kind = {1, true, false}; return true;
    case type_uint2:
    case type_int2: kind = {2, true, false}; return true;
    case type_uint4:
    case type_int4: kind = {4, true, false}; return true;
    case type_int2_lsf:
    case type_uint2_lsf: kind = {2, false, false}; return true;
    case type_int4_lsf:
    case type_uint4_lsf: kind = {4, false, false}; return true;
    case type_bool: kind = {1, true, true}; return true;
    case type_bool2: kind = {2, true, true}; return true;
    case type_bool4: kind = {4, true, true}; return true;
    default: return false;
  }
}

bool takes_text_only(uint32 type) {
  return type == type_ascii || type == type_asciiz || stamp_width(type) != 0;
}

[[noreturn]] void not_numeric() { throw std::invalid_argument("cannot convert json value to numeric"); }

double parse_number(const StrAsc& text) {
  std::istringstream in(text.to_string());
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  if (in.fail()) not_numeric();
  return v;
}

// A whole number toward zero; a value no 64-bit integer holds is refused.
int64 truncated(double v) {
  v = std::trunc(v);
  if (!std::isfinite(v) || v < -9223372036854775808.0 || v >= 9223372036854775808.0) not_numeric();
  return int64(v);
}

template <class Stream, class Char>
void write_name(Stream& out, const Value& value, bool with_subscripts, const Char* open, const Char* item,
                const Char* separator, const Char* close) {
  const ValueDesc& desc = value.get_desc();
  if constexpr (sizeof(Char) == 1)
    out << desc.name.to_utf8();
  else
    out << desc.name;
  if (!with_subscripts || desc.subscripts.empty()) return;
  size_t count = desc.subscripts.size();
  const bool lone_string_index = value.is_string() && count == 1;
  if (value.is_string()) --count;
  if (!lone_string_index) out << open;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out << separator << item;
    out << desc.subscripts[i];
  }
  if (!lone_string_index) out << close;
}

}  // namespace

bool Value::get_double(double& value) const {
  const uint32 type = get_type();
  IntegerKind kind{};
  if (integer_kind(type, kind)) {
    if (storage_ == nullptr || length_ < kind.width) return false;
    const uint64 bits = get(storage_, kind.width, kind.msf);
    const bool is_signed = type == type_int1 || type == type_int2 || type == type_int4 || type == type_int2_lsf ||
                           type == type_int4_lsf || kind.boolean;
    const uint32 shift = 64 - 8 * kind.width;
    value = is_signed ? double(int64(bits << shift) >> shift) : double(bits);
    return true;
  }
  const bool msf = type == type_ieee4 || type == type_ieee8 || type == type_int8;
  const uint32 width = (type == type_ieee4 || type == type_ieee4_lsf) ? 4 : 8;
  if (type != type_ieee4 && type != type_ieee8 && type != type_ieee4_lsf && type != type_ieee8_lsf &&
      type != type_int8 && type != type_int8_lsf)
    return false;
  if (storage_ == nullptr || length_ < width) return false;
  const uint64 bits = get(storage_, width, msf);
  if (type == type_int8 || type == type_int8_lsf) {
    value = double(int64(bits));
  } else if (width == 4) {
    float f;
    const auto b32 = uint32(bits);
    std::memcpy(&f, &b32, 4);
    value = f;
  } else {
    std::memcpy(&value, &bits, 8);
  }
  return true;
}

int64 VInt8::get_value() const {
  if (get_storage() == nullptr || get_length() < 8) throw std::out_of_range("value storage too short");
  int64 stored;
  std::memcpy(&stored, get_storage(), 8);
  return stored;
}

const ValueDesc& Value::get_desc() const {
  if (!desc_) throw Qel::SharedPtrException<ValueDesc>();
  return *desc_;
}

void Value::need(uint32 bytes) const {
  if (length_ < bytes || (bytes > 0 && storage_ == nullptr)) throw std::out_of_range("value storage too short");
}

Qel::LgrDate Value::get_stamp() const {
  const uint32 type = get_type();
  need(stamp_width(type));
  const uint8* p = storage_;
  switch (type) {
    case type_sec: return Qel::LgrDate(int64(get(p, 4, true)) * Qel::LgrDate::nsec_per_sec);
    case type_usec: return Qel::LgrDate(int64(get(p, 6, true)) * 10000);
    case type_nsec:
      return Qel::LgrDate(int64(get(p, 4, true)) * Qel::LgrDate::nsec_per_sec + int64(get(p + 4, 4, true)));
    case type_nsec_lsf:
      return Qel::LgrDate(int64(get(p, 4, false)) * Qel::LgrDate::nsec_per_sec + int64(get(p + 4, 4, false)));
    case type_lgr_date_lsf: return Qel::LgrDate(int64(get(p, 8, false)));
    case type_lgr_date: return Qel::LgrDate(int64(get(p, 8, true)));
    default: return Qel::LgrDate();
  }
}

void Value::clear_stamp() {
  const uint32 width = stamp_width(get_type());
  need(width);
  if (width) std::memset(storage_, 0, width);
}

void Value::set_stamp(const Qel::LgrDate& date) {
  const uint32 type = get_type();
  need(stamp_width(type));
  const int64 ns = date.get_nanoseconds();
  const int64 sec = ns / Qel::LgrDate::nsec_per_sec;
  const int64 rem = ns % Qel::LgrDate::nsec_per_sec;
  switch (type) {
    case type_sec: put(storage_, uint64(sec), 4, true); break;
    case type_usec: put(storage_, uint64(ns / 10000), 6, true); break;
    case type_nsec:
    case type_nsec_lsf:
      put(storage_, uint64(sec), 4, type == type_nsec);
      put(storage_ + 4, uint64(rem), 4, type == type_nsec);
      break;
    case type_lgr_date_lsf:
    case type_lgr_date: put(storage_, uint64(ns), 8, type == type_lgr_date); break;
    default: break;
  }
}

void Value::format_name(std::ostream& out, bool with_subscripts, const char* open, const char* item,
                        const char* separator, const char* close) const {
  write_name(out, *this, with_subscripts, open, item, separator, close);
}

void Value::format_name(std::wostream& out, bool with_subscripts, const wchar_t* open, const wchar_t* item,
                        const wchar_t* separator, const wchar_t* close) const {
  write_name(out, *this, with_subscripts, open, item, separator, close);
}

std::string Value::text() const {
  const uint8* p = storage_;
  const uint32 n = p == nullptr ? 0 : uint32(std::find(p, p + length_, 0) - p);
  return std::string(reinterpret_cast<const char*>(p), n);
}

namespace {
char safe_char(char c, bool make_safe) {
  if (!make_safe) return c;
  return c == '\n' || c == '\r' ? ' ' : c == '"' ? '\'' : c;
}
}  // namespace

void Value::write_text(std::ostream& out, bool make_safe) const {
  for (char c : text()) out << safe_char(c, make_safe);
}

void Value::write_text(std::wostream& out, bool make_safe) const {
  for (char c : text()) out << wchar_t(static_cast<unsigned char>(safe_char(c, make_safe)));
}

void Value::write_json_text(std::ostream& out) const {
  out << '"';
  Qel::Json::format_string(out, StrUni(text().c_str()));
  out << '"';
}

void Value::set_text(const StrAsc& text_in) {
  const uint32 type = get_type();
  if (stamp_width(type) != 0) return set_stamp(Qel::LgrDate::from_str(text_in.c_str()));
  if (type != type_ascii && type != type_asciiz) throw std::invalid_argument("invalid value data type");
  const uint32 n = std::min(text_in.length(), length_);
  if (length_ > 0 && storage_ == nullptr) need(length_);
  if (n) std::memcpy(storage_, text_in.c_str(), n);
  if (length_ > n) std::memset(storage_ + n, 0, length_ - n);
}

void Value::set_json(const Qel::Json::ValueBase& json) {
  using Qel::Json::ValueBase;
  const uint32 type = get_type();
  const int32 kind = json.get_type();
  if (takes_text_only(type)) {
    if (kind != ValueBase::type_string) throw std::invalid_argument("invalid value data type");
    return set_text(static_cast<const Qel::Json::String&>(json).get_value());
  }
  // The JSON value as a number, when it is a number or a numeric text.
  auto number = [&]() -> double {
    if (kind == ValueBase::type_number) return static_cast<const Qel::Json::Number&>(json).get_value();
    if (kind == ValueBase::type_string) return parse_number(static_cast<const Qel::Json::String&>(json).get_value());
    not_numeric();
  };
  const bool is_true = kind == ValueBase::type_boolean && static_cast<const Qel::Json::Boolean&>(json).get_value();
  IntegerKind integer{};
  if (integer_kind(type, integer)) {
    need(integer.width);
    if (kind == ValueBase::type_boolean) {
      if (!integer.boolean) not_numeric();
      return put(storage_, is_true ? ~uint64(0) : 0, integer.width, true);
    }
    return put(storage_, uint64(truncated(number())), integer.width, integer.msf);
  }
  switch (type) {
    case type_int8:
    case type_int8_lsf:
      need(8);
      return put(storage_, uint64(truncated(number())), 8, type == type_int8);
    case type_ieee4:
    case type_ieee4_lsf: {
      need(4);
      const float f = float(number());
      uint32 bits;
      std::memcpy(&bits, &f, 4);
      return put(storage_, bits, 4, type == type_ieee4);
    }
    case type_ieee8:
    case type_ieee8_lsf: {
      need(8);
      const double d = number();
      uint64 bits;
      std::memcpy(&bits, &d, 8);
      return put(storage_, bits, 8, type == type_ieee8);
    }
    case type_bool8: {
      need(1);
      if (kind == ValueBase::type_boolean) return put(storage_, is_true ? 0xFF : 0, 1, true);
      if (kind != ValueBase::type_string) not_numeric();
      const StrAsc& bits = static_cast<const Qel::Json::String&>(json).get_value();
      uint8 v = 0;
      for (uint32 i = 0; i < 8 && i < bits.length(); ++i)
        if (bits[i] == '1') v |= uint8(0x80 >> i);
      storage_[0] = v;
      return;
    }
    case type_fp2:
    case type_fp3:
    case type_fp4:
    case type_fp4_lsf:
    case type_fp2_lsf: not_numeric();
    default: throw std::invalid_argument("invalid value data type");
  }
}

// ---- value names ---------------------------------------------------------

void ValueName::parse(const StrUni& text) {
  enum { before, open, number, after_number } state = before;
  name = StrUni();
  subscripts.clear();
  uint32 name_end = text.length();
  uint64 value = 0;
  auto finish_number = [&] { subscripts.push_back(uint32(value)); };
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  for (uint32 i = 0; i < text.length(); ++i) {
    const char16_t c = text[i];
    switch (state) {
      case before:
        if (c == u'(') {
          name_end = i;
          state = open;
        }
        break;
      case open:
        if (space(c)) break;
        if (!digit(c)) throw std::invalid_argument("invalid value name syntax");
        value = 0;
        state = number;
        [[fallthrough]];
      case number:
        if (digit(c)) {
          value = value * 10 + uint32(c - u'0');
          if (value > 0xFFFFFFFFu) throw std::invalid_argument("invalid column name syntax");
        } else if (c == u')') {
          finish_number();
          name = StrUni(text.c_str(), name_end);
          return;
        } else if (c == u',') {
          finish_number();
          state = open;
        } else if (space(c)) {
          finish_number();
          state = after_number;
        } else {
          throw std::invalid_argument("invalid column name syntax");
        }
        break;
      case after_number:
        if (c == u',')
          state = open;
        else if (!space(c))
          throw std::invalid_argument("invalid column name syntax");
        break;
    }
  }
  name = StrUni(text.c_str(), name_end);
}

bool ValueName::matches(const Value& value) const {
  const ValueDesc& desc = value.get_desc();
  if (desc.name.length() != name.length() || desc.name.compare(name, true) != 0) return false;
  if (subscripts.empty()) return true;
  size_t count = desc.subscripts.size();
  if (count == 0) return false;
  if (value.is_string()) --count;
  return count == subscripts.size() && std::equal(subscripts.begin(), subscripts.end(), desc.subscripts.begin());
}

}  // namespace Mirex::Broker
