// The station tools against the in-process stand-in: stations following the
// map, link, clock, program send, receive and associate, poll, settings
// watch, classic statistics and the readers' end check.
#include "NetmapRig.h"

#include "quorvel/netmap/StationTools.h"

#include "qel/platform/mirex_standin_stations.h"

#include "station_tools_fuzz.h"

#include <algorithm>
#include <iterator>
#include <random>

using namespace netmaptest;

namespace {

constexpr std::int64_t kSecond = 1000000000LL;

const char* const kWorld = R"({
  "devices": [
    {"type": 11, "id": 1, "name": "Com1"},
    {"type": 7, "id": 2, "name": "A", "parent": "Com1"},
    {"type": 7, "id": 3, "name": "B", "parent": "Com1"},
    {"type": 10, "id": 4, "name": "Ten", "parent": "Com1"}
  ],
  "stations": {"B": {"clockOffsetMs": -2500, "program": {"name": "old.cr1", "text": "old program"}}}
})";

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct StationRig : Rig {
    TStationTools tools;
    std::vector<std::string> events;
    std::vector<std::int64_t> times;   // svrTime, lgrTime, timeDiff of the last clock event
    int maps = 0;

    explicit StationRig(bool tcp = false) : Rig(tcp, kWorld) {
        tools.SetServerConnection(&conn);
        auto station = [this](const char* what) {
            return [this, what](void*, const std::string& s, std::int32_t code) {
                events.push_back(std::string(what) + " " + s + " " + std::to_string(code));
            };
        };
        auto generic = [this](const char* what) {
            return [this, what](void*, std::int32_t code) { events.push_back(std::string(what) + " " + std::to_string(code)); };
        };
        auto clock = [this](const char* what) {
            return [this, what](void*, const std::string& s, std::int64_t svr, std::int64_t lgr, std::int64_t diff,
                                std::int32_t code) {
                times = {svr, lgr, diff};
                events.push_back(std::string(what) + " " + s + " " + std::to_string(code));
            };
        };
        tools.OnMapChanged = [this](void*, std::int32_t) { ++maps; };
        tools.OnConnected = station("connected");
        tools.OnClockChecked = clock("checked");
        tools.OnClockSet = clock("set");
        tools.OnFileSendFailed = station("sendfailed");
        tools.OnFileSent = station("sent");
        tools.OnSendingUpdate = [this](void*, const std::string& s, std::int32_t sent, std::int32_t total) {
            events.push_back("sending " + s + " " + std::to_string(sent) + "/" + std::to_string(total));
        };
        tools.OnReceivingUpdate = [this](void*, const std::string& s, std::int32_t n) {
            events.push_back("receiving " + s + " " + std::to_string(n));
        };
        tools.OnFileReceived = station("received");
        tools.OnFileAssociated = station("associated");
        tools.OnManageCommStopped = generic("commstopped");
        tools.OnStationPolled = station("polled");
        tools.OnPollNotification = [this](void*, const std::string& s, std::uint32_t e, std::uint32_t st) {
            events.push_back("pollstatus " + s + " " + std::to_string(e) + "/" + std::to_string(st));
        };
        tools.OnProgSettingsChanged = [this](void*, const std::string& s) { events.push_back("progsettings " + s); };
        tools.OnCurrentProgram = [this](void*, const std::string& s, const std::string& p) {
            events.push_back("current " + s + " " + p);
        };
        tools.OnError = [this](void*, std::int32_t code, const std::string& text) {
            events.push_back("error " + std::to_string(code) + " " + text);
        };
        Connect();
        EXPECT_TRUE(Until([&] { return tools.Stations() == "A\nB\nTen\n"; }));
        // The settings watches started with the stations report each
        // logger's programs once; a loaded machine can take longer than a
        // settle for that, and a late report would land among the events of
        // the test.
        EXPECT_TRUE(Until([&] { return Count("current A ") > 0 && Count("current B ") > 0; }));
        Settle();
        events.clear();
    }
    bool Saw(const std::string& e, std::uint32_t ms = 5000) {
        return Until([&] { return std::find(events.begin(), events.end(), e) != events.end(); }, ms);
    }
    int Count(const std::string& prefix) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
    fs::path WriteFile(const std::string& name, const std::string& bytes) {
        fs::path p = work / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

std::string RandomBytes(std::size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (auto& c : s) c = char(rng());
    return s;
}

}  // namespace

TEST(StationTools, StationsFollowTheMap) {
    StationRig r;
    TStationProxy* b = r.tools.Station("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(r.tools.GetStationType("Ten"), TOrvaneDevice::IntToDevType(10));   // type 10 gets a proxy
    EXPECT_EQ(r.tools.GetStationId("Com1"), 0u);                                 // not a station
    EXPECT_EQ(r.tools.GetStationName(r.tools.GetStationId("B")), "B");
    ASSERT_TRUE(r.tools.ConnectToStation("B", false));
    const std::uint32_t conn = b->FConnTransNum;
    EXPECT_TRUE(b->FMonitoringSettings);

    const int maps = r.maps;
    ASSERT_TRUE(r.stand().delete_device("A"));
    ASSERT_NE(r.stand().add_device(7, "C", "Com1"), 0u);
    ASSERT_TRUE(r.Until([&] { return r.tools.Stations() == "B\nTen\nC\n"; }));
    EXPECT_EQ(r.maps, maps + 2);   // once per notification
    EXPECT_EQ(r.tools.Station("B"), b);
    EXPECT_EQ(b->FConnTransNum, conn);
    EXPECT_EQ(r.tools.GetStationId("A"), 0u);
    EXPECT_TRUE(r.tools.Station("C")->FMonitoringSettings);

    // Another object id under the same name: a fresh proxy.
    ASSERT_TRUE(r.stand().delete_device("B"));
    ASSERT_NE(r.stand().add_device(7, "B", "Com1"), 0u);
    ASSERT_TRUE(r.Until([&] { return r.tools.Stations() == "Ten\nC\nB\n"; }));
    EXPECT_EQ(r.tools.Station("B")->FConnTransNum, 0u);
    EXPECT_FALSE(r.tools.Station("B")->FVerifyConnection);

    // A session the server closed stays listed, marked, until the next map.
    TStationProxy* c = r.tools.Station("C");
    ASSERT_GE(r.stand().close_device_sessions("C"), 1u);   // the settings component has one too
    ASSERT_TRUE(r.Until([&] { return c->FHasBeenClosed; }));
    EXPECT_EQ(r.tools.Station("C"), c);
    const int before = r.maps;
    r.stand().announce_map(0);
    ASSERT_TRUE(r.Until([&] { return r.maps == before + 1; }));
    EXPECT_NE(r.tools.Station("C"), nullptr);
    EXPECT_FALSE(r.tools.Station("C")->FHasBeenClosed);
    EXPECT_EQ(r.tools.Stations(), "Ten\nC\nB\n");
}

TEST(StationTools, UnknownStationSendsNothing) {
    StationRig r;
    const std::string file = r.WriteFile("p.cr1", "x").string();
    const std::vector<std::pair<const char*, std::function<bool()>>> ops = {
        {"connect", [&] { return r.tools.ConnectToStation("Nope", true); }},
        {"disconnect", [&] { return r.tools.DisconnectFromStation("Nope"); }},
        {"check", [&] { return r.tools.CheckClock("Nope"); }},
        {"set", [&] { return r.tools.SetClock("Nope", 0); }},
        {"send", [&] { return r.tools.SendProgramToStation("Nope", file); }},
        {"receive", [&] { return r.tools.GetProgramFromStation("Nope", file, false); }},
        {"associate", [&] { return r.tools.AssociateProgamWithStation("Nope", file, false); }},
        {"poll", [&] { return r.tools.PollStation("Nope", true); }},
        {"stats", [&] { return r.tools.GetProgramStats("Nope", true); }},
        {"watch", [&] { return r.tools.StartMonitoringSettings("Nope"); }},
        {"classic", [&] { return r.tools.ClassicSendA("Nope", false); }},
    };
    for (auto& [name, op] : ops) EXPECT_FALSE(op()) << name;
    EXPECT_EQ(r.tools.GetStationType("Nope"), TOrvaneDevice::IntToDevType(0));
    EXPECT_EQ(r.tools.GetCompileResults("Nope"), "");
    r.Settle(100);
    EXPECT_EQ(r.events, std::vector<std::string>{});
}

TEST(StationTools, ConnectWithAndWithoutPing) {
    StationRig r;
    ASSERT_TRUE(r.tools.ConnectToStation("B", false));
    EXPECT_TRUE(r.Saw("connected B 0"));
    EXPECT_EQ(r.Count("checked"), 0);
    EXPECT_EQ(qel::mirex::comm_resource_holds(r.stand(), "B"), 1u);

    // With the ping, the clock check's answer is the connect's outcome.
    r.events.clear();
    ASSERT_TRUE(r.tools.ConnectToStation("A", true));
    EXPECT_TRUE(r.Saw("checked A 1"));
    EXPECT_EQ(r.events.front(), "connected A 1");

    r.events.clear();
    r.stand().fail_next(255, 3);
    ASSERT_TRUE(r.tools.ConnectToStation("A", true));
    EXPECT_TRUE(r.Saw("checked A 3"));
    EXPECT_EQ(r.events.front(), "connected A 3");
    EXPECT_EQ(r.times, (std::vector<std::int64_t>{0, 0, 0}));

    // The server ends a link with its code; the client's own stop with 1.
    r.events.clear();
    EXPECT_EQ(qel::mirex::end_comm_resource(r.stand(), "B", 4), 1u);
    EXPECT_TRUE(r.Saw("commstopped 4"));
    EXPECT_EQ(qel::mirex::comm_resource_holds(r.stand(), "B"), 0u);
    ASSERT_TRUE(r.tools.DisconnectFromStation("A"));
    EXPECT_TRUE(r.Saw("commstopped 1"));
    EXPECT_EQ(qel::mirex::comm_resource_holds(r.stand(), "A"), 0u);
}

TEST(StationTools, BlockingDeviceGetsItsOwnConnectionManagement) {
    StationRig r;
    for (auto [outcome, text] : {std::pair{2u, "Transaction Number in Use"},
                                 std::pair{3u, "Connection management not supported for this device"}}) {
        r.stand().fail_next(273, outcome);
        r.tools.Station("B")->ConnectionManagementStartCmd(50, 0, true, false);
        EXPECT_TRUE(r.Saw(std::string("error 3 ") + text));
    }
    ASSERT_TRUE(qel::mirex::set_blocking_device(r.stand(), "B", "Com1"));
    TStationProxy* b = r.tools.Station("B");
    b->ConnectionManagementStartCmd(51, 0, true, false);
    ASSERT_TRUE(r.Until([&] { return b->blockingDevice != nullptr; }));
    EXPECT_EQ(b->blockingDevice->FName, "Com1");
    EXPECT_TRUE(b->FPinging);
    // Once the blocker's management runs, its status reaches the owner's events.
    ASSERT_TRUE(r.Until([&] { return qel::mirex::send_connection_status(r.stand(), "Com1", true, true) == 1; }));
    EXPECT_TRUE(r.Saw("connected Com1 2"));
}

TEST(StationTools, ClockCheckAndSet) {
    StationRig r;
    ASSERT_TRUE(r.tools.CheckClock("B"));
    ASSERT_TRUE(r.Saw("checked B 1"));
    EXPECT_EQ(r.times[2], 2500 * 1000000LL);   // the logger runs 2.5 s behind
    EXPECT_EQ(r.times[0], r.times[1] + r.times[2]);

    // Set an hour ahead of the server: the next check sees it.
    const std::int64_t server = r.times[0];
    ASSERT_TRUE(r.tools.SetClock("B", server + 3600 * kSecond));
    ASSERT_TRUE(r.Saw("set B 1"));
    r.events.clear();
    ASSERT_TRUE(r.tools.CheckClock("B"));
    ASSERT_TRUE(r.Saw("checked B 1"));
    EXPECT_NEAR(double(r.times[2]), double(-3600 * kSecond), double(30 * kSecond));

    // Time 0 sets the server's own time.
    ASSERT_TRUE(r.tools.SetClock("B", 0));
    ASSERT_TRUE(r.Saw("set B 1"));
    EXPECT_EQ(qel::mirex::station_clock_offset(r.stand(), "B"), 0);

    // A set held on the virtual clock is stopped.
    r.stand().set_reply_delay(208, 1000);
    r.tools.OnStopSetError = [&](void*, const std::string& s, std::int32_t code) {
        r.events.push_back("stopset " + s + " " + std::to_string(code));
    };
    ASSERT_TRUE(r.tools.SetClock("B", 0));
    ASSERT_TRUE(r.tools.StopClockSet("B"));
    EXPECT_TRUE(r.Saw("stopset B 1"));
    r.stand().advance_clock(2000);
    r.Settle(100);
    EXPECT_EQ(r.Count("set B"), 1);
}

class StationToolsTransports : public ::testing::TestWithParam<bool> {};

TEST_P(StationToolsTransports, ProgramSentThenReceivedIsTheSame) {
    StationRig r(GetParam());
    const std::string image = RandomBytes(150000);
    const fs::path file = r.WriteFile("field.cr1", image);
    ASSERT_TRUE(r.tools.SendProgramToStation("B", file.string()));
    ASSERT_TRUE(r.Saw("sent B 0"));
    EXPECT_EQ(r.Count("sending B 75000/150000"), 1);
    EXPECT_EQ(r.Count("sending B 150000/150000"), 1);
    EXPECT_EQ(r.Count("sending B 1/1"), 1);   // the extended status
    EXPECT_EQ(r.Count("sendfailed"), 0);
    auto held = qel::mirex::station_program(r.stand(), "B");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->name, "field.cr1");
    EXPECT_EQ(std::string(held->bytes.begin(), held->bytes.end()), image);
    // Settings 13 and 89 come back through the watch.
    EXPECT_TRUE(r.Saw("progsettings B"));
    EXPECT_TRUE(r.Saw("current B field.cr1"));
    EXPECT_EQ(r.tools.GetFileName("B"), "field.cr1");
    EXPECT_EQ(r.tools.GetCompileResults("B"), "Compiled OK");
    EXPECT_EQ(r.tools.GetCurrentProgram("B"), "field.cr1");

    // Back in three fragments over an existing file.
    r.events.clear();
    const fs::path target = r.WriteFile("back.cr1", std::string(200000, 'z'));
    ASSERT_TRUE(r.tools.GetProgramFromStation("B", target.string(), false));
    ASSERT_TRUE(r.Saw("received B 0"));
    EXPECT_EQ(r.events, (std::vector<std::string>{"receiving B 65535", "receiving B 65535", "receiving B 18930",
                                                  "received B 0"}));
    EXPECT_EQ(Slurp(target), image);
    EXPECT_FALSE(fs::exists(target.string() + ".tmp"));

    // A refused send reports its code.
    r.stand().fail_next(232, 6);
    ASSERT_TRUE(r.tools.SendProgramToStation("B", file.string()));
    EXPECT_TRUE(r.Saw("sendfailed B 6"));
    // A send whose compile fails keeps the logger's program.
    ASSERT_TRUE(qel::mirex::set_program_send_outcome(r.stand(), "B", 2));
    ASSERT_TRUE(r.tools.SendProgramToStation("B", r.WriteFile("bad.cr1", "bad").string()));
    EXPECT_TRUE(r.Saw("sent B 2"));
    EXPECT_EQ(qel::mirex::station_program(r.stand(), "B")->name, "field.cr1");
}

INSTANTIATE_TEST_SUITE_P(InProcessAndTcp, StationToolsTransports, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tcp" : "InProcess"; });

TEST(StationTools, FailedReceiveKeepsTheOldFile) {
    StationRig r;
    const fs::path target = r.WriteFile("keep.cr1", "previous");
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* outcome;
    };
    const std::vector<Case> cases = {
        {"refused", [&] { r.stand().fail_next(235, 2), r.tools.GetProgramFromStation("B", target.string(), false); },
         "received B 2"},
        {"stopped",
         [&] {
             qel::mirex::set_station_program(r.stand(), "B", {"big.cr1", std::vector<std::uint8_t>(200000, 7)});
             r.tools.GetProgramFromStation("B", target.string(), false);
             r.tools.StopProgramRetrieve("B");
         },
         "received B 8"},
    };
    for (auto& c : cases) {
        r.events.clear();
        c.act();
        EXPECT_TRUE(r.Saw(c.outcome)) << c.name;
        r.Settle(100);
        EXPECT_EQ(Slurp(target), "previous") << c.name;
        EXPECT_FALSE(fs::exists(target.string() + ".tmp")) << c.name;
    }
    // A second station's receive while the first one writes fails on its
    // own; the first one's file is not touched by it.
    r.events.clear();
    const std::string image = RandomBytes(150000);
    qel::mirex::set_station_program(r.stand(), "B", {"b.cr1", std::vector<std::uint8_t>(image.begin(), image.end())});
    qel::mirex::set_station_program(r.stand(), "A", {"a.cr1", std::vector<std::uint8_t>(100000, 1)});
    const fs::path other = r.WriteFile("other.cr1", "other");
    ASSERT_TRUE(r.tools.GetProgramFromStation("B", target.string(), false));
    ASSERT_TRUE(r.tools.GetProgramFromStation("A", other.string(), false));
    EXPECT_TRUE(r.Saw("received B 0"));
    EXPECT_TRUE(r.Saw("received A 10"));
    EXPECT_EQ(Slurp(target), image);
    EXPECT_EQ(Slurp(other), "other");

    // A target that cannot be created ends with 10, the receive stopped.
    r.events.clear();
    ASSERT_TRUE(r.tools.GetProgramFromStation("B", (r.work / "no-such-dir" / "p.cr1").string(), false));
    EXPECT_TRUE(r.Saw("received B 10"));
    EXPECT_EQ(r.Count("receiving"), 0);
    EXPECT_FALSE(fs::exists(r.work / "no-such-dir"));
}

TEST(StationTools, UnreadableProgramSendsNothing) {
    StationRig r;
    EXPECT_FALSE(r.tools.SendProgramToStation("B", (r.work / "missing.cr1").string()));
    // Too large for one message: refused before anything is sent.
    const fs::path huge = r.work / "huge.cr1";
    { std::ofstream(huge, std::ios::binary) << ""; }
    fs::resize_file(huge, 17u << 20);
    EXPECT_FALSE(r.tools.SendProgramToStation("B", huge.string()));
    EXPECT_TRUE(r.Saw("error 4 File Open Error"));
    r.Settle(100);
    EXPECT_EQ(r.Count("send"), 0);
    EXPECT_EQ(qel::mirex::station_program(r.stand(), "B")->name, "old.cr1");
}

TEST(StationTools, AssociateAProgramFile) {
    StationRig r;
    EXPECT_FALSE(r.tools.AssociateProgamWithStation("B", (r.work / "missing.cr1").string(), false));
    r.Settle(100);
    EXPECT_EQ(r.Count("associated"), 0);
    const fs::path file = r.WriteFile("labels.cr1", "table program");
    ASSERT_TRUE(r.tools.AssociateProgamWithStation("B", file.string(), true));
    EXPECT_TRUE(r.Saw("associated B 5"));
    auto held = qel::mirex::station_program(r.stand(), "B");
    EXPECT_EQ(held->name, "labels.cr1");
    EXPECT_EQ(std::string(held->bytes.begin(), held->bytes.end()), "table program");
    r.stand().fail_next(335, 4);
    ASSERT_TRUE(r.tools.AssociateProgamWithStation("B", file.string(), false));
    EXPECT_TRUE(r.Saw("associated B 4"));

    // A file gone before the server asks for it is not sent.
    r.events.clear();
    const fs::path gone = r.WriteFile("gone.cr1", "soon gone");
    ASSERT_TRUE(r.tools.AssociateProgamWithStation("B", gone.string(), false));
    fs::remove(gone);
    EXPECT_TRUE(r.Saw("error 4 File Open Error"));
    r.Settle(100);
    EXPECT_EQ(r.Count("associated"), 0);
    EXPECT_EQ(qel::mirex::station_program(r.stand(), "B")->name, "labels.cr1");
}

TEST(StationTools, PollAndSettingsWatch) {
    StationRig r;
    ASSERT_TRUE(r.tools.PollStation("B", true));
    EXPECT_TRUE(r.Saw("polled B 1"));
    // One progress notification: the values written, all stored.
    std::vector<std::string> progress;
    for (const auto& e : r.events)
        if (e.rfind("pollstatus B ", 0) == 0) progress.push_back(e.substr(13));
    ASSERT_EQ(progress.size(), 1u);
    const auto slash = progress[0].find('/');
    EXPECT_EQ(progress[0].substr(0, slash), progress[0].substr(slash + 1));

    // Switching the watch on twice leaves every running watch as it is.
    std::vector<std::uint32_t> before;
    for (auto s : {"A", "B", "Ten"}) before.push_back(r.tools.Station(s)->FMonitorTransNum);
    r.tools.SetMonitorSettings(true);
    r.tools.SetMonitorSettings(true);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(r.tools.Station(std::vector<const char*>{"A", "B", "Ten"}[i])->FMonitorTransNum, before[i]);
    r.tools.SetMonitorSettings(false);
    EXPECT_TRUE(r.Until([&] { return !r.tools.Station("A")->FMonitoringSettings && !r.tools.Station("B")->FMonitoringSettings; }));
    ASSERT_TRUE(r.tools.StartMonitoringSettings("B"));
    EXPECT_TRUE(r.tools.Station("B")->FMonitoringSettings);
    EXPECT_NE(r.tools.Station("B")->FMonitorTransNum, before[1]);
}

TEST(StationTools, ClassicStatisticsAndLinkTime) {
    StationRig r;
    std::vector<std::vector<std::string>> dumps;
    r.tools.OnDumpClassicLoggerStats = [&](void*, std::uint32_t outcome, const std::vector<std::string>& v) {
        dumps.push_back(v);
        r.events.push_back("dump " + std::to_string(outcome));
    };
    r.tools.OnChangeClassicLoggerStat = [&](void*, std::int32_t c) { r.events.push_back("change " + std::to_string(c)); };
    r.tools.OnResetLinkTimeRemaining = [&](void*, std::int32_t c) { r.events.push_back("reset " + std::to_string(c)); };
    r.tools.OnClassicSendA = [&](void*, std::int32_t c) { r.events.push_back("senda " + std::to_string(c)); };
    std::string statsName;
    r.tools.OnProgramStatsUpdated = [&](void*, std::uint32_t outcome, TQelMsg* msg) {
        statsName = msg->readAsciiString();
        r.events.push_back("stats " + std::to_string(outcome));
    };
    ASSERT_TRUE(r.tools.ChangeClassicLoggerStat("B", '*', 1, "42"));
    ASSERT_TRUE(r.tools.ChangeClassicLoggerStat("B", '*', 99, "x"));
    ASSERT_TRUE(r.tools.DumpClassicLoggerStatistics("B", '*'));
    ASSERT_TRUE(r.tools.ResetLinkTimeRemaining("B"));
    ASSERT_TRUE(r.tools.ClassicSendA("B", true));
    ASSERT_TRUE(r.tools.GetProgramStats("B", true));
    ASSERT_TRUE(r.Saw("stats 1"));
    EXPECT_EQ(r.events, (std::vector<std::string>{"change 1", "change 2", "dump 1", "reset 1", "senda 1", "stats 1"}));
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0], (std::vector<std::string>{"0", "42", "0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(statsName, "old.cr1");
}

TEST(StationTools, HandlersCheckTheyReadTheWholeMessage) {
    StationRig r;
    TStationProxy* b = r.tools.Station("B");
    // 256: transaction 9, outcome 3 (no times), then two bytes too many.
    Msg clock(256, "00000009 00000003 ABCD");
    clock->sesNbr = b->SessionNumber();
    b->onMessage(clock);
    EXPECT_TRUE(r.Saw("error 5 Internal Error! Not at end of message in \"ClockCheckAck\""));
    // 1043 with a count far beyond the body: only what is there is read.
    std::vector<std::string> values;
    r.tools.OnDumpClassicLoggerStats = [&](void*, std::uint32_t, const std::vector<std::string>& v) { values = v; };
    Msg dump(1043, "00000009 00000001 7FFFFFFF 00000001 41");
    b->onMessage(dump);
    EXPECT_EQ(values, (std::vector<std::string>{"A"}));

    // The texts come through the string loader.
    TranslatedTexts german("StationTools", {{"STR_NotAtEndOfMessage", "Nachricht zu lang in %s"}});
    ASSERT_TRUE(german.Loaded());
    Msg again(256, "00000009 00000003 ABCD");
    again->sesNbr = b->SessionNumber();
    b->onMessage(again);
    EXPECT_TRUE(r.Saw("error 5 Nachricht zu lang in ClockCheckAck"));
}

TEST(StationToolsFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    auto run = [](const std::string& bytes) {
        quorvel::fuzz::station_tools_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
    int files = 0;
    for (const auto& entry : fs::directory_iterator("tests/station_tools_fuzz_corpus")) {
        const std::string bytes = Slurp(entry.path());
        run(bytes);
        // Every cut short, and every byte after the choice turned to 00 and FF.
        for (std::size_t n = 1; n < bytes.size(); ++n) run(bytes.substr(0, n));
        for (std::size_t i = 1; i < bytes.size(); ++i)
            for (char v : {'\x00', '\xFF'}) {
                std::string m = bytes;
                m[i] = v;
                run(m);
            }
        ++files;
    }
    EXPECT_GT(files, 0);
}
