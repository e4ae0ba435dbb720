// A Trellan router's node operations, raw frames written from the message
// layouts. World (trellan_world.json): router Rtr (2) with nodes St (3,
// 250 ms, settings A and Name, ports ComMe and RF) and Far (4, unreachable).
#include <chrono>
#include <thread>
#include "peer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace wire;
using qel::mirex::StandInServer;

namespace {

// Opens router session 2 on the router at the address (hex): its
// acknowledgement, access level and address.
void open_router(Peer& peer, const std::string& address)
{
    peer.send("00000001 000000B6 00000099 " + address + " 00000002");
    EXPECT_EQ(peer.next(), show(hex("00000001 000000B7 00000099 00000001")));
    ASSERT_TRUE(peer.frame());
    ASSERT_TRUE(peer.frame());
}

class TrellanNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::mirex::StandInOptions o = test_world(false);
        o.world_file = "trellan_world.json";
        std::string err;
        ASSERT_TRUE(server.start(o, &err)) << err;
        peer = make_peer(Transport::Tcp, server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
        open_router(*peer, "0002");
    }
    std::string ask(const std::string& frame)
    {
        peer->send(frame);
        return peer->next();
    }
    static std::string h(const std::string& text) { return show(hex(text)); }
    static std::int64_t i64_at(const Bytes& b, std::size_t at)
    {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < 8; ++i)
            v = v << 8 | b.at(at + i);
        return std::int64_t(v);
    }
    StandInServer server;
    std::unique_ptr<Peer> peer;
};

TEST_F(TrellanNodes, NamedSettingsAreReadAndStored)
{
    struct Case {
        const char* command;
        const char* reply;
    } cases[] = {
        // Every setting, in name order.
        {"00000002 000001F7 00000010 0003 00000000",
         "00000002 000001F8 00000010 00000001 00000002 00000001 41 00000001 31 00000004 4E616D65 00000002 5374"},
        // Named ones; a name the node lacks is left out.
        {"00000002 000001F7 00000011 0003 00000002 00000004 4E616D65 00000001 58",
         "00000002 000001F8 00000011 00000001 00000001 00000004 4E616D65 00000002 5374"},
        {"00000002 000001F7 00000012 0009 00000000", "00000002 000001F8 00000012 00000003 00000000"},
        {"00000002 000001F7 00000013 0FFF 00000000", "00000002 000001F8 00000013 00000003 00000000"},
        {"00000002 000001F7 00000014 0004 00000000", "00000002 000001F8 00000014 00000004 00000000"},
        // A set stores; a name the node lacks stores nothing and names the pair.
        {"00000002 000001F9 00000020 0003 00000001 00000001 41 00000002 3232", "00000002 000001FA 00000020 00000001 00000000"},
        {"00000002 000001F9 00000021 0003 00000002 00000001 41 00000001 33 00000001 5A 00000000",
         "00000002 000001FA 00000021 00000002 00000002"},
        {"00000002 000001F9 00000022 0002 00000000", "00000002 000001FA 00000022 00000001 00000000"},
        {"00000002 000001F9 00000023 0009 00000000", "00000002 000001FA 00000023 00000003 00000000"},
        {"00000002 000001F9 00000024 0004 00000000", "00000002 000001FA 00000024 00000004 00000000"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ask(c.command), h(c.reply)) << c.command;
    EXPECT_EQ(server.trellan_settings(3), (std::map<std::string, std::string>{{"A", "22"}, {"Name", "St"}}));

    // Injected outcomes; a count beyond the body is refused.
    server.fail_next(503, 5);
    EXPECT_EQ(ask("00000002 000001F7 00000030 0003 00000000"), h("00000002 000001F8 00000030 00000005 00000000"));
    server.fail_next(505, 20);
    EXPECT_EQ(ask("00000002 000001F9 00000031 0003 00000001 00000001 41 00000001 39"),
              h("00000002 000001FA 00000031 00000014 00000000"));
    EXPECT_EQ(server.trellan_settings(3).at("A"), "22");
    EXPECT_EQ(ask("00000002 000001F7 00000032 0003 7FFFFFFF").substr(0, 24), h("00000002 00000004"));
}

TEST_F(TrellanNodes, PingReportsTheNodesRoundTrip)
{
    peer->send("00000002 00000202 00000007 0003 07D0");
    auto reply = peer->frame();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 8u + 4 + 4 + 2 + 8 + 8 + 8);
    EXPECT_EQ(show(Bytes(reply->begin(), reply->begin() + 18)), h("00000002 00000203 00000007 00000001 03E6"));
    EXPECT_EQ(i64_at(*reply, 26) - i64_at(*reply, 18), 250000000);

    // Before interface version 1.3.4.3 there is no size field.
    server.set_version("1.3.4.2");
    peer->send("00000002 00000202 00000008 0003 0010");
    reply = peer->frame();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 8u + 4 + 4 + 8 + 8 + 8);
    EXPECT_EQ(i64_at(*reply, 24) - i64_at(*reply, 16), 250000000);

    struct Case {
        const char* address;
        std::uint32_t outcome;
    } failures[] = {{"0004", 3}, {"0000", 5}, {"0FFF", 5}, {"0001", 5}};
    for (auto& c : failures) {
        peer->send(std::string("00000002 00000202 00000009 ") + c.address + "0010");
        reply = peer->frame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->size(), 8u + 4 + 4 + 8 + 8) << c.address;
        EXPECT_EQ(reply->at(15), c.outcome) << c.address;
    }
}

