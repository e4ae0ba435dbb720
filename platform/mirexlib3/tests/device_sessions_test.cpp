// Map edits, relations, type defaults and device sessions (settings,
// collect areas, table definitions), raw frames written from the message
// layouts. World: Com1 (id 1, type 11) and Log (id 2, type 18).
#include "peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace wire;
using qel::mirex::StandInServer;

namespace {


class DeviceWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string err;
        ASSERT_TRUE(server.start(test_world(false), &err)) << err;
        peer = make_peer(Transport::InProcess, server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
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

TEST_F(DeviceWorldTest, MapEditsAnswerWithTheirOwnCodesAndTheNewMapFirst)
{
    const std::string com1 = "0000000B 00000001 " + ustr("Com1") + "00000000 ";
    const std::string log = "00000012 00000002 " + ustr("Log") + "00000001 ";
    expect("00000001 00000068", {"00000001 00000069 00000001 00000000 00000002 " + com1 + log}, "enumerate");
    // Add Pit under Com1 (transaction 5): the new map (version 2, agent 5), then the ack.
    expect("00000001 0000006A 00000005 00000001 " + ustr("Com1") + "00000001 00000012 " + ustr("Pit"),
           {"00000001 00000069 00000002 00000005 00000003 " + com1 + log + "00000012 00000003 " + ustr("Pit") +
                "00000001",
            "00000001 0000006B 00000005 00000000"},
           "add");
    struct Case {
        const char* what;
        std::string request, ack;
    } cases[] = {
        {"add, old version", "0000006A 00000006 00000001 " + ustr("Com1") + "00000001 00000012 " + ustr("Q"),
         "0000006B 00000006 00000065"},
        {"add, bad name", "0000006A 00000006 00000002 " + ustr("Com1") + "00000001 00000012 " + ustr("P*t"),
         "0000006B 00000006 00000066"},
        {"add, name taken", "0000006A 00000006 00000002 " + ustr("Com1") + "00000001 00000012 " + ustr("pit"),
         "0000006B 00000006 00000066"},
        {"add, unknown anchor", "0000006A 00000006 00000002 " + ustr("Nope") + "00000001 00000012 " + ustr("Q"),
         "0000006B 00000006 0000006C"},
        {"add, logger at the root", "0000006A 00000006 00000002 00000000 00000001 00000012 " + ustr("Q"),
         "0000006B 00000006 0000006C"},
        {"add, port under a logger", "0000006A 00000006 00000002 " + ustr("Log") + "00000001 0000000B " + ustr("Q"),
         "0000006B 00000006 0000006C"},
        {"add, unknown type", "0000006A 00000006 00000002 " + ustr("Com1") + "00000001 00000063 " + ustr("Q"),
         "0000006B 00000006 0000006D"},
        {"rename, old version", "0000006E 00000007 00000001 " + ustr("Log") + ustr("X"), "0000006F 00000007 00000065"},
        {"rename to a used name", "0000006E 00000007 00000002 " + ustr("Log") + ustr("PIT"),
         "0000006F 00000007 00000066"},
        {"rename, unknown device", "0000006E 00000007 00000002 " + ustr("Nope") + ustr("X"),
         "0000006F 00000007 00000067"},
        {"delete, unknown device", "00000070 00000008 00000002 " + ustr("Nope"), "00000071 00000008 00000067"},
        {"move, unknown branch", "00000077 00000009 00000002 " + ustr("Nope") + ustr("Com1") + "00000001",
         "00000078 00000009 00000066"},
        {"move under its own child", "00000077 00000009 00000002 " + ustr("Com1") + ustr("Pit") + "00000001",
         "00000078 00000009 00000067"},
        {"batch start", "000000A9 0000000A", "000000AA 0000000A 00000000"},
        {"batch stop", "000000AB 0000000A", "000000AC 0000000A"},
    };
    for (auto& c : cases)
        expect("00000001 " + c.request, {"00000001 " + c.ack}, c.what);
    // Move Pit before Log: the new map shows it there.
    expect("00000001 00000077 0000000B 00000002 " + ustr("Pit") + ustr("Log") + "00000000",
           {"00000001 00000069 00000003 0000000B 00000003 " + com1 + "00000012 00000003 " + ustr("Pit") + "00000001 " +
                log,
            "00000001 00000078 0000000B 00000000"},
           "move");
    server.fail_next(112, 104);
    expect("00000001 00000070 0000000C 00000003 " + ustr("Pit"), {"00000001 00000071 0000000C 00000068"},
           "delete, failed by hook");
}

TEST_F(DeviceWorldTest, RelationsAndTypeDefaults)
{
    // 68 entries; type 0 has no disallowed types and no slots.
    peer->send("00000001 00000391 00000009");
    auto f = peer->frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(show(Bytes(f->begin(), f->begin() + 28)),
              show(hex("00000001 00000392 00000009 00000044 00000000 00000000 00000000")));
    peer->send("00000001 00000099 00000009 FF");
    auto g = peer->frame();
    ASSERT_TRUE(g);
    EXPECT_EQ(Bytes(g->begin() + 8, g->end()), Bytes(f->begin() + 8, f->end()));

    // Defaults of a logger (18) under a port (11): every known id, first
    // the clock schedule (17 value bytes), then maxTimeOnline 60000.
    peer->send("00000001 000000B9 00000002 00000002 00000012 0000000B");
    auto d = peer->frame();
    ASSERT_TRUE(d);
    EXPECT_EQ(show(Bytes(d->begin(), d->begin() + 65)),
              show(hex("00000001 000000BA 00000002 00000001 0000006B"
                       "00000001 00000001 00000011 00 0000000000000000 00000000 00000000"
                       "00000002 00000001 00000004 0000EA60")));
    // A port lacks the clock schedule: outcome 2, no value.
    peer->send("00000001 000000B9 00000003 00000001 0000000B");
    auto p = peer->frame();
    ASSERT_TRUE(p);
    EXPECT_EQ(show(Bytes(p->begin(), p->begin() + 44)),
              show(hex("00000001 000000BA 00000003 00000001 0000006B 00000001 00000002 "
                       "00000002 00000001 00000004 0000EA60")));
    // A chain count beyond the body is malformed.
    expect("00000001 000000B9 00000004 00000009 0000000B",
           {"00000001 00000004 00000002 00000014 00000001 000000B9 00000004 00000009 0000000B"}, "chain");
}

TEST_F(DeviceWorldTest, DeviceSessionSettingsAreasAndTableDefinitions)
{
    expect("00000001 00000072 " + ustr("Log") + "00000009", {"00000009 00000188 00001388"}, "open");
    // Settings with status: 78 is ignored on an array-based logger; 31 settings.
    peer->send("00000009 00000130 00000007 00 FF");
    EXPECT_EQ(peer->next(), show(hex("00000009 000003EF 00000007 00000001 0000004E 00000002")));
    auto report = peer->frame();
    ASSERT_TRUE(report);
    EXPECT_EQ(show(Bytes(report->begin(), report->begin() + 24)),
              show(hex("00000009 00000131 00000007 0000001F 00000001 00000011")));

    // A change: saved, acknowledged, then reported on the subscription.
    expect("00000009 000000CB 00000008 00000001 0000000C 00000001 07",
           {"00000009 000000E7 00000008 00000001 0000000C 00000000",
            "00000009 00000131 00000007 00000001 0000000C 00000001 07"},
           "set");
    EXPECT_EQ(server.device_setting("Log", 12), hex("07"));
    // Read only, unsupported, invalid value: refused, nothing reported.
    expect("00000009 000000CB 00000009 00000003 0000000D 00000004 00000000 0000000B 00000004 00002580 "
           "00000002 00000002 0001",
           {"00000009 000000E7 00000009 00000003 0000000D 00000003 0000000B 00000001 00000002 00000002"},
           "refused");
    server.fail_next(203, 4);
    expect("00000009 000000CB 0000000A 00000001 00000002 00000004 00000001",
           {"00000009 000000E7 0000000A 00000001 00000002 00000004"}, "locked");
    expect("00000009 000000CB 0000000B 00000005 00000002",
           {"00000009 00000004 00000002 00000014 00000009 000000CB 0000000B 00000005 00000002"}, "count too big");

    // Collect areas, their settings, a change of one.
    const std::string fs1 = ustr("final_storage_1"), fs2 = ustr("final_storage_2");
    expect("00000009 0000013A 0000000A",
           {"00000009 0000013B 0000000A 00000002 " + fs1 + "00000001 " + fs2 + "00000001"}, "areas");
    peer->send("00000009 0000013F 0000000B " + fs1);
    auto area = peer->frame();
    ASSERT_TRUE(area);
    EXPECT_EQ(show(Bytes(area->begin(), area->begin() + 25)),
              show(hex("00000009 00000140 0000000B 0000000F 00000002 00000001 FF")));
    expect("00000009 00000144 0000000C " + fs1 + "00000001 00000010 00000004 00000003",
           {"00000009 00000145 0000000C 00000001 00000001 00000010 00000001",
            "00000009 00000140 0000000B 00000001 00000010 00000004 00000003"},
           "area set");
    expect("00000009 00000144 0000000D " + ustr("nowhere") + "00000000", {"00000009 00000145 0000000D 00000002 00000000"},
           "unknown area");
    expect("00000009 00000141 0000000B", {"00000009 00000142 0000000B 00000000"}, "area stop");
    expect("00000009 0000013D 0000000A", {"00000009 0000013E 0000000A 00000000"}, "areas stop");
    expect("00000009 00000134 00000007", {"00000009 00000135 00000007 00000000"}, "settings stop");

    // Table definitions; a failure by hook gives its outcome.
    expect("00000009 000000FC 0000000E 00000001", {"00000009 000000FD 0000000E 00000001"}, "table definitions");
    server.fail_next(252, 5);
    expect("00000009 000000FC 0000000F 00000001", {"00000009 000000FD 0000000F 00000005"}, "failed");
    // With a delay, the answer waits for the virtual clock.
    server.set_reply_delay(253, 1000);
    peer->send("00000009 000000FC 00000010 00000001");
    EXPECT_FALSE(peer->frame(100));
    server.advance_clock(999);
    EXPECT_FALSE(peer->frame(100));
    server.advance_clock(1);
    EXPECT_EQ(peer->next(), show(hex("00000009 000000FD 00000010 00000001")));
    // Device commands on a server session are unsupported there.
    expect("00000001 00000130 00000007 00", {"00000001 00000004 00000001 0000000D 00000001 00000130 00000007 00"},
           "not a device session");
}

// A server with a live clock moves its virtual clock on by the real time
// passed (here a clock the test moves), so a held answer leaves without any
// test hook; a server without one keeps the answer until the clock is moved.
TEST_F(DeviceWorldTest, ALiveClockFollowsRealTime)
{
    server.stop();
    std::atomic<std::uint64_t> now_ms{1'000'000};
    auto options = test_world(false);
    options.live_clock = true;
    options.clock_ms = [&now_ms] { return now_ms.load(); };
    std::string err;
    ASSERT_TRUE(server.start(options, &err)) << err;
    peer = make_peer(Transport::InProcess, server);
    peer->send("00000001 00000005");
    ASSERT_TRUE(peer->frame());
    expect("00000001 00000072 " + ustr("Log") + "00000009", {"00000009 00000188 00001388"}, "open");
    server.set_reply_delay(253, 1000);
    peer->send("00000009 000000FC 00000010 00000001");
    EXPECT_FALSE(peer->frame(300));
    now_ms += 999;
    EXPECT_FALSE(peer->frame(300));
    now_ms += 100;  // the clock moves in steps of at least 100 ms
    EXPECT_EQ(peer->next(), show(hex("00000009 000000FD 00000010 00000001")));
    server.stop();  // before the clock it reads goes away
}

// On the real clock the server sleeps until its clock next has work: a held
// answer and a monitored table's records still leave in their time (a sleep
// past them would hold them for half a minute).
TEST_F(DeviceWorldTest, ALiveRealClockWakesForWhatFallsDue)
{
    server.stop();
    qel::mirex::StandInOptions options;  // the built-in world: Weir logs "Public" each second
    options.port = 0;
    options.live_clock = true;
    std::string err;
    ASSERT_TRUE(server.start(options, &err)) << err;
    peer = make_peer(Transport::InProcess, server);
    peer->send("00000001 00000005");
    ASSERT_TRUE(peer->frame());
    expect("00000001 00000072 " + ustr("Weir") + "00000009", {"00000009 00000188 00001388"}, "open");
    server.set_reply_delay(253, 400);
    peer->send("00000009 000000FC 00000010 00000001");
    EXPECT_FALSE(peer->frame(200)) << "before its time";
    EXPECT_EQ(peer->next(), show(hex("00000009 000000FD 00000010 00000001")));

    // The data monitor (1016) on "Public": a 1018 for each new record.
    peer->send("00000009 000003F8 00000011 " + ustr("Public") + "00");
    auto head = [](const std::optional<Bytes>& f) {
        return f && f->size() >= 12 ? show(Bytes(f->begin(), f->begin() + 12)) : std::string("none");
    };
    EXPECT_EQ(head(peer->frame()), show(hex("00000009 000003F9 00000011")));
    for (int record = 0; record < 2; ++record)
        EXPECT_EQ(head(peer->frame()), show(hex("00000009 000003FA 00000011"))) << record;
    server.stop();
}

TEST_F(DeviceWorldTest, DeviceSettingsSurviveARestartInTheStateFile)
{
    server.stop();
    auto dir = std::filesystem::temp_directory_path() / ("mirex-devstate-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto options = test_world(false);
    options.work_dir = dir.string();
    std::string err;
    ASSERT_TRUE(server.start(options, &err)) << err;
    ASSERT_TRUE(server.set_device_setting("Log", 12, hex("09")));
    EXPECT_FALSE(server.set_device_setting("Log", 24, hex("00000001 00000005 00000003 415444")));
    server.stop();
    ASSERT_TRUE(server.start(options, &err)) << err;
    EXPECT_EQ(server.device_setting("Log", 12), hex("09"));
    EXPECT_EQ(server.device_setting("Log", 24), Bytes{});   // a logger has no dial strings
    EXPECT_EQ(server.collect_areas("Log"), (std::vector<std::string>{"final_storage_1", "final_storage_2"}));
    EXPECT_FALSE(server.set_device_setting("Log", 12, hex("0909")));
    server.stop();
    std::filesystem::remove_all(dir);
}

// While another client holds the network lock (901), every change of the
// network is refused with its own outcome: device settings 4 "network
// locked", a collect-area setting 5, a final-storage area 5, a program send
// 8 "The network is locked by another client.", map edits 7 "The network
// map is locked.", a restore 8. Nothing changes; the holder itself may
// change the network, and once the lock is released so may the others.
TEST_F(DeviceWorldTest, AnotherClientsNetworkLockRefusesEveryChangeOfTheNetwork) {
    auto holder = make_peer(Transport::InProcess, server);
    holder->send("00000001 00000005");
    ASSERT_TRUE(holder->frame());
    holder->send("00000001 00000385 00000001");
    EXPECT_EQ(holder->next(), show(hex("00000001 00000386 00000001")));
    expect("00000001 00000072 " + ustr("Log") + "00000009", {"00000009 00000188 00001388"}, "open");
    const std::string fs1 = ustr("final_storage_1");
    struct Case {
        const char* what;
        std::string request, ack;
    } cases[] = {
        {"device setting", "00000009 000000CB 00000008 00000001 0000000C 00000001 07",
         "00000009 000000E7 00000008 00000001 0000000C 00000004"},
        {"collect-area setting", "00000009 00000144 0000000C " + fs1 + "00000001 00000010 00000004 00000003",
         "00000009 00000145 0000000C 00000001 00000001 00000010 00000005"},
        {"final-storage area", "00000009 00000148 0000000D " + ustr("fs3") + "00000001 FF 00",
         "00000009 00000149 0000000D 00000005"},
        {"program send", "00000009 000000E8 0000001E FF 00000004 41424344 00 00000001 70 00 FF",
         "00000009 000000E9 0000001E 00000008"},
        {"add", "00000001 0000006A 00000005 00000001 " + ustr("Com1") + "00000001 00000012 " + ustr("Pit"),
         "00000001 0000006B 00000005 00000007"},
        {"rename", "00000001 0000006E 00000006 00000001 " + ustr("Log") + ustr("X"),
         "00000001 0000006F 00000006 00000007"},
        {"delete", "00000001 00000070 00000007 00000001 " + ustr("Log"), "00000001 00000071 00000007 00000007"},
        {"restore", "00000001 00000395 00000008 00000006 612E6D627370 00", "00000001 00000396 00000008 00000008"},
    };
    for (const Case& c : cases) expect(c.request, {c.ack}, c.what);
    EXPECT_EQ(server.device_setting("Log", 12), hex("00"));
    ASSERT_EQ(server.devices().size(), 2u);
    EXPECT_EQ(server.devices()[1].name, "Log");
    // The holder may.
    holder->send("00000001 0000006E 00000009 00000001 " + ustr("Log") + ustr("Log2"));
    EXPECT_EQ(holder->next(), show(hex("00000001 0000006F 00000009 00000000")));
    // Released, the lock holds back nothing.
    holder->send("00000001 00000387 0000000A");
    EXPECT_EQ(holder->next(), show(hex("00000001 00000388 0000000A 00000001")));
    expect("00000009 000000CB 0000000B 00000001 0000000C 00000001 07",
           {"00000009 000000E7 0000000B 00000001 0000000C 00000000"}, "device setting, unlocked");
    EXPECT_EQ(server.device_setting("Log2", 12), hex("07"));
}

} // namespace
