// The server computer's lists, raw frames written from the message layouts
// (built-in world: ports COM1 and COM2, modems "<default modem>" and
// "Hayes Compatible").
#include "peer.h"

#include <gtest/gtest.h>

using namespace wire;
using qel::mirex::StandInServer;

namespace {

class DeviceOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string err;
        auto o = test_world(false);
        o.world_file.clear();
        o.support_ip = false;
        ASSERT_TRUE(server.start(o, &err)) << err;
        peer = make_peer(Transport::InProcess, server);
        peer->send("00000001 00000005");   // opens session 1
        ASSERT_TRUE(peer->frame());
    }
    StandInServer server;
    std::unique_ptr<Peer> peer;
};

}  // namespace

TEST_F(DeviceOptionsTest, FriendlyPortNamesOnlyAbove1_3_11_4)
{
    server.set_version("1.3.11.4");
    peer->send("00000001 000000BE 00000002 FF");
    EXPECT_EQ(peer->next(), show(hex("00000001 000000BF 00000002 00000001 00000002 00000004 434F4D31 00000004 434F4D32")));
    server.set_version("1.3.11.5");
    peer->send("00000001 000000BE 00000003 FF");
    EXPECT_EQ(peer->next(), show(hex("00000001 000000BF 00000003 00000001 00000002"
                                     "00000004 434F4D31 0000001A 436F6D6D756E69636174696F6E7320506F72742028434F4D3129"
                                     "00000004 434F4D32 0000001A 436F6D6D756E69636174696F6E7320506F72742028434F4D3229")));
    peer->send("00000001 000000BE 00000004 00");   // not asked for: names only
    EXPECT_EQ(peer->next(), show(hex("00000001 000000BF 00000004 00000001 00000002 00000004 434F4D31 00000004 434F4D32")));
}

// Each information request is answered under its own transaction; a forced
// outcome answers "not found"; a change goes to every server session.
TEST_F(DeviceOptionsTest, ModemsAnswerPerRequestAndAnnounceChanges)
{
    server.fail_next(130, 2);
    peer->send("00000001 00000082 00000005 00000005 00480061007900650073");      // "Hayes": forced not found
    EXPECT_EQ(peer->next(), show(hex("00000001 00000083 00000005 00")));
    peer->send("00000001 00000082 00000006 0000000F 003C00640065006600610075006C00740020006D006F00640065006D003E");
    EXPECT_EQ(peer->next(), show(hex("00000001 00000083 00000006 FF 00000003 41545A 00000004 41542646 00")));

    peer->send("00000001 0000007F 00000002");   // a second server session
    peer->send("00000001 00000087 00000007 00000004 004D0069006E0065 00000003 41545A 00000000");
    EXPECT_EQ(peer->next(), show(hex("00000001 00000088 00000007 00000001")));
    EXPECT_EQ(peer->next(), show(hex("00000001 00000085 00000004 004D0069006E0065 00000002")));
    EXPECT_EQ(peer->next(), show(hex("00000002 00000085 00000004 004D0069006E0065 00000002")));
    peer->send("00000001 00000089 00000008 00000004 004D0069006E0065");
    EXPECT_EQ(peer->next(), show(hex("00000001 0000008A 00000008 00000001")));
    EXPECT_EQ(peer->next(), show(hex("00000001 00000085 00000004 004D0069006E0065 00000003")));
}