TEST_F(TrellanNodes, HoldsLastUntilStoppedOrTheSessionCloses)
{
    EXPECT_EQ(ask("00000002 00000204 00000040 0003 00000001"), h("00000002 00000205 00000040"));
    EXPECT_EQ(server.trellan_holds(3), 1u);
    server.stop_trellan_holds(3, 3);
    EXPECT_EQ(peer->next(), h("00000002 00000207 00000040 00000003"));
    EXPECT_EQ(server.trellan_holds(3), 0u);

    EXPECT_EQ(ask("00000002 00000204 00000041 0003 00000001"), h("00000002 00000205 00000041"));
    server.set_trellan_reachable(3, false);
    EXPECT_EQ(peer->next(), h("00000002 00000207 00000041 00000004"));
    EXPECT_EQ(ask("00000002 00000204 00000042 0003 00000001"), h("00000002 00000207 00000042 00000004"));
    EXPECT_EQ(ask("00000002 00000204 00000043 0009 00000001"), h("00000002 00000207 00000043 00000001"));
    server.fail_next(516, 7);
    EXPECT_EQ(ask("00000002 00000204 00000044 0003 00000001"), h("00000002 00000207 00000044 00000007"));

    server.set_trellan_reachable(3, true);
    EXPECT_EQ(ask("00000002 00000204 00000045 0003 00000001"), h("00000002 00000205 00000045"));
    peer->send("00000002 00000002");   // closing the session ends the hold
    // The close is served on the server's next turn for this link.
    for (int i = 0; i < 500 && server.trellan_holds(3) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.trellan_holds(3), 0u);
}

TEST_F(TrellanNodes, NodesAnswerControlCommands)
{
    struct Case {
        const char* command;   // after transaction 0x50: type, priority, expects, address, time, retries, body
        const char* reply;     // after transaction and outcome
    } cases[] = {
        {"16 02 FF 0003 000003E8 00000003 00000006 436F6D4D6500", "00000001 96 50 00000001 00 000000FA"},
        {"16 02 FF 0003 000003E8 00000003 00000003 585900", "00000001 96 50 00000001 01 000000FA"},
        {"15 02 FF 0003 000003E8 00000003 00000000", "00000001 95 50 00000009 436F6D4D6500 524600 000000FA"},
        {"0B 02 FF 0003 000003E8 00000003 00000000", "00000001 8B 50 00000003 01 9002 000000FA"},
        {"0B 02 FF 0002 000003E8 00000003 00000000", "00000001 8B 50 00000005 01 1003 0004 00000064"},
        {"14 02 FF 0003 000003E8 00000000 00000004 0004 03E8", "00000001 94 50 00000001 01 000000FA"},
        {"14 02 FF 0003 000003E8 00000000 00000004 0FFF 03E8", "00000001 94 50 00000001 02 000000FA"},
        {"14 02 FF 0003 000003E8 00000000 00000004 0002 03E8", "00000001 94 50 00000005 00 0000015E 000000FA"},
        {"0C 02 FF 0003 000003E8 00000003 00000000", "00000004"},
        {"0C 02 00 0003 000003E8 00000003 00000000", "00000001 00 50 00000000 000000FA"},
        {"63 02 FF 0003 000003E8 00000003 00000000", "00000006"},
        {"05 02 FF 0004 000003E8 00000003 00000000", "00000003"},
        {"05 02 FF 0000 000003E8 00000003 00000000", "00000002"},
        {"05 02 FF 0001 000003E8 00000003 00000000", "00000002"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ask(std::string("00000002 0000020A 00000050 ") + c.command),
                  h(std::string("00000002 0000020B 00000050 ") + c.reply))
            << c.command;

    // The echo: the node's clock, then the payload after the time stamp.
    peer->send("00000002 0000020A 00000051 05 02 FF 0003 000003E8 00000003 0000000C 0000000000000000 AABBCCDD");
    auto reply = peer->frame();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 8u + 4 + 4 + 1 + 1 + 4 + 12 + 4);
    EXPECT_EQ(show(Bytes(reply->begin(), reply->begin() + 22)), h("00000002 0000020B 00000051 00000001 85 51 0000000C"));
    EXPECT_EQ(show(Bytes(reply->begin() + 30, reply->end())), h("AABBCCDD 000000FA"));

    server.fail_next(522, 5);
    EXPECT_EQ(ask("00000002 0000020A 00000052 05 02 FF 0003 000003E8 00000003 00000000"),
              h("00000002 0000020B 00000052 00000005"));
    // A body longer than a Trellan message, or than the frame, is refused.
    EXPECT_EQ(ask("00000002 0000020A 00000053 05 02 FF 0003 000003E8 00000003 000003E7").substr(0, 24),
              h("00000002 00000004"));
}

