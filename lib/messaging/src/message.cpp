#include "qel/messaging/message.h"

#include "qel/messaging/byte_queue.h"

namespace Qel::Messaging {

Message::Message() : Packet(header_size) {}

Message::Message(uint32 session_no, uint32 message_type) : Packet(header_size) {
  set_session_no(session_no);
  set_message_type(message_type);
}

Message::Message(const void* bytes, uint32 length, bool copy) : Packet(bytes, length, header_size, copy) {}

Message::Message(ByteQueue& queue, uint32 n) : Packet(n, header_size) {
  std::vector<uint8> bytes(n);
  const uint32 got = queue.pop(bytes.data(), n);
  write(bytes.data(), got, false);
  if (got < header_size) throw WriteException();
}

Message::Message(const Packet& packet, bool copy) : Packet(packet, 0, copy) {}

uint32 Message::get_session_no() const {
  uint32 v;
  storage().read(&v, 4, 0, true);
  return v;
}

uint32 Message::get_message_type() const {
  uint32 v;
  storage().read(&v, 4, 4, true);
  return v;
}

void Message::write_str(const std::string& text) {
  write_uint4(uint32(text.size()));
  write(text.data(), uint32(text.size()), false);
}

void Message::write_wstr(const std::u16string& text) {
  write_uint4(uint32(text.size()));
  for (char16_t c : text) write_uint2(uint16(c));
}

void Message::skip(uint32 n) {
  if (!try_skip(n)) throw ReadException();
}

bool Message::try_skip(uint32 n) {
  if (uint64(read_position_) + n > bytes_stored()) return false;
  read_position_ += n;
  return true;
}

namespace {
template <class F>
bool guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const Stream::ReadException&) {
    return false;
  }
}
}  // namespace

bool Message::read_bool(bool& v) { return guarded([&] { v = Packet::read_bool(); }); }
bool Message::read_byte(uint8& v) { return guarded([&] { v = Packet::read_byte(); }); }
bool Message::read_int2(int16& v, bool native) { return guarded([&] { v = Packet::read_int2(!native); }); }
bool Message::read_uint2(uint16& v, bool native) { return guarded([&] { v = Packet::read_uint2(!native); }); }
bool Message::read_int4(int32& v, bool native) { return guarded([&] { v = Packet::read_int4(!native); }); }
bool Message::read_uint4(uint32& v, bool native) { return guarded([&] { v = Packet::read_uint4(!native); }); }
bool Message::read_int8(int64& v, bool native) { return guarded([&] { v = Packet::read_int8(!native); }); }
bool Message::read_float(float& v, bool native) { return guarded([&] { v = Packet::read_float(!native); }); }
bool Message::read_double(double& v, bool native) { return guarded([&] { v = Packet::read_double(!native); }); }
bool Message::read_raw(void* destination, uint32 count) {
  return guarded([&] { read(destination, count, false); });
}
bool Message::read_into(Packet& destination, uint32 count, bool) {
  return guarded([&] { Packet::read_into(destination, count); });
}

bool Message::read_count(uint32& count, uint32 unit) {
  if (!read_uint4(count)) return false;
  return uint64(count) * unit <= bytes_left();
}

bool Message::read_str(std::string& v) {
  v.clear();
  uint32 count;
  if (!read_count(count, 1)) return false;
  v.assign(reinterpret_cast<const char*>(get_data() + read_position_), count);
  read_position_ += count;
  return true;
}

bool Message::read_wstr(std::u16string& v) {
  v.clear();
  uint32 count;
  if (!read_count(count, 2)) return false;
  v.reserve(count);
  for (uint32 i = 0; i < count; ++i) v.push_back(char16_t(Packet::read_uint2(true)));
  return true;
}

bool Message::read_bytes(std::vector<uint8>& buffer, bool append) {
  if (!append) buffer.clear();
  uint32 count;
  if (!read_count(count, 1)) return false;
  const uint8* p = get_data() + read_position_;
  buffer.insert(buffer.end(), p, p + count);
  read_position_ += count;
  return true;
}

bool Message::read_bytes(void* buffer, uint32 capacity, uint32& count) {
  if (!read_count(count, 1)) return false;
  if (count > capacity) return false;
  read(buffer, count, false);
  return true;
}

}  // namespace Qel::Messaging
