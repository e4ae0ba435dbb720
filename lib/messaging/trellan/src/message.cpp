#include "qel/trellan/message.h"
#include "log_text.h"

#include "qel/core/number_formats.h"
#include "qel/core/process.h"

#include <iomanip>

namespace Qel::Trellan {

Message::Message(uint32 header_length) : Packet(header_length), created(get_tick_count()) {}

Message::Message(const void* bytes, uint32 length, uint32 header_length, bool copy)
    : Packet(bytes, length, header_length, copy), created(get_tick_count()) {}

Message::Message(const Message& other, uint32 header_length, bool copy_storage)
    : Packet(other, header_length, copy_storage), created(get_tick_count()) {
  copy_fields(other);
}

void Message::copy_fields(const Message& other) {
  expect_more = other.expect_more;
  physical_source = other.physical_source;
  physical_destination = other.physical_destination;
  port = other.port;
  priority = other.priority;
  protocol = other.protocol;
  source = other.source;
  destination = other.destination;
  hop_count = other.hop_count;
  encrypted = other.encrypted;
}

uint32 Message::age() const { return elapsed_ticks(created); }

void Message::reset_age() { created = get_tick_count(); }

float Message::read_fp3() {
  uint8 bytes[3];
  read(bytes, 3, false);
  return fp3_to_float(bytes);
}

uint8 Message::body_byte(uint32 offset) const {
  uint8 v;
  storage().read(&v, 1, offset, false);
  return v;
}

bool Message::format(std::ostream& out) const {
  static const char* const names[] = {"TrelCtrl", "BLP5", "datagram", "encrypted"};
  const IMessage& bytes = storage();  // throws without storage
  out << "src: " << source << log_separator << "dest: " << destination << log_separator
      << "proto: " << (protocol >= 0 && protocol < 4 ? names[protocol] : "unknown");
  if (protocol != protocol_trelctrl && protocol != protocol_blp5) return false;
  out << log_separator;
  if (bytes.length() <= 1) {
    out << "empty";
    return false;
  }
  const uint8 type = body_byte(0);
  const uint8 transaction = body_byte(1);
  const auto flags = out.flags();
  const char fill = out.fill();
  out << "type: 0x" << std::hex << std::nouppercase << std::setw(2) << std::setfill('0') << unsigned(type);
  out.flags(flags);
  out.fill(fill);
  out << log_separator << "tran: " << unsigned(transaction);
  return protocol == protocol_blp5 && type == 0xA1;
}

TrelCtrlMessage::TrelCtrlMessage() : Message(2) { protocol = protocol_trelctrl; }

TrelCtrlMessage::TrelCtrlMessage(const Message& other) : Message(other, 2, false) {}

Blp5Message::Blp5Message() : Message(2) { protocol = protocol_blp5; }

Blp5Message::Blp5Message(uint8 message_type) : Blp5Message() { set_message_type(message_type); }

Blp5Message::Blp5Message(const Message& other) : Message(other, 2, false) {}

namespace {
const uint32 metric_msec[] = {200, 1000, 5000, 10000, 20000, 60000, 300000, 1800000};
}

uint32 HopMetric::get_response_time_msec() const { return metric_msec[code_ < 7 ? code_ : 7]; }

void HopMetric::set_response_time_msec(uint32 msec) {
  uint8 code = 0;
  while (code < 7 && metric_msec[code] < msec) ++code;
  code_ = code;
}

uint16 header_word_a(const Message& m) { return uint16((uint32(m.protocol) & 0xF) << 12 | (m.destination & 0xFFF)); }

uint16 header_word_b(const Message& m) { return uint16((uint32(m.hop_count) & 0xF) << 12 | (m.source & 0xFFF)); }

uint16 NeighbourEntry::to_word() const {
  return uint16((is_router ? 0x8000 : 0) | (uint32(metric) & 7) << 12 | (address & 0xFFF));
}

NeighbourEntry NeighbourEntry::from_word(uint16 word) {
  NeighbourEntry e;
  e.is_router = (word & 0x8000) != 0;
  e.metric = uint8((word >> 12) & 7);
  e.address = uint16(word & 0xFFF);
  return e;
}

}  // namespace Qel::Trellan
