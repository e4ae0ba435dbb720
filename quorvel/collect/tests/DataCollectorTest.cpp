// The data collector's stations and sessions against the in-process stand-in.
#include "quorvel/collect/DataCollector.h"

#include "NetmapRig.h"
#include "UnknownReply.h"

#include "qel/platform/mirex_standin_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        dc.OnStationDefined = [this](void*, const std::string& s, std::uint32_t code) {
            defined.push_back(s + ":" + std::to_string(code));
        };
        auto table = [this](const char* what) {
            return [this, what](void*, const std::string& s, const std::string& t, std::uint32_t code) {
                events.push_back(std::string(what) + " " + s + "." + t + ":" + std::to_string(code));
            };
        };
        dc.OnTablePolled = table("polled");
        dc.OnTableReset = table("reset");
        dc.OnDataAdviseFailed = table("failed");
        dc.OnDataAdviseStopped = table("stopped");
        dc.OnTableQueryStopped = table("query stopped");
        dc.OnFormattedDataStopped = table("formatted stopped");
        dc.OnVariableSet = [this](void*, const std::string& s, const std::string& t, const std::string& f,
                                  std::uint32_t code) {
            events.push_back("set " + s + "." + t + "." + f + ":" + std::to_string(code));
        };
        dc.OnTablePollUpdate = [this](void*, const std::string& s, const std::string& t, std::uint32_t e,
                                      std::uint32_t st) {
            updates.push_back(s + "." + t + ":" + std::to_string(e) + "/" + std::to_string(st));
        };
        dc.OnData = [this](void*, const std::string& s, const std::string& t, std::uint32_t n) {
            data.push_back(s + "." + t + ":" + std::to_string(n));
        };
    }
    // Connects and waits until Weir's tables are all defined.
    void Defined() {
        Connect();
        ASSERT_TRUE(rig.Until([&] {
            return std::find(defined.begin(), defined.end(), "Weir:1") != defined.end();
        }));
    }
    bool DataCount(std::size_t n) { return rig.Until([&] { return data.size() == n; }); }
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
    std::vector<std::string> polled, updates, defined, events, data;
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
    // The progress counts the values written: the first records of Public
    // (9 values), Hourly (5), Status (6) and Inlocs (13); a poll right after
    // finds none new.
    EXPECT_EQ(updates, std::vector<std::string>{"Weir:33/33"});
    ASSERT_TRUE(dc.PollStation("Weir", true));
    ASSERT_TRUE(rig.Until([&] { return polled.size() == 2; }));
    EXPECT_EQ(updates, (std::vector<std::string>{"Weir:33/33", "Weir:0/0"}));
    polled.pop_back();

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

TEST_F(Collector, RepliesEitherStationSessionCannotHandleAreReportedAndSkipped) {
    Defined();
    ASSERT_TRUE(errors.empty());
    TStation* weir = dc.FindStation("Weir");
    EXPECT_TRUE(collecttest::DeliverUnknownReply(*weir->DataBroker));
    EXPECT_TRUE(collecttest::DeliverUnknownReply(*weir->DeviceProxy));
    const std::pair<std::int32_t, std::string> notHandled{dcErrNotHandled, "The message could not be handled."};
    EXPECT_EQ(errors, (std::vector<std::pair<std::int32_t, std::string>>{notHandled, notHandled}));
}

