// The data collector's stations and sessions against the in-process stand-in.
#include "quorvel/collect/DataCollector.h"

#include "NetmapRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quorvel;
using netmaptest::Msg;
using netmaptest::Rig;

class Collector : public ::testing::Test {
protected:
    void SetUp() override {
        dc.SetServerConnection(&rig.conn);
        dc.OnError = [this](void*, std::int32_t code, const std::string& text) { errors.emplace_back(code, text); };
        dc.OnMapChanged = [this](void*, std::uint32_t) { ++maps; };
        dc.OnStationPolled = [this](void*, const std::string& s, std::uint32_t code) {
            polled.push_back(s + ":" + std::to_string(code));
        };
        dc.OnStationPollUpdate = [this](void*, const std::string& s, std::uint32_t e, std::uint32_t st) {
            updates.push_back(s + ":" + std::to_string(e) + "/" + std::to_string(st));
        };
    }
    void Connect() {
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return dc.GetStations() == "Riverside\nHilltop\nWeir\n"; }));
    }
    // Waits for the map the stand-in sends after a change.
    bool NextMap() {
        const int before = maps;
        return rig.Until([&] { return maps > before; });
    }

    Rig rig;
    TDataCollector dc;
    int maps = 0;
    std::vector<std::pair<std::int32_t, std::string>> errors;
    std::vector<std::string> polled, updates;
};

TEST_F(Collector, StationsFollowTheMapOrderAndNames) {
    Connect();
    EXPECT_EQ(dc.GetStationType("weir"), 32);
    EXPECT_EQ(dc.GetStationType("ComPort_1"), 0);  // not a logger
    ASSERT_TRUE(dc.FindStation("WEIR")->DataBroker);
    ASSERT_TRUE(dc.FindStation("Weir")->DeviceProxy);

    // A logger added below the first port comes before Weir.
    rig.stand().add_device(18, "Middle", "ComPort_1");
    ASSERT_TRUE(NextMap());
    EXPECT_EQ(dc.GetStations(), "Riverside\nHilltop\nMiddle\nWeir\n");

    // Renamed: gone under the old name, new sessions under the new one.
    const std::uint32_t oldSession = dc.FindStation("Weir")->DeviceProxy->SessionNumber();
    ASSERT_TRUE(rig.stand().rename_device("Weir", "Dam"));
    ASSERT_TRUE(NextMap());
    EXPECT_FALSE(dc.FindStation("Weir"));
    ASSERT_TRUE(dc.FindStation("Dam"));
    EXPECT_NE(dc.FindStation("Dam")->DeviceProxy->SessionNumber(), oldSession);
    EXPECT_EQ(dc.GetStations(), "Riverside\nHilltop\nMiddle\nDam\n");
    rig.Settle();
    EXPECT_TRUE(errors.empty()) << errors.front().second;
}

TEST_F(Collector, OneManualPollAtATimeUntilItsAcknowledgement) {
    Connect();
    EXPECT_FALSE(dc.StopStationPoll("Weir"));  // none running
    ASSERT_TRUE(dc.PollStation("weir", true));
    EXPECT_FALSE(dc.PollStation("Weir", true));
    ASSERT_TRUE(rig.Until([&] { return polled.size() == 1; }));
    EXPECT_EQ(polled[0], "Weir:1");
    EXPECT_EQ(updates, std::vector<std::string>{"Weir:10/10"});

    // A stopped poll stays active until the server's answer.
    rig.stand().set_reply_delay(254, 1000);
    ASSERT_TRUE(dc.PollStation("Weir", false));
    EXPECT_TRUE(dc.StopStationPoll("Weir"));
    rig.Settle();
    EXPECT_TRUE(dc.FindStation("Weir")->PollActive);
    EXPECT_FALSE(dc.PollStation("Weir", false));
    rig.stand().advance_clock(1000);
    ASSERT_TRUE(rig.Until([&] { return polled.size() == 2; }));
    EXPECT_FALSE(dc.FindStation("Weir")->PollActive);
    rig.stand().set_reply_delay(254, 0);

    // The server's outcome is passed on.
    rig.stand().fail_next(230, 4);
    ASSERT_TRUE(dc.PollStation("Weir", true));
    ASSERT_TRUE(rig.Until([&] { return polled.size() == 3; }));
    EXPECT_EQ(polled[2], "Weir:4");
    EXPECT_FALSE(dc.PollStation("Nobody", false));
}

TEST_F(Collector, ClosedSessionsAreRebuiltAtTheNextMap) {
    Connect();
    TStation* before = dc.FindStation("Hilltop");
    const std::uint32_t oldSession = before->DeviceProxy->SessionNumber();
    ASSERT_GE(rig.stand().close_device_sessions("Hilltop"), 2u);  // ours and the settings component's
    ASSERT_TRUE(rig.Until([&] { return dc.DeletedStations().size() == 2; }));
    rig.stand().add_device(20, "Another", "ComPort_1");
    ASSERT_TRUE(NextMap());
    TStation* after = dc.FindStation("Hilltop");
    ASSERT_TRUE(after);
    ASSERT_TRUE(after->DeviceProxy && after->DataBroker);
    EXPECT_NE(after->DeviceProxy->SessionNumber(), oldSession);
    ASSERT_TRUE(dc.PollStation("Hilltop", false));
    ASSERT_TRUE(rig.Until([&] { return polled.size() == 1; }));
    EXPECT_TRUE(dc.DeletedStations().empty());
    EXPECT_EQ(dc.GetStations(), "Riverside\nHilltop\nAnother\nWeir\n");

    // The server session closing empties the list.
    dc.SessionClosedNotification(1, "closed");
    EXPECT_EQ(dc.GetStations(), "");
}

TEST_F(Collector, ASessionThatCannotOpenIsReportedAndTheMapFinished) {
    // Not connected: the stations' sessions cannot be opened.
    Msg map(105, "00000001 00000007 00000002"
                 "00000020 00000001 00000001 0041 00000000"
                 "0000000B 00000002 00000001 0042 00000000");
    dc.NetworkMapNotification(map);
    EXPECT_EQ(maps, 1);
    EXPECT_EQ(dc.GetStations(), "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, dcErrSessionOpen);

    // Without table definitions asked for, no session is needed yet; a
    // poll cannot be sent before one is opened.
    dc.GetTableDefs = false;
    errors.clear();
    map->rewind();
    dc.NetworkMapNotification(map);
    EXPECT_EQ(dc.GetStations(), "A\n");
    EXPECT_FALSE(dc.PollStation("A", false));
    EXPECT_TRUE(errors.empty());

    // Bytes after the map are reported.
    Msg longer(105, "00000001 00000007 00000000 FF");
    dc.NetworkMapNotification(longer);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, dcErrNotAtEnd);
    EXPECT_EQ(dc.GetStations(), "");
}

TEST_F(Collector, FreeAndLoadSessions) {
    Connect();
    ASSERT_TRUE(dc.FreeTableDefinitions("Weir"));
    EXPECT_FALSE(dc.FindStation("Weir")->DeviceProxy);
    EXPECT_FALSE(dc.PollStation("Weir", false));
    ASSERT_TRUE(dc.LoadTableDefinitions("Weir"));
    ASSERT_TRUE(dc.PollStation("Weir", false));
    ASSERT_TRUE(rig.Until([&] { return polled.size() == 1; }));
    EXPECT_FALSE(dc.LoadTableDefinitions("Nobody"));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
