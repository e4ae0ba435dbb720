// The device-settings component against the stand-in: one settings object
// per map device, device sessions and their reports, defaults for devices
// only in the edited map, typed access, changes applied and refused, table
// definitions, and reports that cannot be read.
#include "NetmapRig.h"

#include <map>

using namespace netmaptest;

namespace {

struct Errors {
    std::vector<std::string> log;
    void Watch(TQelDeviceSettings& s) {
        s.OnError = [this](void*, std::int32_t code, const std::string& text, const std::string& station) {
            log.push_back(std::to_string(code) + "|" + station + "|" + text);
        };
    }
};

// Connects and waits for code 31.
void ConnectAll(Rig& rig, Codes& codes) {
    rig.settings.Subscribe(&codes);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return codes.count(dsAllSettingsRead) > 0; }, 10000));
}

std::vector<std::string> AreaNames(const TDevSettings& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.CollectAreaCount(); ++i) out.push_back(s.GetCollectAreaSettings(i)->Name);
    return out;
}

}  // namespace

// The built-in world: every device gets a settings object with its session;
// code 31 comes once, after the last report; a logger's areas and their
// settings follow.
TEST(DeviceSettings, DefaultWorldReadsEverySettingOnce) {
    Rig rig;
    Codes codes({dsAllSettingsRead, dsSettingsRead, dsAreaSettingsRead});
    ConnectAll(rig, codes);
    rig.Settle(200);
    const auto devices = rig.stand().devices();
    ASSERT_EQ(rig.settings.Count(), static_cast<int>(devices.size()));
    EXPECT_EQ(codes.count(dsAllSettingsRead), 1);
    EXPECT_EQ(codes.count(dsSettingsRead), static_cast<int>(devices.size()));
    for (auto& d : devices) {
        TDevSettings* s = rig.settings.GetSettingsForDevice(d.id);
        ASSERT_NE(s, nullptr) << d.name;
        EXPECT_NE(s->DevSettingsProxy(), nullptr) << d.name;
        EXPECT_TRUE(s->ReceivedSettings()) << d.name;
        EXPECT_EQ(s->GetMaxTimeOnLine(), 60000u) << d.name;
    }
    TDevSettings* riverside = rig.settings.GetSettingsForDevice("riverside");
    ASSERT_NE(riverside, nullptr);
    ASSERT_TRUE(rig.Until([&] { return riverside->CollectAreaCount() == 2; }));
    EXPECT_EQ(AreaNames(*riverside), (std::vector<std::string>{"final_storage_1", "final_storage_2"}));
    ASSERT_TRUE(rig.Until([&] { return riverside->GetCollectAreaSettings(0)->GetSettingById(17) != nullptr; }));
    EXPECT_EQ(riverside->GetCollectAreaSettings(0)->GetDataFileOutputName(), "%a\\%s_%n.dat");
    EXPECT_EQ(riverside->GetSettingById(78), nullptr);  // not a setting of an array-based logger
}

// A device only in the edited map asks for the defaults of its type chain
// and gets the collect areas its type has, each with ten edited defaults.
TEST(DeviceSettings, LocalDeviceGetsDefaultsAndAreasByType) {
    struct Case {
        std::uint32_t type;
        std::vector<std::string> areas;
    } cases[] = {
        {2, {"final_storage_1"}},
        {4, {"final_storage_1", "final_storage_2"}},
        {10, {"final_storage_1", "final_storage_2", "last_file_mark"}},
    };
    Rig rig;
    Codes codes({dsAllSettingsRead, dsDefaultsApplied});
    ConnectAll(rig, codes);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string name = "Local" + std::to_string(++n);
        ASSERT_TRUE(rig.map.AddDevice(name, acAsChild, "ComPort_1", TOvsDevType(c.type)));
        TDevSettings* s = rig.settings.GetSettingsForDevice(name);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->VirtualDevice());
        EXPECT_EQ(s->DevSettingsProxy(), nullptr);
        ASSERT_TRUE(rig.Until([&] { return codes.count(dsDefaultsApplied) == n; }));
        EXPECT_TRUE(s->FEdited);
        EXPECT_EQ(s->GetMaxTimeOnLine(), 60000u);
        EXPECT_EQ(AreaNames(*s), c.areas);
        for (int i = 0; i < s->CollectAreaCount(); ++i) {
            const auto& area = *s->GetCollectAreaSettings(i);
            ASSERT_EQ(area.Settings.size(), 10u) << area.Name;
            for (auto& setting : area.Settings) EXPECT_TRUE(setting->GetEdited()) << area.Name;
            EXPECT_EQ(area.GetDataFileOption(), 2u);
        }
        // Without a session nothing is sent and the change stays waiting.
        ASSERT_TRUE(s->setMaxTimeOnLine(1234));
        s->ApplyChanges();
        EXPECT_TRUE(s->GetSettingById(2)->GetEdited());
    }
}

