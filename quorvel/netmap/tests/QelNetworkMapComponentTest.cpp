// The network-map component against the stand-in server: edits with undo,
// apply one command at a time (with and without batch mode), refusals,
// rejections, locking, and notifications that cannot be read.
#include "NetmapRig.h"

#include "qel/platform/mirex_standin_wizard.h"

using namespace netmaptest;

namespace {

// Records the acknowledgements and events of an apply in arrival order.
struct LoggingMap : TQelNetworkMap {
    std::vector<std::string>* log = nullptr;
    // The transactions the server echoed for the batch's start and stop.
    std::vector<std::uint32_t> batchStarts, batchStops;
    void BatchModeStartAck(std::uint32_t t, std::uint32_t r) override {
        batchStarts.push_back(t);
        log->push_back("170/" + std::to_string(r));
    }
    void BatchModeStopAck(std::uint32_t t) override {
        batchStops.push_back(t);
        log->push_back("172");
    }
    void AddDeviceAck(std::uint32_t t, std::uint32_t r) override {
        log->push_back("107/" + std::to_string(r));
        TQelNetworkMap::AddDeviceAck(t, r);
    }
    void RenameDeviceAck(std::uint32_t t, std::uint32_t r) override {
        log->push_back("111/" + std::to_string(r));
        TQelNetworkMap::RenameDeviceAck(t, r);
    }
    void DeleteBranchAck(std::uint32_t t, std::uint32_t r) override {
        log->push_back("113/" + std::to_string(r));
        TQelNetworkMap::DeleteBranchAck(t, r);
    }
};

struct Events {
    std::vector<std::string> log;
    void Watch(TQelNetworkMap& m) {
        m.OnChangesDiscarded = [this](void*) { log.push_back("discarded"); };
        m.OnApplyFinished = [this](void*) { log.push_back("finished"); };
        m.OnError = [this](void*, std::int32_t code, const std::string& text) {
            log.push_back("error " + std::to_string(code) + " " + text);
        };
    }
    bool Has(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
};

std::uint32_t StandId(qel::mirex::StandInServer& s, const std::string& name) {
    for (auto& d : s.devices())
        if (d.name == name) return d.id;
    return 0;
}

// The logging map in batch mode on the rig's connection, logged on with
// its map and relations read.
bool ConnectBatchLoggingMap(Rig& rig, LoggingMap& map, std::vector<std::string>& log) {
    map.log = &log;
    map.UseBatchMode = true;
    map.OnApplyFinished = [&log](void*) { log.push_back("finished"); };
    map.SetServerConnection(&rig.conn);
    rig.Connect();
    return rig.Until([&] { return map.DeviceList() && map.DeviceRelationMap(); });
}

}  // namespace

class MapOverTransport : public ::testing::TestWithParam<bool> {};

// Add, apply: the server's next map carries the device with the server's
// own object id. Undo before apply: nothing reaches the server.
TEST_P(MapOverTransport, AddApplyGivesServerIdAndUndoneAddSendsNothing) {
    Rig rig(GetParam());
    Events ev;
    ev.Watch(rig.map);
    rig.Connect();

    ASSERT_TRUE(rig.map.AddDevice("Creek", acAsChild, "ComPort_1", TOvsDevType(18)));
    TNetMapDevice* preview = rig.map.GetDevice("Creek");
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->InServer);
    const std::uint32_t before = rig.stand().netmap_version();
    rig.map.Apply();
    ASSERT_TRUE(rig.Until([&] {
        TNetMapDevice* d = rig.map.GetDevice("Creek");
        return d && d->InServer;
    }));
    ASSERT_TRUE(rig.Until([&] { return ev.Has("finished"); }));
    EXPECT_EQ(rig.map.GetDevice("Creek")->DevObjID, StandId(rig.stand(), "Creek"));
    EXPECT_EQ(rig.map.GetDevice("Creek")->ParentName, "ComPort_1");
    EXPECT_EQ(rig.stand().netmap_version(), before + 1);
    EXPECT_EQ(rig.map.NetMapVersion(), before + 1);

