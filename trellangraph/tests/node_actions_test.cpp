// A node's reset, verify and ping series: the lines they log, the
// statistics block, the held link, and starts that fail.
#include "trellangraph/node_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TrellanGraph::NodeActions;

class LogHost : public TrellanGraph::NodeActionsHost {
public:
  std::u16string get_router_name() override { return u"Router_1"; }
  Mirex::ClientBase* get_session_client() override { return nullptr; }
  std::string add_log_message_at(const Qel::LgrDate&, const std::string& text) override {
    log.push_back(text);
    return "12:00:00.000";
  }
  std::vector<std::string> log;
};

// The clients' starts are recorded instead of reaching a server.
class ScriptedNode : public NodeActions {
public:
  using NodeActions::NodeActions;
  void start_pinger() override {
    ++pings_started;
    if (fail_pinger) throw std::runtime_error("pinger refused");
  }
  void start_resetter(Mirex::TnRouter::RouterResetter&) override {
    if (fail_resetter) throw std::runtime_error("not connected");
  }
  void start_link_holder(Mirex::TnRouter::CommResourceManager&) override {
    if (fail_holder) throw std::runtime_error("no hold");
  }
  int pings_started = 0;
  bool fail_pinger = false;
  bool fail_resetter = false;
  bool fail_holder = false;
};

class NodeActionsTest : public ::testing::Test {
protected:
  std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(1000);
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scoped{loop};
  LogHost host;
  ScriptedNode node{host, 5};
};

TEST_F(NodeActionsTest, ResetAndVerifyOutcomes) {
  struct Case {
    bool reset;
    uint32 outcome;
    const char* line;
  } cases[] = {
      {true, 1, "Reset node succeeded"},
      {false, 1, "Verify Routing Tables succeeded"},
      {true, 8, "Reset Node Failed: invalid Trellan address specified"},
      {false, 8, "Verify Routing Tables failed: invalid Trellan address specified"},
      {true, 2, "Reset Node Failed: invalid login"},
      {false, 7, "Verify Routing Tables failed: transaction not supported"},
      {true, 0, "Reset Node Failed: unknown failure"},
      {true, 9, "Reset Node Failed: unknown failure"},
  };
  for (const Case& c : cases) {
    host.log.clear();
    node.reset_node(c.reset);
    ASSERT_TRUE(node.is_resetting());
    node.reset_node(!c.reset);  // one at a time
    node.on_complete(static_cast<Mirex::TnRouter::RouterResetter*>(nullptr), c.outcome);
    EXPECT_FALSE(node.is_resetting());
    EXPECT_EQ(host.log, (std::vector<std::string>{
                            c.reset ? "Failed to start verify routing tables: Transaction already pending"
                                    : "Failed to start resetting router: Transaction already pending",
                            c.line}));
  }
  host.log.clear();
  node.fail_resetter = true;
  node.reset_node(true);
  EXPECT_FALSE(node.is_resetting());
  EXPECT_EQ(host.log, (std::vector<std::string>{"Failed to start resetting router: not connected"}));
}

TEST_F(NodeActionsTest, SeriesOfFourWithOneFailureEndsWithTheStatisticsBlock) {
  std::vector<std::string> dialog;
  int finished = 0;
  node.on_ping_log = [&](const std::string& stamp, const std::string& text) { dialog.push_back(stamp + " " + text); };
  node.on_pinging_finished = [&] { ++finished; };
  ASSERT_TRUE(node.start_pinging(4, 1000, 250, false, 0));
  EXPECT_FALSE(node.start_pinging(4, 1000, 250, false, 0));
  Mirex::TnRouter::Pinger* pinger = nullptr;
  node.on_complete(pinger, 1, 40, 1000);
  loop.advance(249);
  EXPECT_EQ(node.pings_started, 1);
  loop.advance(1);  // the delay passed: the next ping
  EXPECT_EQ(node.pings_started, 2);
  node.on_complete(pinger, 10, 0, 0);
  loop.advance(250);
  node.on_complete(pinger, 1, 42, 1000);
  loop.advance(250);
  node.on_complete(pinger, 1, 44, 1000);
  EXPECT_EQ(node.pings_started, 4);
  EXPECT_FALSE(node.is_pinging());
  EXPECT_EQ(finished, 1);
  const std::vector<std::string> expected = {
      "Failed to start pinging: Ping transaction in progress.",
      "Reply from 5: bytes=1000 time=40 msec",
      "Pinging 5  Ping failed: Unreachable node",
      "Reply from 5: bytes=1000 time=42 msec",
      "Reply from 5: bytes=1000 time=44 msec",
      "Ping statistics for 5:\n"
      "     Packets: Sent = 4,   Received = 3,   Lost = 1 (25% loss),\n"
      "Approximate round trip times in milli-seconds:\n"
      "     Minimum = 40ms,   Maximum = 44ms,   Average = 42ms"};
  EXPECT_EQ(host.log, expected);
  ASSERT_EQ(dialog.size(), expected.size());
  EXPECT_EQ(dialog.back(), "12:00:00.000 " + expected.back());
}