// A restored backup (agent transaction 917) drops every settings object and
// rebuilds them from the map; a deleted branch is marked, restored by undo,
// and skipped and dropped by Apply.
TEST(DeviceSettings, SnapshotRebuildsAndDeletedBranchIsSkipped) {
    Rig rig;
    Codes codes({dsAllSettingsRead});
    ConnectAll(rig, codes);
    ASSERT_TRUE(rig.settings.GetSettingsForDevice("Weir")->setMaxTimeOnLine(1));  // a local change only
    const int count = rig.settings.Count();
    rig.stand().announce_map(917);
    // Every rebuilt object reads its settings again, each in its own time.
    ASSERT_TRUE(rig.Until([&] {
        for (const char* name : {"Weir", "North_Field"}) {
            TDevSettings* s = rig.settings.GetSettingsForDevice(name);
            if (!s || s->GetMaxTimeOnLine() != 60000) return false;
        }
        return true;
    }));
    EXPECT_EQ(rig.settings.Count(), count);

    const char* branch[] = {"TrellanPort_1", "Router_1", "North_Field", "South_Field"};
    ASSERT_TRUE(rig.map.DeleteBranch("TrellanPort_1"));
    for (auto* n : branch) EXPECT_TRUE(rig.settings.GetSettingsForDevice(n)->FDeleted) << n;
    rig.map.Undo();
    for (auto* n : branch) EXPECT_FALSE(rig.settings.GetSettingsForDevice(n)->FDeleted) << n;
    rig.map.Redo();
    ASSERT_TRUE(rig.settings.GetSettingsForDevice("North_Field")->setMaxTimeOnLine(4321));
    rig.settings.Apply();
    rig.Settle(100);
    EXPECT_EQ(rig.settings.GetSettingsForDevice("North_Field"), nullptr);
    EXPECT_EQ(rig.stand().device_setting("North_Field", 2), Hex("0000EA60"));  // still 60000
}