TEST_F(Collector, TablesArriveAndAdviseBatchesFollowContinues) {
    Defined();
    EXPECT_EQ(dc.GetTables("Weir"), "Status\nDataTableInfo\nPublic\nHourly\nInlocs\n");
    EXPECT_EQ(dc.GetTableInterval("Weir", "Public"), 1000000000);
    EXPECT_EQ(dc.GetTableInterval("Weir", "Nothing"), -1);
    EXPECT_EQ(dc.GetNumDims("Weir", "Public", "Temp"), 1);
    EXPECT_EQ(dc.GetDimSize("Weir", "Public", "Label", 1), 12);
    EXPECT_EQ(dc.GetExpandedFields("Weir", "Public"),
              "FileMark\nRecNum\nTimeStamp\nBattV\nPTemp_C\nTemp(1)\nTemp(2)\nTemp(3)\nSetPoint\nCounter\n"
              "Flag(1)\nFlag(2)\nLabel(1)\nLabel(2)\n");
    EXPECT_EQ(dc.GetField("Weir", "Public", "Temp")->GetAliasName(0), "AirTemp");
    EXPECT_EQ(dc.GetStrDataValue("Weir", "Public", 0, "BattV"), "");

    // The first batch comes at once; the next only after a continue.
    ASSERT_TRUE(dc.StartDataAdvise("Weir", "Public"));
    ASSERT_TRUE(DataCount(1));
    const double battV = std::get<double>(dc.GetDataValue("Weir", "Public", 0, "BattV"));
    EXPECT_GT(battV, 12.0);
    EXPECT_LT(battV, 13.0);
    EXPECT_EQ(dc.GetStrDataValue("Weir", "Public", 0, "Label(2)"), "South");
    rig.stand().advance_clock(3000);
    rig.Settle();
    EXPECT_EQ(data.size(), 1u);
    ASSERT_TRUE(dc.ContinueDataAdvise("Weir", "Public"));
    ASSERT_TRUE(DataCount(2));
    EXPECT_EQ(data[1], "Weir.Public:3");
    const auto first = std::get<std::int32_t>(dc.GetDataValue("Weir", "Public", 0, "RecNum"));
    EXPECT_EQ(std::get<std::int32_t>(dc.GetDataValue("Weir", "Public", 2, "RecNum")), first + 2);
    EXPECT_EQ(std::get<std::int32_t>(dc.GetDataValue("Weir", "Public", 2, "Counter")), first + 2);

    // A table reset during the advise: its next notification finds no table
    // and the advise is stopped on the server without an event.
    ASSERT_TRUE(dc.ContinueDataAdvise("Weir", "Public"));
    rig.Settle();
    ASSERT_TRUE(dc.ResetTable("Weir", "Public"));
    ASSERT_TRUE(rig.Until([&] { return !events.empty(); }));
    EXPECT_EQ(events[0], "reset Weir.Public:1");
    rig.stand().advance_clock(2000);
    rig.Settle();
    rig.stand().advance_clock(2000);
    rig.Settle();
    EXPECT_EQ(data.size(), 2u);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(dc.ResetTable("Weir", "Nothing"));
    EXPECT_TRUE(errors.empty()) << errors.front().second;
}

