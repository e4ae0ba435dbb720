#include "qel/device_config/message.h"

namespace Qel::Devorra {

Message::Message() : Packet(header_length) { replace_byte(protocol_byte, 0); }

Message::Message(const void* bytes, uint32_t length, bool copy)
    : Packet(bytes, length, header_length, copy) {}

}  // namespace Qel::Devorra
