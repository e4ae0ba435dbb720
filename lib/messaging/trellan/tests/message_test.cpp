// Trellan messages: header fields, the log line, the hop-metric code, the
// packed header and neighbour words and the echo signature.
#include "qel/core/number_formats.h"
#include "qel/core/signature.h"
#include "qel/platform/mainloop.h"
#include "qel/trellan/message.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace Qel::Trellan;

namespace {

std::string formatted(const Message& m, bool* result = nullptr) {
  std::ostringstream out;
  const bool r = m.format(out);
  if (result) *result = r;
  return out.str();
}

TEST(TrellanMessage, FormatWritesTheHeaderForLogs) {
  struct Case {
    int32 protocol;
    std::vector<uint8> body;
    const char* text;
    bool blp5_a1;
  } cases[] = {
      {0, {0x09, 0x07}, "src: 12\",\"dest: 4095\",\"proto: TrelCtrl\",\"type: 0x09\",\"tran: 7", false},
      {1, {0xA1, 0xFF, 1}, "src: 12\",\"dest: 4095\",\"proto: BLP5\",\"type: 0xa1\",\"tran: 255", true},
      {0, {0xA1, 0}, "src: 12\",\"dest: 4095\",\"proto: TrelCtrl\",\"type: 0xa1\",\"tran: 0", false},
      {0, {0x05}, "src: 12\",\"dest: 4095\",\"proto: TrelCtrl\",\"empty", false},
      {1, {}, "src: 12\",\"dest: 4095\",\"proto: BLP5\",\"empty", false},
      {2, {0x09, 0x07}, "src: 12\",\"dest: 4095\",\"proto: datagram", false},
      {3, {0x09, 0x07}, "src: 12\",\"dest: 4095\",\"proto: encrypted", false},
      {7, {0x09, 0x07}, "src: 12\",\"dest: 4095\",\"proto: unknown", false},
  };
  for (auto& c : cases) {
    Message m(c.body.data(), uint32(c.body.size()), 0, true);
    m.protocol = c.protocol;
    m.source = 12;
    m.destination = 4095;
    m.set_read_position(uint32(c.body.size()));  // the bytes come from storage, not the read position
    bool result = !c.blp5_a1;
    EXPECT_EQ(formatted(m, &result), c.text) << c.text;
    EXPECT_EQ(result, c.blp5_a1) << c.text;
  }
  // The stream's own number format is left as it was.
  std::ostringstream out;
  TrelCtrlMessage m;
  m.set_message_type(0x1f);
  m.format(out);
  out << 31;
  EXPECT_EQ(out.str().substr(out.str().size() - 2), "31");
}

TEST(TrellanMessage, ControlAndBlp5HeadersLiveInTheFirstTwoBytes) {
  TrelCtrlMessage command;
  EXPECT_EQ(command.protocol, 0);
  EXPECT_EQ(command.get_header_length(), 2u);
  EXPECT_EQ(command.expect_more, 2);
  command.set_message_type(TrelCtrlMessage::type_remote_echo);
  command.set_transaction(0x42);
  command.write_uint2(0x0123);
  command.write_uint2(1000);
  EXPECT_EQ(command.to_bytes(), (std::vector<uint8>{0x14, 0x42, 0x01, 0x23, 0x03, 0xE8}));
  // Reading starts after the header.
  EXPECT_EQ(command.read_uint2(), 0x0123);
  EXPECT_EQ(command.read_uint2(), 1000);
  EXPECT_THROW(command.read_byte(), Qel::Stream::ReadException);

  Blp5Message blp5(0xA1);
  EXPECT_EQ(blp5.protocol, 1);
  EXPECT_EQ(blp5.to_bytes(), (std::vector<uint8>{0xA1, 0x00}));
  blp5.set_transaction(3);
  EXPECT_EQ(blp5.get_transaction(), 3);

  // A block shorter than its header is refused.
  const uint8 one = 5;
  EXPECT_THROW(Message(&one, 1, 2, true), Qel::Stream::WriteException);
  // A 3-byte logger number.
  const uint8 fp3[] = {0, 0, 0x40, 0x00, 0x01};
  Message numbers(fp3, sizeof fp3, 2, false);
  EXPECT_FLOAT_EQ(numbers.read_fp3(), Qel::fp3_to_float(fp3 + 2));
}

TEST(TrellanMessage, CopiesShareStorageAndRoutingButNotSendingOptions) {
  auto clock = std::make_shared<qel::platform::ManualClock>(5000);
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scoped{loop};

  Message original(2);
  EXPECT_EQ(original.created, 5000u);
  original.expect_more = 1;
  original.physical_source = 7;
  original.physical_destination = 8;
  original.port = reinterpret_cast<PortBase*>(&original);
  original.priority = 3;
  original.protocol = 1;
  original.source = 10;
  original.destination = 11;
  original.hop_count = 4;
  original.use_port = true;
  original.response_time = 900;
  original.link_must_be_open = true;
  original.encrypted = true;
  clock->advance(250);
  EXPECT_EQ(original.age(), 250u);

  TrelCtrlMessage copy(original);
  EXPECT_EQ(copy.created, 5250u);
  EXPECT_EQ(copy.expect_more, 1);
  EXPECT_EQ(copy.physical_source, 7);
  EXPECT_EQ(copy.physical_destination, 8);
  EXPECT_EQ(copy.port, original.port);
  EXPECT_EQ(copy.priority, 3);
  EXPECT_EQ(copy.protocol, 1);
  EXPECT_EQ(copy.source, 10);
  EXPECT_EQ(copy.destination, 11);
  EXPECT_EQ(copy.hop_count, 4);
  EXPECT_TRUE(copy.encrypted);
  EXPECT_FALSE(copy.use_port);
  EXPECT_FALSE(copy.link_must_be_open);
  EXPECT_EQ(copy.response_time, 0u);
  // Shared storage: a write through one is seen by the other.
  copy.set_message_type(9);
  EXPECT_EQ(original.get_data()[0], 9);
  Message separate(original, 0, true);
  separate.replace_byte(1, 0);
  EXPECT_EQ(original.get_data()[0], 9);
  EXPECT_EQ(separate.get_header_length(), 2u);
  clock->advance(10);
  separate.reset_age();
  EXPECT_EQ(separate.age(), 0u);
}

TEST(TrellanMessage, HopMetricBothWays) {
  const uint32 msec[] = {200, 1000, 5000, 10000, 20000, 60000, 300000, 1800000, 1800000, 1800000};
  for (uint8 code = 0; code < 10; ++code) EXPECT_EQ(HopMetric(code).get_response_time_msec(), msec[code]) << int(code);
  EXPECT_EQ(HopMetric(255).get_response_time_msec(), 1800000u);
  struct {
    uint32 msec;
    uint8 code;
  } to_code[] = {{0, 0},     {200, 0},    {201, 1},    {1000, 1},      {1001, 2},      {5000, 2},
                 {10000, 3}, {20000, 4},  {60000, 5},  {60001, 6},     {300000, 6},    {300001, 7},
                 {1800000, 7}, {0xFFFFFFFFu, 7}};
  for (auto& c : to_code) {
    HopMetric m(3);
    m.set_response_time_msec(c.msec);
    EXPECT_EQ(m.get_code(), c.code) << c.msec;
  }
}

TEST(TrellanMessage, HeaderWordsAndNeighbourEntries) {
  Message m;
  m.protocol = 1;
  m.destination = 0x0ABC;
  m.hop_count = 3;
  m.source = 0x0123;
  EXPECT_EQ(header_word_a(m), 0x1ABC);
  EXPECT_EQ(header_word_b(m), 0x3123);
  m.destination = 0xFFFF;  // only 12 bits travel
  m.source = 0xF001;
  m.protocol = 3;
  m.hop_count = 15;
  EXPECT_EQ(header_word_a(m), 0x3FFF);
  EXPECT_EQ(header_word_b(m), 0xF001);

  struct {
    bool router;
    uint8 metric;
    uint16 address;
    uint16 word;
  } entries[] = {{true, 0, 1, 0x8001}, {false, 7, 4094, 0x7FFE}, {true, 2, 0x123, 0xA123}, {false, 0, 0, 0}};
  for (auto& e : entries) {
    EXPECT_EQ((NeighbourEntry{e.router, e.metric, e.address}.to_word()), e.word);
    const auto back = NeighbourEntry::from_word(e.word);
    EXPECT_EQ(back.is_router, e.router);
    EXPECT_EQ(back.metric, e.metric);
    EXPECT_EQ(back.address, e.address);
  }
}

TEST(TrellanMessage, LimitsAndEchoSignature) {
  EXPECT_EQ(Message::max_message_len, 1000u);
  EXPECT_EQ(Message::max_body_len, 998u);
  // An echo body: filler bytes signed from 0xAAAA, then the nullifier,
  // brings the signature of the whole run to zero.
  const uint8 filler[] = {0x10, 0xFE, 0x00, 0x7F, 0x80, 0x33};
  const uint16 s = Qel::calc_signature(filler, sizeof filler, 0xAAAA);
  const uint16 n = Qel::calc_sig_nullifier(s);
  const uint8 tail[] = {uint8(n >> 8), uint8(n)};
  EXPECT_EQ(Qel::calc_signature(tail, 2, s), 0);
  // An empty run keeps the seed, which the echo also accepts.
  EXPECT_EQ(Qel::calc_signature(filler, 0, 0xAAAA), 0xAAAA);
}

}  // namespace
