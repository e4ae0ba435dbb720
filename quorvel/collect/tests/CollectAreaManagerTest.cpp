// The collect-area manager against the in-process stand-in server, and its
// readers against hand-written messages.
#include "quorvel/collect/CollectAreaManager.h"

#include "NetmapRig.h"
#include "UnknownReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quorvel;
using netmaptest::Hex;
using netmaptest::Msg;
using netmaptest::Rig;

struct Event {
    std::string kind, logger, area, extra;
    int code = 0;
};

class CollectAreas : public ::testing::Test {
protected:
    void SetUp() override {
        mgr.SetServerConnection(&rig.conn);
        mgr.OnError = [this](void*, std::int32_t code, const std::string& text) {
            errors.push_back({"error", "", "", text, code});
        };
        auto area = [this](const char* kind) {
            return [this, kind](void*, const std::string& l, const std::string& a, int code) {
                events.push_back({kind, l, a, "", code});
            };
        };
        mgr.OnAreaDeleted = area("deleted");
        mgr.OnAreaReset = area("reset");
        mgr.OnAreaPolled = area("polled");
        mgr.OnInLocsCreated = area("inlocs");
        mgr.OnFSAreaCreated = area("fs");
        mgr.OnAreaCloned = [this](void*, const std::string& l, const std::string& a, const std::string& c, int code) {
            events.push_back({"cloned", l, a, c, code});
        };
        mgr.OnSettingsSet = [this](void*, const std::string& l, const std::string& a, int id, int code) {
            events.push_back({"set", l, a, std::to_string(id), code});
        };
        mgr.OnSettingsReceived = [this](void*, const std::string& l, const std::string& a) {
            events.push_back({"received", l, a, "", 0});
        };
        mgr.OnAreaPollUpdate = [this](void*, const std::string& l, const std::string& a, std::uint32_t e, std::uint32_t s) {
            events.push_back({"pollupdate", l, a, std::to_string(e) + "/" + std::to_string(s), 0});
        };
    }
    void ConnectAndLoad() {
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] {
            return mgr.GetCollectAreas("Weir") == "Hourly\nPublic\nStatus\nInlocs\n" &&
                   !mgr.GetCollectAreas("Riverside").empty();
        }));
    }
    int Count(const std::string& kind) const {
        int n = 0;
        for (auto& e : events) n += e.kind == kind;
        return n;
    }
    const Event* Last(const std::string& kind) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    }

    Rig rig;
    TCollectAreaManager mgr;
    std::vector<Event> events, errors;
};

// A map message: version, agent transaction, then (type, id, name, level).
std::string MapHex(const std::vector<std::pair<int, std::string>>& devices) {
    auto u32 = [](std::uint32_t v) {
        char b[9];
        std::snprintf(b, sizeof b, "%08X", v);
        return std::string(b);
    };
    std::string h = u32(1) + u32(0) + u32(std::uint32_t(devices.size()));
    std::uint32_t id = 100;
    for (auto& [type, name] : devices) {
        h += u32(std::uint32_t(type)) + u32(++id) + u32(std::uint32_t(name.size()));
        for (char c : name) h += "00" + u32(std::uint8_t(c)).substr(6);
        h += u32(1);
    }
    return h;
}

TEST_F(CollectAreas, LoggersFollowTheMapWithCaseFoldedNames) {
    ConnectAndLoad();
    // Loggers only: the ports and the router get no proxy.
    EXPECT_TRUE(mgr.FindLogger("WEIR"));
    EXPECT_FALSE(mgr.FindLogger("ComPort_1"));
    EXPECT_EQ(mgr.GetCollectAreas("riverside"), "final_storage_1\nfinal_storage_2\n");
    const std::size_t before = mgr.LoggerList().size();

    // Listed twice, once in other letter case, and a storage module: one new proxy.
    Msg map(105, MapHex({{32, "Weir"}, {32, "wEIR"}, {18, "Riverside"}, {20, "Hilltop"}, {10, "Module"}, {11, "COM9"}}));
    mgr.NetworkMapNotification(map);
    EXPECT_TRUE(mgr.FindLogger("Module"));
    EXPECT_EQ(mgr.LoggerList().size(), before + 1);
    EXPECT_TRUE(errors.empty());

    // A logger the map no longer lists is dropped.
    Msg shorter(105, MapHex({{32, "Weir"}}));
    mgr.NetworkMapNotification(shorter);
    EXPECT_EQ(mgr.LoggerList().size(), 1u);
    EXPECT_EQ(mgr.GetCollectAreas("Riverside"), "");
    EXPECT_EQ(mgr.ViewPersistence("Riverside", "final_storage_1"), -1);
}

