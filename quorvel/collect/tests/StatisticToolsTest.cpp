// The communication statistics client against the in-process stand-in's
// status data broker.
#include "quorvel/collect/StatisticTools.h"

#include "quorvel/collect/DataCollector.h"

#include "quorvel/client/QelLocale.h"

#include "NetmapRig.h"
#include "UnknownReply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

using namespace quorvel;
using netmaptest::Rig;

// Records the continues instead of sending them.
class Recording : public TStatisticTools {
public:
    void ContinueAdvise(stats::TTable& t) override {
        if (recording) continued.push_back(t.FName);
        else TStatisticTools::ContinueAdvise(t);
    }
    bool recording = false;
    std::vector<std::string> continued;
};

class Statistics : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatSettings();
        SetFormatSettings(TFormatSettings{});
        st.SetServerConnection(&rig.conn);
        st.OnError = [this](void*, std::int32_t code, const std::string& text) { errors.emplace_back(code, text); };
        st.OnDeviceReady = [this](void*, const std::string& d, bool h) { ready.push_back(d + (h ? "/hist" : "")); };
        st.OnStatistic = [this](void*, const std::string& d, bool more) {
            stats.push_back(d + (more ? "+" : ""));
        };
        st.OnHistoricalStats = [this](void*, const std::string& d, bool) { stats.push_back(d + "/hist"); };
        st.OnStatisticsReset = [this](void*, const std::string& d, std::uint32_t code) {
            resets.push_back(d + ":" + std::to_string(code));
        };
        st.OnCollectSchedReset = st.OnStatisticsReset;
    }
    void TearDown() override { SetFormatSettings(saved); }
    void Connect() {
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] {
            return std::find(ready.begin(), ready.end(), kControllerName) != ready.end();
        }));
    }
    bool Records(std::size_t n) { return rig.Until([&] { return stats.size() >= n; }); }

    TFormatSettings saved;
    Rig rig;
    Recording st;
    std::vector<std::pair<std::int32_t, std::string>> errors;
    std::vector<std::string> ready, stats, resets;
};