// The typed accessors: defaults, kinds kept, composite values.
TEST(DeviceSettings, TypedAccessTable) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    TQelDeviceSettings owner;
    TNetMapDevice dev;
    dev.name = "Station";
    dev.DevObjID = 9;
    dev.DeviceType = TOvsDevType(18);
    TDevSettings s(dev, &owner);
    auto add = [&](std::uint32_t id, std::initializer_list<TSettingField> fields) {
        SettingRef r = TSetting::Create();
        r->SetSettingID(id);
        for (auto& f : fields) r->AddField(f.name, f.value);
        s.Settings.push_back(r);
        return r;
    };
    // Absent settings give the defaults.
    EXPECT_TRUE(s.GetCommEnabled());
    EXPECT_EQ(s.GetMaxBaudRate(), 0u);
    EXPECT_EQ(s.GetBaudRate(), 9600u);
    EXPECT_EQ(s.GetNX213AttentionChar(), '+');
    EXPECT_FALSE(s.SetSwitchId(5));

    // Setters keep the kind the field has; names match without case.
    SettingRef sw = add(12, {{"switchId", TQelValue::Of(TVarType::vt_Byte, 1)}});
    ASSERT_TRUE(s.SetSwitchId(5));
    TQelValue v;
    ASSERT_TRUE(sw->GetFieldByIndex(1, v));
    EXPECT_EQ(v.Kind, TVarType::vt_Byte);
    EXPECT_EQ(s.GetSwitchId(), 5);
    EXPECT_TRUE(sw->GetEdited());

    struct Row {
        std::uint32_t id;
        const char* field;
        TQelValue value;
        std::function<std::string()> read;
        const char* expect;
    } rows[] = {
        {22, "commEnabled", TQelValue::Bool(false), [&] { return std::to_string(s.GetCommEnabled()); }, "0"},
        {70, "maxBaudRate", TQelValue::Card(115200), [&] { return std::to_string(s.GetBaudRate()); }, "115200"},
        {20, "timeZoneDiff", TQelValue::Int(-3600), [&] { return std::to_string(s.GetTimeZoneDiff()); }, "-3600"},
        {15, "comPortId", TQelValue::Str(u"COM3"), [&] { return s.GetComPortID(); }, "COM3"},
        {55, "trellanNodeIdentifier", TQelValue::Of(TVarType::vt_Word, 4090),
         [&] { return std::to_string(s.GetTrellanNodeIdentifier()); }, "4090"},
        // The attention character is a byte field: read as a byte.
        {75, "nx213AttentionChar", TQelValue::Of(TVarType::vt_Byte, '#'),
         [&] { return std::string(1, s.GetNX213AttentionChar()); }, "#"},
    };
    for (auto& r : rows) {
        add(r.id, {{r.field, r.value}});
        EXPECT_EQ(r.read(), r.expect) << r.field;
    }
    // An attention character byte of 0 names no character: the default.
    s.GetSettingById(75)->SetField("nx213AttentionChar", TQelValue::Of(TVarType::vt_Byte, 0));
    EXPECT_EQ(s.GetNX213AttentionChar(), '+');

    add(24, {{"count", TQelValue::Card(0)}});
    ASSERT_TRUE(s.SetDialStrList({{"ATDT1", 5}, {"ATDT2", 6}, {"ATDT3", 7}}));
    EXPECT_EQ(s.GetSettingById(24)->Getcount(), 7u);
    TOVDdialStrList dial;
    s.GetDialStrList(dial);
    ASSERT_EQ(dial.size(), 3u);
    EXPECT_EQ(dial[2].text, "ATDT3");
    EXPECT_EQ(dial[2].delay, 7u);
    ASSERT_TRUE(s.SetDialStrList({}));
    EXPECT_EQ(s.GetSettingById(24)->Getcount(), 1u);

    add(124, {{"count", TQelValue::Card(2)},
              {"pooledTerminalServer1", TQelValue::Str(u"ts1")},
              {"useRfc1", TQelValue::Bool(true)},
              {"pooledTerminalServer2", TQelValue::Str(u"ts2")},
              {"useRfc2", TQelValue::Bool(false)}});
    std::vector<std::string> servers;
    s.getPooledTerminalServers(servers);
    EXPECT_EQ(servers, (std::vector<std::string>{"ts1", "ts2"}));

    TCollectAreaSettings area("a", 1, 1);
    EXPECT_EQ(area.GetDataFileOption(), 1u);
    EXPECT_FALSE(area.SetDataFileOption(3));
}

