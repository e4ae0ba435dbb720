// Routers meeting over in-memory ports: hello, neighbour lists, routes, and
// messages and echoes crossing them.
#include "trellan_support.h"

#include <gtest/gtest.h>

namespace {

using namespace TrellanTest;

class Network : public TrellanFixture {
protected:
  TestRouter& add(uint16 address) {
    routers_.emplace_back(new TestRouter(timer_));
    routers_.back()->set_this_node_address(address);
    return *routers_.back();
  }
  MemoryPort& link(TestRouter& a, TestRouter& b, uint8 metric = 1) {
    ports_.emplace_back(new MemoryPort(a, "to " + std::to_string(b.get_this_node_address())));
    MemoryPort& pa = *ports_.back();
    ports_.emplace_back(new MemoryPort(b, "to " + std::to_string(a.get_this_node_address())));
    MemoryPort& pb = *ports_.back();
    pa.hop_metric = pb.hop_metric = metric;
    MemoryPort::connect(pa, pb);
    pa.announce();
    pb.announce();
    return pa;
  }
  // 1 - 2 - 3, converged.
  void three_in_a_row() {
    TestRouter& a = add(1);
    TestRouter& b = add(2);
    TestRouter& c = add(3);
    link(a, b);
    link(b, c);
    advance(10000);
    ASSERT_TRUE(a.find_route(3));
  }
  void TearDown() override {
    for (auto& r : routers_) r->shut_down();
    ports_.clear();
    routers_.clear();
  }
  std::vector<std::unique_ptr<TestRouter>> routers_;
  std::vector<std::unique_ptr<MemoryPort>> ports_;
};

bool has_link(const Router& r, uint16 a, uint16 b) {
  for (const auto& l : r.get_links())
    if ((l.address1 == a && l.address2 == b) || (l.address1 == b && l.address2 == a)) return true;
  return false;
}

TEST_F(Network, TwoRoutersConfirmEachOtherByHelloAndLinkUp) {
  TestRouter& a = add(1);
  TestRouter& b = add(2);
  link(a, b);
  advance(3000);
  for (auto [r, other] : {std::pair{&a, 2}, std::pair{&b, 1}}) {
    ASSERT_EQ(r->get_neighbours().count(other), 1u);
    const auto& n = *r->get_neighbours().at(other);
    EXPECT_FALSE(n.unconfirmed);
    EXPECT_EQ(n.hello_count, 0);
    EXPECT_TRUE(n.is_router);
    EXPECT_EQ(r->get_routers().count(other), 1u);
    EXPECT_TRUE(has_link(*r, 1, 2));
  }
  const auto route = a.find_route(2);
  ASSERT_TRUE(route);
  EXPECT_EQ(route->neighbour, 2);
  EXPECT_EQ(route->resistance, 1000u);
  EXPECT_TRUE(a.logged_comms("link added\",\"1\",\"2"));
}

TEST_F(Network, ThreeRoutersConvergeThroughNeighbourLists) {
  three_in_a_row();
  TestRouter& a = *routers_[0];
  TestRouter& c = *routers_[2];
  const auto route = a.find_route(3);
  ASSERT_TRUE(route);
  EXPECT_EQ(route->neighbour, 2);
  EXPECT_EQ(route->resistance, 2000u);
  ASSERT_TRUE(c.find_route(1));
  EXPECT_EQ(c.find_route(1)->neighbour, 2);
  EXPECT_TRUE(has_link(a, 2, 3));
  EXPECT_TRUE(has_link(c, 1, 2));
}

TEST_F(Network, EqualCostPathsGoThroughTheLowerAddress) {
  TestRouter& a = add(1);
  TestRouter& b = add(3);
  TestRouter& c = add(2);
  TestRouter& d = add(4);
  link(a, b);
  link(a, c);
  link(b, d);
  link(c, d);
  advance(15000);
  const auto route = a.find_route(4);
  ASSERT_TRUE(route);
  EXPECT_EQ(route->neighbour, 2);
  EXPECT_EQ(route->resistance, 2000u);
  // A cheaper path wins over the address order.
  const auto back = d.find_route(1);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->neighbour, 2);
}