    ev.log.clear();
    ASSERT_TRUE(rig.map.AddDevice("Pond", acAsChild, "ComPort_1", TOvsDevType(18)));
    rig.map.Undo();
    EXPECT_EQ(rig.map.GetDevice("Pond"), nullptr);
    rig.map.Apply();
    rig.Settle();
    EXPECT_EQ(ev.log, (std::vector<std::string>{"finished"}));
    EXPECT_EQ(StandId(rig.stand(), "Pond"), 0u);
    EXPECT_EQ(rig.stand().netmap_version(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Transports, MapOverTransport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Tcp") : std::string("InProcess"); });

// Two edits in batch mode: batch start, each command after the previous
// acknowledgement (the map notification between them does not drop the
// second), batch stop, changes discarded, apply finished.
TEST(NetworkMapComponent, BatchApplySendsOneCommandAtATime) {
    Rig rig;
    std::vector<std::string> log;
    LoggingMap map;
    map.OnChangesDiscarded = [&](void*) { log.push_back("discarded"); };
    ASSERT_TRUE(ConnectBatchLoggingMap(rig, map, log));

    ASSERT_TRUE(map.AddDevice("Marsh", acAsChild, "ComPort_1", TOvsDevType(18)));
    ASSERT_TRUE(map.RenameDevice("Hilltop", "Summit"));
    map.Apply();
    ASSERT_TRUE(rig.Until([&] { return log.size() >= 6; }));
    EXPECT_EQ(log, (std::vector<std::string>{"170/0", "107/0", "111/0", "discarded", "finished", "172"}));
    EXPECT_NE(StandId(rig.stand(), "Marsh"), 0u);
    EXPECT_NE(StandId(rig.stand(), "Summit"), 0u);
    EXPECT_FALSE(map.CanUndo());
}

// The first of three commands is refused because another client changed
// the map: the error with the version text, the batch stopped with its own
// transaction, all three dropped, then the apply finished.
TEST(NetworkMapComponent, VersionConflictDropsTheWholeQueue) {
    Rig rig;
    std::vector<std::string> log;
    LoggingMap map;
    map.OnChangesDiscarded = [&](void*) { log.push_back("discarded"); };
    map.OnError = [&](void*, std::int32_t code, const std::string& text) {
        log.push_back("error " + std::to_string(code) + " " + text);
    };
    ASSERT_TRUE(ConnectBatchLoggingMap(rig, map, log));
    map.SetLocked(true);  // the other client's change is not taken over
    ASSERT_TRUE(map.AddDevice("A1", acAsChild, "ComPort_1", TOvsDevType(18)));
    ASSERT_TRUE(map.AddDevice("A2", acAsChild, "ComPort_1", TOvsDevType(18)));
    ASSERT_TRUE(map.DeleteBranch("Weir"));
    ASSERT_NE(rig.stand().add_device(11, "ComPort_9", ""), 0u);
    rig.Settle();
    map.Apply();
    ASSERT_TRUE(rig.Until([&] { return map.batchStops.size() == 1; }));
    EXPECT_EQ(log,
              (std::vector<std::string>{"170/0", "107/101", "error 101 The network map version supplied is invalid.",
                                        "discarded", "finished", "172"}));
    ASSERT_EQ(map.batchStarts.size(), 1u);
    EXPECT_EQ(map.batchStops[0], map.batchStarts[0]);
    EXPECT_EQ(map.batchStops[0], map.BatchTransNum);
    EXPECT_EQ(StandId(rig.stand(), "A1"), 0u);
    EXPECT_EQ(StandId(rig.stand(), "A2"), 0u);
    EXPECT_NE(StandId(rig.stand(), "Weir"), 0u);
    EXPECT_FALSE(map.Applying());
    EXPECT_FALSE(map.CanUndo());
}

// A new map re-selects the device selected last, by name, after telling
// the map read and the access level: the observers' last word is the
// selection, with the id of that device.
TEST(NetworkMapComponent, NotificationEndsWithTheSelection) {
    Rig rig;
    rig.Connect();
    rig.map.SelectDevice("Weir");
    const std::uint32_t weir = rig.map.GetDevice("Weir")->DevObjID;
    Codes codes({nmMapChanged, nmMapRead, nmSelectionChanged, nmAccessLevel});
    rig.map.Subscribe(&codes);
    ASSERT_NE(rig.stand().add_device(11, "ComPort_6", ""), 0u);
    ASSERT_TRUE(rig.Until([&] { return rig.map.GetDevice("ComPort_6") != nullptr; }));
    rig.Settle();
    rig.map.UnSubscribe(&codes);
    ASSERT_GE(codes.seen.size(), 3u);
    const auto n = codes.seen.size();
    EXPECT_EQ(codes.seen[n - 3].first, nmMapRead);
    EXPECT_EQ(codes.seen[n - 2].first, nmAccessLevel);
    EXPECT_EQ(codes.seen[n - 1], (std::pair<std::uint32_t, std::intptr_t>{nmSelectionChanged, weir}));
    EXPECT_EQ(rig.map.GetSelectedDevice()->name, "Weir");
}

// The map of the first edit comes late (held by the server): the second
// edit, refused for the version it quoted, goes once more with the version
// of the map asked for again; both are done and no error is reported. A
// refusal that is not ours ends the apply and tells the observers.
TEST(NetworkMapComponent, LateMapOfOwnEditSendsTheNextCommandAgain) {
    Rig rig;
    std::vector<std::string> log;
    LoggingMap map;
    map.OnError = [&](void*, std::int32_t code, const std::string&) { log.push_back("error " + std::to_string(code)); };
    Codes refused({nmApplyRefused});
    map.Subscribe(&refused);
    ASSERT_TRUE(ConnectBatchLoggingMap(rig, map, log));

    qel::mirex::hold_map_notifications(rig.stand(), true);
    ASSERT_TRUE(map.AddDevice("ComPort_5", acAsChild, "", TOvsDevType(11)));
    ASSERT_TRUE(map.AddDevice("Marsh", acAsChild, "ComPort_5", TOvsDevType(18)));
    map.Apply();
    ASSERT_TRUE(rig.Until([&] { return std::find(log.begin(), log.end(), "172") != log.end(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"170/0", "107/0", "107/101", "107/0", "finished", "172"}));
    EXPECT_NE(StandId(rig.stand(), "ComPort_5"), 0u);
    EXPECT_NE(StandId(rig.stand(), "Marsh"), 0u);
    EXPECT_EQ(refused.count(nmApplyRefused), 0);
    qel::mirex::hold_map_notifications(rig.stand(), false);

    // Refused outright: the error, the observers told, the server's map back.
    log.clear();
    rig.stand().fail_next(106, 108);
    ASSERT_TRUE(map.AddDevice("Bog", acAsChild, "ComPort_5", TOvsDevType(18)));
    map.Apply();
    ASSERT_TRUE(rig.Until([&] { return refused.count(nmApplyRefused) == 1; }));
    EXPECT_EQ(refused.seen.back().second, 108);
    ASSERT_TRUE(rig.Until([&] { return map.GetDevice("Bog") == nullptr; }));
    map.UnSubscribe(&refused);
}

// A map notification while edits wait drops them; locked, the map is not
// taken over until unlocking asks for it again.
TEST(NetworkMapComponent, NotificationDropsWaitingEditsUnlessLocked) {
    Rig rig;
    Events ev;
    ev.Watch(rig.map);
    rig.Connect();
    ASSERT_TRUE(rig.map.AddDevice("Fen", acAsChild, "ComPort_1", TOvsDevType(18)));
    ASSERT_TRUE(rig.map.RenameDevice("Weir", "Dam"));
    ASSERT_NE(rig.stand().add_device(11, "ComPort_7", ""), 0u);
    ASSERT_TRUE(rig.Until([&] { return rig.map.GetDevice("ComPort_7") != nullptr; }));
    EXPECT_EQ(ev.log, (std::vector<std::string>{"discarded"}));
    EXPECT_FALSE(rig.map.CanUndo());
    EXPECT_EQ(rig.map.GetDevice("Fen"), nullptr);

    rig.map.SetLocked(true);
    ASSERT_NE(rig.stand().add_device(11, "ComPort_8", ""), 0u);
    rig.Settle();
    EXPECT_EQ(rig.map.GetDevice("ComPort_8"), nullptr);
    EXPECT_FALSE(rig.map.FirstLoad());
    rig.map.SetLocked(false);
    EXPECT_TRUE(rig.Until([&] { return rig.map.GetDevice("ComPort_8") != nullptr; }));
}

// Observer codes of AddDevice and the unique-name rule.
TEST(NetworkMapComponent, AddDeviceTellsObserversTwiceAndNamesAreMadeUnique) {
    Rig rig;
    rig.Connect();
    Codes codes({nmDeviceAdded});
    rig.map.Subscribe(&codes);
    int added = 0;
    rig.map.OnDeviceAdded = [&](void*, TNetMapDevice* d) { added += d && d->name == "Brook"; };
    ASSERT_TRUE(rig.map.AddDevice("Brook", acAsChild, "ComPort_1", TOvsDevType(18)));
    EXPECT_EQ(codes.count(nmDeviceAdded), 2);
    EXPECT_EQ(added, 1);
    rig.map.UnSubscribe(&codes);

    const std::string base = TOrvaneDevice::GetDeviceTypeName(TOvsDevType(11));
    ASSERT_NE(rig.stand().add_device(11, base, ""), 0u);
    ASSERT_NE(rig.stand().add_device(11, base + "_2", ""), 0u);
    ASSERT_TRUE(rig.Until([&] { return rig.map.GetDevice(base + "_2") != nullptr; }));
    EXPECT_EQ(rig.map.GetUniqueName(TOvsDevType(11)), base + "_3");
}

// Refusals during an apply: an outcome the operation has a text for, and
// one it has none for; both end the apply.
TEST(NetworkMapComponent, RefusedCommandEndsTheApply) {
    struct Case {
        std::uint32_t type, outcome;
        const char* error;
    } cases[] = {
        {110, 104, "error 104 The specified device is associate with another transaction that will modify the network map."},
        {110, 108, "error 108 The server refused the change (outcome 108)."},
        {112, 102, "error 102 The server refused the change (outcome 102)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Rig rig;
        Events ev;
        ev.Watch(rig.map);
        rig.Connect();
        ASSERT_TRUE(c.type == 110 ? rig.map.RenameDevice("Weir", "Dam") : rig.map.DeleteBranch("Weir"));
        rig.stand().fail_next(c.type, c.outcome);
        rig.map.Apply();
        ASSERT_TRUE(rig.Until([&] { return ev.Has("finished"); }));
        EXPECT_EQ(ev.log, (std::vector<std::string>{c.error, "discarded", "finished"}));
        EXPECT_FALSE(rig.map.Applying());
        EXPECT_NE(StandId(rig.stand(), "Weir"), 0u);
    }
}

// A rejection on the map's session while no apply runs still ends one: the
// error with the server's reason, the batch closed, the waiting edit
// dropped, the apply finished.
TEST(NetworkMapComponent, RejectionOutsideAnApplyClosesTheBatchAndDropsWaitingEdits) {
    Rig rig;
    std::vector<std::string> log;
    LoggingMap map;
    map.OnChangesDiscarded = [&](void*) { log.push_back("discarded"); };
    map.OnError = [&](void*, std::int32_t code, const std::string&) { log.push_back("error " + std::to_string(code)); };
    ASSERT_TRUE(ConnectBatchLoggingMap(rig, map, log));
    map.SetLocked(true);
    ASSERT_TRUE(map.AddDevice("Lake", acAsChild, "ComPort_1", TOvsDevType(18)));
    rig.stand().fail_next(104, 1);
    map.SetLocked(false);  // asks for the map: rejected
    ASSERT_TRUE(rig.Until([&] { return map.batchStops.size() == 1; }));
    EXPECT_EQ(log, (std::vector<std::string>{"error 1", "discarded", "finished", "172"}));
    EXPECT_FALSE(map.CanUndo());
    EXPECT_FALSE(map.Applying());
}

// A rejected Batch Mode Stop ends as any rejection does, but no further
// stop goes out for it: a server that refuses the stop would be sent one
// after another.
TEST(NetworkMapComponent, RejectedBatchStopIsNotSentAgain) {
    Rig rig;
    std::vector<std::string> log;
    LoggingMap map;
    map.OnChangesDiscarded = [&](void*) { log.push_back("discarded"); };
    map.OnError = [&](void*, std::int32_t code, const std::string&) { log.push_back("error " + std::to_string(code)); };
    ASSERT_TRUE(ConnectBatchLoggingMap(rig, map, log));
    map.SetLocked(true);
    ASSERT_TRUE(map.AddDevice("Lake", acAsChild, "ComPort_1", TOvsDevType(18)));
    rig.stand().fail_next(104, 1);
    rig.stand().fail_next(171, 1);
    map.SetLocked(false);  // asks for the map: rejected; the stop that follows is rejected too
    ASSERT_TRUE(rig.Until([&] { return std::count(log.begin(), log.end(), "error 1") == 2; }));
    rig.Settle(200);
    EXPECT_EQ(log, (std::vector<std::string>{"error 1", "discarded", "finished", "error 1", "finished"}));
    EXPECT_TRUE(map.batchStops.empty());
}

// Bodies that cannot be read change nothing and are reported.
TEST(NetworkMapComponent, MalformedNotificationsAreReported) {
    TQelNetworkMap map;
    std::vector<std::int32_t> errors;
    map.OnError = [&](void*, std::int32_t code, const std::string&) { errors.push_back(code); };
    // Version 7, agent 0, two devices: a port (11) "P" level 0, a logger (18) "L" level 1.
    Msg good(105, "00000007 00000000 00000002  0000000B 00000001 00000001 0050 00000000"
                  "  00000012 00000002 00000001 004C 00000001");
    map.NetworkMapNotification(good);
    ASSERT_NE(map.DeviceList(), nullptr);
    ASSERT_EQ(map.DeviceList()->Count(), 2);
    // Three devices announced, one and a half sent.
    Msg cut(105, "00000008 00000000 00000003  0000000B 00000001 00000001 0050 00000000  00000012 0000");
    map.NetworkMapNotification(cut);
    EXPECT_EQ(map.DeviceList()->Count(), 2);
    EXPECT_EQ(map.NetMapVersion(), 7u);

    // One type, a slot announcing five child types with only one present.
    Msg relations(914, "00000001  0000000B 00000000 00000001 00000005 00000012");
    map.DescribeDeviceRelationsExAck(1, relations);
    EXPECT_EQ(map.DeviceRelationMap(), nullptr);
    EXPECT_EQ(errors, (std::vector<std::int32_t>{nmErrMalformed, nmErrMalformed}));
}

// The component's own texts (no server session, a map or relations that
// cannot be read) come through the string loader, as the server's
// refusals do.
TEST(NetworkMapComponent, OwnErrorTextsAreTranslated) {
    TranslatedTexts german("QelNetworkMap", {{"STR_NoServerConnection", "Keine Verbindung"},
                                             {"STR_NetworkMapUnreadable", "Netzplan unlesbar"},
                                             {"STR_DeviceRelationsUnreadable", "Beziehungen unlesbar"}});
    ASSERT_TRUE(german.Loaded());

    TQelNetworkMap map;
    std::vector<std::string> texts;
    map.OnError = [&](void*, std::int32_t, const std::string& text) { texts.push_back(text); };
    Msg good(105, "00000007 00000000 00000001  0000000B 00000001 00000001 0050 00000000");
    map.NetworkMapNotification(good);
    map.Apply();  // no server session
    Msg cut(105, "00000008 00000000 00000003  0000000B 0000");
    map.NetworkMapNotification(cut);
    Msg relations(914, "00000001  0000000B 00000000 00000001 00000005 00000012");
    map.DescribeDeviceRelationsExAck(1, relations);
    EXPECT_EQ(texts, (std::vector<std::string>{"Keine Verbindung", "Netzplan unlesbar", "Beziehungen unlesbar"}));
}

// The hosted server stopping on its own while the map's session is open:
// the session ends inside its own proxy's message handling, and the map
// lets go of its list without touching the proxy afterwards.
TEST(NetworkMapComponent, ServerStoppingUnderAnOpenSessionResetsTheMap) {
    Rig rig;
    rig.Connect();
    ASSERT_NE(rig.map.DeviceList(), nullptr);
    bool stopped = false;
    rig.host.OnStopServer = [&](bool) { stopped = true; };
    rig.host.StopServer();
    ASSERT_TRUE(rig.Until([&] { return stopped; }));
    rig.Settle();
    EXPECT_EQ(rig.map.DeviceList(), nullptr);
    EXPECT_EQ(rig.map.Server(), nullptr);
}

// The stand-in dropping the in-process link: every session is closed from
// the router, the map lets go of its server proxy inside that close, and
// nothing reaches the proxy once it is freed. The next connection loads the
// map again.
TEST(NetworkMapComponent, DroppedLinkResetsTheMapAndReconnectLoadsItAgain) {
    Rig rig;
    rig.Connect();
    ASSERT_NE(rig.map.DeviceList(), nullptr);
    const auto links = rig.stand().connections();
    ASSERT_FALSE(links.empty());
    for (const auto link : links) rig.stand().drop_connection(link);
    ASSERT_TRUE(rig.Until([&] { return rig.map.DeviceList() == nullptr; }));
    rig.Settle();
    EXPECT_EQ(rig.map.Server(), nullptr);
    EXPECT_FALSE(rig.conn.Connected());

    rig.Connect();
    EXPECT_NE(rig.map.DeviceList(), nullptr);
}
