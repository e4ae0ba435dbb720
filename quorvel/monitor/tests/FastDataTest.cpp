// The fast data client against the in-process stand-in: stations, table
// definitions, data advises (one notification per continue), the data
// monitor, variables, resizes, renames and lost sessions.
#include "quorvel/monitor/FastData.h"

#include "NetmapRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
using namespace quorvel::FastData;
using netmaptest::Msg;
using netmaptest::Rig;

struct FastRecord {
    std::uint32_t recNum = 0;
    std::int64_t stamp = 0;
    std::vector<TQelVariant> values;
};

class Fast : public ::testing::Test {
protected:
    void SetUp() override {
        fd.SetServerConnection(&rig.conn);
        fd.MaxRecs = 1;
        fd.OrderOpt = TOrderOpt::RealTime;
        fd.StartOpt = TStartOpt::AtNewest;
        fd.OnError = [this](void*, std::int32_t code, const std::string& text) {
            errors.push_back(std::to_string(code) + " " + text);
        };
        fd.OnNetworkMap = [this](void*) { ++maps; };
        fd.OnStationDefined = [this](void*, const std::string& s) { defined.push_back(s); };
        auto table = [this](const char* what) {
            return [this, what](void*, const std::string& s, const std::string& t, std::uint32_t r) {
                events.push_back(std::string(what) + " " + s + "." + t + ":" + std::to_string(r));
            };
        };
        fd.OnCollectionFailed = table("failed");
        fd.OnCollectionStopped = table("stopped");
        fd.OnTableResized = table("resized");
        fd.OnTableDeleted = table("deleted");
        fd.OnMonitoringStopped = table("monitor stopped");
        fd.OnCollectionStarted = [this](void*, const std::string& s, const std::string& t) {
            events.push_back("started " + s + "." + t);
        };
        fd.OnVariableSet = [this](void*, const std::string& t, std::uint32_t code) {
            events.push_back("set " + t + ":" + std::to_string(code));
        };
        fd.OnVariableGotten = [this](void*, const std::string&, const std::string&, const std::string& f,
                                     const TQelVariant& v) {
            gotten.emplace_back(f, v);
        };
        fd.OnDataCollected = [this](void*, const std::string& s, const std::string& t, std::uint32_t n, TQelMsg* m) {
            records.push_back(Read(s, t, n, *m));
            fd.ContinueDataAdvise(s, t);
        };
        fd.OnMonitoredData = [this](void*, const std::string& s, const std::string& t, std::uint32_t n,
                                    TQelMsg* m) {
            monitored.push_back(Read(s, t, n, *m));
        };
    }
    // The last record of a notification, read by the advised element list.
    FastRecord Read(const std::string& s, const std::string& t, std::uint32_t n, TQelStream& m) {
        FastRecord r;
        for (std::uint32_t i = 0; i < n; ++i) {
            r = FastRecord{};
            r.recNum = m.readUInt31();
            m.readUInt31();
            r.stamp = m.readInt8();
            m.readUInt31();
            for (auto& name : reading) r.values.push_back(fd.ReadData(s, t, name, m));
        }
        return r;
    }
    void Defined() {
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return fd.GetStations() == "Riverside\nHilltop\nWeir\n"; }));
        ASSERT_TRUE(fd.LoadTableDefs("weir"));
        ASSERT_TRUE(rig.Until([&] { return defined.size() == 1; }));
    }
    void Advance() { rig.stand().advance_clock(1000); }

    Rig rig;
    TFastData fd;
    int maps = 0;
    std::vector<std::string> errors, defined, events, reading;
    std::vector<FastRecord> records, monitored;
    std::vector<std::pair<std::string, TQelVariant>> gotten;
};