// A typed setter and ApplyChanges change the server's value; the next
// report and a second client see it. Refused settings are reported with
// the station and the setting and stay edited.
TEST(DeviceSettings, AppliedSettingReachesServerAndOtherClients) {
    Rig rig;
    Errors errors;
    errors.Watch(rig.settings);
    Codes codes({dsAllSettingsRead, dsSingleSettingReport});
    ConnectAll(rig, codes);
    TQelNetworkMap secondMap;
    TQelDeviceSettings second;
    Codes secondCodes({dsAllSettingsRead});
    second.Subscribe(&secondCodes);
    secondMap.SetServerConnection(&rig.conn);
    second.SetServerConnection(&rig.conn);
    second.SetNetworkMap(&secondMap);
    secondMap.Connect();
    second.Connect();
    ASSERT_TRUE(rig.Until([&] { return secondCodes.count(dsAllSettingsRead) > 0; }));

    TDevSettings* s = rig.settings.GetSettingsForDevice("Riverside");
    ASSERT_TRUE(s->SetSwitchId(7));
    s->ApplyChanges();
    ASSERT_TRUE(rig.Until([&] { return !s->GetSettingById(12)->GetEdited(); }));
    EXPECT_EQ(rig.stand().device_setting("Riverside", 12), Hex("07"));
    TDevSettings* other = second.GetSettingsForDevice("Riverside");
    ASSERT_TRUE(rig.Until([&] { return other->GetSwitchId() == 7; }));
    ASSERT_TRUE(rig.Until([&] { return codes.count(dsSingleSettingReport) == 1; }));

    // Read only, then locked by the server.
    SettingRef prog = s->GetSettingById(13);
    ASSERT_NE(prog, nullptr);
    prog->SetEdited(true);
    s->ApplyChanges();
    ASSERT_TRUE(rig.Until([&] { return errors.log.size() == 1; }));
    EXPECT_EQ(errors.log[0], "231|Riverside|Setting 13 (lgrProg) of Riverside was refused: The setting is read only.");
    EXPECT_TRUE(prog->GetEdited());
    prog->SetEdited(false);
    ASSERT_TRUE(s->setMaxTimeOnLine(1000));
    rig.stand().fail_next(203, 4);
    s->ApplyChanges();
    ASSERT_TRUE(rig.Until([&] { return errors.log.size() == 2; }));
    EXPECT_EQ(errors.log[1],
              "231|Riverside|Setting 2 (maxTimeOnline) of Riverside was refused: The network map is locked.");
    EXPECT_EQ(rig.stand().device_setting("Riverside", 2), Hex("0000EA60"));

    // A collect-area setting: 17 gains its extension on the way.
    TCollectAreaSettings* area = s->GetCollectAreaSettings("final_storage_1");
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->SetDataFileOutputName("river"));
    s->ApplyChanges();
    ASSERT_TRUE(rig.Until([&] { return !area->GetSettingById(17)->GetEdited(); }));
    EXPECT_EQ(rig.stand().area_setting("Riverside", "final_storage_1", 17), Hex("00000009 72697665722E646174"));
    second.UnSubscribe(&secondCodes);
}

// Apply keeps a session until the server has answered what was sent.
TEST(DeviceSettings, ApplyClosesSessionsOnlyAfterTheAcknowledgements) {
    Rig rig;
    Errors errors;
    errors.Watch(rig.settings);
    Codes codes({dsAllSettingsRead});
    ConnectAll(rig, codes);
    TDevSettings* s = rig.settings.GetSettingsForDevice("Hilltop");
    ASSERT_TRUE(s->SetSecurityCode("1234"));
    rig.stand().fail_next(203, 2);
    rig.settings.Apply();
    ASSERT_TRUE(rig.Until([&] { return errors.log.size() == 1; }));
    EXPECT_EQ(errors.log[0].rfind("231|Hilltop|Setting 6 (securityCode) of Hilltop was refused", 0), 0u);
    EXPECT_NE(s->DevSettingsProxy(), nullptr);
}

// Table definitions: a virtual device opens a session for the request and
// closes it after the answer; an in-server device keeps its session
// through a request to go virtual; failure outcomes give their texts.
TEST(DeviceSettings, TableDefinitionsPinTheSession) {
    Rig rig;
    Errors errors;
    errors.Watch(rig.settings);
    Codes codes({dsAllSettingsRead, dsTableDefsDone});
    ConnectAll(rig, codes);
    TDevSettings* s = rig.settings.GetSettingsForDevice("Weir");
    s->SetVirtualDevice(true);
    EXPECT_EQ(s->DevSettingsProxy(), nullptr);
    s->FWasVirtualDevice = true;
    s->GetTableDefinitions(1);
    EXPECT_NE(s->DevSettingsProxy(), nullptr);
    ASSERT_TRUE(rig.Until([&] { return codes.count(dsTableDefsDone) == 1; }));
    EXPECT_EQ(s->DevSettingsProxy(), nullptr);
    EXPECT_TRUE(s->VirtualDevice());

    // The answer waits on the stand-in's virtual clock while the device is
    // asked to go virtual: the session stays for it.
    TDevSettings* t = rig.settings.GetSettingsForDevice("Hilltop");
    rig.stand().set_reply_delay(253, 500);
    t->GetTableDefinitions(1);
    t->SetVirtualDevice(true);
    rig.Settle(100);
    EXPECT_NE(t->DevSettingsProxy(), nullptr);
    EXPECT_EQ(codes.count(dsTableDefsDone), 1);
    rig.stand().advance_clock(500);
    rig.stand().set_reply_delay(253, 0);
    ASSERT_TRUE(rig.Until([&] { return codes.count(dsTableDefsDone) == 2; }));
    EXPECT_FALSE(t->VirtualDevice());
    EXPECT_NE(t->DevSettingsProxy(), nullptr);

    const char* expect[] = {
        "2||Another transaction is already in progress.",
        "3||The Datalogger rejected the server security code.",
        "4|Hilltop|Datalogger communication failure.",
        "5|Hilltop|Datalogger communication is disabled.",
        "6||Invalid transaction number.",
        "7|Hilltop|The network map is locked.",
    };
    for (std::uint32_t outcome = 2; outcome <= 7; ++outcome) {
        rig.stand().fail_next(252, outcome);
        t->GetTableDefinitions(1);
        ASSERT_TRUE(rig.Until([&] { return errors.log.size() == outcome - 1; }));
        EXPECT_EQ(errors.log.back(), expect[outcome - 2]);
    }
}

