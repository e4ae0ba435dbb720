// The network tracker against the stand-in server over TCP, on the headless
// loop with a manual clock: one scenario recorded as an event log and
// compared with network_tracker_golden.txt. Built-in world: Router_1 (7,
// named after its port TrellanPort_1) with North_Field (8) and South_Field
// (9) right below it, each linked to it; Weir (5) is a station elsewhere.
#include "qel/messaging/clients/network_tracker.h"
#include "qel/platform/mirex_standin_trellan.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Mirex::TnRouter::NetworkTracker;
using Mirex::TnRouter::NetworkTrackerClient;
using Mirex::TnRouter::NetworkTrackerNode;

std::string show(const NetworkTrackerNode& n) {
  std::string s = std::to_string(n.address);
  if (n.is_router) s += " router";
  if (n.is_this_router) s += " this";
  if (n.device) {
    StrAsc name;
    s += " " + std::string(n.device->get_name().to_utf8(name).c_str());
  }
  return s;
}

// Writes every event as one line; a failure also notes the tracker's state
// at that moment.
class Recorder : public NetworkTrackerClient {
public:
  void on_started(NetworkTracker*) override { log.push_back("started"); }
  void on_failure(NetworkTracker* t, uint32 code) override {
    log.push_back("failure " + std::to_string(code) + " in state " + std::to_string(t->get_tracker_state()));
  }
  void on_node_added(NetworkTracker*, const NetworkTrackerNode& n) override { log.push_back("node+ " + show(n)); }
  void on_node_deleted(NetworkTracker*, const NetworkTrackerNode& n) override { log.push_back("node- " + show(n)); }
  void on_node_changed(NetworkTracker*, const NetworkTrackerNode& n) override { log.push_back("node~ " + show(n)); }
  void on_link_added(NetworkTracker*, const NetworkTrackerNode& a, const NetworkTrackerNode& b, uint32 ms,
                     bool is_static) override {
    log.push_back(link("link+", a, b) + " " + std::to_string(ms) + (is_static ? " static" : " dynamic"));
  }
  void on_link_deleted(NetworkTracker*, const NetworkTrackerNode& a, const NetworkTrackerNode& b) override {
    log.push_back(link("link-", a, b));
  }
  void on_link_changed(NetworkTracker*, const NetworkTrackerNode& a, const NetworkTrackerNode& b, uint32 ms,
                       bool is_static) override {
    log.push_back(link("link~", a, b) + " " + std::to_string(ms) + (is_static ? " static" : " dynamic"));
  }
  static std::string link(const char* what, const NetworkTrackerNode& a, const NetworkTrackerNode& b) {
    return std::string(what) + " " + std::to_string(a.address) + "-" + std::to_string(b.address);
  }
  std::vector<std::string> log;
};

class NetworkTrackerTest : public msgtest::ServerFixture {
protected:
  NetworkTrackerTest() {
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
  }
  ~NetworkTrackerTest() override { Qel::Event::set_dispatcher(nullptr); }

  void start(NetworkTracker& tracker, const std::u16string& router) {
    log_on(tracker);
    tracker.set_router_name(router);
    auto r = new_router();
    tracker.start(&client, r);
  }
  // Runs until the log has grown to n lines, then a little longer so that
  // any event too many shows.
  bool settle(std::size_t n) {
    const bool reached = run_until([&] { return client.log.size() >= n; });
    loop.run_until([] { return false; }, 150);
    return reached;
  }
  void tick() {
    clock->advance(NetworkTracker::list_interval_ms);
    loop.run_until([] { return false; }, 150);
  }
  Recorder client;
};