TEST_F(NodeActionsTest, AllFailedCountZeroAndStopBeforeAResult) {
  Mirex::TnRouter::Pinger* pinger = nullptr;
  ASSERT_TRUE(node.start_pinging(2, 100, 0, false, 0));
  node.on_complete(pinger, 9, 0, 0);
  loop.run_until_idle();
  node.on_complete(pinger, 4, 0, 0);
  EXPECT_EQ(host.log[0], "Pinging 5  Ping failed: Corrupt echo");
  EXPECT_EQ(host.log[1], "Pinging 5  Ping failed: invalid server permissions");
  EXPECT_EQ(host.log[2],
            "Ping statistics for 5:\n"
            "     Packets: Sent = 2,   Received = 0,   Lost = 2 (100% loss),\n"
            "Approximate round trip times in milli-seconds:\n"
            "     Minimum = 0ms,   Maximum = 0ms,   Average = 0ms");

  // A count of 0 still sends one ping.
  host.log.clear();
  ASSERT_TRUE(node.start_pinging(0, 100, 0, false, 0));
  node.on_complete(pinger, 1, 7, 100);
  EXPECT_FALSE(node.is_pinging());
  EXPECT_EQ(host.log.size(), 2u);

  // Stopped before any result: no statistics, the dialog still told.
  int finished = 0;
  node.on_pinging_finished = [&] { ++finished; };
  host.log.clear();
  ASSERT_TRUE(node.start_pinging(3, 100, 0, false, 0));
  node.stop_pinging();
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(finished, 1);

  // A pinger that cannot start ends the series at once.
  node.fail_pinger = true;
  EXPECT_FALSE(node.start_pinging(3, 100, 0, false, 0));
  EXPECT_EQ(host.log.back(), "Failed to start pinging: pinger refused");
}

TEST_F(NodeActionsTest, HeldLinkFailedHoldAndAHoldEndedLater) {
  ASSERT_TRUE(node.start_pinging(2, 100, 0, true, 0));
  EXPECT_TRUE(node.is_holding_link());
  EXPECT_EQ(node.pings_started, 0);  // the first ping waits for the hold
  node.on_started(static_cast<Mirex::TnRouter::CommResourceManager*>(nullptr));
  EXPECT_EQ(node.pings_started, 1);
  EXPECT_EQ(host.log.back(), "Started managing router connection.");
  // The server ends the hold while the pings go on: no second start.
  node.on_failure(static_cast<Mirex::TnRouter::CommResourceManager*>(nullptr), 6);
  EXPECT_EQ(node.pings_started, 1);
  EXPECT_TRUE(node.is_pinging());
  node.stop_pinging();
  EXPECT_FALSE(node.is_holding_link());

  // A hold that fails: text 37, then the pings all the same.
  host.log.clear();
  ASSERT_TRUE(node.start_pinging(1, 100, 0, true, 0));
  node.on_failure(static_cast<Mirex::TnRouter::CommResourceManager*>(nullptr), 3);
  EXPECT_EQ(host.log, (std::vector<std::string>{"Failed to start managing router connection"}));
  EXPECT_EQ(node.pings_started, 2);
  node.stop_pinging();

  // A hold that cannot even start.
  host.log.clear();
  node.fail_holder = true;
  ASSERT_TRUE(node.start_pinging(1, 100, 0, true, 0));
  EXPECT_EQ(host.log, (std::vector<std::string>{"Failed to start managing router connection"}));
  EXPECT_EQ(node.pings_started, 3);
}

}  // namespace