TEST_F(Fast, DefinitionsArriveAndOneRecordFollowsEachContinue) {
    Defined();
    EXPECT_EQ(defined[0], "Weir");
    EXPECT_EQ(fd.GetTables("Weir"), "Status\nDataTableInfo\nPublic\nHourly\nInlocs\n");
    EXPECT_EQ(fd.GetExpandedFields("Weir", "Public"),
              "RecNum\nTimeStamp\nBattV\nPTemp_C\nTemp(1)\nTemp(2)\nTemp(3)\nSetPoint\nCounter\nFlag(1)\nFlag(2)\n"
              "Label(1)\nLabel(2)\n");
    EXPECT_EQ(fd.GetField("Weir", "Public", "Temp(3)"), fd.GetField("Weir", "public", "TEMP"));
    EXPECT_TRUE(fd.IsFieldDefined("Weir", "Public", "temp(2)"));
    EXPECT_FALSE(fd.IsFieldDefined("Weir", "Public", "Temp(4)"));
    EXPECT_FALSE(fd.IsFieldDefined("Weir", "Public", "RecNum"));
    EXPECT_FALSE(fd.IsFieldDefined("Weir", "Public", "timestamp"));
    EXPECT_EQ(fd.GetFieldModifyingCmd("Weir", "Public", "Counter"), 1);
    EXPECT_EQ(fd.GetFieldType("Weir", "Nothing", "Counter"), 0);
    EXPECT_EQ(fd.GetStationType("Weir"), TOvsDevType(32));

    reading = {"BattV", "Temp(2)", "Temp(3)", "Counter", "Label(1)", "Label(2)"};
    ASSERT_TRUE(fd.StartDataAdvise("Weir", "Public", "BattV\nTemp(2)\nTemp(3)\nCounter\nLabel\n", true));
    ASSERT_TRUE(rig.Until([&] { return records.size() == 1; }));
    EXPECT_EQ(events.front(), "started Weir.Public");
    // The extended description: each element once, in record order.
    EXPECT_EQ(fd.GetFieldOrderList("Weir", "Public"),
              "RecNum\nTimeStamp\nBattV\nTemp(2)\nTemp(3)\nCounter\nLabel(1)\nLabel(2)\n");
    const FastRecord& r = records[0];
    ASSERT_EQ(r.values.size(), 6u);
    EXPECT_NEAR(std::get<double>(r.values[0]), 12.6, 0.3);
    EXPECT_EQ(std::get<std::int32_t>(r.values[3]), std::int32_t(r.recNum));
    EXPECT_EQ(std::get<std::string>(r.values[4]), "North");
    EXPECT_EQ(std::get<std::string>(r.values[5]), "South");

    // A record each virtual second, each after the continue the handler sent.
    Advance();
    ASSERT_TRUE(rig.Until([&] { return records.size() == 2; }));
    EXPECT_EQ(records[1].recNum, records[0].recNum + 1);
    EXPECT_EQ(records[1].stamp - records[0].stamp, 1000000000);

    // Without a continue the server holds the next records back.
    fd.OnDataCollected = [this](void*, const std::string& s, const std::string& t, std::uint32_t n, TQelMsg* m) {
        records.push_back(Read(s, t, n, *m));
    };
    Advance();
    ASSERT_TRUE(rig.Until([&] { return records.size() == 3; }));
    Advance();
    Advance();
    rig.Settle(200);
    EXPECT_EQ(records.size(), 3u);
    ASSERT_TRUE(fd.ContinueDataAdvise("Weir", "Public"));
    ASSERT_TRUE(rig.Until([&] { return records.size() == 4; }));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Fast, VariablesAreSetAndReadByTheValueTable) {
    Defined();
    reading = {"Counter", "SetPoint", "Label(1)", "Label(2)"};
    ASSERT_TRUE(fd.StartDataAdvise("Weir", "Public", "Counter\nSetPoint\nLabel\n", false));
    ASSERT_TRUE(rig.Until([&] { return records.size() == 1; }));

    // Type 6 rounds halves to the even integer; "nan" goes to the type-9 field.
    // One request at a time: an acknowledgement is matched by the table's
    // last variable transaction.
    auto set = [&](const char* field, TQelVariant v) {
        const std::size_t before = events.size();
        ASSERT_TRUE(fd.SetVariable("Weir", "Public", field, v));
        ASSERT_TRUE(rig.Until([&] { return events.size() > before; }));
        EXPECT_EQ(events.back(), "set Public:1") << field;
    };
    set("Counter", 2.5);
    set("SetPoint", std::string("nan"));
    set("Label(2)", std::string("East"));
    Advance();
    ASSERT_TRUE(rig.Until([&] { return records.size() == 2; }));
    EXPECT_EQ(std::get<std::int32_t>(records[1].values[0]), 2);
    EXPECT_TRUE(std::isnan(std::get<double>(records[1].values[1])));
    EXPECT_EQ(std::get<std::string>(records[1].values[2]), "North");
    EXPECT_EQ(std::get<std::string>(records[1].values[3]), "East");
    set("Counter", std::string("3.5"));
    Advance();
    ASSERT_TRUE(rig.Until([&] { return records.size() == 3; }));
    EXPECT_EQ(std::get<std::int32_t>(records[2].values[0]), 4);

    // A text that is no number stops before anything is sent.
    EXPECT_THROW(fd.SetVariable("Weir", "Public", "Counter", std::string("ten")), std::invalid_argument);
    EXPECT_FALSE(fd.SetVariable("Weir", "Public", "Nothing", 1.0));
    // Refusals of the server reach OnVariableSet unchanged.
    rig.stand().fail_next(276, 7);
    ASSERT_TRUE(fd.SetVariable("Weir", "Public", "Counter", 1.0));
    ASSERT_TRUE(rig.Until([&] { return events.back() == "set Public:7"; }));

    // Get: the value of one element.
    ASSERT_TRUE(fd.GetVariable("Weir", "Public", "Label(2)"));
    ASSERT_TRUE(rig.Until([&] { return gotten.size() == 1; }));
    ASSERT_TRUE(fd.GetVariable("Weir", "Public", "Counter"));
    ASSERT_TRUE(rig.Until([&] { return gotten.size() == 2; }));
    EXPECT_EQ(std::get<std::string>(gotten[0].second), "East");
    EXPECT_EQ(gotten[1].first, "Counter");
    EXPECT_EQ(std::get<std::int32_t>(gotten[1].second), 1);
}

