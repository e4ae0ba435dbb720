#include "settings_fuzz.h"

#include "qel/messaging/message.h"
#include "qel/messaging/settings/setting_factory.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Mirex::Fuzz {

namespace {

using Qel::Messaging::Message;

std::unique_ptr<Setting> make(const uint8_t* data) {
  static const Orvane::OrvaneSettingFactory server;
  static const Device::DeviceSettingFactory device;
  const SettingFactory& factory = (data[0] & 1) == 0 ? static_cast<const SettingFactory&>(server) : device;
  return factory.make_setting(data[1]);
}

std::vector<uint8> body_of(const Setting& setting) {
  Message message(0, 0);
  setting.write(message);
  std::vector<uint8> bytes = message.to_bytes();
  bytes.erase(bytes.begin(), bytes.begin() + Message::header_size);
  return bytes;
}

Message message_of(const uint8_t* body, size_t size) {
  std::vector<uint8> frame(Message::header_size, 0);
  frame.insert(frame.end(), body, body + size);
  return Message(frame.data(), uint32(frame.size()), true);
}

void check(bool property) {
  if (!property) std::abort();
}

// A value held must survive its message form unchanged.
void check_round_trip(const Setting& setting, const uint8_t* data) {
  (void)format_setting(setting);
  const std::vector<uint8> first = body_of(setting);
  std::unique_ptr<Setting> again = make(data);
  Message message = message_of(first.data(), first.size());
  check(again->read(message));
  check(message.bytes_left() == 0);
  check(body_of(*again) == first);
}

}  // namespace

int setting_read_one_input(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 20) return 0;
  std::unique_ptr<Setting> setting = make(data);
  if (!setting) return 0;
  Message message = message_of(data + 2, size - 2);
  const bool read = setting->read(message);
  (void)format_setting(*setting);
  if (read) check_round_trip(*setting, data);
  return 0;
}

int setting_parse_one_input(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 20) return 0;
  std::unique_ptr<Setting> setting = make(data);
  if (!setting) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  if (setting->parse(text.c_str())) check_round_trip(*setting, data);
  return 0;
}

}  // namespace Mirex::Fuzz