TEST_F(Statistics, ValuesByCaptionAndServerNameFollowTheServer) {
    Connect();
    EXPECT_NE(std::find(ready.begin(), ready.end(), "Weir/hist"), ready.end());
    EXPECT_EQ(st.GetStatusValue("Weir", "Line State", false), TQelVariant(std::int16_t(-1)));  // no data yet
    EXPECT_EQ(st.Statistics().substr(0, 22), "Communication Enabled\n");
    EXPECT_EQ(st.GetDeviceId("Nobody"), -1);
    EXPECT_GT(st.GetDeviceId("Weir"), 0);
    EXPECT_EQ(st.GetDevType("Weir"), 32);

    ASSERT_TRUE(st.MonitorStatistics("Weir", true));
    EXPECT_FALSE(st.MonitorStatistics("Weir", true));  // already running
    EXPECT_FALSE(st.MonitorStatistics("Nobody", true));
    ASSERT_TRUE(Records(1));
    EXPECT_EQ(stats[0], "Weir");
    EXPECT_EQ(st.GetStatusValue("Weir", "Table Defs State", false), TQelVariant(std::uint32_t(2)));
    EXPECT_EQ(st.GetStatusValue("Weir", "TableDefsState", false), TQelVariant(std::uint32_t(2)));
    EXPECT_EQ(st.GetStatusType("Weir_std", "Line State"), 3);
    EXPECT_EQ(st.GetStatusValueStr("Weir", "Line State", false), "Off-line");
    EXPECT_EQ(st.GetStatusValueStr("Weir", "Link Time Remaining", false), "");  // 4294967295: none
    EXPECT_NE(st.ListFields("Weir", false).find("Avg Err %\n"), std::string::npos);

    // Each change sends a record; the client continues by itself.
    const struct {
        const char* statistic;
        double value;
        const char* caption;
        const char* text;
    } changes[] = {
        {"Line State", 3, "line state", "Comm Failed"},
        {"Link Time Remaining", 30, "Link Time Remaining", "30 s"},
        {"Avg Err Rate", 0.0123, "Avg Err %", "1.23%"},
        {"Total Retries", 12345, "Total Retries", "12,345"},
    };
    for (auto& c : changes) {
        const std::size_t before = stats.size();
        ASSERT_TRUE(rig.stand().set_statistic("Weir", c.statistic, c.value));
        ASSERT_TRUE(Records(before + 1)) << c.statistic;
        EXPECT_EQ(st.GetStatusValueStr("Weir", c.caption, false), c.text);
    }
    EXPECT_NE(st.GetStatusTimeStamp("Weir_std"), 0);
    ASSERT_TRUE(st.getDeviceTable("Weir"));

    // Statistics reset, schedule reset.
    ASSERT_TRUE(st.ResetRetries("Weir"));
    ASSERT_TRUE(rig.Until([&] { return resets.size() == 1; }));
    EXPECT_EQ(resets[0], "Weir:1");
    ASSERT_TRUE(Records(6));
    EXPECT_EQ(st.GetStatusValueStr("Weir", "Total Retries", false), "0");
    ASSERT_TRUE(st.ResetCollectionSched("Weir", true));
    ASSERT_TRUE(rig.Until([&] { return resets.size() == 2; }));
    EXPECT_FALSE(st.ResetCollectionSched("Nobody", true));

    // The controller's table whatever the historical argument; history by its own advise.
    ASSERT_TRUE(st.MonitorStatistics(kControllerName, false));
    ASSERT_TRUE(st.MonitorHistoricalStats("Weir", false));
    ASSERT_TRUE(rig.Until([&] {
        return std::find(stats.begin(), stats.end(), "Weir/hist") != stats.end() &&
               st.GetStatusValueStr(kControllerName, "Collection Enabled", true) == "True";
    }));
    EXPECT_EQ(st.GetStatusValue("Weir", "Attempts", true), TQelVariant(std::uint32_t(0)));
    ASSERT_TRUE(st.StopMonitoring("Weir", false));
    ASSERT_TRUE(rig.stand().set_statistic("Weir", "Line State", 2));
    rig.Settle();
    EXPECT_EQ(st.GetStatusValueStr("Weir", "Line State", false), "Comm Failed");  // no longer advised

    // The server's collection schedule: setting 1, "scheduleOn".
    st.EnableSchedule(false);
    ASSERT_TRUE(rig.Until([&] { return rig.stand().setting(1) == std::vector<std::uint8_t>{0}; }));
    st.EnableSchedule(true);
    ASSERT_TRUE(rig.Until([&] { return rig.stand().setting(1) == std::vector<std::uint8_t>{255}; }));
    EXPECT_TRUE(errors.empty()) << errors.front().second;
}

// The device sessions and the status broker's session tell their own texts.
TEST_F(Statistics, RepliesASessionCannotHandleAreReportedAndSkipped) {
    Connect();
    ASSERT_TRUE(errors.empty());
    EXPECT_TRUE(collecttest::DeliverUnknownReply(*st.FindDevice("Weir")));
    TStatDevice broker(&st, st.Server(), kControllerName);
    EXPECT_TRUE(collecttest::DeliverUnknownReply(broker));
    EXPECT_EQ(errors, (std::vector<std::pair<std::int32_t, std::string>>{
                          {stErrNotHandled, "The server was unable to handle a message from the client."},
                          {stErrNotHandled, "The server did not handle a message."}}));
}

TEST_F(Statistics, DelayedContinuesGoOutOnePerTickInRotation) {
    Connect();
    st.SetDelayedMonitoring(true);
    const std::vector<std::string> devices = {"Riverside", "Hilltop", "Weir", "ComPort_1", kControllerName};
    for (auto& d : devices) ASSERT_TRUE(st.MonitorStatistics(d, false)) << d;
    ASSERT_TRUE(Records(5));
    ASSERT_EQ(st.DelayedMonitoringList().size(), 5u);
    EXPECT_GT(rig.loop.pending_timers(), 0u);  // the 200 ms timer runs
    st.recording = true;
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        st.DelayedMonitoringTick();
        ASSERT_EQ(st.continued.size(), std::size_t(i + 1));
    }
    auto table = [](const std::string& d) { return d == kControllerName ? d : d + "_std"; };
    EXPECT_EQ(st.continued, (std::vector<std::string>{table(devices[0]), table(devices[2]), table(devices[4]),
                                                      table(devices[1]), table(devices[3])}));
    EXPECT_TRUE(st.DelayedMonitoringList().empty());
    st.DelayedMonitoringTick();
    EXPECT_EQ(st.continued.size(), 5u);
}