TEST_F(Network, EchoCrossesARouterAndACorruptedPayloadIsSeen) {
  three_in_a_row();
  TestRouter& a = *routers_[0];

  EchoClient client;
  Qel::SharedPtr<TrellanTran> echo(new TranEcho(&a, timer_, 1, 3, &client, 2000, 0, 0, 0, nullptr));
  a.open_transaction(echo);
  advance(2000);
  ASSERT_EQ(client.outcomes, std::vector<uint32>{0});
  EXPECT_EQ(client.length, 998);

  // One byte of the echoed payload flipped on the way back.
  bool flipped = false;
  ports_[3]->tamper = [&](Bytes& frame) {  // C's end of the B-C link
    if (!flipped && frame.size() > 100) {
      frame[60] ^= 0x40;
      flipped = true;
    }
  };
  Qel::SharedPtr<TrellanTran> again(new TranEcho(&a, timer_, 1, 3, &client, 200, 0, 0, 0, nullptr));
  a.open_transaction(again);
  advance(2000);
  ASSERT_EQ(client.outcomes.size(), 2u);
  EXPECT_EQ(client.outcomes[1], 6u);
}

TEST_F(Network, RemoteEchoIsRunByTheNodeAsked) {
  three_in_a_row();
  TestRouter& a = *routers_[0];
  auto* client = new ClientTran(&a, timer_, 1, 2, remote_echo_command(3, 50));
  Qel::SharedPtr<TrellanTran> tran(client);
  a.open_transaction(tran);
  advance(3000);
  ASSERT_EQ(client->responses.size(), 1u);
  EXPECT_EQ(client->responses[0][0], 148);
  EXPECT_EQ(client->responses[0][2], 0);  // outcome: success
  EXPECT_EQ(client->responses[0].size(), 7u);
}

TEST_F(Network, ClosingALinkDropsRoutesAndFailsWhatDependedOnIt) {
  three_in_a_row();
  TestRouter& a = *routers_[0];
  TestRouter& b = *routers_[1];
  MemoryPort& bc = *ports_[2];

  // A transaction to 3 waiting for its answer, and a message queued at B.
  auto* client = new ClientTran(&a, timer_, 1, 3);
  Qel::SharedPtr<TrellanTran> tran(client);
  a.open_transaction(tran);
  bc.hold = true;
  Qel::SharedPtr<Message> blp5(new Blp5Message(7));
  blp5->destination = 3;
  blp5->source = 1;
  blp5->priority = 1;
  a.route_message(blp5);
  advance(200);
  ASSERT_EQ(b.count_waiting_messages(&bc, 0), 1u);

  bc.disconnect();
  advance(3000);
  EXPECT_FALSE(b.find_route(3));
  EXPECT_FALSE(a.find_route(3));
  EXPECT_EQ(client->failures, std::vector<uint32>{1});
  EXPECT_TRUE(a.logged_comms("delivery failure received\",\"timed out or resource error"));
}

// A message caught in a routing loop goes round until its hop count is used
// up, and is then dropped.
TEST_F(Network, LoopingMessageIsDroppedAtTheLastHop) {
  TestRouter& a = add(1);
  TestRouter& b = add(2);
  MemoryPort& ab = link(a, b);
  advance(3000);
  MemoryPort& ba = *ports_[1];
  a.add_static_route(99, &ab, 2);
  b.add_static_route(99, &ba, 1);
  Qel::SharedPtr<Message> m(new Blp5Message(1));
  m->destination = 99;
  m->source = 1;
  a.route_message(m);
  advance(500);
  // Word A 0x1063: BLP5 to 99; the high nibble of word B is the hop count.
  std::vector<int> hops;
  for (const auto* port : {&ab, &ba})
    for (const Bytes& f : port->frames)
      if (f[2] == 0x10 && f[3] == 0x63) hops.push_back(f[4] >> 4);
  std::sort(hops.begin(), hops.end());
  std::vector<int> expected;
  for (int h = 1; h <= 15; ++h) expected.push_back(h);
  EXPECT_EQ(hops, expected);
  EXPECT_EQ(a.get_unrouted_messages().size() + b.get_unrouted_messages().size(), 0u);
}

