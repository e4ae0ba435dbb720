// The graph model over recorded tracker events: what is drawn, labelled and
// logged, and when a node goes (at once, or by the 5 s sweep once its
// dialog has closed).
#include "trellangraph/graph_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using TrellanGraph::GraphLink;
using TrellanGraph::GraphModel;
using TrellanGraph::GraphNode;
using TrellanGraph::TrackerNode;

// Records what the canvas would do, one line per call.
class RecordingView : public TrellanGraph::GraphModelView {
public:
  void node_shape_added(const GraphNode& n, bool green) override {
    calls.push_back("node+ " + std::to_string(n.record.address) + " '" + n.label + "'" + (green ? " green" : ""));
  }
  void node_shape_changed(const GraphNode& n) override {
    calls.push_back("node~ " + std::to_string(n.record.address) + " '" + n.label + "'");
  }
  void node_shape_removed(uint16 address) override { calls.push_back("node- " + std::to_string(address)); }
  void link_shape_added(const GraphLink& l) override {
    calls.push_back("link+ " + std::to_string(l.start) + "-" + std::to_string(l.end));
  }
  void link_shape_changed(const GraphLink& l) override {
    calls.push_back("link~ " + std::to_string(l.start) + "-" + std::to_string(l.end) + " " + std::to_string(l.metric) +
                    (l.is_static ? " static" : ""));
  }
  void link_shape_removed(const GraphLink& l) override {
    calls.push_back("link- " + std::to_string(l.start) + "-" + std::to_string(l.end));
  }
  bool node_dialog_shown(uint16 address) override { return dialogs.count(address) != 0; }
  void add_log_message(const std::string& text) override { log.push_back(text); }
  void request_layout() override { ++layouts; }

  std::vector<std::string> calls;
  std::vector<std::string> log;
  std::set<uint16> dialogs;
  int layouts = 0;
};

TrackerNode recorded_node(uint16 address, bool router = false, bool server = false, const char* station = nullptr,
                 uint32 type = 41) {
  TrackerNode n;
  n.address = address;
  n.is_router = router;
  n.is_this_router = server;
  if (station != nullptr) {
    n.device = Qel::SharedPtr<Mirex::Orvane::DeviceMapperHelpers::Device>(
        new Mirex::Orvane::DeviceMapperHelpers::Device(100 + address, type));
    n.device->set_name(StrUni(station));
  }
  return n;
}

class GraphModelTest : public ::testing::Test {
protected:
  std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(1000);
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scoped{loop};
  RecordingView view;
  GraphModel model{view};
  const TrackerNode server = recorded_node(7, true, true);
  const TrackerNode weir = recorded_node(20, false, false, "Weir \"Q\" <\\>");
  const TrackerNode far = recorded_node(30, true);
};

TEST_F(GraphModelTest, ServerDrawnAtOnceOthersWithTheirFirstLink) {
  model.on_node_added(recorded_node(20));  // not the server's: waits for a link
  model.on_node_added(server);
  model.on_link_added(server, weir, 40, false);
  model.on_link_added(far, weir, 50, true);
  const std::vector<std::string> calls = {"node+ 7 ' [7]  ' green",
                                          "node+ 20 ' [20] Weir \"Q\" <\\> '",
                                          "link+ 7-20",
                                          "node+ 30 ' [30] '",
                                          "link+ 30-20"};
  EXPECT_EQ(view.calls, calls);
  // Lower address first, each with its own type word.
  const std::vector<std::string> log = {"dynamic link added from 7(router) to 20(leaf) with 40 msec",
                                        "static link added from 20(leaf) to 30(router) with 50 msec"};
  EXPECT_EQ(view.log, log);
  ASSERT_NE(model.find_link(20, 30), nullptr);
  EXPECT_EQ(model.find_link(20, 30)->other_end(20), 30);
  EXPECT_EQ(model.find_link(20, 30)->other_end(99), 0);
  EXPECT_EQ(view.layouts, 2);
}

