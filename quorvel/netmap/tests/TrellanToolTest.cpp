// The Trellan tool against the stand-in: routers with their nodes and links,
// link bookkeeping, the found-address text, neighbour searches (timed stop
// on an injected clock, "still running", refusal, closed session), protocol
// identification and default-settings replies.
#include "NetmapRig.h"

#include "quorvel/netmap/TrellanTool.h"

#include "qel/platform/mirex_standin_options.h"

using namespace netmaptest;

namespace {

const char* kWorld = R"J({"settings": {"11": 20},
  "devices": [
    {"type": 45, "id": 20, "name": "COM1"},
    {"type": 18, "id": 1, "name": "L1", "parent": "COM1"},
    {"type": 18, "id": 2, "name": "L2", "parent": "COM1"},
    {"type": 18, "id": 10, "name": "L10", "parent": "COM1"},
    {"type": 45, "id": 30, "name": "__global__"},
    {"type": 18, "id": 3, "name": "L3", "parent": "__global__"}],
  "serverComputer": {"neighbours": {"COM1": [7]}, "protocols": {
    "L10": {"statuses": [1, 2], "outcome": 2, "protocol": 6, "address": 10, "model": 7},
    "L2": {"hold": true}, "L1": {"hold": true}}}})J";

struct Tool : ::testing::Test {
    // The rig's one loop runs on a clock that moves only when a test moves
    // it: the stand-in's replies and the tool's timers share that loop.
    Rig rig{false, kWorld, std::make_shared<qel::platform::ManualClock>(1000)};
    TTrellanTool tool;
    std::vector<std::string> events, stops;
    void SetUp() override {
        tool.OnRouterAdded = [this](void*, const std::string& n) { events.push_back("router+ " + n); };
        tool.OnRouterDeleted = [this](void*, const std::string& n) { events.push_back("router- " + n); };
        tool.OnNodeAdded = [this](void*, const std::string& r, const TNode& n) { events.push_back(r + " node+ " + n.ToString()); };
        tool.OnNodeDeleted = [this](void*, const std::string& r, const TNode& n) { events.push_back(r + " node- " + n.ToString()); };
        tool.OnLinkAdded = [this](void*, const std::string& r, const TLink& l) { events.push_back(r + " link+ " + l.ToString()); };
        tool.OnLinkDeleted = [this](void*, const std::string& r, const TLink& l) { events.push_back(r + " link- " + l.ToString()); };
        tool.OnLinkChanged = [this](void*, const std::string& r, const TLink& l) {
            events.push_back(r + " link~ " + l.ToString() + " " + std::to_string(l.WorstCaseReponseTime));
        };
        tool.OnFindNeighborsStopped = [this](void*, std::uint32_t reason, const std::string& port, const std::string& text) {
            stops.push_back("stopped " + std::to_string(reason) + " " + port + " [" + text + "]");
        };
        tool.SetServerConnection(&rig.conn);
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return tool.getLinkCount("COM1") > 0 && tool.RouterSession("__global__"); }));
        rig.Settle();
        // Each router as these tests want it, whatever the stand-in's routers
        // share: COM1 links 20 - 1, 20 - 2, 20 - 10; "__global__" 30 - 3.
        Reset("COM1", {"0014 00000014 FF" "0001 00000001 00" "00000000", "0014 00000014 FF" "0002 00000002 00" "00000000",
                       "0014 00000014 FF" "000A 0000000A 00" "00000000"});
        Reset("__global__", {"001E 0000001E FF" "0003 00000003 00" "00000000"});
        events.clear();
    }
    // A link notification (509) with the layout's bytes: both ends (address,
    // object id, router flag), then the worst-case response time.
    void Notify(std::uint32_t kind, const std::string& linkHex, const std::string& router = "COM1") {
        Msg m(509, linkHex);
        tool.RouterSession(router)->doTrellanLinksEnumerateLinksNotification(1, kind, m);
    }
    void Reset(const std::string& router, const std::vector<std::string>& links) {
        while (tool.getLinkCount(router) > 0) {
            TLink l = *tool.getLink(router, 0);
            tool.RouterSession(router)->DeleteLink(l, false);
        }
        for (auto& l : links) Notify(1, l, router);
    }
};

}  // namespace