TEST_F(CollectAreas, AReplyTheLoggerSessionCannotHandleIsReportedAndSkipped) {
    ConnectAndLoad();
    ASSERT_TRUE(errors.empty());
    EXPECT_TRUE(collecttest::DeliverUnknownReply(*mgr.FindLogger("Weir")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, caErrNotHandled);
    EXPECT_EQ(errors[0].extra, "The server could not handle the message.");
}

TEST_F(CollectAreas, AClosedSessionIsReplacedAtTheNextMap) {
    ConnectAndLoad();
    const std::uint32_t old = mgr.FindLogger("Weir")->SessionNumber();
    ASSERT_GE(rig.stand().close_device_sessions("Weir"), 1u);
    ASSERT_TRUE(rig.Until([&] { return mgr.FindLogger("Weir")->FIsClosing; }));
    rig.stand().add_device(20, "Another", "ComPort_1");
    ASSERT_TRUE(rig.Until([&] {
        TLoggerProxy* l = mgr.FindLogger("Weir");
        return l && !l->FIsClosing && mgr.GetCollectAreas("Weir") == "Hourly\nPublic\nStatus\nInlocs\n" &&
               mgr.FindLogger("Another");
    }));
    EXPECT_NE(mgr.FindLogger("Weir")->SessionNumber(), old);
}

TEST_F(CollectAreas, ASessionThatCannotOpenIsReportedAndTheRestOfTheMapRead) {
    // Not connected: no server session, so no device session can be opened.
    Msg map(105, MapHex({{32, "Weir"}, {18, "Riverside"}}));
    mgr.NetworkMapNotification(map);
    EXPECT_TRUE(mgr.LoggerList().empty());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, caErrSessionOpen);
    EXPECT_NE(errors[0].extra.find("Failed to create the device proxy"), std::string::npos);
    // The next map after connecting builds the list.
    ConnectAndLoad();
}

TEST_F(CollectAreas, MonitoringCachesSettingsAndASetTravelsAsTheLayoutSays) {
    ConnectAndLoad();
    mgr.SetDeviceToMonitor("weir");
    mgr.SetMonitorSettings(true);
    ASSERT_TRUE(rig.Until([&] { return Count("received") == 4; }));
    EXPECT_EQ(mgr.GetDataFileOutputName("Weir", "Hourly"), "%a\\%s_%n.dat");
    EXPECT_EQ(mgr.GetTablesWritten("Weir", "Public"), "Public\n");
    EXPECT_TRUE(mgr.GetScheduleEnabled("Weir", "Hourly"));
    EXPECT_EQ(mgr.GetTableCollectMode("Weir", "Hourly"), 1);
    EXPECT_EQ(mgr.GetFsArea("Weir", "Hourly"), 0);  // not reported: stays 0
    EXPECT_EQ(mgr.GetFsArea("Weir", "Nowhere"), -1);
    // Only the named logger is monitored; an area added later on another
    // logger is monitored all the same.
    for (auto& a : mgr.FindLogger("Riverside")->CollectAreas) EXPECT_EQ(a->FTransNum, 0u);
    ASSERT_TRUE(mgr.CreateInLocsCollectArea("Riverside", "Later", "InputLocation_7"));
    ASSERT_TRUE(rig.Until([&] {
        const TCollectArea* later = mgr.FindLogger("Riverside")->FindArea("Later");
        return later && later->FTransNum != 0 && Count("received") == 5;
    }));
    EXPECT_EQ(Last("received")->area, "Later");
    for (auto& a : mgr.FindLogger("Riverside")->CollectAreas) {
        if (a->FName != "Later") {
            EXPECT_EQ(a->FTransNum, 0u) << a->FName;
        }
    }
    const std::uint32_t trans = mgr.FindLogger("Weir")->FindArea("Hourly")->FTransNum;
    ASSERT_NE(trans, 0u);
    // On twice: nothing is sent again.
    mgr.SetMonitorSettings(true);
    rig.Settle();
    EXPECT_EQ(Count("received"), 5);
    EXPECT_EQ(mgr.FindLogger("Weir")->FindArea("Hourly")->FTransNum, trans);
    EXPECT_FALSE(mgr.MonitorAreaSettings("Weir", "Hourly"));  // refused while on

    // "abc": id 17, length 7, then the count 3 and the three bytes.
    ASSERT_TRUE(mgr.SetDataFileOutputName("weir", "hourly", "abc"));
    ASSERT_TRUE(rig.Until([&] { return Count("set") == 1 && Count("received") == 6; }));
    EXPECT_EQ(rig.stand().area_setting("Weir", "Hourly", 17), Hex("00000003 616263"));
    EXPECT_EQ(Last("set")->area, "Hourly");
    EXPECT_EQ(Last("set")->extra, "17");
    EXPECT_EQ(Last("set")->code, 1);
    EXPECT_EQ(mgr.GetDataFileOutputName("Weir", "Hourly"), "abc");
    EXPECT_FALSE(mgr.SetDataFileOutputName("Weir", "Nowhere", "abc"));

    mgr.SetMonitorSettings(false);
}

