// One message of the Trellan packet network in memory: a packet whose bytes
// are the message body, plus the header fields as separate values. TrelCtrl
// (control) and BLP5 messages keep their message type and transaction
// number in the first two body bytes. Turning the header fields into
// link-level bytes is left to the router's ports.
#pragma once

#include "qel/messaging/packet.h"

#include <ostream>

namespace Qel::Trellan {

class PortBase;

class Message : public Packet {
public:
  enum protocol_type : int32 {
    protocol_trelctrl = 0,
    protocol_blp5 = 1,
    protocol_datagram = 2,
    protocol_encrypted = 3,
  };
  static constexpr uint32 max_message_len = 1000;
  static constexpr uint32 max_body_len = 998;  // less the type and transaction bytes
  static constexpr uint16 broadcast_address = 4095;

  // Owned storage holding header_length zero bytes.
  explicit Message(uint32 header_length = 0);
  // Over a caller's block, copied or referred to; a block shorter than the
  // header throws Stream::WriteException.
  Message(const void* bytes, uint32 length, uint32 header_length, bool copy);
  // Shares (or copies) the other's storage and copies its routing fields;
  // use_port, link_must_be_open and response_time start cleared. A header
  // length of 0 keeps the other's.
  Message(const Message& other, uint32 header_length, bool copy_storage);
  Message(const Message& other) : Message(other, 0, false) {}
  Message& operator=(const Message&) = delete;
  ~Message() override = default;

  // Writes source, destination, protocol and, for TrelCtrl and BLP5, the
  // type and transaction bytes, for logs. True only for a BLP5 message of
  // type 0xA1.
  virtual bool format(std::ostream& out) const;

  uint32 age() const;
  void reset_age();
  // The next three body bytes as a logger 3-byte number.
  float read_fp3();

  int32 expect_more = 2;  // 0 none, 1 more expected, 2 left to the router
  uint16 physical_source = 0;
  uint16 physical_destination = 0;
  PortBase* port = nullptr;  // not owned
  int32 priority = 0;        // 0 to 3, larger is more urgent
  int32 protocol = protocol_trelctrl;
  uint16 source = 0;         // 12 bits
  uint16 destination = 0;    // 12 bits, 4095 every node
  uint8 hop_count = 0;       // 4 bits
  uint32 created = 0;        // tick count
  bool use_port = false;
  uint32 response_time = 0;  // milliseconds
  bool link_must_be_open = false;
  bool encrypted = false;

protected:
  void copy_fields(const Message& other);
  uint8 body_byte(uint32 offset) const;
};

// A control message: type and transaction number in the first two bytes.
class TrelCtrlMessage : public Message {
public:
  // Command types; a response's type is its command's plus 128.
  enum : uint8 {
    type_echo = 5,
    type_hello = 9,
    type_send_neighbours = 10,
    type_get_neighbours = 11,
    type_reset_routes = 12,
    type_goodbye = 13,
    type_hello_request = 14,
    type_remote_echo = 20,
    type_get_port_names = 21,
    type_send_hello_request = 22,
    type_delivery_failure = 129,
    type_response = 128,
  };

  TrelCtrlMessage();
  explicit TrelCtrlMessage(const Message& other);

  uint8 get_message_type() const { return body_byte(0); }
  void set_message_type(uint8 type) { replace_byte(type, 0); }
  uint8 get_transaction() const { return body_byte(1); }
  void set_transaction(uint8 transaction) { replace_byte(transaction, 1); }
};

// A message of the logger protocol carried over Trellan.
class Blp5Message : public Message {
public:
  Blp5Message();
  explicit Blp5Message(uint8 message_type);
  explicit Blp5Message(const Message& other);

  uint8 get_message_type() const { return body_byte(0); }
  void set_message_type(uint8 type) { replace_byte(type, 0); }
  uint8 get_transaction() const { return body_byte(1); }
  void set_transaction(uint8 transaction) { replace_byte(transaction, 1); }
};

// One-byte code for the worst response time of a link.
class HopMetric {
public:
  explicit HopMetric(uint8 code = 0) : code_(code) {}
  uint8 get_code() const { return code_; }
  uint32 get_response_time_msec() const;
  void set_response_time_msec(uint32 msec);

private:
  uint8 code_;
};

// A message header packed into two words where it travels inside another
// message's body: A = protocol << 12 | destination, B = hop count << 12 |
// source.
uint16 header_word_a(const Message& message);
uint16 header_word_b(const Message& message);

// One entry of a neighbour list: bit 15 router, bits 12-14 the hop-metric
// code, bits 0-11 the address.
struct NeighbourEntry {
  bool is_router = false;
  uint8 metric = 0;
  uint16 address = 0;

  uint16 to_word() const;
  static NeighbourEntry from_word(uint16 word);
};

}  // namespace Qel::Trellan
