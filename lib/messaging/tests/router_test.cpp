// The session router and the connection base against a fake connection, on
// the headless loop with a manual clock.
#include "test_support.h"

#include "qel/core/report.h"
#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace msgtest;
using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace {

struct Broken {
  uint32 session;
  uint32 reason;
  std::string text;
};

class RecordingNode : public Qel::Messaging::Node {
public:
  void on_session_broken(Router*, uint32 session, uint32 reason, const char* text) override {
    broken.push_back({session, reason, text});
  }
  void on_message(Router*, Message& m) override {
    if (throw_on_message) throw std::runtime_error("handler failed");
    received.push_back(m.to_bytes());
    positions.push_back(m.get_read_position());
  }
  std::vector<Broken> broken;
  std::vector<Bytes> received;
  std::vector<uint32> positions;
  bool throw_on_message = false;
};

class RouterTest : public ::testing::Test {
protected:
  std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>();
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scoped{loop};
  FakeConnection* connection = new FakeConnection;
  std::unique_ptr<Router> router = std::make_unique<Router>(connection);
  RecordingNode a, b, c;

  void receive(const std::string& frame) {
    connection->receive(hex(frame));
    loop.run_until_idle();
  }
};

TEST_F(RouterTest, SessionNumbering) {
  EXPECT_EQ(router->open_session(&a), 1u);
  EXPECT_EQ(router->open_session(&b), 2u);
  EXPECT_EQ(router->open_session(&c), 3u);
  EXPECT_EQ(connection->first_sessions, 1);
  router->close_session(2);
  EXPECT_EQ(connection->sent.back(), hex("00000002 00000002"));
  EXPECT_EQ(router->open_session(&b), 4u);
  EXPECT_EQ(router->open_session(nullptr), 0u);
}

TEST_F(RouterTest, LastSessionClosedTellsTheConnectionOnce) {
  router->open_session(&a);
  router->open_session(&b);
  router->close_session(1);
  router->close_session(2);
  router->close_session(2);
  EXPECT_EQ(connection->last_closed, 1);
  // A session removed by the server does not tell it.
  router->open_session(&a);  // 3
  receive("00000003 00000002");
  EXPECT_EQ(connection->last_closed, 1);
  EXPECT_FALSE(router->is_session_open(3));
}

TEST_F(RouterTest, SessionEndReasons) {
  struct Case {
    const char* frame;
    uint32 reason;
    const char* text;
  } cases[] = {
      {"00000001 00000002", 0, ""},
      {"00000001 00000003 00000001", 1, "Specified object does not exist"},
      {"00000001 00000003 00000002", 2, "Insufficient resources"},
      {"00000001 00000003 00000003", 3, "The server object was deleted or shut down"},
      {"00000001 00000003 00000000", 0, ""},
      {"00000001 00000003 00000009", 9, ""},
      {"00000001 00000004 00000003 00000008 0000000100000007", 1, "Orphaned session"},
  };
  for (auto& c : cases) {
    RecordingNode node;
    FakeConnection* conn = new FakeConnection;
    Router r(conn);
    ASSERT_EQ(r.open_session(&node), 1u);
    conn->receive(hex(c.frame));
    loop.run_until_idle();
    ASSERT_EQ(node.broken.size(), 1u) << c.frame;
    EXPECT_EQ(node.broken[0].reason, c.reason) << c.frame;
    EXPECT_EQ(node.broken[0].text, c.text) << c.frame;
    EXPECT_FALSE(r.is_session_open(1));
  }
  struct Link {
    uint32 cause;
    uint32 reason;
    const char* text;
  } links[] = {{0, 4, "remote disconnect"}, {1, 5, "heart beat triggered"}, {2, 4, "unrecognised failure"}};
  for (auto& l : links) {
    RecordingNode node;
    FakeConnection* conn = new FakeConnection;
    Router r(conn);
    r.open_session(&node);
    conn->fail(l.cause);
    loop.run_until_idle();
    ASSERT_EQ(node.broken.size(), 1u);
    EXPECT_EQ(node.broken[0].reason, l.reason);
    EXPECT_EQ(node.broken[0].text, l.text);
  }
}

TEST_F(RouterTest, UnknownSessionsAreRejectedExceptClosesAndRejections) {
  router->open_session(&a);
  receive("00000009 00000007 0102030405060708");
  ASSERT_EQ(connection->sent.size(), 1u);
  EXPECT_EQ(connection->sent[0], hex("00000009 00000004 00000003 00000010 00000009 00000007 0102030405060708"));
  receive("00000009 00000002");
  receive("00000009 00000004 00000003 00000000");
  EXPECT_EQ(connection->sent.size(), 1u);
}

TEST_F(RouterTest, DeliveryToNodes) {
  router->open_session(&a);
  router->open_session(&b);
  receive("00000002 00000004 00000001 00000000");  // a rejection other than orphaned
  receive("00000001 00000065 AB");
  ASSERT_EQ(b.received.size(), 1u);
  EXPECT_EQ(b.positions[0], 8u);
  ASSERT_EQ(a.received.size(), 1u);
  EXPECT_EQ(a.received[0], hex("00000001 00000065 AB"));

  // A node that throws ends every session in ascending order, and the
  // library's trace hook is told why.
  router->open_session(&c);
  b.throw_on_message = true;
  static std::string traced;
  traced.clear();
  Qel::set_trace_sink([](const char* text) { traced += text; });
  receive("00000002 00000065");
  Qel::set_trace_sink(nullptr);
  EXPECT_EQ(traced, "Exception thrown while handling a message: handler failed");
  ASSERT_EQ(a.broken.size(), 1u);
  ASSERT_EQ(c.broken.size(), 1u);
  EXPECT_EQ(a.broken[0].reason, 4u);
  EXPECT_EQ(a.broken[0].text, "unrecognised failure");
  EXPECT_EQ(router->session_count(), 0u);

  // A node that died loses its session silently.
  auto gone = std::make_unique<RecordingNode>();
  const uint32 n = router->open_session(gone.get());
  gone.reset();
  receive("0000000" + std::to_string(n) + " 00000065");
  EXPECT_FALSE(router->is_session_open(n));
}

TEST_F(RouterTest, HeartbeatAfterSixtyQuietSeconds) {
  loop.advance(59999);
  EXPECT_TRUE(connection->sent.empty());
  loop.advance(1);
  ASSERT_EQ(connection->sent.size(), 1u);
  EXPECT_EQ(connection->sent[0], hex("00000000 00000001"));
  // A send in between postpones the next one.
  loop.advance(30000);
  Message m(0, 77);
  router->send(m);
  loop.advance(59999);
  EXPECT_EQ(connection->sent.size(), 2u);
  loop.advance(1);
  EXPECT_EQ(connection->sent.size(), 3u);
  EXPECT_EQ(connection->sent[2], hex("00000000 00000001"));
}

TEST_F(RouterTest, PeerAddressDecidesRemoteness) {
  struct Case {
    const char* peer;
    bool remote;
  } cases[] = {{"[::1]:6789", false}, {"127.0.0.1:6789", false}, {"192.168.1.5:6789", true}, {"", true}};
  for (auto& c : cases) {
    connection->peer = c.peer;
    EXPECT_EQ(router->is_remote(), c.remote) << c.peer;
  }
}

TEST_F(RouterTest, GoneConnectionOpensNothing) {
  router.reset();
  FakeConnection* conn = new FakeConnection;
  auto r = std::make_unique<Router>(conn);
  delete conn;
  EXPECT_EQ(r->open_session(&a), 0u);
  Message m(1, 2);
  r->send(m);  // dropped
}

}  // namespace