TEST_F(Fast, RefusalsMonitorAndResize) {
    Defined();
    rig.stand().fail_next(405, 5);
    ASSERT_TRUE(fd.StartDataAdvise("Weir", "Status", false));
    ASSERT_TRUE(rig.Until([&] { return !events.empty(); }));
    EXPECT_EQ(events[0], "failed Weir.Status:5");

    reading = {"RecNum"};
    ASSERT_TRUE(fd.StartMonitoring("Weir", "Public"));
    rig.Settle();
    Advance();
    ASSERT_TRUE(rig.Until([&] { return monitored.size() == 1; }));
    ASSERT_TRUE(fd.StopMonitoring("Weir", "Public"));
    ASSERT_TRUE(rig.Until([&] { return events.back() == "monitor stopped Weir.Public:1"; }));

    ASSERT_TRUE(fd.ResizeTable("Weir", "Public", 50));
    ASSERT_TRUE(rig.Until([&] { return events.back() == "resized Weir.Public:1"; }));
    EXPECT_FALSE(fd.ResizeTable("Weir", "Nothing", 50));
    EXPECT_TRUE(errors.empty()) << errors.front();

    // A data-monitor notification whose transaction matches no table is reported and
    // answered with a stop for that transaction: the server sends no more for it.
    ASSERT_TRUE(fd.StartMonitoring("Weir", "Public"));
    rig.Settle();
    Advance();
    ASSERT_TRUE(rig.Until([&] { return monitored.size() == 2; }));
    fd.GetTable("Weir", "Public")->FTransNum = 0x7FFFFFF0;  // the table no longer knows the monitor
    const auto unmatched = [&] {
        return std::count(errors.begin(), errors.end(), "2 Unable to find the table in \"DataMonitorNotification\"");
    };
    Advance();
    ASSERT_TRUE(rig.Until([&] { return unmatched() == 1; }));
    // The server's answer to the stop (1020) names the same unknown transaction.
    ASSERT_TRUE(rig.Until([&] {
        return std::count(errors.begin(), errors.end(),
                          "2 Unable to find the table in \"DataMonitorStopNotification\"") == 1;
    }));
    Advance();
    Advance();
    rig.Settle(200);
    EXPECT_EQ(unmatched(), 1);
    EXPECT_EQ(monitored.size(), 2u);
}