TEST_F(Tool, RoutersNodesAndLinks) {
    EXPECT_EQ(tool.getRouters(), "COM1\r\n__global__\r\n");
    EXPECT_EQ(tool.trellanComputerId(), 20u);
    EXPECT_EQ(tool.getNodes("COM1"), "1:1\r\n10:10\r\n2:2\r\n20:20\r\n");
    EXPECT_EQ(tool.getLinks("__global__"), "30:30 - 3:3\r\n");
    EXPECT_EQ(tool.getLinkCount("COM1"), 3);
    EXPECT_EQ(tool.getNodes("nowhere"), "");
    EXPECT_EQ(tool.getNode("nowhere", 0), nullptr);
    ASSERT_NE(tool.getNode("COM1", 3), nullptr);
    EXPECT_TRUE(tool.getNode("COM1", 3)->isRouter);

    // 7 - 10 added, 7 - 2 added; deleting 7 - 10 keeps node 7.
    Notify(1, "0007 00000007 00" "000A 0000000A 00" "00000064");
    Notify(1, "0007 00000007 00" "0002 00000002 00" "00000064");
    Notify(2, "0007 00000007 00" "000A 0000000A 00" "00000000");
    Notify(3, "0007 00000007 00" "0002 00000002 00" "000000C8");
    Notify(3, "0008 00000008 00" "0002 00000002 00" "00000001");   // a change of an unknown link adds it
    Notify(2, "0007 00000007 00" "0002 00000002 00" "00000000");
    EXPECT_EQ(events, (std::vector<std::string>{
        // A change is a delete and an add: node 7, used by no other link, goes and comes back.
        "COM1 node+ 7", "COM1 link+ 7 - 10", "COM1 link+ 7 - 2", "COM1 link- 7 - 10",
        "COM1 node- 7", "COM1 node+ 7", "COM1 link~ 7 - 2 200",
        "COM1 node+ 8", "COM1 link+ 8 - 2", "COM1 node- 7", "COM1 link- 7 - 2"}));
    EXPECT_EQ(tool.getLinks("COM1"), "20:20 - 1:1\r\n20:20 - 10:10\r\n20:20 - 2:2\r\n8:8 - 2:2\r\n");

    Msg removed(194, "00000004 0043004F004D0031");
    tool.EnumerateTrellanRouterNamesNotification(1, 2, removed);
    EXPECT_EQ(events.back(), "router- COM1");
    EXPECT_EQ(tool.getRouters(), "__global__\r\n");
}

TEST_F(Tool, FoundAddresses) {
    // Key order compares texts; the computer's own address (20) and the
    // address to leave out are not offered.
    EXPECT_EQ(tool.FoundAddresses("COM1", 1), "10, 2");
    EXPECT_EQ(tool.FoundAddresses("COM9", 1), "");
    Msg settings(102, "00000002" "0000000C 00000001 FF" "00000063 00000003 010203");
    int changed = 0;
    tool.OnSettingsChanged = [&](void*) { ++changed; };
    tool.SettingsNotification(settings);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(tool.useGlobalTrellanRouter());
    EXPECT_EQ(tool.FoundAddresses("COM1", 1), "3, 30");   // "__global__" whatever the port
}

TEST_F(Tool, NeighbourSearches) {
    ASSERT_TRUE(tool.FindTrellanNeighbors("COM1", 1, 0));
    EXPECT_FALSE(tool.FindTrellanNeighbors("COM1", 1, 0));   // one search per port
    EXPECT_FALSE(tool.stopFindingTrellanNeighbors("COM9", 0));
    rig.Settle();
    qel::mirex::StandInServer& s = rig.stand();
    ASSERT_TRUE(s.stop_neighbour_search("COM1", 5));   // still running: nothing ends
    rig.Settle();
    EXPECT_TRUE(stops.empty());
    ASSERT_TRUE(s.stop_neighbour_search("COM1", 4));
    ASSERT_TRUE(rig.Until([&] { return !stops.empty(); }));
    EXPECT_EQ(stops.back(), "stopped 4 COM1 [10, 2, 7]");   // the neighbour found became a node
    EXPECT_NE(tool.getNodes("COM1").find("7:0\r\n"), std::string::npos);
    EXPECT_EQ(tool.DeviceSessionOf("COM1"), nullptr);

    // A stop asked for now, a closed session and a refusal.
    ASSERT_TRUE(tool.FindTrellanNeighbors("COM1", 0, 0));
    rig.Settle();
    ASSERT_TRUE(tool.stopFindingTrellanNeighbors("COM1", 0));
    ASSERT_TRUE(rig.Until([&] { return stops.size() == 2; }));
    EXPECT_EQ(stops.back(), "stopped 1 COM1 [1, 10, 2, 7]");

    ASSERT_TRUE(tool.FindTrellanNeighbors("COM1", 0, 0));
    rig.Settle();
    EXPECT_GE(s.close_device_sessions("COM1"), 1u);
    ASSERT_TRUE(rig.Until([&] { return stops.size() == 3; }));
    EXPECT_EQ(stops.back(), "stopped 99 COM1 []");

    ASSERT_TRUE(tool.FindTrellanNeighbors("COM1", 0, 0));
    Msg rejected(1012, "00000000");
    tool.DeviceSessionOf("COM1")->doMessageRejected(1, "unsupported", rejected);
    EXPECT_EQ(stops.back(), "stopped 999999 COM1 []");
    rig.Settle();
}

