// A message of the server protocol: a packet whose 8-byte header holds the
// session number and the message type, both big-endian. Body fields are
// big-endian; the readers return false on a short message instead of
// throwing.
#pragma once

#include "qel/messaging/packet.h"

#include <string>
#include <vector>

namespace Qel {
class ByteQueue;

namespace Messaging {

class Message : public Packet {
public:
  static constexpr uint32 header_size = 8;

  Message();
  Message(uint32 session_no, uint32 message_type);
  Message(const void* bytes, uint32 length, bool copy);
  // Takes the next n bytes out of the queue into a message of its own.
  Message(ByteQueue& queue, uint32 n);
  Message(const Packet& packet, bool copy);
  Message(const Message& other) = default;
  Message& operator=(const Message& other) = default;

  uint32 get_session_no() const;
  uint32 get_message_type() const;
  void set_session_no(uint32 n) { replace_uint4(n, 0); }
  void set_message_type(uint32 t) { replace_uint4(t, 4); }

  void write_str(const std::string& text);
  void write_str(const char* text) { write_str(std::string(text)); }
  void write_wstr(const std::u16string& text);
  void write_wstr(const char16_t* text) { write_wstr(std::u16string(text)); }

  void skip(uint32 n);
  bool try_skip(uint32 n);

  using Packet::read_bool;
  using Packet::read_byte;
  using Packet::read_bytes;
  using Packet::read_into;
  bool read_bool(bool& v);
  bool read_byte(uint8& v);
  bool read_int2(int16& v, bool native = false);
  bool read_uint2(uint16& v, bool native = false);
  bool read_int4(int32& v, bool native = false);
  bool read_uint4(uint32& v, bool native = false);
  bool read_int8(int64& v, bool native = false);
  bool read_float(float& v, bool native = false);
  bool read_double(double& v, bool native = false);
  bool read_raw(void* destination, uint32 count);
  bool read_into(Packet& destination, uint32 count, bool);
  bool read_str(std::string& v);
  bool read_wstr(std::u16string& v);
  // Counted bytes; the buffer is cleared first unless append is set.
  bool read_bytes(std::vector<uint8>& buffer, bool append);
  // Counted bytes into a caller buffer; false when the count exceeds it.
  bool read_bytes(void* buffer, uint32 capacity, uint32& count);

private:
  // Reads a uint32 count and checks that count * unit bytes follow.
  bool read_count(uint32& count, uint32 unit);
};

}  // namespace Messaging
}  // namespace Qel