TEST_F(Fast, EveryAdviseRefusalAndSetOutcomeOfTheServerReachesItsEvent) {
    Defined();
    // 406 refusals 2-7: the advise fails with the server's code.
    for (std::uint32_t code = 2; code <= 7; ++code) {
        events.clear();
        rig.stand().fail_next(405, code);
        ASSERT_TRUE(fd.StartDataAdvise("Weir", "Status", false));
        ASSERT_TRUE(rig.Until([&] { return !events.empty(); })) << code;
        EXPECT_EQ(events[0], "failed Weir.Status:" + std::to_string(code));
    }
    // 277 outcomes 2-12 reach OnVariableSet unchanged.
    for (std::uint32_t code = 2; code <= 12; ++code) {
        events.clear();
        rig.stand().fail_next(276, code);
        ASSERT_TRUE(fd.SetVariable("Weir", "Public", "Counter", 1.0));
        ASSERT_TRUE(rig.Until([&] { return !events.empty(); })) << code;
        EXPECT_EQ(events[0], "set Public:" + std::to_string(code));
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Fast, RepliesOfNoTableAndRemovedTables) {
    Defined();
    TStation* s = fd.FindStation("Weir");
    ASSERT_TRUE(s && s->DeviceProxy && s->DataBroker);
    // A data-monitor notification of no table is reported and stopped.
    Msg m1018(1018, "00 00 00 01");
    s->DeviceProxy->doDataMonitorNotification(999999, m1018);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "2 Unable to find the table in \"DataMonitorNotification\"");
    // A table enumeration that removes a table passes its change code.
    Msg m401(401, "00 00 00 01  00 00 00 06 00 50 00 75 00 62 00 6C 00 69 00 63  00 00 00 02");
    s->DataBroker->doTableDefinitionsEnumerateNotification(1, 1, m401);
    EXPECT_EQ(events.back(), "deleted Weir.Public:2");
    EXPECT_FALSE(fd.IsTableDefined("Weir", "Public"));
    // A count beyond the body is refused, not read.
    Msg lie(401, "FF FF FF FF 00 00");
    s->DataBroker->doTableDefinitionsEnumerateNotification(1, 1, lie);
    EXPECT_EQ(errors.back().substr(0, 1), "3");
}

