// Setting factories turn an identifier into an empty setting object of the
// right class: one for the server's own settings and one for the settings
// of a device of its network map (the two identifier spaces overlap). Also
// the two classes that only the server's settings use.
#pragma once

#include "qel/messaging/settings/setting.h"

#include <memory>
#include <string>

namespace Mirex {

class SettingFactory {
public:
  virtual ~SettingFactory() = default;
  // A new setting, or null for an identifier the factory does not know.
  virtual std::unique_ptr<Setting> make_setting(uint32 identifier) const = 0;
};

namespace Orvane {

// Server settings 1 to 69.
class OrvaneSettingFactory : public SettingFactory {
public:
  std::unique_ptr<Setting> make_setting(uint32 identifier) const override;
};

// The control of one of the server's logs (settings 2 to 5 and 15).
// Text: to-disc, bale count and bale size.
class LogControl : public Setting {
public:
  explicit LogControl(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  bool to_disc = true;
  uint32 bale_count = 5;
  uint32 bale_size = 1200000;
};

// Server setting 14: the IP manager's key, 32 hexadecimal digits. A new
// object holds the configured key (registry "SOFTWARE\Tarvell", value
// "IpManagerKey", the current user's before the machine's). The key is a
// secret: format writes stars; get_value gives the clear text.
class SettingIpManagerKey : public Setting {
public:
  static constexpr const char* registry_key = "SOFTWARE\\Tarvell";
  static constexpr const char* registry_value = "IpManagerKey";
  static constexpr const char* default_key = "7D1E4B90A3C85F2E6B07D4C91A8E3F52";
  static constexpr uint32 key_length = 32;

  SettingIpManagerKey();
  void format(std::ostream& out) const override;
  // True only for a string of exactly 32 bytes (the value holds what was
  // read either way).
  bool read(Qel::Messaging::Message& message) override;
  // Blanks, then exactly 32 hexadecimal digits, then the end or a blank.
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  const std::string& get_value() const { return value_; }
  // The configured key, or the default when none or no valid key is set.
  static std::string configured_key();

private:
  std::string value_;
};

}  // namespace Orvane

namespace Device {

// Device settings 1 to 133.
class DeviceSettingFactory : public SettingFactory {
public:
  std::unique_ptr<Setting> make_setting(uint32 identifier) const override;
};

}  // namespace Device
}  // namespace Mirex