// A wide table (the collection benchmark's) collected at the default batch
// size: every record once, in order, each type at its width.
TEST_F(Collector, AWideTableIsCollectedInBatchesOfTheDefaultSize) {
    rig.stand().advance_clock(60000);
    ASSERT_TRUE(qel::mirex::add_wide_logger_table(rig.stand(), "Weir", "Wide", 12, 30));
    EXPECT_FALSE(qel::mirex::add_wide_logger_table(rig.stand(), "Nowhere", "Wide", 12, 30));
    Defined();
    ASSERT_EQ(dc.GetFields("Weir", "Wide"),
              "FileMark\nRecNum\nTimeStamp\nF0\nF1\nF2\nF3\nF4\nF5\nF6\nF7\nF8\nF9\nF10\nF11\n");
    std::vector<std::int32_t> recnos;
    dc.OnData = [&](void*, const std::string& s, const std::string& t, std::uint32_t n) {
        data.push_back(s + "." + t + ":" + std::to_string(n));
        for (std::uint32_t i = 0; i < n; ++i)
            recnos.push_back(std::get<std::int32_t>(dc.GetDataValue("Weir", "Wide", i, "RecNum")));
        EXPECT_EQ(std::get<double>(dc.GetDataValue("Weir", "Wide", n - 1, "F0")), 0.0);
        EXPECT_EQ(std::get<std::int32_t>(dc.GetDataValue("Weir", "Wide", n - 1, "F4")), 0);
        EXPECT_EQ(std::get<std::uint16_t>(dc.GetDataValue("Weir", "Wide", n - 1, "F6")), 0);
        EXPECT_EQ(std::get<bool>(dc.GetDataValue("Weir", "Wide", n - 1, "F7")), false);
        EXPECT_EQ(std::get<std::int64_t>(dc.GetDataValue("Weir", "Wide", n - 1, "F9")), 0);
    };
    ASSERT_TRUE(dc.StartDataAdvise("Weir", "Wide"));
    ASSERT_TRUE(DataCount(1));
    ASSERT_TRUE(dc.ContinueDataAdvise("Weir", "Wide"));
    ASSERT_TRUE(DataCount(2));
    EXPECT_EQ(data, (std::vector<std::string>{"Weir.Wide:25", "Weir.Wide:5"}));
    ASSERT_EQ(recnos.size(), 30u);
    for (std::size_t i = 1; i < recnos.size(); ++i) EXPECT_EQ(recnos[i], recnos[0] + std::int32_t(i));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Collector, ABatchWhoseFieldWasRemovedIsDroppedAndReported) {
    Defined();
    ASSERT_TRUE(dc.StartDataAdvise("Weir", "Status", "ProgErrors\nStationName\nBattery"));
    ASSERT_TRUE(DataCount(1));
    EXPECT_EQ(dc.FindTable("Weir", "Status")->CollectedFields(), "ProgErrors\nStationName\nBattery\n");
    EXPECT_EQ(dc.GetStrDataValue("Weir", "Status", 0, "StationName(1)"), "Weir");
    // A newer definition without ProgErrors while the advise runs.
    auto& fields = dc.FindTable("Weir", "Status")->FieldList;
    fields.erase(std::find_if(fields.begin(), fields.end(), [](auto& f) { return f->FName == "ProgErrors"; }));
    ASSERT_TRUE(dc.ContinueDataAdvise("Weir", "Status"));
    rig.stand().advance_clock(10000);
    ASSERT_TRUE(rig.Until([&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0].first, dcErrNotAtEnd);
    EXPECT_EQ(errors[0].second, "Internal Error! Not at end of message in \"DataAdviseNotification\"");
    EXPECT_EQ(data.size(), 1u);
    EXPECT_EQ(dc.GetStrDataValue("Weir", "Status", 0, "Battery"), "");  // nothing half-read is kept

    // Stopping: the next notification of the station reports it.
    ASSERT_TRUE(dc.StartDataAdvise("Weir", "Public"));
    ASSERT_TRUE(DataCount(2));
    ASSERT_TRUE(dc.StopDataAdvise("Weir", "Public"));
    ASSERT_TRUE(dc.FindStation("Weir")->DataBroker->Stopping);
    EXPECT_FALSE(dc.StartDataAdvise("Weir", "Nothing"));
}

TEST_F(Collector, TablePollsOneAtATimeUntilTheirAcknowledgement) {
    Defined();
    EXPECT_FALSE(dc.StopTablePoll("Weir", "Public"));
    rig.stand().set_reply_delay(334, 500);
    ASSERT_TRUE(dc.PollTable("Weir", "public", true));
    EXPECT_FALSE(dc.PollTable("Weir", "Public", true));
    EXPECT_TRUE(dc.StopTablePoll("Weir", "Public"));
    ASSERT_TRUE(rig.Until([&] { return !updates.empty(); }));
    EXPECT_EQ(updates[0], "Weir.Public:10/10");
    rig.Settle();
    EXPECT_TRUE(events.empty());
    rig.stand().advance_clock(500);
    ASSERT_TRUE(rig.Until([&] { return !events.empty(); }));
    EXPECT_EQ(events[0], "polled Weir.Public:1");
    EXPECT_FALSE(dc.FindTable("Weir", "Public")->PollingActive);
    rig.stand().set_reply_delay(334, 0);

    // The collect-area name is the table's; without one nothing is sent.
    dc.FindTable("Weir", "Hourly")->CollectArea.clear();
    EXPECT_FALSE(dc.PollTable("Weir", "Hourly", false));
    EXPECT_FALSE(dc.PollTable("Weir", "Nothing", false));
    EXPECT_TRUE(errors.empty());

    // An acknowledgement for no table's poll.
    dc.FindStation("Weir")->DeviceProxy->doSelectiveManualPollAck(99, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].second, "Table was not found for \"SelectiveManualPollAck\"");
}