// The stop timer sends the stop 5000 ms later on the loop's clock.
TEST_F(Tool, TimedStopOnTheInjectedClock) {
    ASSERT_TRUE(tool.FindTrellanNeighbors("COM1", 1, 0));
    ASSERT_TRUE(tool.stopFindingTrellanNeighbors("COM1", 5000));
    // The search runs at the stand-in: its neighbour 7 has become a node.
    ASSERT_TRUE(rig.Until([&] { return tool.getNodes("COM1").find("7:0\r\n") != std::string::npos; }));
    trellantool::TDeviceProxy* session = tool.DeviceSessionOf("COM1");
    ASSERT_NE(session, nullptr);
    rig.loop.advance(4999);
    EXPECT_TRUE(session->QelTimerStop.Enabled());  // no stop sent yet
    EXPECT_TRUE(stops.empty());
    rig.loop.advance(1);  // the stop goes out; its answer frees the session
    ASSERT_TRUE(rig.Until([&] { return !stops.empty(); }));
    EXPECT_EQ(stops.back(), "stopped 1 COM1 [10, 2, 7]");
}

TEST_F(Tool, ProtocolIdentificationAndDefaults) {
    std::vector<std::string> seen;
    tool.OnIdentifyProtocolStatus = [&](void*, const std::string& d, std::uint32_t s) {
        seen.push_back(d + " status " + std::to_string(s));
    };
    tool.OnIdentifyProtocolStopped = [&](void*, const std::string& d, std::uint32_t o, std::uint32_t p,
                                         std::uint32_t a, std::uint32_t m) {
        seen.push_back(d + " " + std::to_string(o) + " " + std::to_string(p) + " " + std::to_string(a) + " " + std::to_string(m));
    };
    EXPECT_TRUE(tool.identifyLoggerProtocol("L10"));
    ASSERT_TRUE(rig.Until([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"L10 status 1", "L10 status 2", "L10 2 6 10 7"}));
    EXPECT_FALSE(tool.StopIdentifyLoggerProtocol("L10"));   // its session is gone

    EXPECT_TRUE(tool.identifyLoggerProtocol("L2"));
    EXPECT_TRUE(tool.identifyLoggerProtocol("L2"));   // already running: nothing more is sent
    rig.Settle();
    EXPECT_TRUE(tool.StopIdentifyLoggerProtocol("L2"));
    ASSERT_TRUE(rig.Until([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen.back(), "L2 3 0 0 0");

    EXPECT_TRUE(tool.identifyLoggerProtocol("L1"));
    rig.stand().close_device_sessions("L1");
    ASSERT_TRUE(rig.Until([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen.back(), "L1 99 99 99 99");

    // One session that searches and identifies: its end stops both, once each.
    EXPECT_TRUE(tool.identifyLoggerProtocol("L2"));
    ASSERT_TRUE(tool.FindTrellanNeighbors("L2", 0, 0));
    ASSERT_NE(tool.DeviceSessionOf("L2"), nullptr);
    tool.DeviceSessionOf("L2")->doSessionClosed(0, "closed");
    EXPECT_EQ(seen.back(), "L2 99 99 99 99");
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.back(), "stopped 99 L2 []");
    EXPECT_EQ(tool.DeviceSessionOf("L2"), nullptr);
    const std::size_t seenAfterClose = seen.size();
    rig.Settle();
    EXPECT_EQ(seen.size(), seenAfterClose);

    std::vector<std::string> defaults;
    tool.OnDefaultSettings = [&](void*, TOvsDevType t, std::uint32_t outcome, TQelMsg*) {
        defaults.push_back(std::to_string(static_cast<int>(t)) + " " + std::to_string(outcome));
    };
    tool.listDefaultSettings({});
    tool.listDefaultSettings({TOvsDevType::ldiLX104, TOvsDevType::ldiTrellanPort});
    ASSERT_TRUE(rig.Until([&] { return defaults.size() == 1; }));
    EXPECT_EQ(defaults[0].substr(0, 3), "44 ");
    Msg stray(186, "");
    tool.listDeviceDefaultSettingsAck(123456, 1, stray);
    EXPECT_EQ(defaults.back(), "0 1");
}

TEST(TrellanLink, CountsAreBoundedByTheMessage) {
    // Not connected: the router session cannot be made; the record readers
    // stop at the end of a short message.
    Msg m(508, "0001");
    TLink link;
    link.Read(m);
    EXPECT_EQ(link.node1.trellanID, 1u);
    EXPECT_EQ(link.node2.trellanID, 0u);
}