TEST(TrellanNodeSettings, StoredTextsOutliveARestart)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("mirex-trellan-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    qel::mirex::StandInOptions o = test_world(false);
    o.world_file = "";
    o.work_dir = dir.string();
    {
        StandInServer server;   // the built-in world: North_Field is node 8
        ASSERT_TRUE(server.start(o));
        EXPECT_EQ(server.trellan_settings(8).at("StationName"), "North_Field");
        auto peer = make_peer(Transport::InProcess, server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
        open_router(*peer, "0007");
        peer->send("00000002 000001F9 00000001 0008 00000001 0000000B 53746174696F6E4E616D65 00000001 4E");
        EXPECT_EQ(peer->next(), show(hex("00000002 000001FA 00000001 00000001 00000000")));
    }
    StandInServer again;
    ASSERT_TRUE(again.start(o));
    EXPECT_EQ(again.trellan_settings(8).at("StationName"), "N");
    EXPECT_EQ(again.trellan_settings(8).at("SerialNumber"), "1042");
    again.stop();
    fs::remove_all(dir);
}

// A node's setting text is bounded when it is set: one longer than a
// setting text may be is refused (506 outcome 5, the pair's position) and
// nothing is stored, so no acknowledged change can make the state file
// too large for the next start.
TEST(TrellanNodeSettings, ATooLongTextIsRefusedAndTheStateStaysStartable) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("mirex-trellan-long-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    qel::mirex::StandInOptions o = test_world(false);
    o.world_file = "";
    o.work_dir = dir.string();
    auto set_frame = [](std::uint32_t transaction, std::size_t length) {
        char head[128];
        std::snprintf(head, sizeof head, "00000002 000001F9 %08X 0008 00000002 00000005 506F776572 00000001 39 ",
                      transaction);
        char count[16];
        std::snprintf(count, sizeof count, "%08X ", unsigned(length));
        std::string frame = std::string(head) + "0000000E 566572696679496E74657276616C " + count;
        frame.reserve(frame.size() + 2 * length);
        for (std::size_t i = 0; i < length; ++i) frame += "37";
        return frame;
    };
    const std::string longest(4096, '7');
    {
        StandInServer server;  // the built-in world: North_Field is node 8
        ASSERT_TRUE(server.start(o));
        auto peer = make_peer(Transport::InProcess, server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
        open_router(*peer, "0007");
        struct Case {
            std::uint32_t transaction;
            std::size_t length;
            const char* reply;
        } cases[] = {
            {1, 4096, "00000002 000001FA 00000001 00000001 00000000"},
            {2, 4097, "00000002 000001FA 00000002 00000005 00000002"},
            {3, 8u << 20, "00000002 000001FA 00000003 00000005 00000002"},
        };
        for (const Case& c : cases) {
            peer->send(set_frame(c.transaction, c.length));
            EXPECT_EQ(peer->next(), show(hex(c.reply))) << c.length;
        }
        EXPECT_EQ(server.trellan_settings(8).at("VerifyInterval"), longest);
        EXPECT_EQ(server.trellan_settings(8).at("Power"), "9");
        EXPECT_LT(fs::file_size(dir / "mirex-state.json"), 64u * 1024);
    }
    StandInServer again;
    ASSERT_TRUE(again.start(o));
    EXPECT_EQ(again.trellan_settings(8).at("VerifyInterval"), longest);
    again.stop();
    fs::remove_all(dir);
}

} // namespace