// A table name that is no area of the logger selects the first area whose
// table list holds it (schedule flag only).
TEST_F(CollectAreas, ScheduleFlagOfATableFromTheAreaThatWritesIt) {
    ConnectAndLoad();
    TLoggerProxy* weir = mgr.FindLogger("Weir");
    for (auto& a : weir->CollectAreas) a->FScheduleEnabled = false;
    weir->FindArea("Inlocs")->FTablesWritten = {"Other", "OnlyHere"};
    weir->FindArea("Inlocs")->FScheduleEnabled = true;
    EXPECT_TRUE(mgr.GetScheduleEnabled("Weir", "onlyhere"));
    EXPECT_FALSE(mgr.GetScheduleEnabled("Weir", "Public"));  // an area's own name wins
    weir->FindArea("Public")->FTablesWritten = {"OnlyHere"};  // earlier in the list
    EXPECT_FALSE(mgr.GetScheduleEnabled("Weir", "OnlyHere"));
    EXPECT_FALSE(mgr.GetScheduleEnabled("Weir", "Nowhere"));
    EXPECT_EQ(mgr.GetDataFileOutputName("Weir", "OnlyHere"), "");  // other settings: areas only
}

// The enumeration-stopped notification (322) finds its area by either of
// its transaction numbers, the enumeration's or the clone's.
TEST_F(CollectAreas, EnumerationStoppedMatchesTheCloneNumberToo) {
    ConnectAndLoad();
    TLoggerProxy* weir = mgr.FindLogger("Weir");
    TCollectArea* status = weir->FindArea("Status");
    status->FTransNum = 55;
    status->FClonedTransNum = 777;
    weir->doCollectAreaSettingsEnumerateStoppedNotification(777, 0);
    EXPECT_EQ(status->FTransNum, 0u);
    TCollectArea* hourly = weir->FindArea("Hourly");
    hourly->FTransNum = 56;
    weir->doCollectAreaSettingsEnumerateStoppedNotification(56, 0);
    EXPECT_EQ(hourly->FTransNum, 0u);
    weir->FindArea("Public")->FTransNum = 57;
    weir->doCollectAreaSettingsEnumerateStoppedNotification(999, 0);  // no area: nothing changes
    EXPECT_EQ(weir->FindArea("Public")->FTransNum, 57u);
}

TEST_F(CollectAreas, SetAcknowledgementCodes) {
    ConnectAndLoad();
    TLoggerProxy* weir = mgr.FindLogger("Weir");
    weir->FindArea("Public")->FTransNum = 77;
    const struct {
        std::uint32_t outcome;
        const char* entries;
        int id, code;
    } cases[] = {
        {1, "00000001 00000011 00000001", 17, 1},
        {1, "00000001 00000011 00000003", 17, 13},
        {1, "00000000", 0, 10},
        {2, "00000000", 0, 2},
    };
    for (auto& c : cases) {
        Msg m(325, c.entries);
        weir->doCollectAreaSettingsSetAck(77, c.outcome, m);
        ASSERT_TRUE(Last("set"));
        EXPECT_EQ(Last("set")->area, "Public");
        EXPECT_EQ(Last("set")->extra, std::to_string(c.id)) << c.entries;
        EXPECT_EQ(Last("set")->code, c.code) << c.entries;
    }
    // A settings report for no known area: no event, no error.
    const int received = Count("received");
    Msg report(320, "00000001 00000002 00000001 FF");
    weir->doCollectAreaSettingsEnumerateNotification(12345, report);
    EXPECT_EQ(Count("received"), received);
    // A report whose setting runs past the message: the values read are
    // kept, the event fires, and the fault is reported.
    Msg cut(320, "00000002 00000002 00000001 00 00000011 000000FF 0000");
    weir->doCollectAreaSettingsEnumerateNotification(77, cut);
    EXPECT_EQ(Count("received"), received + 1);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().code, caErrNotAtEnd);
    EXPECT_FALSE(mgr.GetScheduleEnabled("Weir", "Public"));
    EXPECT_TRUE(errors.size() == 1);
}

