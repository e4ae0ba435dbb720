// Device-configuration messages: a three-byte header (protocol byte 0xF2,
// message type, transaction number) and a big-endian body, and the interface
// through which a device session hands each reply or failure back to the
// sender of a command.
#pragma once

#include "qel/core/instance_validator.h"
#include "qel/core/shared_ptr.h"
#include "qel/messaging/packet.h"

#include <cstdint>

namespace Qel::Devorra {

class Message : public Packet {
public:
  static constexpr uint8_t protocol_byte = 0xF2;
  static constexpr uint32_t header_length = 3;

  // Message types; a reply's type is its command's plus 128.
  enum Type : uint8_t {
    type_get_settings = 15,
    type_set_settings = 16,
    type_get_fragment = 17,
    type_set_fragment = 18,
    type_control = 19,
    type_get_settings_ack = 143,
    type_set_settings_ack = 144,
    type_get_fragment_ack = 145,
    type_set_fragment_ack = 146,
    type_control_ack = 147,
  };

  // Value header of a get-settings reply entry and fragment header bits.
  static constexpr uint16_t value_continued = 0x8000;
  static constexpr uint16_t value_read_only = 0x4000;
  static constexpr uint16_t value_length_mask = 0x3FFF;
  static constexpr uint16_t fragment_more = 0x8000;

  // An empty command: F2 00 00, read position 3.
  Message();
  // Received bytes (at least the header); copied or referred to.
  Message(const void* bytes, uint32_t length, bool copy);

  void set_message_type(uint8_t type) { replace_byte(type, 1); }
  uint8_t get_message_type() const { return get_data()[1]; }
  void set_tran_no(uint8_t number) { replace_byte(number, 2); }
  uint8_t get_tran_no() const { return get_data()[2]; }
};

using MessageHandle = Qel::SharedPtr<Message>;

// Receives the outcome of one command sent through a device session.
class TransactionClient : public Qel::InstanceValidator {
public:
  // Reasons of on_failure.
  static constexpr uint32_t failure_link = 1;
  static constexpr uint32_t failure_other = 2;

  ~TransactionClient() override = default;
  virtual void on_message(MessageHandle& command, MessageHandle& reply) = 0;
  virtual void on_failure(MessageHandle& command, uint32_t reason) = 0;
  virtual void hook(void*) {}
};

}  // namespace Qel::Devorra
