// The station handlers of a device session, raw frames written from the
// message layouts: comm resource, connection management, clock, program
// receive in chunks and the classic statistics. World: Com1 (id 1, type 11)
// and Log (id 2, type 18).
#include "peer.h"

#include "qel/platform/mirex_standin_files.h"
#include "qel/platform/mirex_standin_stations.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace wire;
using qel::mirex::StandInServer;

namespace {

class StationHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string err;
        ASSERT_TRUE(server.start(test_world(false), &err)) << err;
        peer = make_peer(Transport::InProcess, server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
        // Open Log's device session 9 (114: transaction-less name, session).
        peer->send("00000001 00000072 00000003 004C006F0067 00000009");
        EXPECT_EQ(peer->next(), show(hex("00000009 00000188 00001388")));
    }
    void expect(const std::string& request, std::vector<std::string> replies, const char* what)
    {
        peer->send(request);
        for (auto& r : replies)
            EXPECT_EQ(peer->next(), show(hex(r))) << what;
    }
    StandInServer server;
    std::unique_ptr<Peer> peer;
};

TEST_F(StationHandlersTest, CommResourceAndConnectionManagement)
{
    expect("00000009 00000164 00000005 00000000", {"00000009 00000165 00000005"}, "356 -> 357");
    EXPECT_EQ(qel::mirex::comm_resource_holds(server, "Log"), 1u);
    EXPECT_EQ(qel::mirex::end_comm_resource(server, "Log", 3), 1u);
    EXPECT_EQ(peer->next(), show(hex("00000009 00000167 00000005 00000003"))) << "359 reason 3";
    expect("00000009 00000164 00000006 00000000", {"00000009 00000165 00000006"}, "again");
    expect("00000009 00000166 00000006", {"00000009 00000167 00000006 00000001"}, "358 -> 359 (1)");
    server.fail_next(356, 4);
    expect("00000009 00000164 00000007 00000000", {"00000009 00000167 00000007 00000004"}, "refused");

    // 273: started, then a status; a blocker named on demand gives 4 with its name.
    expect("00000009 00000111 00000008 00000000 FF 00",
           {"00000009 00000116 00000008 00000001", "00000009 00000112 00000008 00 FF"}, "273 started");
    EXPECT_EQ(qel::mirex::send_connection_status(server, "Log", true, false), 1u);
    EXPECT_EQ(peer->next(), show(hex("00000009 00000112 00000008 FF 00"))) << "274 by hook";
    ASSERT_TRUE(qel::mirex::set_blocking_device(server, "Log", "Com1"));
    expect("00000009 00000111 00000009 00000001 FF 00",
           {"00000009 00000116 00000009 00000004 00000004 0043006F006D0031"}, "273 blocked");
}

// A maximum time on-line counts the held link down on the virtual clock:
// 1049 answers the full time again, and at zero the hold ends with 359 code 6.
TEST_F(StationHandlersTest, MaxTimeOnlineEndsTheLinkAtZero)
{
    ASSERT_TRUE(qel::mirex::set_max_time_online(server, "Log", 3000));
    expect("00000009 00000164 00000005 00000000", {"00000009 00000165 00000005"}, "356 -> 357");
    server.advance_clock(2000);
    expect("00000009 00000419 00000010", {"00000009 0000041A 00000010 00000001 00000BB8"}, "1049: 3000 ms again");
    server.advance_clock(2000);
    EXPECT_EQ(qel::mirex::comm_resource_holds(server, "Log"), 1u);
    server.advance_clock(1000);
    EXPECT_EQ(peer->next(), show(hex("00000009 00000167 00000005 00000006"))) << "359 code 6";
    EXPECT_EQ(qel::mirex::comm_resource_holds(server, "Log"), 0u);
}

