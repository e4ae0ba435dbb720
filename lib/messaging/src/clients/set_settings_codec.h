// The body both set-settings commands share (the server's 103 and a
// device's 203) and the outcome both acknowledgements carry (123 and 231).
#pragma once

#include "qel/messaging/message.h"
#include "qel/messaging/settings/setting.h"

namespace Mirex::Detail {

// Count 1, the identifier, then the value behind its length (the number of
// bytes the setting's write produced).
inline void write_one_setting(Qel::Messaging::Message& command, const Setting& setting) {
  command.write_uint4(1);
  command.write_uint4(setting.get_identifier());
  const uint32 length_at = command.bytes_stored();
  command.write_uint4(0);
  setting.write(command);
  command.replace_uint4(command.bytes_stored() - length_at - 4, length_at);
}

// Reads the acknowledgement (transaction, two unused values, the setting's
// outcome: 0 set, 1 unsupported, 2 invalid value, 3 read only, 4 network
// locked; missing fields read as zeros), stores the outcome on the setting
// in the form its other readers use (0 for an unknown one) and returns the
// server's outcome, or 5 for one it does not define.
inline uint32 read_setting_outcome(Qel::Messaging::Message& message, Setting& setting) {
  uint32 transaction = 0, unused = 0, result = 0xFFFFFFFFu;
  message.read_uint4(transaction);
  message.read_uint4(unused);
  message.read_uint4(unused);
  message.read_uint4(result);
  static constexpr uint32 setting_outcomes[] = {1, 5, 4, 2, 6};
  const bool known = result < 5;
  setting.set_outcome(known ? setting_outcomes[result] : 0);
  return known ? result : 5;
}

}  // namespace Mirex::Detail
