// Listing the Trellan routers, raw frames written from the message layouts.
// World: Com1 (id 1), Log (id 2), then routers Rtr (id 3, below the port
// Com1, so named "Com1") and Hub (id 4, at the root: its own name).
#include "peer.h"

#include <gtest/gtest.h>

using namespace wire;
using qel::mirex::StandInServer;

namespace {

class RouterListTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        std::string err;
        ASSERT_TRUE(server.start(test_world(false), &err)) << err;
        ASSERT_EQ(server.add_device(45, "Rtr", "Com1"), 3u);
        ASSERT_EQ(server.add_device(45, "Hub", ""), 4u);
        peer = make_peer(GetParam(), server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
    }
    StandInServer server;
    std::unique_ptr<Peer> peer;
};

TEST_P(RouterListTest, ListsRoutersByAddressAndByName)
{
    peer->send("00000001 000000B1 00000007");
    EXPECT_EQ(peer->next(), show(hex("00000001 000000B2 00000007 00000001 00000002 0003 0004")));
    peer->send("00000001 000000C0 00000008");
    EXPECT_EQ(peer->next(), show(hex("00000001 000000C1 00000008 00000001")));
    EXPECT_EQ(peer->next(), show(hex("00000001 000000C2 00000008 00000001 00000004 0043006F006D0031")));
    EXPECT_EQ(peer->next(), show(hex("00000001 000000C2 00000008 00000001 00000003 004800750062")));
}

TEST_P(RouterListTest, ShortCommandIsRejected)
{
    peer->send("00000001 000000B1 0007");
    const std::string reply = peer->next();
    EXPECT_EQ(reply.substr(0, show(hex("00000001 00000004")).size()), show(hex("00000001 00000004")));
}

INSTANTIATE_TEST_SUITE_P(Transports, RouterListTest, ::testing::Values(Transport::Tcp, Transport::InProcess));

} // namespace

namespace {

TEST(RouterNodes, ListsTheDevicesRightBelowRoutersAndTheirLinks)
{
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(test_world(false), &err)) << err;
    ASSERT_EQ(server.add_device(45, "Rtr", "Com1"), 3u);
    ASSERT_EQ(server.add_device(7, "St", "Rtr"), 4u);
    auto peer = make_peer(Transport::InProcess, server);
    peer->send("00000001 00000005");
    ASSERT_TRUE(peer->frame());
    peer->send("00000001 000000B6 00000001 0003 00000002");   // router session 2
    EXPECT_EQ(peer->next(), show(hex("00000001 000000B7 00000001 00000001")));
    ASSERT_TRUE(peer->frame());
    ASSERT_TRUE(peer->frame());
    peer->send("00000002 000001F5 00000009");
    EXPECT_EQ(peer->next(), show(hex("00000002 000001F6 00000009 00000001 0004 0004 00000000 00000002 00530074")));
    peer->send("00000002 000001FB 0000000A");
    EXPECT_EQ(peer->next(), show(hex("00000002 000001FC 0000000A 00000001 0003 00000003 FF 0004 00000004 00 00000000")));
}

} // namespace
