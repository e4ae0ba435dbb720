// Values of communications-server and device settings. One object holds one
// setting: its identifier and a typed value that converts to and from the
// body of a message (big-endian, as every field of the server protocol) and
// to and from the text that dialogs show and users type.
//
// Numbers in texts are strict: optional blanks around decimal digits (a
// sign only where the value is signed) and within the value's range;
// anything else refuses the text and leaves the value as it was.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/core/types.h"

#include <iosfwd>
#include <string>

namespace Qel::Messaging {
class Message;
}

namespace Mirex {

class Setting {
public:
  explicit Setting(uint32 identifier) : identifier_(identifier) {}
  Setting(const Setting&) = default;
  Setting& operator=(const Setting&) = default;
  virtual ~Setting() = default;

  // The text form of the value, nothing else.
  virtual void format(std::ostream& out) const = 0;
  // Reads the value from the message's read position; false when the
  // message is too short or the value is not acceptable.
  virtual bool read(Qel::Messaging::Message& message) = 0;
  // Sets the value from UTF-8 text; false when the text is not acceptable.
  virtual bool parse(const char* text) = 0;
  // Appends the message form of the value.
  virtual void write(Qel::Messaging::Message& message) const = 0;
  // Makes format show a secret value as stars from now on.
  virtual void hide_value() {}

  uint32 get_identifier() const { return identifier_; }
  // The outcome the server acknowledged for a write of this setting.
  uint32 get_outcome() const { return outcome_; }
  void set_outcome(uint32 outcome) { outcome_ = outcome; }

private:
  uint32 identifier_;
  uint32 outcome_ = 0;
};

class SettingBool : public Setting {
public:
  explicit SettingBool(uint32 identifier, bool value = false) : Setting(identifier), value_(value) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  // "true", "1", "false" or "0", without regard to case.
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;
  bool get_value() const { return value_; }
  void set_value(bool value) { value_ = value; }

private:
  bool value_;
};

namespace Detail {

// A setting whose value is one integer of type T, written in decimal.
template <class T>
class NumberSetting : public Setting {
public:
  explicit NumberSetting(uint32 identifier, T value = 0) : Setting(identifier), value_(value) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;
  T get_value() const { return value_; }
  void set_value(T value) { value_ = value; }

private:
  T value_;
};

extern template class NumberSetting<uint8>;
extern template class NumberSetting<uint16>;
extern template class NumberSetting<uint32>;
extern template class NumberSetting<int32>;
extern template class NumberSetting<int64>;

}  // namespace Detail

class SettingByte : public Detail::NumberSetting<uint8> {
public:
  using NumberSetting::NumberSetting;
};

class SettingUInt2 : public Detail::NumberSetting<uint16> {
public:
  using NumberSetting::NumberSetting;
};

class SettingUInt4 : public Detail::NumberSetting<uint32> {
public:
  using NumberSetting::NumberSetting;
};

class SettingInt4 : public Detail::NumberSetting<int32> {
public:
  using NumberSetting::NumberSetting;
};

class SettingInt8 : public Detail::NumberSetting<int64> {
public:
  using NumberSetting::NumberSetting;
};

// Narrow text (UTF-8 by convention): uint4 byte count, then the bytes.
class SettingStrAsc : public Setting {
public:
  explicit SettingStrAsc(uint32 identifier, std::string value = {})
      : Setting(identifier), value_(std::move(value)) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  // The whole text, unchanged.
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;
  // The clear text, also of a hidden password (for edit fields).
  const std::string& get_value() const { return value_; }
  void set_value(std::string value) { value_ = std::move(value); }

protected:
  std::string value_;
};

// Wide text: uint4 count of UTF-16 units, then the units; UTF-8 as text.
class SettingStrUni : public Setting {
public:
  explicit SettingStrUni(uint32 identifier, std::u16string value = {})
      : Setting(identifier), value_(std::move(value)) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;
  const std::u16string& get_value() const { return value_; }
  void set_value(std::u16string value) { value_ = std::move(value); }

private:
  std::u16string value_;
};

// A secret narrow text. Once hidden, format writes one "*" per byte (one
// "*" for an empty value); messages still carry the clear text.
class SettingAscPassword : public SettingStrAsc {
public:
  explicit SettingAscPassword(uint32 identifier, bool hidden = false)
      : SettingStrAsc(identifier), hidden_(hidden) {}
  void format(std::ostream& out) const override;
  void hide_value() override { hidden_ = true; }
  bool is_hidden() const { return hidden_; }

private:
  bool hidden_;
};

// A time stamp: int8 nanoseconds since 1990; text "%Y-%m-%d %H:%M:%S%x".
class TimeSetting : public Setting {
public:
  explicit TimeSetting(uint32 identifier, Qel::LgrDate value = {}) : Setting(identifier), value_(value) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  // Any text that Qel::LgrDate::from_str takes.
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;
  const Qel::LgrDate& get_value() const { return value_; }
  void set_value(const Qel::LgrDate& value) { value_ = value; }

private:
  Qel::LgrDate value_;
};

namespace Device {

// A serial port name, or a port server as host ":" port (1 to 65534).
class ComPortIdSetting : public SettingStrAsc {
public:
  using SettingStrAsc::SettingStrAsc;
  bool parse(const char* text) override;
};

}  // namespace Device

// Writes a setting's text form into a string.
std::string format_setting(const Setting& setting);

}  // namespace Mirex