TEST_F(StationHandlersTest, ClockAndProgramReceive)
{
    // The logger's clock runs with the server's: the difference is 0.
    peer->send("00000009 000000FF 0000000A");
    auto check = peer->frame();
    ASSERT_TRUE(check);
    ASSERT_EQ(check->size(), 8u + 8 + 16);
    EXPECT_EQ(show(Bytes(check->begin(), check->begin() + 16)), show(hex("00000009 00000100 0000000A 00000001")));
    EXPECT_EQ(show(Bytes(check->end() - 8, check->end())), show(hex("00000000 00000000")));
    // A set to a time long gone (1 ns after 1990), then one without a time:
    // the server's own.
    peer->send("00000009 000000CE 0000000B 00000000 00000001");
    auto set = peer->frame();
    ASSERT_TRUE(set);
    EXPECT_EQ(show(Bytes(set->begin(), set->begin() + 16)), show(hex("00000009 000000D0 0000000B 00000001")));
    EXPECT_LT(qel::mirex::station_clock_offset(server, "Log").value_or(0), 0);
    peer->send("00000009 000000CE 0000000C");
    ASSERT_TRUE(peer->frame());
    EXPECT_EQ(qel::mirex::station_clock_offset(server, "Log"), 0);
    expect("00000009 00000169 0000000C", {"00000009 0000016A 0000000C 00000002"}, "361: nothing to stop");

    // The logger's time-zone offset (setting 20, -5 h = -18000000 ms) adjusts
    // the server's time of every answer: a check shows the logger 5 h ahead
    // of the adjusted time, a set without a time puts the logger on it.
    ASSERT_TRUE(server.set_device_setting("Log", 20, hex("FEED5780")));
    constexpr std::int64_t kFiveHoursNs = 5LL * 3600 * 1000000000;
    auto difference = [](const Bytes& frame) {
        std::int64_t v = 0;
        for (std::size_t i = frame.size() - 8; i < frame.size(); ++i) v = (v << 8) | frame[i];
        return v;
    };
    peer->send("00000009 000000FF 0000000E");
    check = peer->frame();
    ASSERT_TRUE(check);
    const std::int64_t ahead = difference(*check);
    EXPECT_LE(ahead, -kFiveHoursNs + 1000000000);  // server - logger, within a second of -5 h
    EXPECT_GE(ahead, -kFiveHoursNs - 1000000000);
    peer->send("00000009 000000CE 0000000F");
    set = peer->frame();
    ASSERT_TRUE(set);
    EXPECT_EQ(difference(*set), ahead) << "208 reports the clock before the set";
    EXPECT_EQ(qel::mirex::station_clock_offset(server, "Log"), -kFiveHoursNs);
    peer->send("00000009 000000FF 00000010");
    check = peer->frame();
    ASSERT_TRUE(check);
    EXPECT_LT(std::abs(difference(*check)), 1000000000);

    // Chunks of at most the size asked, each after a 237.
    ASSERT_TRUE(qel::mirex::set_station_program(server, "Log", {"p.cr1", hex("41424344454647484940")}));
    expect("00000009 000000EB 0000000D 00 00000004", {"00000009 000000EC 0000000D 00000001 00000004 41424344"},
           "235");
    peer->send("00000009 000000ED 0000000D 00");
    EXPECT_EQ(peer->next(), show(hex("00000009 000000EC 0000000D 00000001 00000004 45464748")));
    peer->send("00000009 000000ED 0000000D 00");
    EXPECT_EQ(peer->next(), show(hex("00000009 000000EC 0000000D 00000000 00000002 4940")));
    // Nothing runs any more: a further 237 is not answered.
    peer->send("00000009 000000ED 0000000D 00");
    EXPECT_FALSE(peer->frame(100));
}