// Decodes to fewer bytes than it is given.
class ShrinkingCipher : public XorCipher {
public:
  ShrinkingCipher() : XorCipher(0x5A) {}
  void decode(StrBin& out, const void* bytes, uint32 count) override {
    XorCipher::decode(out, bytes, count > 0 ? count - 1 : 0);
  }
};

class Encryption : public Network {
protected:
  // A (1) and B (2) linked; a client of A sends command 15 flagged encrypted.
  ClientTran* send_secret() {
    Qel::SharedPtr<Message> command(new TrelCtrlMessage);
    static_cast<TrelCtrlMessage&>(*command).set_message_type(15);
    command->write_bytes("secret", 6);
    command->encrypted = true;
    auto* client = new ClientTran(routers_[0].get(), timer_, 1, 2, command);
    routers_[0]->open_transaction(Qel::SharedPtr<TrellanTran>(client));
    advance(300);
    return client;
  }
  void SetUp() override {
    TestRouter& a = add(1);
    TestRouter& b = add(2);
    link(a, b);
    advance(3000);
    ASSERT_TRUE(routers_[0]->find_route(2));
  }
  // Frames A sent of that protocol.
  std::vector<Bytes> frames_of(int protocol) {
    std::vector<Bytes> out;
    for (const Bytes& f : ports_[0]->frames)
      if (f[2] >> 4 == protocol) out.push_back(f);
    return out;
  }
};

TEST_F(Encryption, MessageFlaggedEncryptedTravelsInAnEnvelopeAndDecodes) {
  Qel::SharedPtr<CipherBase> a_cipher(new XorCipher(0x5A));
  routers_[0]->set_cipher(2, a_cipher);
  routers_[1]->set_cipher(4095, Qel::SharedPtr<CipherBase>(new XorCipher(0x5A)));  // for every source
  send_secret();
  const auto envelopes = frames_of(3);
  ASSERT_EQ(envelopes.size(), 1u);
  const Bytes& e = envelopes[0];
  // codes: inner protocol 0, cipher 5; content length 8; then the signature.
  EXPECT_EQ(e[15], 0x05);
  EXPECT_EQ((Bytes{e[16], e[17]}), (Bytes{0, 8}));
  EXPECT_EQ(e.size(), 15u + 5 + 8);
  EXPECT_EQ(e[20], 15 ^ 0x5A);  // the type byte, enciphered
  EXPECT_EQ(static_cast<XorCipher&>(*a_cipher).header, Bytes(e.begin() + 15, e.begin() + 20));
  bool seen = false;
  for (const auto& [type, encrypted] : routers_[1]->ctrl_seen) seen = seen || (type == 15 && encrypted);
  EXPECT_TRUE(seen);
  EXPECT_EQ(routers_[0]->get_max_body_len(2), 512u);
  EXPECT_EQ(routers_[0]->get_max_body_len(3), 998u);
}

TEST_F(Encryption, OtherCipherCodeIsLoggedAsADecodeFailure) {
  routers_[0]->set_cipher(2, Qel::SharedPtr<CipherBase>(new XorCipher(0x5A, 5)));
  routers_[1]->set_cipher(1, Qel::SharedPtr<CipherBase>(new XorCipher(0x5A, 6)));
  send_secret();
  EXPECT_TRUE(routers_[1]->logged_comms("encrypted message decode failed\",\"unsupported cipher\""));
}

TEST_F(Encryption, WithoutACipherNothingGoesOutInPlain) {
  ClientTran* client = send_secret();
  EXPECT_EQ(client->failures, std::vector<uint32>{13});
  EXPECT_TRUE(routers_[0]->logged_comms("delivery failure received\",\"encryption is required"));
  for (const Bytes& f : frames_of(0)) EXPECT_NE(f[15], 15);
  EXPECT_TRUE(frames_of(3).empty());
}

TEST_F(Encryption, ContentLongerThanThePlainTextIsRefused) {
  routers_[1]->set_cipher(1, Qel::SharedPtr<CipherBase>(new ShrinkingCipher));
  routers_[0]->set_cipher(2, Qel::SharedPtr<CipherBase>(new XorCipher(0x5A)));
  send_secret();
  EXPECT_TRUE(routers_[1]->logged_comms("encrypted message decode failed\",\"invalid content length\""));
}

}  // namespace