// Reports that cannot be read change nothing and are reported, in the
// program's language.
TEST(DeviceSettings, MalformedReportsChangeNothing) {
    TranslatedTexts german("QelDeviceSettings", {{"DevSettings_StatusUnreadable", "Status von %s unlesbar."}});
    ASSERT_TRUE(german.Loaded());
    Rig rig;
    Errors errors;
    errors.Watch(rig.settings);
    Codes codes({dsAllSettingsRead});
    ConnectAll(rig, codes);
    TDevSettings* s = rig.settings.GetSettingsForDevice("Riverside");
    TQelOrvaneDeviceProxy* p = s->DevSettingsProxy();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(rig.Until([&] { return s->CollectAreaCount() == 2; }));
    rig.Settle(100);
    const std::size_t settings = s->Settings.size();

    // 305: setting 2 announces 4 value bytes, 2 follow.
    Msg live(305, "00000001 00000002 00000004 EA60");
    p->OnSettingsEnumerateNotification(1, live);
    EXPECT_EQ(s->GetMaxTimeOnLine(), 60000u);
    // 186 (after transaction and outcome): two entries announced, one present.
    Msg defaults(186, "00000002 00000003 00000001 00000004 00000800");
    EXPECT_FALSE(s->ReadDefaults(*defaults.m));
    EXPECT_EQ(s->GetMaxPktSize(), 2048u);
    // 320 for the first area: setting 17's text runs past its value.
    TCollectAreaSettings* area = s->GetCollectAreaSettings(0);
    Msg areaMsg(320, "00000001 00000011 00000006 00000009 414243");
    p->OnCollectAreaSettingsEnumerateNotification(area->CollectAreaID, areaMsg);
    EXPECT_EQ(area->GetDataFileOutputName(), "%a\\%s_%n.dat");
    // 1007: a thousand pairs announced, none sent.
    Msg status(1007, "000003E8");
    p->OnSettingsEnumerateStatusNotification(1, status);
    EXPECT_FALSE(s->FIgnoredSettings.test(12));

    EXPECT_EQ(s->Settings.size(), settings);
    ASSERT_EQ(errors.log.size(), 4u);
    for (auto& e : errors.log) EXPECT_EQ(e.rfind("3|Riverside|", 0), 0u) << e;
    EXPECT_EQ(errors.log[3], "3|Riverside|Status von Riverside unlesbar.");
}

// "Settings.txt" replaces the built-in schema only from the folder the
// program names (installation or ini folder).
TEST(DeviceSettings, SchemaFileOnlyFromTheNamedFolder) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    const fs::path dir = fs::temp_directory_path() / ("qnetmap-schema-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "Settings.txt") << "setting override { Id = 2; Field(x, Uint31, 5); }";
    {
        TQelDeviceSettings builtIn;
        EXPECT_EQ(builtIn.SettingsDefinitionLibrary()->GetSettingDefinitionByID(2)->Name, "maxTimeOnline");
    }
    TQelDeviceSettings::SetSchemaFolder(dir.string());
    {
        TQelDeviceSettings overridden;
        const auto* def = overridden.SettingsDefinitionLibrary()->GetSettingDefinitionByID(2);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->Name, "override");
        EXPECT_EQ(overridden.SettingsDefinitionLibrary()->GetSettingDefinitionByID(3), nullptr);
    }
    TQelDeviceSettings::SetSchemaFolder("");
    {
        TQelDeviceSettings again;
        EXPECT_EQ(again.SettingsDefinitionLibrary()->GetSettingDefinitionByID(2)->Name, "maxTimeOnline");
    }
    fs::remove_all(dir);
}