TEST_F(Collector, VariablesAreSetByTheirTypeAndReadBack) {
    Defined();
    struct Got {
        std::uint32_t code;
        std::string table, field, start;
        std::vector<TQelVariant> values;
    };
    std::vector<Got> got;
    dc.OnVariableGotten = [&](void*, std::uint32_t code, const std::string&, const std::string& t,
                              const std::string& f, const std::string& start, const std::vector<TQelVariant>& v) {
        got.push_back({code, t, f, start, v});
    };
    auto read = [&](const char* table, const char* field, std::uint32_t swath = 1) {
        const std::size_t before = got.size();
        EXPECT_TRUE(dc.GetVariable("Weir", table, field, swath));
        EXPECT_TRUE(rig.Until([&] { return got.size() == before + 1; }));
        return got.back();
    };
    auto set = [&](auto&&... args) {
        const std::size_t before = events.size();
        EXPECT_TRUE(dc.SetVariable("Weir", "Public", args...));
        EXPECT_TRUE(rig.Until([&] { return events.size() == before + 1; }));
        return events.back();
    };

    // Whole-number fields take the value rounded half to even; floats as they are.
    const struct {
        const char* field;
        float value;
        TQelVariant back;
    } numbers[] = {
        {"Counter", 2.5f, std::int32_t(2)},
        {"Counter", 3.5f, std::int32_t(4)},
        {"Counter", -2.5f, std::int32_t(-2)},
        {"SetPoint", 2.5f, 2.5},
    };
    for (auto& n : numbers) {
        EXPECT_EQ(set(n.field, "", n.value), std::string("set Weir.Public.") + n.field + ":1");
        EXPECT_EQ(read("Public", n.field).values, std::vector<TQelVariant>{n.back}) << n.field << " " << n.value;
    }
    // A Boolean on an array element: its subscripts, then one byte.
    ASSERT_TRUE(dc.SetArrayVariable("Weir", "Public", "Flag(2)", true));
    ASSERT_TRUE(rig.Until([&] { return events.back() == "set Weir.Public.Flag(2):1"; }));
    EXPECT_EQ(read("Public", "Flag(2)").values, std::vector<TQelVariant>{true});
    EXPECT_EQ(read("Public", "Temp(2)", 2).values.size(), 2u);
    // A text: "Name(3)" names the string of a text array.
    EXPECT_EQ(set("Label(2)", std::string_view("West")), "set Weir.Public.Label(2):1");
    EXPECT_EQ(set("SetPoint", "1,2", 1.0f), "set Weir.Public.SetPoint:1");  // a scalar has no subscripts
    EXPECT_THROW(dc.SetVariable("Weir", "Public", "Temp", "x", 1.0f), std::invalid_argument);
    EXPECT_FALSE(dc.SetVariable("Weir", "Public", "Nothing", "", 1.0f));
    EXPECT_FALSE(dc.SetVariable("Weir", "Nowhere", "Counter", "", true));
    // A text read back arrives character by character.
    Got name = read("Status", "StationName");
    std::string joined;
    for (auto& v : name.values) joined += std::get<std::string>(v);
    EXPECT_EQ(joined, "Weir");
    ASSERT_TRUE(dc.StartDataAdvise("Weir", "Public", "Label"));
    ASSERT_TRUE(DataCount(1));
    EXPECT_EQ(dc.GetStrDataValue("Weir", "Public", 0, "Label(2)"), "West");

    // A table and field the station does not know are made for the request.
    Got extra = read("Extra", "Name(2)");
    EXPECT_EQ(extra.code, 2u);
    EXPECT_EQ(extra.table, "Extra");
    EXPECT_EQ(extra.field, "Name");
    EXPECT_EQ(extra.start, "2");
    EXPECT_TRUE(extra.values.empty());
    ASSERT_TRUE(dc.GetField("Weir", "Extra", "Name"));
    EXPECT_TRUE(dc.GetField("Weir", "Extra", "Name")->Temporary());
    EXPECT_FALSE(dc.FindTable("Weir", "Extra")->HaveDefs);

    // Unknown value types give that many empty values; another outcome none.
    TDevSettingsProxy* device = dc.FindStation("Weir")->DeviceProxy.get();
    TField* counter = dc.GetField("Weir", "Public", "Counter");
    Msg unknown(1011, "00000063 00000003");
    device->doGetVariableAck(counter->TransNum, 1, unknown);
    EXPECT_EQ(got.back().values, std::vector<TQelVariant>(3));
    Msg refused(1011, "");
    device->doGetVariableAck(counter->TransNum, 5, refused);
    EXPECT_EQ(got.back().code, 5u);
    EXPECT_TRUE(got.back().values.empty());

    // Two pending sets acknowledged in reverse order each name their own element.
    rig.stand().set_reply_delay(277, 1000);
    events.clear();
    ASSERT_TRUE(dc.SetVariable("Weir", "Public", "Counter", "", 1.0f));
    ASSERT_TRUE(dc.SetArrayVariable("Weir", "Public", "Flag(1)", false));
    const std::uint32_t first = counter->transactionList.at(0).second;
    const std::uint32_t second = dc.GetField("Weir", "Public", "Flag")->transactionList.at(0).second;
    device->doSetVariableAck(second, 1);
    device->doSetVariableAck(first, 6);
    device->doSetVariableAck(first, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"set Weir.Public.Flag(1):1", "set Weir.Public.Counter:6",
                                                "set Weir..:1"}));
    rig.stand().set_reply_delay(277, 0);
    EXPECT_TRUE(errors.empty()) << errors.front().second;
}

