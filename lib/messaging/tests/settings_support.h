// Helpers of the setting tests: a setting's message body as bytes, a
// message over hand-written body bytes, and the text form as a string.
#pragma once

#include "qel/messaging/message.h"
#include "qel/messaging/settings/setting.h"
#include "setting_text.h"
#include "test_support.h"

#include <string>

namespace msgtest {

inline Bytes body_of(const Mirex::Setting& setting) {
  Qel::Messaging::Message message(0, 0);
  setting.write(message);
  Bytes bytes = message.to_bytes();
  bytes.erase(bytes.begin(), bytes.begin() + Qel::Messaging::Message::header_size);
  return bytes;
}

inline Qel::Messaging::Message message_of(const Bytes& body) {
  Bytes frame(Qel::Messaging::Message::header_size, 0);
  frame.insert(frame.end(), body.begin(), body.end());
  return Qel::Messaging::Message(frame.data(), uint32(frame.size()), true);
}

// Reads the hex body into the setting; left gets the bytes not consumed.
inline bool read_hex(Mirex::Setting& setting, const std::string& body_hex, uint32* left = nullptr) {
  Qel::Messaging::Message message = message_of(hex(body_hex));
  const bool result = setting.read(message);
  if (left != nullptr) *left = message.bytes_left();
  return result;
}

inline std::string text_of(const Mirex::Setting& setting) { return Mirex::format_setting(setting); }

// The internal text that ended the last failed parse of this thread.
inline std::string parse_failure() { return Mirex::Detail::last_parse_failure(); }

}  // namespace msgtest
