#include "qel/messaging/settings/setting.h"

#include "qel/core/exceptions.h"
#include "qel/core/strings.h"
#include "qel/messaging/message.h"
#include "setting_text.h"

#include <cstring>
#include <ostream>
#include <sstream>

namespace Mirex {

using Qel::Messaging::Message;

std::string format_setting(const Setting& setting) {
  std::ostringstream out;
  setting.format(out);
  return out.str();
}

void SettingBool::format(std::ostream& out) const { out << (value_ ? "1" : "0"); }

bool SettingBool::read(Message& message) { return message.read_bool(value_); }

bool SettingBool::parse(const char* text) { return Detail::parse_bool_word(text, value_); }

void SettingBool::write(Message& message) const { Detail::write_flag(message, value_); }

namespace Detail {

namespace {
bool read_field(Message& m, uint8& v) { return m.read_byte(v); }
bool read_field(Message& m, uint16& v) { return m.read_uint2(v); }
bool read_field(Message& m, uint32& v) { return m.read_uint4(v); }
bool read_field(Message& m, int32& v) { return m.read_int4(v); }
bool read_field(Message& m, int64& v) { return m.read_int8(v); }
void write_field(Message& m, uint8 v) { m.write_byte(v); }
void write_field(Message& m, uint16 v) { m.write_uint2(v); }
void write_field(Message& m, uint32 v) { m.write_uint4(v); }
void write_field(Message& m, int32 v) { m.write_int4(v); }
void write_field(Message& m, int64 v) { m.write_int8(v); }
}  // namespace

template <class T>
void NumberSetting<T>::format(std::ostream& out) const {
  if constexpr (sizeof(T) == 1)
    out << unsigned(value_);
  else
    out << value_;
}

template <class T>
bool NumberSetting<T>::read(Message& message) {
  return read_field(message, value_);
}

template <class T>
bool NumberSetting<T>::parse(const char* text) {
  return parse_number(text, value_);
}

template <class T>
void NumberSetting<T>::write(Message& message) const {
  write_field(message, value_);
}

template class NumberSetting<uint8>;
template class NumberSetting<uint16>;
template class NumberSetting<uint32>;
template class NumberSetting<int32>;
template class NumberSetting<int64>;

}  // namespace Detail

void SettingStrAsc::format(std::ostream& out) const { out << value_; }

bool SettingStrAsc::read(Message& message) { return message.read_str(value_); }

bool SettingStrAsc::parse(const char* text) {
  value_ = text == nullptr ? "" : text;
  return true;
}

void SettingStrAsc::write(Message& message) const { message.write_str(value_); }

void SettingStrUni::format(std::ostream& out) const { out << StrUni(std::u16string_view(value_)).to_utf8(); }

bool SettingStrUni::read(Message& message) { return message.read_wstr(value_); }

bool SettingStrUni::parse(const char* text) {
  const StrUni wide(text == nullptr ? "" : text, true);
  value_.assign(wide.c_str(), wide.length());
  return true;
}

void SettingStrUni::write(Message& message) const { message.write_wstr(value_); }

void SettingAscPassword::format(std::ostream& out) const {
  if (!hidden_)
    SettingStrAsc::format(out);
  else
    out << std::string(value_.empty() ? 1 : value_.size(), '*');
}

void TimeSetting::format(std::ostream& out) const { value_.format(out, "%Y-%m-%d %H:%M:%S%x"); }

bool TimeSetting::read(Message& message) {
  int64 nanoseconds = 0;
  if (!message.read_int8(nanoseconds)) return false;
  value_ = Qel::LgrDate(nanoseconds);
  return true;
}

bool TimeSetting::parse(const char* text) {
  return Detail::guarded_parse([&] { value_ = Qel::LgrDate::from_str(text); });
}

void TimeSetting::write(Message& message) const { message.write_int8(value_.get_nanoseconds()); }

namespace Device {

bool ComPortIdSetting::parse(const char* text) {
  if (text == nullptr) return false;
  const char* colon = std::strchr(text, ':');
  if (colon != nullptr) {
    uint16 port = 0;
    if (!Detail::parse_number(colon + 1, port) || port < 1 || port > 65534) return false;
  }
  value_ = text;
  return true;
}

}  // namespace Device
}  // namespace Mirex