TEST_F(Collector, QueriesFormattedCollectionAndCacheInformation) {
    Defined();
    rig.stand().advance_clock(5000);
    std::vector<std::string> queried, formatted;
    dc.OnTableQueried = [&](void*, const std::string& s, const std::string& t, const std::string& nt,
                            std::uint32_t code, std::uint32_t n, std::uint32_t b, std::uint32_t e) {
        queried.push_back(s + "." + t + ">" + nt + ":" + std::to_string(code) + " " + std::to_string(n) + " " +
                          std::to_string(e - b + 1));
    };
    ASSERT_TRUE(dc.QueryTableByRec("Weir", "Public", 2, 3, 0, 0, true));
    ASSERT_TRUE(rig.Until([&] { return events.size() == 1; }));
    EXPECT_EQ(queried, std::vector<std::string>{"Weir.Public>Public:1 3 3"});
    EXPECT_EQ(events[0], "query stopped Weir.Public:1");
    EXPECT_FALSE(dc.QueryTableByTime("Weir", "Nothing", 0, 1, false));

    dc.OnFormattedHeader = [&](void*, const std::string&, const std::string& t, std::uint32_t code, TQelMsg* m) {
        std::string text(m->Remaining(), '\0');
        m->Read(text.data(), text.size());
        formatted.push_back(t + ":" + std::to_string(code) + " " + text.substr(0, text.find('\r')));
    };
    dc.OnFormattedData = [&](void*, const std::string&, const std::string& t, TQelMsg* m) {
        formatted.push_back(t + " lines " + std::to_string(std::count(m->Memory() + m->Position(),
                                                                       m->Memory() + m->Size(), '\n')));
        m->SetPosition(m->Size());
    };
    dc.MaxRecs = 2;
    ASSERT_TRUE(dc.CollectFormattedData("Weir", "Public", "Pub", "", 0));
    ASSERT_TRUE(rig.Until([&] { return formatted.size() == 2; }));
    EXPECT_EQ(formatted[0], "Public:1 \"TOA5\",\"Weir\",\"Pub\"");
    EXPECT_EQ(formatted[1], "Public lines 2");
    ASSERT_TRUE(dc.ContinueFormatCollection("Weir", "Public"));
    ASSERT_TRUE(rig.Until([&] { return formatted.size() == 3; }));
    ASSERT_TRUE(dc.StopFormatCollection("Weir", "Public"));
    ASSERT_TRUE(rig.Until([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1], "formatted stopped Weir.Public:1");

    std::uint32_t first = 0, last = 0;
    dc.OnCacheInfo = [&](void*, const std::string&, const std::string&, TQelMsg* m) {
        m->readUInt31();
        first = m->readUInt31();
        last = m->readUInt31();
        m->SetPosition(m->Size());
    };
    ASSERT_TRUE(dc.GetCacheInfo("Weir", "Public"));
    ASSERT_TRUE(rig.Until([&] { return last != 0; }));
    EXPECT_GE(last - first, 5u);
    EXPECT_TRUE(errors.empty()) << errors.front().second;
    ASSERT_TRUE(dc.GetCacheInfo("Weir", "Extra") == false);
}

TEST_F(Collector, ArrayBasedLoggersHaveTheirFinalStorageAsTables) {
    Connect();
    ASSERT_TRUE(rig.Until([&] { return dc.GetTables("Hilltop") == "final_storage_1\nfinal_storage_2\n"; }));
    ASSERT_TRUE(rig.Until([&] { return dc.FindTable("Hilltop", "final_storage_2")->HaveDefs; }));
    EXPECT_EQ(dc.GetTableInterval("Hilltop", "final_storage_2"), 3600000000000LL);
    dc.MaxRecs = 0;
    dc.StartOpt = TStartOpt::AfterNewest;
    ASSERT_TRUE(dc.StartDataAdvise("Hilltop", "final_storage_1"));
    rig.Settle();
    EXPECT_TRUE(data.empty());  // nothing newer yet
    rig.stand().advance_clock(120000);
    ASSERT_TRUE(DataCount(1));
    EXPECT_EQ(data[0], "Hilltop.final_storage_1:2");
    EXPECT_EQ(dc.GetStrDataValue("Hilltop", "final_storage_1", 1, "Array_ID"), "101");
    const double volts = std::get<double>(dc.GetDataValue("Hilltop", "final_storage_1", 1, "Batt_Volt"));
    EXPECT_GT(volts, 12.0);
    EXPECT_LT(volts, 13.0);
    EXPECT_TRUE(errors.empty()) << errors.front().second;
}

}  // namespace