// Weir's statistics watched and its station ready for a manual poll.
struct LoggerStatsRig {
    explicit LoggerStatsRig(const std::string& world = "") : rig(false, world) {
        st.SetServerConnection(&rig.conn);
        dc.SetServerConnection(&rig.conn);
        dc.OnStationPolled = [this](void*, const std::string&, std::uint32_t code) { polled.push_back(code); };
        st.OnDeviceReady = [this](void*, const std::string& d, bool) { weirReady = weirReady || d == "Weir"; };
    }
    bool Ready() {
        rig.Connect();
        return rig.Until([&] { return dc.FindStation("Weir") != nullptr && weirReady; }) &&
               st.MonitorStatistics("Weir", true) &&
               rig.Until([&] { return Value("Line State") != TQelVariant(std::int16_t(-1)); });
    }
    // Polls Weir and waits for its statistics to count the values.
    bool Poll() {
        const std::size_t before = polled.size();
        return dc.PollStation("Weir", true) && rig.Until([&] { return polled.size() > before; }) &&
               rig.Until([&] { return Value("Vals in Last Collect") != TQelVariant(std::uint32_t(0)); });
    }
    TQelVariant Value(const std::string& statistic) const { return st.GetStatusValue("Weir", statistic, false); }

    Rig rig;
    TStatisticTools st;
    TDataCollector dc;
    std::vector<std::uint32_t> polled;
    bool weirReady = false;
};

// The simulated logger counts its links and polls: a manual poll is its last
// data collection, with the values it wrote.
TEST(StatisticsOfALogger, AManualPollIsTheLastDataCollectionWithItsValues) {
    LoggerStatsRig r;
    ASSERT_TRUE(r.Ready());
    EXPECT_EQ(r.Value("Total Attempts"), TQelVariant(std::uint32_t(0)));
    const TQelVariant never = r.Value("Last Data Collection");
    r.rig.stand().advance_clock(60000);
    ASSERT_TRUE(r.Poll());
    EXPECT_EQ(r.polled, std::vector<std::uint32_t>{1u});
    EXPECT_EQ(r.Value("Total Attempts"), TQelVariant(std::uint32_t(1)));
    EXPECT_NE(r.Value("Last Data Collection"), never);
    // The logger's clock moved on a minute from its start.
    EXPECT_EQ(r.st.GetStatusValueStr("Weir", "Last Data Collection", false), "01/01/26 00:01:00");
    // 61 records of Public (9 values each), one of Hourly (5), 7 of Status (6),
    // 61 of Inlocs (13).
    EXPECT_EQ(r.Value("Vals in Last Collect"), TQelVariant(std::uint32_t(1389)));
}

// A logger of a server whose clock runs in real time keeps today's time: its
// records and its last data collection are stamped now, not at the
// simulation's start.
TEST(StatisticsOfALogger, ALiveClockStampsTheCollectionWithTodaysTime) {
    LoggerStatsRig r(R"({"realTimeClock": true})");
    ASSERT_TRUE(r.Ready());
    ASSERT_TRUE(r.Poll());
    const TQelVariant stamp = r.Value("Last Data Collection");
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(stamp));
    // Nanoseconds since 1990 by the system clock.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count() -
                             631152000LL * 1000000000LL;
    const std::int64_t fiveMinutes = 300LL * 1000000000LL;
    EXPECT_LT(std::llabs(std::get<std::int64_t>(stamp) - now), fiveMinutes);
}

}  // namespace
