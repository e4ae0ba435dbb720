// Wire forms of packets and messages, bytes written out by hand from the
// message layouts.
#include "test_support.h"

#include "qel/messaging/message.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using Qel::Messaging::Message;
using msgtest::Bytes;
using msgtest::hex;

namespace {

Bytes body_of(const Message& m) {
  Bytes all = m.to_bytes();
  return Bytes(all.begin() + 8, all.end());
}

TEST(MessageCodec, HeaderAndFieldTypes) {
  EXPECT_EQ(Message(5, 928).to_bytes(), hex("00000005 000003A0"));

  struct Case {
    const char* field;
    std::function<void(Message&)> write;
    const char* bytes;
  } cases[] = {
      {"byte", [](Message& m) { m.write_byte(0xAB); }, "AB"},
      {"write_bool", [](Message& m) { m.write_bool(true); m.write_bool(false); }, "01 00"},
      {"int2", [](Message& m) { m.write_int2(-2); }, "FFFE"},
      {"uint2", [](Message& m) { m.write_uint2(0x1234); }, "1234"},
      {"int4", [](Message& m) { m.write_int4(-2); }, "FFFFFFFE"},
      {"uint4 swapped", [](Message& m) { m.write_uint4(16909060); }, "01020304"},
      {"uint4 host order", [](Message& m) { m.write_uint4(16909060, false); }, "04030201"},
      {"int8", [](Message& m) { m.write_int8(-2); }, "FFFFFFFFFFFFFFFE"},
      {"float", [](Message& m) { m.write_float(1.0f); }, "3F800000"},
      {"double", [](Message& m) { m.write_double(-2.0); }, "C000000000000000"},
      {"narrow string", [](Message& m) { m.write_str("AB"); }, "00000002 4142"},
      {"wide string", [](Message& m) { m.write_wstr(u"AB"); }, "00000002 0041 0042"},
      {"asciiz", [](Message& m) { m.write_asciiz("AB"); }, "41 42 00"},
      {"nsec", [](Message& m) { m.write_nsec(Qel::LgrDate(1500000000)); }, "00000001 1DCD6500"},
      {"nsec before 1990", [](Message& m) { m.write_nsec(Qel::LgrDate(-1)); }, "FFFFFFFF 3B9AC9FF"},
      {"sec", [](Message& m) { m.write_sec(Qel::LgrDate(2999999999)); }, "00000002"},
      {"usec", [](Message& m) { m.write_usec(Qel::LgrDate(1000000000)); }, "000000 0186A0"},
  };
  for (auto& c : cases) {
    Message m(1, 2);
    c.write(m);
    EXPECT_EQ(body_of(m), hex(c.bytes)) << c.field;
  }
}

TEST(MessageCodec, ReadersTakeTheLayoutsBack) {
  const Bytes wire = hex("00000007 00000009 FF 1234 FFFFFFFE FFFFFFFFFFFFFFFE 3F800000 00000002 4142"
                         "00000002 0041 0042 00000003 010203 00000001 1DCD6500 000000 0186A0");
  Message m(wire.data(), uint32(wire.size()), false);
  EXPECT_EQ(m.get_session_no(), 7u);
  EXPECT_EQ(m.get_message_type(), 9u);
  bool b = false;
  uint16 u2 = 0;
  int32 i4 = 0;
  int64 i8 = 0;
  float f = 0;
  std::string s;
  std::u16string w;
  Bytes counted;
  ASSERT_TRUE(m.read_bool(b) && m.read_uint2(u2) && m.read_int4(i4) && m.read_int8(i8) && m.read_float(f) &&
              m.read_str(s) && m.read_wstr(w) && m.read_bytes(counted, false));
  EXPECT_TRUE(b);
  EXPECT_EQ(u2, 0x1234);
  EXPECT_EQ(i4, -2);
  EXPECT_EQ(i8, -2);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(s, "AB");
  EXPECT_EQ(w, u"AB");
  EXPECT_EQ(counted, hex("010203"));
  EXPECT_EQ(m.read_nsec().get_nanoseconds(), 1500000000);
  EXPECT_EQ(m.read_usec().get_nanoseconds(), 1000000000);
  EXPECT_EQ(m.bytes_left(), 0u);
  // The header is read at fixed offsets whatever the read position.
  EXPECT_EQ(m.get_message_type(), 9u);
}

TEST(MessageCodec, ShortReadsAreRefused) {
  struct Case {
    const char* what;
    const char* body;
    std::function<bool(Message&)> read;
    uint32 position_after;  // body offset where the read position stays
  } cases[] = {
      {"string of 3 bytes", "000001", [](Message& m) { std::string s; return m.read_str(s); }, 0},
      {"wide count 3, 4 bytes", "00000003 00410042",
       [](Message& m) { std::u16string s; return m.read_wstr(s); }, 4},
      {"counted bytes", "00000005 0102", [](Message& m) { Bytes b; return m.read_bytes(b, false); }, 4},
      {"uint4", "0102", [](Message& m) { uint32 v; return m.read_uint4(v); }, 0},
      {"int8", "01020304", [](Message& m) { int64 v; return m.read_int8(v); }, 0},
      {"raw", "01", [](Message& m) { uint8 v[2]; return m.read_raw(v, 2); }, 0},
      {"huge count", "FFFFFFFF 41", [](Message& m) { std::string s; return m.read_str(s); }, 4},
  };
  for (auto& c : cases) {
    Bytes wire = hex("00000001 00000002");
    Bytes body = hex(c.body);
    wire.insert(wire.end(), body.begin(), body.end());
    Message m(wire.data(), uint32(wire.size()), false);
    EXPECT_FALSE(c.read(m)) << c.what;
    EXPECT_EQ(m.get_read_position(), 8 + c.position_after) << c.what;
  }
  // Fixed-capacity reads refuse a count larger than the buffer.
  const Bytes wire = hex("00000001 00000002 00000004 41424344");
  Message m(wire.data(), uint32(wire.size()), false);
  char buffer[3];
  uint32 count = 0;
  EXPECT_FALSE(m.read_bytes(buffer, sizeof buffer, count));
}

TEST(Packet, StorageRulesAndFailures) {
  const Bytes wire = hex("00000001 00000002 AA");
  Message rented(wire.data(), uint32(wire.size()), false);
  EXPECT_THROW(rented.write_byte(1), Qel::Stream::WriteException);
  EXPECT_THROW(rented.set_session_no(3), Qel::Stream::WriteException);
  EXPECT_THROW(Message(wire.data(), 7, true), Qel::Stream::WriteException);
  EXPECT_THROW(Qel::Packet(4).replace_uint4(1, 2), Qel::Stream::WriteException);

  // Copies share storage unless asked to copy; read positions are their own.
  Message a(1, 2);
  Message shared(a, false);
  Message copied(a, true);
  a.write_byte(7);
  EXPECT_EQ(shared.bytes_stored(), 9u);
  EXPECT_EQ(copied.bytes_stored(), 8u);
  EXPECT_EQ(shared.Packet::read_byte(), 7);
  EXPECT_EQ(a.bytes_left(), 1u);

  // Packet readers throw and leave the position at the failing read.
  Qel::Packet p(0);
  p.write_uint2(5);
  EXPECT_THROW(p.read_uint4(), Qel::Stream::ReadException);
  EXPECT_EQ(p.read_uint2(), 5);
  std::vector<uint8> into;
  EXPECT_THROW(p.read_bytes(into, 1, false), Qel::Stream::ReadException);

  Qel::Packet text(0);
  text.write_bytes("abcdefghij", 10);
  text.write_byte(0);
  text.write_byte('z');
  char buffer[8];
  text.read_asciiz(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(text.bytes_left(), 1u);
}

}  // namespace