TEST_F(CollectAreas, ResetDeletePollAndClone) {
    ConnectAndLoad();
    // Absent area: reset answers true without sending, delete false.
    EXPECT_TRUE(mgr.ResetCollectArea("Weir", "Nowhere"));
    EXPECT_FALSE(mgr.DeleteCollectArea("Weir", "Nowhere"));
    EXPECT_FALSE(mgr.ResetCollectArea("Nobody", "Hourly"));
    EXPECT_TRUE(mgr.FindLogger("Weir")->TransList.empty());

    ASSERT_TRUE(mgr.ResetCollectArea("Weir", "hourly"));
    ASSERT_TRUE(rig.Until([&] { return Count("reset") == 1; }));
    EXPECT_EQ(Last("reset")->area, "hourly");  // as the caller spelled it
    EXPECT_EQ(Last("reset")->code, 1);

    // Poll by the table name that an area writes.
    ASSERT_TRUE(mgr.MonitorAreaSettings("Weir", "Status"));
    ASSERT_TRUE(rig.Until([&] { return Count("received") == 1; }));
    ASSERT_TRUE(mgr.PollCollectArea("Weir", "Status", true));
    ASSERT_TRUE(rig.Until([&] { return Count("polled") == 1; }));
    EXPECT_EQ(Last("pollupdate")->extra, "10/10");
    EXPECT_EQ(Last("polled")->area, "Status");
    EXPECT_FALSE(mgr.PollCollectArea("Weir", "NoSuchTable", false));

    // Clone: answered with the clone's name, listed by 315 as temporary.
    ASSERT_TRUE(mgr.CloneCollectArea("Weir", "Public", "PublicCopy", false));
    ASSERT_TRUE(rig.Until([&] { return Count("cloned") == 1 && mgr.ViewPersistence("Weir", "PublicCopy") == 3; }));
    EXPECT_EQ(Last("cloned")->area, "Public");
    EXPECT_EQ(Last("cloned")->extra, "PublicCopy");
    ASSERT_TRUE(mgr.CloneCollectArea("Weir", "Public", "Part", "Temp(2,3)\nbatt", 1, 0, 0, 0));
    ASSERT_TRUE(rig.Until([&] { return mgr.ViewPersistence("Weir", "Part") == 4; }));

    // Delete: once from the acknowledgement, once from the 316 notification.
    ASSERT_TRUE(mgr.DeleteCollectArea("Weir", "PublicCopy"));
    ASSERT_TRUE(rig.Until([&] { return Count("deleted") == 2; }));
    EXPECT_EQ(mgr.ViewPersistence("Weir", "PublicCopy"), -1);
    EXPECT_EQ(rig.stand().collect_areas("Weir"), (std::vector<std::string>{"Hourly", "Public", "Status", "Inlocs", "Part"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CollectAreas, RecordMatchingAndNotifications) {
    ConnectAndLoad();
    TLoggerProxy* weir = mgr.FindLogger("Weir");
    // Two areas write table "T": the first in list order is polled.
    weir->FindArea("Public")->FTablesWritten = {"T"};
    weir->FindArea("Status")->FTablesWritten = {"T"};
    ASSERT_TRUE(mgr.PollCollectArea("Weir", "T", false));
    EXPECT_EQ(weir->TransList.back().Name, "Public");
    EXPECT_FALSE(mgr.PollCollectArea("Weir", "t", false));  // table names are case-sensitive here
    ASSERT_TRUE(rig.Until([&] { return Count("polled") == 1; }));

    // An acknowledgement matching no record fires nothing.
    weir->doCollectAreaResetAck(999999, 1);
    weir->doCollectAreaDeleteAck(999999, 1);
    EXPECT_EQ(Count("reset") + Count("deleted"), 0);

    // 316 for an area never known still reports the deletion.
    Msg gone(316, "00000003 0078 0079 007A");
    weir->doCollectAreasEnumerateDeletedNotification(0, gone);
    ASSERT_EQ(Count("deleted"), 1);
    EXPECT_EQ(Last("deleted")->area, "xyz");
    EXPECT_EQ(Last("deleted")->code, 1);

    // Labels of setting 38, then other settings skipped by their length.
    Msg labels(305, "00000002 00000026 00000014 00000002 0003 00000001 0041 0009 00000001 0042 "
                    "00000005 00000002 FFFF");
    weir->doSettingsEnumerateNotification(0, labels);
    EXPECT_EQ(mgr.ViewDefinedInLocLabels("Weir"), "A\nB\n");
    EXPECT_EQ(mgr.ViewInLocLabelId("Weir", "B"), 9);
    EXPECT_EQ(mgr.ViewInLocLabelId("Weir", "b"), -1);
    EXPECT_EQ(mgr.ViewInLocLabelId("Nobody", "B"), -1);
}

TEST(CollectAreaLists, InputLocationAndCloneFieldBodies) {
    // No label list: "InputLocation_7" gets 7, a plain word is dropped.
    std::uint32_t count = 0;
    TQelStream list = TCollectAreaManager::InLocList(nullptr, "InputLocation_7\nTemp\nInputLocation_x", &count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(list.Bytes(), Hex("00000001 0007 0000000F"
                                "0049 006E 0070 0075 0074 004C 006F 0063 0061 0074 0069 006F 006E 005F 0037"));

    // Fields sorted without regard to case; indices between the parentheses.
    std::uint32_t fields = 0;
    TQelStream f = TCollectAreaManager::CloneFieldList("b(2, 3)\nA", fields);
    EXPECT_EQ(fields, 2u);
    EXPECT_EQ(f.Bytes(), Hex("00000001 0041 00000000  00000001 0062 00000002 00000002 00000003"));
}

TEST_F(CollectAreas, CreatedAreasAreAnnounced) {
    ConnectAndLoad();
    ASSERT_TRUE(mgr.CreateInLocsCollectArea("Riverside", "MonInLocs", "InputLocation_7\nTemp"));
    ASSERT_TRUE(rig.Until([&] { return Count("inlocs") == 1 && mgr.ViewPersistence("Riverside", "MonInLocs") == 3; }));
    EXPECT_EQ(Last("inlocs")->area, "MonInLocs");
    EXPECT_EQ(Last("inlocs")->code, 1);

    // No location in the list (the Monitor starts so): created all the same.
    ASSERT_TRUE(mgr.CreateInLocsCollectArea("Riverside", "Empty", "Temp"));
    ASSERT_TRUE(rig.Until([&] { return Count("inlocs") == 2; }));
    EXPECT_EQ(Last("inlocs")->area, "Empty");
    EXPECT_EQ(Last("inlocs")->code, 1);
    // A refusal gives the server's outcome with its text.
    rig.stand().fail_next(326, 4);
    ASSERT_TRUE(mgr.CreateInLocsCollectArea("Riverside", "Refused", "InputLocation_3"));
    ASSERT_TRUE(rig.Until([&] { return Count("inlocs") == 3; }));
    EXPECT_EQ(Last("inlocs")->area, "The number of locations specified was not valid.");
    EXPECT_EQ(Last("inlocs")->code, 4);

    ASSERT_TRUE(mgr.CreateFSCollectArea("Riverside", "FS9", 9, false));
    ASSERT_TRUE(rig.Until([&] { return Count("fs") == 1; }));
    EXPECT_EQ(Last("fs")->area, "The final storage area number was not valid.");
    ASSERT_TRUE(mgr.CreateFSCollectArea("Riverside", "MonInLocs", 1, true));
    ASSERT_TRUE(rig.Until([&] { return Count("fs") == 2; }));
    EXPECT_EQ(Last("fs")->area, "MonInLocs_2");  // a unique name was asked for
    EXPECT_FALSE(mgr.CreateFSCollectArea("Nobody", "X", 1, true));
}

}  // namespace
