// The Trellan network each router sees, its hooks, router names and the
// session kinds, raw frames written from the message layouts. World
// (trellan_network_world.json): port Port (1) with router Rtr (2, named
// "Port") whose network has St at 20 (40 ms), Far at 30 and a nameless node
// at 31, both through 20, and the links 2-20 and 20-30; port Radio (5) with
// router Rtr2 (6, named "Radio") and an empty network.
#include "peer.h"

#include "qel/platform/mirex_standin_trellan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace wire;
using qel::mirex::StandInServer;

namespace {

const char* const kPort = "00000004 0050006F00720074";   // "Port"

class TrellanNetwork : public ::testing::Test {
protected:
    void start(const char* world)
    {
        qel::mirex::StandInOptions o = test_world(false);
        o.world_file = world;
        std::string err;
        ASSERT_TRUE(server.start(o, &err)) << err;
        peer = make_peer(Transport::InProcess, server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
    }
    // Router session 2 on the router of that name (hex wide string).
    void open_router(const std::string& name, const std::string& address)
    {
        peer->send("00000001 000000C5 00000001 " + name + " 00000002");
        EXPECT_EQ(peer->next(), h("00000001 000000C6 00000001 00000001"));
        EXPECT_EQ(peer->next(), h("00000002 00000208 00001388"));
        EXPECT_EQ(peer->next(), h("00000002 00000209 " + address));
    }
    std::string ask(const std::string& frame)
    {
        peer->send(frame);
        return peer->next();
    }
    static std::string h(const std::string& text) { return show(hex(text)); }
    StandInServer server;
    std::unique_ptr<Peer> peer;
};

TEST_F(TrellanNetwork, RouterListsItsOwnNodesAndLinks)
{
    start("trellan_network_world.json");
    peer->send("00000001 000000C0 00000008");
    EXPECT_EQ(peer->next(), h("00000001 000000C1 00000008 00000001"));
    EXPECT_EQ(peer->next(), h(std::string("00000001 000000C2 00000008 00000001 ") + kPort));
    EXPECT_EQ(peer->next(), h("00000001 000000C2 00000008 00000001 00000005 0052006100640069006F"));
    open_router(kPort, "0002");
    EXPECT_EQ(ask("00000002 000001F5 00000009"),
              h("00000002 000001F6 00000009 00000003 0014 0014 00000028 00000002 00530074"
                " 001E 0014 0000005A 00000003 004600610072 001F 0014 0000005F 00000000"));
    EXPECT_EQ(ask("00000002 000001FB 0000000A"),
              h("00000002 000001FC 0000000A 00000002 0002 00000002 FF 0014 00000003 00 00000028"
                " 0014 00000003 00 001E 00000004 00 00000032"));
    // Stations carry their node address (55) and router name (86); the
    // router its address (55, 79).
    EXPECT_EQ(server.device_setting("St", 55), hex("0014"));
    EXPECT_EQ(server.device_setting("Far", 86), hex(kPort));
    EXPECT_EQ(server.device_setting("Rtr", 79), hex("0002"));
    // A router's own device name is not its name; a second router sees its own network.
    EXPECT_EQ(ask("00000001 000000C5 00000003 00000003 005200740072 00000003"), h("00000001 000000C6 00000003 00000002"));
    peer->send("00000001 000000B6 00000004 0006 00000004");
    EXPECT_EQ(peer->next(), h("00000001 000000B7 00000004 00000001"));
    ASSERT_TRUE(peer->frame());
    ASSERT_TRUE(peer->frame());
    EXPECT_EQ(ask("00000004 000001F5 0000000B"), h("00000004 000001F6 0000000B 00000000"));
}

TEST_F(TrellanNetwork, HooksChangeLinksNodesAndStationAddresses)
{
    start("trellan_network_world.json");
    open_router(kPort, "0002");
    peer->send("00000002 000001FB 0000000A");
    ASSERT_TRUE(peer->frame());
    using qel::mirex::StandInTrellanLink;
    struct Case {
        std::uint16_t change;
        StandInTrellanLink link;
        const char* notification;
    } cases[] = {
        {3, {20, 3, false, 30, 4, false, 70}, "0003 0014 00000003 00 001E 00000004 00 00000046"},
        {1, {2, 2, true, 31, 0, false, 12}, "0001 0002 00000002 FF 001F 00000000 00 0000000C"},
        {2, {20, 3, false, 30, 4, false, 0}, "0002 0014 00000003 00 001E 00000004 00 00000000"},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(qel::mirex::change_trellan_link(server, "Port", c.change, c.link));
        EXPECT_EQ(peer->next(), h(std::string("00000002 000001FD 0000000A ") + c.notification)) << c.change;
    }
    EXPECT_FALSE(qel::mirex::change_trellan_link(server, "Nowhere", 1, {}));

    // Nodes come and go at the next list; a station's new address moves its node.
    ASSERT_TRUE(qel::mirex::add_trellan_node(server, "Port", {40, 40, 10, ""}));
    EXPECT_FALSE(qel::mirex::add_trellan_node(server, "Port", {4095, 4095, 10, ""}));
    ASSERT_TRUE(qel::mirex::remove_trellan_node(server, "Port", 30));
    ASSERT_TRUE(qel::mirex::set_station_address(server, "St", 33));
    EXPECT_EQ(server.device_setting("St", 55), hex("0021"));
    EXPECT_EQ(ask("00000002 000001F5 00000009"),
              h("00000002 000001F6 00000009 00000003 0021 0021 00000028 00000002 00530074"
                " 001F 0021 0000005F 00000000 0028 0028 0000000A 00000000"));
}

TEST_F(TrellanNetwork, DroppedRouterStopsEnumerationsAndClosesItsSessions)
{
    start("trellan_network_world.json");
    peer->send("00000001 000000C0 00000008");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(peer->frame());
    open_router(kPort, "0002");
    peer->send("00000002 000001FB 0000000A");
    ASSERT_TRUE(peer->frame());
    ASSERT_TRUE(qel::mirex::drop_trellan_router(server, "Port"));
    EXPECT_EQ(peer->next(), h("00000002 000001FF 0000000A"));
    EXPECT_EQ(peer->next(), h(std::string("00000001 000000C2 00000008 00000002 ") + kPort));
    EXPECT_EQ(peer->next(), h("00000002 00000003 00000003"));
    EXPECT_EQ(ask("00000001 000000B1 00000009"), h("00000001 000000B2 00000009 00000001 00000001 0006"));
    EXPECT_FALSE(qel::mirex::drop_trellan_router(server, "Port"));
}

TEST_F(TrellanNetwork, GlobalRouterIsTheOneRouterWhileSetting12IsSet)
{
    start("trellan_global_world.json");
    peer->send("00000001 000000C0 00000008");
    EXPECT_EQ(peer->next(), h("00000001 000000C1 00000008 00000001"));
    EXPECT_EQ(peer->next(), h("00000001 000000C2 00000008 00000001 0000000A 005F005F0067006C006F00620061006C005F005F"));
    EXPECT_EQ(ask("00000001 000000B1 00000009"), h("00000001 000000B2 00000009 00000001 00000001 0FA0"));
    EXPECT_EQ(ask(std::string("00000001 000000C5 00000003 ") + kPort + " 00000003"), h("00000001 000000C6 00000003 00000002"));
    open_router("0000000A 005F005F0067006C006F00620061006C005F005F", "0FA0");
    EXPECT_EQ(server.device_setting("St", 86), hex("0000000A 005F005F0067006C006F00620061006C005F005F"));
    peer->send("00000002 000001F5 00000009");
    auto reply = peer->frame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(show(Bytes(reply->begin(), reply->begin() + 16)), h("00000002 000001F6 00000009 00000003"));
}

// A generated network whose map already reaches the last addresses takes
// the free ones from 1 on: every node asked for is there.
TEST_F(TrellanNetwork, AGeneratedNetworkGetsEveryNodeWhenTheHighAddressesAreTaken) {
    const std::string world = ::testing::TempDir() + "trellan_generated_high_ids.json";
    {
        std::ofstream out(world);
        out << R"({"serverName": "Stand", "version": "1.3.14.2", "security": false,
                  "devices": [{"type": 11, "id": 4092, "name": "P"},
                              {"type": 45, "id": 4093, "name": "Rtr", "parent": "P"}],
                  "trellanNetworks": {"Rtr": {"generate": {"nodes": 3, "seed": 1}}}})";
    }
    start(world.c_str());
    open_router("00000001 0050", "0FFD");
    peer->send("00000002 000001F5 00000009");
    auto reply = peer->frame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(show(Bytes(reply->begin(), reply->begin() + 16)), h("00000002 000001F6 00000009 00000003"));
    std::remove(world.c_str());
}

TEST_F(TrellanNetwork, TypesAreServedOnlyOnTheirKindOfSession)
{
    start("trellan_network_world.json");
    open_router(kPort, "0002");
    struct Case {
        const char* frame;
        const char* reply;
    } cases[] = {
        {"00000001 000001F5 00000009", "00000001 00000004 00000001 0000000C 00000001 000001F5 00000009"},
        {"00000002 00000065", "00000002 00000004 00000001 00000008 00000002 00000065"},
        {"00000002 00000130 00000001 00", "00000002 00000004 00000001 0000000D 00000002 00000130 00000001 00"},
        {"00000002 00000001", "00000000 00000001"},   // base types go anywhere
    };
    for (auto& c : cases)
        EXPECT_EQ(ask(c.frame), h(c.reply)) << c.frame;
}

} // namespace
