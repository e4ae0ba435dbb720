// Opening device, router and data-broker sessions, raw frames written from
// the message layouts. World: Com1 (id 1), Log (id 2) and router Rtr (id 3)
// below the port Com1, so named "Com1".
#include "peer.h"

#include <gtest/gtest.h>

using namespace wire;
using qel::mirex::StandInServer;

namespace {

class OpenSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string err;
        ASSERT_TRUE(server.start(test_world(false), &err)) << err;
        ASSERT_EQ(server.add_device(45, "Rtr", "Com1"), 3u);
        peer = make_peer(Transport::InProcess, server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
    }
    StandInServer server;
    std::unique_ptr<Peer> peer;
};

TEST_F(OpenSessionTest, RequestsOpenTheNamedSessionOrCloseIt)
{
    struct Case {
        const char* what;
        const char* request;
        std::vector<const char*> replies;
    } cases[] = {
        {"device by name", "00000001 00000072 00000003 004C006F0067 00000009",
         {"00000009 00000188 00001388"}},
        {"device by name, any case", "00000001 00000072 00000003 006C004F0047 0000000A",
         {"0000000A 00000188 00001388"}},
        {"unknown device by name", "00000001 00000072 00000001 0058 0000000B",
         {"0000000B 00000003 00000001"}},
        {"device by id", "00000001 00000389 00000007 00000002 0000000C",
         {"00000001 0000038A 00000007 00000001", "0000000C 00000188 00001388"}},
        {"unknown device by id", "00000001 00000389 00000007 00000063 0000000D",
         {"0000000D 00000003 00000001", "00000001 0000038A 00000007 00000002"}},
        {"router by name", "00000001 000000C5 00000001 00000004 0043006F006D0031 0000000E",
         {"00000001 000000C6 00000001 00000001", "0000000E 00000208 00001388", "0000000E 00000209 0003"}},
        {"a logger is no router", "00000001 000000C5 00000001 00000003 004C006F0067 0000000F",
         {"00000001 000000C6 00000001 00000002"}},   // a router refused by the acknowledgement alone
        {"router by address", "00000001 000000B6 00000004 0003 00000010",
         {"00000001 000000B7 00000004 00000001", "00000010 00000208 00001388", "00000010 00000209 0003"}},
        {"broker by id", "00000001 00000095 00000001 00000002 00000011",
         {"00000001 00000096 00000001 00000001"}},
        {"unknown broker id", "00000001 00000095 00000001 00000063 00000012",
         {"00000012 00000003 00000001", "00000001 00000096 00000001 00000002"}},
        {"active broker by device name", "00000001 00000097 00000000 00000003 004C006F0067 00000013",
         {"00000001 00000098 00000000 00000001"}},
    };
    for (auto& c : cases) {
        peer->send(c.request);
        for (auto* r : c.replies)
            EXPECT_EQ(peer->next(), show(hex(r))) << c.what;
    }
    // Opened sessions serve the commands of their kind only (a server
    // command on a device session is unsupported there); refused ones are
    // unknown.
    peer->send("00000001 00000065");
    EXPECT_EQ(peer->frame()->at(7), 0x66);
    peer->send("00000009 00000065");
    EXPECT_EQ(peer->next(), show(hex("00000009 00000004 00000001 00000008 00000009 00000065")));
    peer->send("0000000B 00000065");
    EXPECT_EQ(peer->next(), show(hex("0000000B 00000004 00000003 00000008 0000000B 00000065")));
}

TEST_F(OpenSessionTest, SessionNumberInUseOrMissingIsMalformed)
{
    peer->send("00000001 00000072 00000003 004C006F0067 00000001");
    EXPECT_EQ(peer->next(), show(hex("00000001 00000004 00000002 00000016"
                                     "00000001 00000072 00000003 004C006F0067 00000001")));
    peer->send("00000001 00000095 00000001 00000002");
    EXPECT_EQ(peer->next(), show(hex("00000001 00000004 00000002 00000010 00000001 00000095 00000001 00000002")));
}

} // namespace