TEST_F(StationHandlersTest, ProgramsGatheredOnALinkAreBounded)
{
    // 232: transaction, not last, the fragment, no abort, "p", options 0, extended.
    auto fragment = [](std::uint32_t transaction, std::size_t size) {
        Bytes b = hex("00000009 000000E8");
        b.insert(b.end(), {std::uint8_t(transaction >> 24), std::uint8_t(transaction >> 16),
                           std::uint8_t(transaction >> 8), std::uint8_t(transaction)});
        b.push_back(0x00);   // not the last fragment
        for (int shift : {24, 16, 8, 0})
            b.push_back(std::uint8_t(size >> shift));
        b.insert(b.end(), size, 0x55);
        Bytes tail = hex("00 00000001 70 00 FF");
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    peer->send(fragment(20, 3u << 20));
    EXPECT_EQ(peer->next(), show(hex("00000009 000000E9 00000014 00000000")));
    peer->send(fragment(20, 2u << 20));
    EXPECT_EQ(peer->next(), show(hex("00000009 000000E9 00000014 00000005")));
    // The refusal dropped what was gathered: a new send starts afresh.
    peer->send(fragment(21, 3u << 20));
    EXPECT_EQ(peer->next(), show(hex("00000009 000000E9 00000015 00000000")));
}

// Held sends report half their bytes and wait: an abort (1029) ends one with
// 234 code 8, lifting the hold finishes the other as usual.
TEST_F(StationHandlersTest, HeldProgramSendWaitsForAnAbortOrTheLift)
{
    EXPECT_EQ(qel::mirex::hold_program_sends(server, "Log", true), 0u);
    // 232: transaction, last, 4 bytes, no abort, "p", options 0, extended.
    expect("00000009 000000E8 0000001E FF 00000004 41424344 00 00000001 70 00 FF",
           {"00000009 000000E9 0000001E 00000000", "00000009 000000EA 0000001E 00000001 00000002 00000004"},
           "held: half of it");
    EXPECT_FALSE(peer->frame(100));
    expect("00000009 00000405 0000001E", {"00000009 000000EA 0000001E 00000008"}, "1029: stopped");
    EXPECT_FALSE(qel::mirex::station_program(server, "Log").has_value());
    expect("00000009 000000E8 0000001F FF 00000004 41424344 00 00000001 70 00 FF",
           {"00000009 000000E9 0000001F 00000000", "00000009 000000EA 0000001F 00000001 00000002 00000004"},
           "held again");
    EXPECT_EQ(qel::mirex::hold_program_sends(server, "Log", false), 1u);
    for (const char* r : {"00000009 000000EA 0000001F 00000001 00000004 00000004", "00000009 00000181 0000001F 00000001",
                          "00000009 000000EA 0000001F 00000000"})
        EXPECT_EQ(peer->next(), show(hex(r))) << "lifted";
    auto program = qel::mirex::station_program(server, "Log");
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(program->name, "p");
    EXPECT_EQ(program->bytes, hex("41424344"));
}

TEST_F(StationHandlersTest, ClassicStatistics)
{
    expect("00000009 00000414 0000000E 2A 00000001 00000002 3432", {"00000009 00000415 0000000E 00000001"},
           "1044");
    expect("00000009 00000412 0000000F 2A",
           {"00000009 00000413 0000000F 00000001 00000008 00000001 30 00000002 3432 00000001 30 00000001 30 "
            "00000001 30 00000001 30 00000001 30 00000001 30"},
           "1042");
    expect("00000009 00000419 00000010", {"00000009 0000041A 00000010 00000001 000927C0"}, "1049");
}

// The live built-in world (a person trying it by hand) holds loggers that go
// wrong: Secured_Gate checks its security code (4321, device setting 6),
// Silent_Quarry never answers (3 once the link waited 5 s), Slow_Reservoir's
// polls take their time on a slow link and stop at once with 7.
TEST(StationBadPaths, TheLiveWorldsLoggersThatGoWrong)
{
    std::atomic<std::uint64_t> now_ms{1'000'000};
    StandInServer server;
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.live_clock = true;
    options.clock_ms = [&now_ms] { return now_ms.load(); };
    std::string err;
    ASSERT_TRUE(server.start(options, &err)) << err;
    auto peer = make_peer(Transport::InProcess, server);
    peer->send("00000001 00000005");
    ASSERT_TRUE(peer->frame());
    auto open = [&](const char* logger, const char* session) {
        peer->send(std::string("00000001 00000072 ") + ustr(logger) + session);
        EXPECT_EQ(peer->next(), show(hex(std::string(session) + " 00000188 00001388"))) << logger;
    };
    open("Secured_Gate", "00000009");
    open("Silent_Quarry", "0000000A");
    open("Slow_Reservoir", "0000000B");

    // 255 and 206 on the secured logger: 4 without its code, done with it.
    peer->send("00000009 000000FF 00000001");
    EXPECT_EQ(peer->next(), show(hex("00000009 00000100 00000001 00000004")));
    peer->send("00000009 000000CE 00000002");
    EXPECT_EQ(peer->next(), show(hex("00000009 000000D0 00000002 00000004")));
    ASSERT_TRUE(server.set_device_setting("Secured_Gate", 6, hex("00000004 34333231")));
    peer->send("00000009 000000FF 00000003");
    auto check = peer->frame();
    ASSERT_TRUE(check);
    EXPECT_EQ(show(Bytes(check->begin(), check->begin() + 16)), show(hex("00000009 00000100 00000003 00000001")));

    // The silent logger: nothing until the link has waited 5 s, then 3.
    peer->send("0000000A 000000FF 00000004");
    EXPECT_FALSE(peer->frame(300));
    now_ms += 4000;
    EXPECT_FALSE(peer->frame(300));
    now_ms += 1100;
    EXPECT_EQ(peer->next(), show(hex("0000000A 00000100 00000004 00000003")));

    // The slow logger: a poll reports it has started, then stops at once (7).
    peer->send("0000000B 000000E6 00000005 FF");
    auto started = peer->frame();
    ASSERT_TRUE(started);
    ASSERT_EQ(started->size(), 20u);
    EXPECT_EQ(show(Bytes(started->begin(), started->begin() + 12)), show(hex("0000000B 000003F1 00000005")));
    const std::uint32_t values = (*started)[12] << 24 | (*started)[13] << 16 | (*started)[14] << 8 | (*started)[15];
    EXPECT_EQ(show(Bytes(started->end() - 4, started->end())), show(hex("00000000"))) << "none stored yet";
    // 4 bytes a value, 10 bits a byte, at 1200 bits per second; a second at least.
    const std::uint64_t takes_ms = std::max<std::uint64_t>(1000, std::uint64_t(values) * 40 * 1000 / 1200);
    EXPECT_FALSE(peer->frame(200)) << "no answer before its time";
    peer->send("0000000B 0000016F 00000005");
    EXPECT_EQ(peer->next(), show(hex("0000000B 000000FE 00000005 00000007")));
    // One left to run ends on the clock with 1.
    peer->send("0000000B 000000E6 00000006 00");
    EXPECT_FALSE(peer->frame(200));
    now_ms += takes_ms - 500;
    EXPECT_FALSE(peer->frame(300));
    now_ms += 600;
    EXPECT_EQ(peer->next(), show(hex("0000000B 000000FE 00000006 00000001")));

    // Beside them an LX104 that behaves: its drives list (290, 291 outcome 1)
    // so that File Control can be tried on them.
    open("Lakeside", "0000000C");
    peer->send("0000000C 00000122 00000007");
    auto listing = peer->frame();
    ASSERT_TRUE(listing);
    EXPECT_EQ(show(Bytes(listing->begin(), listing->begin() + 16)), show(hex("0000000C 00000123 00000007 00000001")));
    EXPECT_FALSE(qel::mirex::logger_files(server, "Lakeside").empty());
    server.stop();
}

} // namespace