// Tables announced again (change 1) or removed (change 2) while their
// definition requests are still on their way: the re-announced table waits
// for its request in flight, the removed one's answer is dropped, and
// nothing is reported as an error; announced once defined, a table is asked
// for again.
TEST_F(Fast, TablesAnnouncedAgainWhileTheirDefinitionsAreOnTheirWay) {
    std::vector<std::string> tablesDefined;
    fd.OnTableDefined = [&](void*, const std::string&, const std::string& t, std::uint32_t) {
        tablesDefined.push_back(t);
    };
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return fd.GetStations() == "Riverside\nHilltop\nWeir\n"; }));
    rig.stand().set_reply_delay(431, 1000);
    ASSERT_TRUE(fd.LoadTableDefs("Weir"));
    ASSERT_TRUE(rig.Until([&] { return fd.GetTables("Weir") == "Status\nDataTableInfo\nPublic\nHourly\nInlocs\n"; }));
    rig.Settle();
    ASSERT_TRUE(tablesDefined.empty());  // all five answers are held
    TStation* s = fd.FindStation("Weir");
    ASSERT_TRUE(s && s->DataBroker);
    const std::uint32_t publicTrans = fd.GetTable("Weir", "Public")->FTransNum;

    // "public" again (change 1, in another case) and "Hourly" removed (change 2).
    Msg again(401, "00 00 00 02  00 00 00 06 00 70 00 75 00 62 00 6C 00 69 00 63  00 00 00 01"
                   "             00 00 00 06 00 48 00 6F 00 75 00 72 00 6C 00 79  00 00 00 02");
    s->DataBroker->doTableDefinitionsEnumerateNotification(1, 1, again);
    EXPECT_EQ(events, std::vector<std::string>{"deleted Weir.Hourly:2"});
    ASSERT_TRUE(fd.GetTable("Weir", "Public"));
    EXPECT_EQ(fd.GetTable("Weir", "Public")->FTransNum, publicTrans);  // no second request

    rig.stand().advance_clock(1000);
    ASSERT_TRUE(rig.Until([&] { return defined.size() == 1; }));
    rig.Settle();
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(defined.size(), 1u);
    EXPECT_EQ(tablesDefined, (std::vector<std::string>{"Status", "DataTableInfo", "Public", "Inlocs"}));
    EXPECT_EQ(fd.GetTables("Weir"), "Status\nDataTableInfo\nPublic\nInlocs\n");
    EXPECT_EQ(fd.GetFields("Weir", "Public").rfind("RecNum\nTimeStamp\nBattV\n", 0), 0u);
    EXPECT_FALSE(fd.IsTableDefined("Weir", "Hourly"));

    // Announced once its definition is there: asked for again and defined anew.
    rig.stand().set_reply_delay(431, 0);
    Msg later(401, "00 00 00 01  00 00 00 06 00 50 00 75 00 62 00 6C 00 69 00 63  00 00 00 01");
    s->DataBroker->doTableDefinitionsEnumerateNotification(1, 1, later);
    EXPECT_NE(fd.GetTable("Weir", "Public")->FTransNum, publicTrans);
    ASSERT_TRUE(rig.Until([&] { return defined.size() == 2; }));
    EXPECT_EQ(tablesDefined.back(), "Public");
    EXPECT_EQ(tablesDefined.size(), 5u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Fast, RenamesKeepSessionsAndLostSessionsReopenAtTheNextMap) {
    Defined();
    TStation* s = fd.FindStation("Weir");
    const std::uint32_t session = s->DeviceProxy->SessionNumber();
    ASSERT_TRUE(rig.map.RenameDevice("Weir", "Dam"));
    rig.map.Apply();
    ASSERT_TRUE(rig.Until([&] { return fd.GetStations() == "Riverside\nHilltop\nDam\n"; }));
    EXPECT_EQ(fd.FindStation("Dam"), s);
    EXPECT_EQ(s->DeviceProxy->SessionNumber(), session);
    EXPECT_EQ(fd.GetTables("Dam"), "Status\nDataTableInfo\nPublic\nHourly\nInlocs\n");
    EXPECT_FALSE(fd.FindStation("Weir"));

    // The server drops the device session: nothing reopens until an
    // ordinary map notification lists the station.
    ASSERT_GT(rig.stand().lose_device_sessions("Dam"), 0u);
    ASSERT_TRUE(rig.Until([&] { return s->FSessionWasLost; }));
    rig.Settle();
    EXPECT_EQ(defined.size(), 1u);
    rig.stand().announce_map(0);
    ASSERT_TRUE(rig.Until([&] { return defined.size() == 2; }));
    EXPECT_FALSE(s->FSessionWasLost);
    EXPECT_NE(s->DeviceProxy->SessionNumber(), session);
}

}  // namespace

namespace {

// A world whose clock follows the real one: records come in without a test
// moving the clock (as in a program run by hand).
TEST(FastRealClock, RecordsFollowTheRealClockWhenTheWorldSaysSo) {
    Rig rig(false, R"({"realTimeClock": true})");
    TFastData fd;
    fd.SetServerConnection(&rig.conn);
    fd.MaxRecs = 1;
    fd.OrderOpt = TOrderOpt::RealTime;
    fd.StartOpt = TStartOpt::AtNewest;
    std::vector<std::uint32_t> recNums;
    fd.OnDataCollected = [&](void*, const std::string& s, const std::string& t, std::uint32_t n, TQelMsg* m) {
        if (n > 0 && m->Remaining() >= 4) recNums.push_back(m->readUInt31());
        fd.ContinueDataAdvise(s, t);
    };
    bool defined = false;
    fd.OnStationDefined = [&](void*, const std::string&) { defined = true; };
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return fd.FindStation("Weir") != nullptr; }));
    ASSERT_TRUE(fd.LoadTableDefs("Weir"));
    ASSERT_TRUE(rig.Until([&] { return defined; }));
    ASSERT_TRUE(fd.StartDataAdvise("Weir", "Public", "BattV\n", false));
    ASSERT_TRUE(rig.Until([&] { return recNums.size() >= 3; }, 10000)) << recNums.size();
    EXPECT_GT(recNums.back(), recNums.front());
}

}  // namespace