TEST_F(GraphModelTest, ChangedLinksAndNodes) {
  model.on_node_added(server);
  model.on_link_added(server, weir, 40, false);
  view.log.clear();
  view.calls.clear();
  model.on_link_changed(weir, server, 45, true);
  // A link not on the canvas is added first, with its own line.
  model.on_link_changed(server, far, 60, false);
  const std::vector<std::string> log = {"link changed from 7(router) to 20(leaf) from 40 to 45 msec",
                                        "dynamic link added from 7(router) to 30(router) with 60 msec",
                                        "link changed from 7(router) to 30(router) from 60 msec"};
  EXPECT_EQ(view.log, log);
  EXPECT_EQ(view.calls.front(), "link~ 7-20 45 static");

  TrackerNode renamed = recorded_node(20, true, false, "Wehr");
  model.on_node_changed(renamed);
  model.on_node_changed(recorded_node(99));  // not drawn: nothing
  EXPECT_EQ(view.calls.back(), "node~ 20 ' [20] Wehr '");
  EXPECT_TRUE(model.find_node(20)->record.is_router);
}

TEST_F(GraphModelTest, NodeLosingItsLastLinkGoesUnlessItIsTheServers) {
  model.on_node_added(server);
  model.on_link_added(server, weir, 40, false);
  model.on_link_added(weir, far, 50, false);
  model.route_start = 20;
  model.route_end = 30;
  view.calls.clear();
  view.log.clear();
  model.on_link_deleted(far, weir);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"link- 20-30", "node- 30"}));
  EXPECT_EQ(view.log, (std::vector<std::string>{"link deleted from 20 to 30"}));
  EXPECT_EQ(model.route_end, 20);  // the start moved into the end
  EXPECT_EQ(model.route_start, 0);

  model.on_link_deleted(server, weir);
  EXPECT_EQ(model.find_node(20), nullptr);
  ASSERT_NE(model.find_node(7), nullptr);  // the server's node stays
  // A deletion of a node that is not the server's changes nothing.
  model.on_link_added(server, weir, 40, false);
  view.calls.clear();
  model.on_node_deleted(weir);
  EXPECT_TRUE(view.calls.empty());
  // The server's node deleted: its links logged and removed, then the node.
  model.on_node_deleted(server);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"link- 7-20", "node- 7"}));
  EXPECT_EQ(view.log.back(), "link deleted from 7 to 20");
}

TEST_F(GraphModelTest, RemovalRefusedWhileADialogIsShownDoneByTheSweep) {
  model.on_node_added(server);
  model.on_link_added(server, weir, 40, false);
  model.on_link_added(server, far, 40, false);
  view.dialogs.insert(20);
  model.on_link_deleted(server, weir);
  ASSERT_NE(model.find_node(20), nullptr);
  EXPECT_TRUE(model.is_sweep_armed());
  loop.advance(GraphModel::sweep_ms);
  ASSERT_NE(model.find_node(20), nullptr);  // still shown
  view.dialogs.clear();
  loop.advance(GraphModel::sweep_ms - 1);
  ASSERT_NE(model.find_node(20), nullptr);
  loop.advance(1);
  EXPECT_EQ(model.find_node(20), nullptr);
  EXPECT_FALSE(model.is_sweep_armed());
  // The sweep never takes nodes it was not asked to remove.
  ASSERT_NE(model.find_node(7), nullptr);
  ASSERT_NE(model.find_node(30), nullptr);

  // A kept node that gets a link again stays.
  view.dialogs.insert(30);
  model.on_link_deleted(server, far);
  model.on_link_added(weir, far, 10, false);
  view.dialogs.clear();
  loop.advance(GraphModel::sweep_ms);
  EXPECT_NE(model.find_node(30), nullptr);
  EXPECT_TRUE(model.pending_removals().empty());

  model.clear();
  EXPECT_TRUE(model.nodes().empty());
  EXPECT_TRUE(model.links().empty());
}

}  // namespace
