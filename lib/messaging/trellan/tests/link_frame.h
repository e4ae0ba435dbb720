// The link frame of the test ports: the header fields of a Trellan message
// ahead of its stored bytes, all big-endian:
//   u16 byte count of the rest, u16 word A (protocol << 12 | destination),
//   u16 word B (hop count << 12 | source), u16 physical source,
//   u16 physical destination (4095 every node on the link),
//   u8 priority (bits 0-1) | expect-more (bits 2-3), u32 response time,
//   then the message's stored bytes.
#pragma once

#include "qel/trellan/message.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace TrellanTest {

using Bytes = std::vector<uint8>;
using Qel::Trellan::Message;

constexpr uint32 frame_header_size = 15;  // including the count
constexpr uint32 max_frame_size = frame_header_size + Message::max_message_len;

inline Bytes encode_frame(const Message& m) {
  const uint32 stored = m.bytes_stored();
  const uint32 rest = frame_header_size - 2 + stored;
  Bytes out;
  out.reserve(rest + 2);
  auto u16 = [&](uint32 v) {
    out.push_back(uint8(v >> 8));
    out.push_back(uint8(v));
  };
  u16(rest);
  u16(Qel::Trellan::header_word_a(m));
  u16(Qel::Trellan::header_word_b(m));
  u16(m.physical_source);
  u16(m.physical_destination);
  out.push_back(uint8((m.priority & 3) | ((m.expect_more & 3) << 2)));
  u16(m.response_time >> 16);
  u16(m.response_time & 0xFFFF);
  out.insert(out.end(), m.get_data(), m.get_data() + stored);
  return out;
}

// The size of the frame at the front of the bytes, or none while incomplete.
// Throws std::invalid_argument for a count the frame cannot have.
inline std::optional<uint32> frame_size(const uint8* bytes, uint32 available) {
  if (available < 2) return std::nullopt;
  const uint32 rest = uint32(bytes[0]) << 8 | bytes[1];
  if (rest < frame_header_size - 2 || rest + 2 > max_frame_size) throw std::invalid_argument("bad frame length");
  if (available < rest + 2) return std::nullopt;
  return rest + 2;
}

// One whole frame (exactly size bytes) into a message without body header.
inline Qel::SharedPtr<Message> decode_frame(const uint8* bytes, uint32 size) {
  const auto whole = frame_size(bytes, size);
  if (!whole || *whole != size) throw std::invalid_argument("bad frame length");
  auto u16 = [&](uint32 at) { return uint16(uint32(bytes[at]) << 8 | bytes[at + 1]); };
  Qel::SharedPtr<Message> m(new Message(bytes + frame_header_size, size - frame_header_size, 0, true));
  const uint16 a = u16(2), b = u16(4);
  m->protocol = a >> 12;
  m->destination = a & 0xFFF;
  m->hop_count = uint8(b >> 12);
  m->source = b & 0xFFF;
  m->physical_source = u16(6);
  m->physical_destination = u16(8);
  m->priority = bytes[10] & 3;
  m->expect_more = (bytes[10] >> 2) & 3;
  m->response_time = uint32(u16(11)) << 16 | u16(13);
  return m;
}

}  // namespace TrellanTest
