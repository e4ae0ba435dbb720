// Routers over TCP link ports on 127.0.0.1, driven on the test thread: A (1)
// listens, B (2) connects, C (3) sits behind B on a second link.
#include "tcp_link_port.h"
#include "trellan_support.h"

#include <gtest/gtest.h>

namespace {

using namespace TrellanTest;

class TcpRouters : public TrellanFixture {
protected:
  TcpRouters() : a_(timer_), b_(timer_), c_(timer_), ab_(a_, "to B"), ba_(b_, "to A") {
    a_.set_this_node_address(1);
    b_.set_this_node_address(2);
    c_.set_this_node_address(3);
  }
  ~TcpRouters() override {
    for (Router* r : {&a_, &b_, &c_}) r->shut_down();
  }
  // Moves the clock in steps, letting the sockets work for real in between.
  void run(uint32 ms) {
    for (uint32 done = 0; done < ms; done += 10) {
      clock_->advance(10);
      pass();
      loop_.run_for(1);
      loop_.run_until_idle();
    }
  }
  void connect_a_b() {
    ba_.connect(ab_.listen());
    run(3000);
  }
  // C behind B on its own link.
  void connect_c() {
    bc_ = std::make_unique<TcpLinkPort>(b_, "to C");
    cb_ = std::make_unique<TcpLinkPort>(c_, "to B");
    cb_->connect(bc_->listen());
    run(8000);
  }
  uint32 echo(uint16 destination, uint16 size, EchoClient& client) {
    Qel::SharedPtr<TrellanTran> tran(new TranEcho(&a_, timer_, 1, destination, &client, size, 0, 0, 0, nullptr));
    a_.open_transaction(tran);
    const size_t before = client.outcomes.size();
    for (int i = 0; i < 300 && client.outcomes.size() == before; ++i) run(10);
    return client.outcomes.size() > before ? client.outcomes.back() : 99;
  }

  TestRouter a_, b_, c_;
  TcpLinkPort ab_, ba_;
  std::unique_ptr<TcpLinkPort> bc_, cb_;
};

TEST_F(TcpRouters, HelloConfirmsBothNeighboursAndEchoesCrossTheLink) {
  connect_a_b();
  for (auto [r, other] : {std::pair{&a_, 2}, std::pair{&b_, 1}}) {
    ASSERT_EQ(r->get_neighbours().count(other), 1u);
    EXPECT_FALSE(r->get_neighbours().at(other)->unconfirmed);
    EXPECT_EQ(r->get_routers().count(other), 1u);
  }
  ASSERT_EQ(a_.get_links().size(), 1u);
  EXPECT_EQ(a_.get_links().front().address1, 1);
  EXPECT_EQ(a_.get_links().front().address2, 2);
  ASSERT_TRUE(a_.find_route(2));
  EXPECT_EQ(a_.find_route(2)->neighbour, 2);
  EXPECT_TRUE(a_.logged_comms("link added\",\"1\",\"2"));
  // The hello went out as command 9 and came back as 137.
  bool hello = false, response = false;
  for (const Bytes& f : ab_.sent_frames) hello = hello || (f.size() > 15 && (f[15] == 9 || f[15] == 137));
  for (const Bytes& f : ba_.sent_frames) response = response || (f.size() > 15 && (f[15] == 9 || f[15] == 137));
  EXPECT_TRUE(hello && response);

  EchoClient client;
  EXPECT_EQ(echo(2, 2000, client), 0u);
  EXPECT_EQ(client.length, 998);
  // One byte of the echoed payload flipped in B's port.
  bool flipped = false;
  ba_.tamper = [&](Bytes& frame) {
    if (!flipped && frame.size() > 500) {
      frame[300] ^= 0x01;
      flipped = true;
    }
  };
  EXPECT_EQ(echo(2, 2000, client), 6u);
}

TEST_F(TcpRouters, NodeBehindARouterIsLearntReachedAndLost) {
  connect_a_b();
  connect_c();
  ASSERT_TRUE(a_.find_route(3));
  EXPECT_EQ(a_.find_route(3)->neighbour, 2);
  EchoClient client;
  EXPECT_EQ(echo(3, 300, client), 0u);

  // A asks B to echo 3 for it.
  auto* remote = new ClientTran(&a_, timer_, 1, 2, remote_echo_command(3, 40));
  Qel::SharedPtr<TrellanTran> asked(remote);
  a_.open_transaction(asked);
  run(1000);
  ASSERT_EQ(remote->responses.size(), 1u);
  EXPECT_EQ(remote->responses[0][0], 148);
  EXPECT_EQ(remote->responses[0][2], 0);

  // A transaction to 3 waiting for its answer, a message queued at B.
  auto* waiting = new ClientTran(&a_, timer_, 1, 3);
  Qel::SharedPtr<TrellanTran> held(waiting);
  a_.open_transaction(held);
  Qel::SharedPtr<Message> queued(new Blp5Message(9));
  queued->source = 1;
  queued->destination = 3;
  ASSERT_TRUE(b_.route_message(queued));  // A's message, waiting at B
  bc_->break_link();                      // B-C goes before it can leave
  run(3000);
  EXPECT_FALSE(a_.find_route(3));
  EXPECT_EQ(waiting->failures, std::vector<uint32>{1});
  EXPECT_TRUE(a_.logged_comms("delivery failure received\",\"timed out or resource error"));
}

TEST_F(TcpRouters, AddressChangeSaysGoodbyeAndALostSocketDropsTheNeighbour) {
  connect_a_b();
  b_.set_this_node_address(7);
  run(200);
  EXPECT_EQ(ab_.goodbyes, std::vector<uint16>{2});
  EXPECT_EQ(a_.get_neighbours().count(2), 0u);
  ba_.announce();
  run(3000);  // 7 is met as a new neighbour
  ASSERT_TRUE(a_.find_route(7));
  ba_.break_link();
  run(500);
  EXPECT_FALSE(ab_.connected());
  EXPECT_TRUE(a_.get_neighbours().empty());
  EXPECT_FALSE(a_.find_route(7));
}

}  // namespace
