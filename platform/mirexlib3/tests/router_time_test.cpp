// Router-session announcements and the server clock, raw frames written
// from the message layouts. World: Com1 (id 1), Log (id 2), router Rtr (id 3).
#include "peer.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace wire;
using qel::mirex::StandInServer;

namespace {

class RouterTimeTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        std::string err;
        ASSERT_TRUE(server.start(test_world(false), &err)) << err;
        ASSERT_EQ(server.add_device(45, "Rtr", "Com1"), 3u);
        peer = make_peer(GetParam(), server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
    }
    StandInServer server;
    std::unique_ptr<Peer> peer;
};

TEST_P(RouterTimeTest, OpenedRouterSessionAnnouncesLevelAndAddress)
{
    struct Case {
        const char* what;
        const char* request;
        std::vector<const char*> replies;
    } cases[] = {
        {"by name", "00000001 000000C5 00000002 00000004 0043006F006D0031 00000005",
         {"00000001 000000C6 00000002 00000001", "00000005 00000208 00001388", "00000005 00000209 0003"}},
        {"by address", "00000001 000000B6 00000003 0003 00000006",
         {"00000001 000000B7 00000003 00000001", "00000006 00000208 00001388", "00000006 00000209 0003"}},
        {"not a router: nothing announced", "00000001 000000B6 00000004 0002 00000007",
         {"00000001 000000B7 00000004 00000002"}},   // no session closed before it
    };
    for (auto& c : cases) {
        peer->send(c.request);
        for (auto* r : c.replies)
            EXPECT_EQ(peer->next(), show(hex(r))) << c.what;
    }
    // A repeated request for an open session number announces nothing new.
    peer->send("00000001 000000B6 00000005 0003 00000006");
    EXPECT_EQ(peer->next(), show(hex("00000001 00000004 00000002 00000012 00000001 000000B6 00000005 0003 00000006")));
}

TEST_P(RouterTimeTest, ClockRequestAnswersNanosecondsSince1990)
{
    using namespace std::chrono;
    const std::int64_t before = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count()
                                - 631152000LL * 1000000000;
    peer->send("00000001 00000090 0000002A");
    auto f = peer->frame();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->size(), 20u) << show(*f);
    EXPECT_EQ(show(Bytes(f->begin(), f->begin() + 12)), show(hex("00000001 00000091 0000002A")));
    std::int64_t t = 0;
    for (int i = 12; i < 20; ++i)
        t = (t << 8) | (*f)[std::size_t(i)];
    EXPECT_GE(t, before);
    EXPECT_LT(t - before, 60LL * 1000000000);
}

TEST_P(RouterTimeTest, SettingsListTheSystemClock)
{
    peer->send("00000001 00000065");
    auto f = peer->frame();
    ASSERT_TRUE(f);
    Bytes want = hex("00000009 00000004 00000007");   // id 9, 4 bytes, value 7 (world.json)
    EXPECT_NE(std::search(f->begin(), f->end(), want.begin(), want.end()), f->end()) << show(*f);
}

INSTANTIATE_TEST_SUITE_P(Transports, RouterTimeTest, ::testing::Values(Transport::Tcp, Transport::InProcess));

} // namespace