TEST_F(NetworkTrackerTest, ScenarioMatchesTheGoldenEventLog) {
  NetworkTracker tracker;
  start(tracker, u"TrellanPort_1");
  // Gathering is silent; then every node, every link, started.
  ASSERT_TRUE(settle(6));
  client.log.push_back("# a named node behind North_Field: a static link at the next list");
  ASSERT_TRUE(qel::mirex::add_trellan_node(server, "TrellanPort_1", {20, 8, 150, "Weir"}));
  tick();
  client.log.push_back("# the same pair reported by the router: dynamic from then on");
  ASSERT_TRUE(qel::mirex::change_trellan_link(server, "TrellanPort_1", 1, {8, 8, false, 20, 5, false, 160}));
  settle(0);
  client.log.push_back("# the node leaves the list: its links first, then the node");
  ASSERT_TRUE(qel::mirex::remove_trellan_node(server, "TrellanPort_1", 20));
  tick();
  client.log.push_back("# a device renamed");
  ASSERT_TRUE(server.rename_device("North_Field", "North_Ridge"));
  settle(0);
  client.log.push_back("# South_Field's Trellan address (setting 55) changes: listed again");
  ASSERT_TRUE(qel::mirex::set_station_address(server, "South_Field", 33));
  settle(0);
  client.log.push_back("# the router's own node stays, though no list names it");
  tick();
  NetworkTrackerNode own;
  EXPECT_TRUE(tracker.get_node(7, own));
  client.log.push_back("# the next node list is refused as unsupported: the tracker has finished first");
  server.fail_next(501, 1);
  tick();

  std::ifstream in("network_tracker_golden.txt");
  ASSERT_TRUE(in) << "network_tracker_golden.txt";
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  std::ostringstream got;
  for (auto& line : client.log) got << line << "\n";
  EXPECT_EQ(client.log, golden) << got.str();
  EXPECT_EQ(tracker.get_tracker_state(), NetworkTracker::state_tracker_standby);
  EXPECT_TRUE(tracker.get_nodes().empty());
}

// A router link that reaches the far end of a static link another way
// retires the static link; a deleted router link is reported and the nodes
// listed again.
TEST_F(NetworkTrackerTest, RouterLinksRetireStaticLinks) {
  NetworkTracker tracker;
  start(tracker, u"TrellanPort_1");
  ASSERT_TRUE(settle(6));
  ASSERT_TRUE(qel::mirex::add_trellan_node(server, "TrellanPort_1", {20, 8, 150, "Weir"}));
  tick();
  client.log.clear();
  const qel::mirex::StandInTrellanLink south_weir{9, 9, false, 20, 5, false, 30};
  ASSERT_TRUE(qel::mirex::change_trellan_link(server, "TrellanPort_1", 1, south_weir));
  settle(2);
  ASSERT_TRUE(qel::mirex::change_trellan_link(server, "TrellanPort_1", 2, south_weir));
  settle(3);
  // Weir keeps no link, and being named it gets its static link again at
  // the list that follows the deletion.
  EXPECT_EQ(client.log, (std::vector<std::string>{"link+ 9-20 30 dynamic", "link- 8-20", "link- 9-20",
                                                  "link+ 8-20 150 static"}));
}

TEST_F(NetworkTrackerTest, UnknownRouterFailsWithCode4) {
  NetworkTracker tracker;
  start(tracker, u"Nowhere");
  ASSERT_TRUE(settle(1));
  EXPECT_EQ(client.log, std::vector<std::string>{"failure 4 in state 0"});
}

TEST_F(NetworkTrackerTest, DroppedRouterFinishesTheTracker) {
  NetworkTracker tracker;
  start(tracker, u"TrellanPort_1");
  ASSERT_TRUE(settle(6));
  client.log.clear();
  ASSERT_TRUE(qel::mirex::drop_trellan_router(server, "TrellanPort_1"));
  ASSERT_TRUE(settle(1));
  // The router session's close arrives before the links enumeration's stop
  // is handed on: a session failure, and nothing after it.
  EXPECT_EQ(client.log, std::vector<std::string>{"failure 5 in state 0"});
}

TEST_F(NetworkTrackerTest, StartChecksStateClientAndRouterName) {
  NetworkTracker tracker;
  auto r = new_router();
  EXPECT_THROW(tracker.start(nullptr, r), std::invalid_argument);
  try {
    tracker.start(&client, r);
    FAIL() << "no router name";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Trellan Router name not specified");
  }
  EXPECT_EQ(tracker.get_tracker_state(), NetworkTracker::state_tracker_standby);
  start(tracker, u"TrellanPort_1");
  EXPECT_THROW(tracker.start(&client, r), Mirex::ClientBase::exc_invalid_state);
}

}  // namespace
