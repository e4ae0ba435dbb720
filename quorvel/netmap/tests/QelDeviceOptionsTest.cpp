// The device options against the stand-in: what the shared instance reads
// after logon, friendly names by server version, the replay to a late
// observer, translations relayed only to their asker, a device arrival,
// the shared instance's lifetime, and counts bounded by the message.
#include "NetmapRig.h"

#include "quorvel/netmap/NetMapManipulator.h"
#include "quorvel/netmap/QelDeviceOptions.h"

#include "qel/platform/mirex_standin_options.h"

using namespace netmaptest;

namespace {

const std::vector<std::string>& List(std::intptr_t tag) { return *reinterpret_cast<const std::vector<std::string>*>(tag); }

std::string World(const std::string& version, const std::string& extra = "") {
    return R"J({"version": ")J" + version + R"J(", "serverComputer": {
        "ports": [{"name": "COM3", "friendlyName": "USB Serial Port (COM3)"}, {"name": "COM1", "friendlyName": "Communications Port (COM1)"}],
        "countries": [{"code": 49, "name": "Germany"}, {"code": 1, "name": "Canada"}, {"code": 1, "name": "United States"}],
        "location": {"code": 1, "name": "United States", "areaCode": "435"})J" + extra + "}}";
}

bool Loaded(TQelDeviceOptions& o) { return !o.ComPortNames().empty() && !o.Countries().empty(); }

}  // namespace

// After logon the shared lists fill; a late observer gets only the lists
// that are known, in the order countries, ports, friendly names.
TEST(DeviceOptions, LogonFillsTheListsAndALateObserverGetsThem) {
    Rig rig(false, World("1.3.14.2", R"(, "tapiLines": [], "modems": [])"));
    TQelDeviceOptions options;
    options.SetServerConnection(&rig.conn);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return Loaded(options) && options.CountryCode() == 1; }));
    EXPECT_EQ(options.Countries(), "Canada=1\r\nGermany=49\r\nUnited States=1\r\n");
    EXPECT_EQ(options.CountryName(), "United States");
    EXPECT_EQ(options.AreaCode(), "435");
    EXPECT_EQ(options.ComPortNames(), "COM3\r\nCOM1\r\n");
    EXPECT_EQ(options.GetComportFriendlyName("COM1"), "Communications Port (COM1)");
    EXPECT_EQ(options.GetComportFriendlyName("COM9"), "COM9");
    EXPECT_EQ(options.GetComportName("USB Serial Port (COM3)"), "COM3");
    EXPECT_EQ(options.GetComportName("elsewhere"), "elsewhere");

    Codes late({});   // the replay ignores the subscribed codes
    options.Subscribe(&late);
    ASSERT_EQ(late.seen.size(), 3u);
    EXPECT_EQ(late.seen[0].first, doCountries);
    EXPECT_EQ(late.seen[1].first, doComPortNames);
    EXPECT_EQ(late.seen[2].first, doComPortFriendlyNames);
    EXPECT_EQ(List(late.seen[2].second)[0], "USB Serial Port (COM3)");
    options.Subscribe(&late);   // a second subscription replays nothing
    EXPECT_EQ(late.seen.size(), 3u);
    options.UnSubscribe(&late);

    // TAPI lines come and go while the enumeration runs.
    Codes lines({doTapiLines});
    options.Subscribe(&lines);
    qel::mirex::change_tapi_line(rig.stand(), "Line B", true);
    qel::mirex::change_tapi_line(rig.stand(), "Line A", true);
    ASSERT_TRUE(rig.Until([&] { return lines.count(doTapiLines) == 2; }));
    EXPECT_EQ(options.TapiLines(), "Line A\r\nLine B\r\n");
    qel::mirex::change_tapi_line(rig.stand(), "Line B", false);
    ASSERT_TRUE(rig.Until([&] { return lines.count(doTapiLines) == 3; }));
    EXPECT_EQ(options.TapiLines(), "Line A\r\n");
    options.UnSubscribe(&lines);
}

TEST(DeviceOptions, FriendlyNamesOnlyFromServersAfter1_3_11_4) {
    struct Case { const char* version; const char* friendly; } cases[] = {
        {"1.3.11.4", "COM3\r\nCOM1\r\n"},
        {"1.3.11.5", "USB Serial Port (COM3)\r\nCommunications Port (COM1)\r\n"},
    };
    for (auto& c : cases) {
        Rig rig(false, World(c.version));
        TQelDeviceOptions options;
        options.SetServerConnection(&rig.conn);
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return Loaded(options); })) << c.version;
        EXPECT_EQ(options.ComPortNames(), "COM3\r\nCOM1\r\n") << c.version;
        EXPECT_EQ(options.ComPortFriendlyNames(), c.friendly) << c.version;
    }
}

// A translation asked by one component reaches only its observers; a port
// arrival asks for the port list once; modem changes reload the names.
TEST(DeviceOptions, TranslationArrivalAndModemChanges) {
    Rig rig(false, World("1.3.14.2"));
    TQelDeviceOptions a, b;
    a.SetServerConnection(&rig.conn);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return Loaded(b) && !b.ModemNames().empty(); }));
    EXPECT_EQ(&a.Shared(), &b.Shared());
    EXPECT_EQ(b.ServerConnection(), &rig.conn);

    Codes seenA({doTranslatedDialString}), seenB({doTranslatedDialString});
    a.Subscribe(&seenA);
    b.Subscribe(&seenB);
    std::string text;
    struct Grab : iObserver {
        std::string* out;
        void ObserverNotify(void*, std::uint32_t code, std::intptr_t tag) override {
            if (code == doTranslatedDialString) *out = *reinterpret_cast<const std::string*>(tag);
        }
        TObsMessages GetSubscribedMessages() override { return TObsMessages().set(doTranslatedDialString); }
    } grab;
    grab.out = &text;
    a.Subscribe(&grab);
    a.TranslateDialingString("Standard 56000 bps Modem", 1, "801", "5551234");
    ASSERT_TRUE(rig.Until([&] { return seenA.count(doTranslatedDialString) == 1; }));
    rig.Settle();
    EXPECT_EQ(text, "(801) 5551234");
    EXPECT_EQ(seenB.count(doTranslatedDialString), 0);

    Codes ports({doComPortNames});
    b.Subscribe(&ports);   // replays the ports known so far
    ASSERT_EQ(ports.count(doComPortNames), 1);
    qel::mirex::set_com_ports(rig.stand(), {{"COM7", "Bluetooth (COM7)"}});
    std::uint32_t before = qel::mirex::com_port_requests(rig.stand());
    a.Shared().DeviceNotifier().Inject(true, "/dev/ttyUSB0");
    ASSERT_TRUE(rig.Until([&] { return ports.count(doComPortNames) == 2; }));
    rig.Settle();
    EXPECT_EQ(qel::mirex::com_port_requests(rig.stand()), before + 1);
    EXPECT_EQ(b.GetComportFriendlyName("COM7"), "Bluetooth (COM7)");

    Codes modems({doModemNames});
    b.Subscribe(&modems);   // the replay
    ASSERT_EQ(modems.count(doModemNames), 1);
    TQelOrvaneProxy* server = a.Server();
    ASSERT_NE(server, nullptr);
    server->ModemAddCmd(99, u"My Modem", "ATZ", "AT");
    ASSERT_TRUE(rig.Until([&] { return modems.count(doModemNames) == 2; }));
    EXPECT_NE(b.ModemNames().find("My Modem\r\n"), std::string::npos);
    for (iObserver* o : {(iObserver*)&seenA, (iObserver*)&grab}) a.UnSubscribe(o);
    for (iObserver* o : {(iObserver*)&seenB, (iObserver*)&ports, (iObserver*)&modems}) b.UnSubscribe(o);
}

TEST(DeviceOptions, TheSharedInstanceLivesWithItsLastComponent) {
    Rig rig(false, World("1.3.14.2"));
    auto first = std::make_unique<TQelDeviceOptions>();
    auto second = std::make_unique<TQelDeviceOptions>();
    EXPECT_EQ(TDeviceOptionsSingleton::RefCount(), 2);
    first->SetServerConnection(&rig.conn);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return Loaded(*second); }));
    first.reset();
    EXPECT_EQ(TDeviceOptionsSingleton::RefCount(), 1);
    EXPECT_EQ(second->ComPortNames(), "COM3\r\nCOM1\r\n");
    Codes ports({doComPortNames});
    second->Subscribe(&ports);   // the replay
    second->RefreshComports();   // still connected and answering
    ASSERT_TRUE(rig.Until([&] { return ports.count(doComPortNames) == 2; }));
    second->UnSubscribe(&ports);
    second.reset();
    EXPECT_EQ(TDeviceOptionsSingleton::RefCount(), 0);
    TQelDeviceOptions fresh;
    EXPECT_EQ(fresh.ComPortNames(), "");
    EXPECT_EQ(fresh.ServerConnection(), nullptr);
}

// Counts from the wire stop at what the message holds.
TEST(DeviceOptions, CountsAreBoundedByTheMessage) {
    TQelDeviceOptions options;
    TDeviceOptionsSingleton& s = options.Shared();
    Msg ports(191, "FFFFFFFF 00000004 434F4D31 00000004 434F4D32");
    s.ListComPortsAck(1, 1, ports);
    EXPECT_EQ(options.ComPortNames(), "COM1\r\nCOM2\r\n");
    Msg countries(162, "7FFFFFFF 00000031 00000007 4765726D616E79");
    s.EnumerateCountriesAck(1, 1, countries);
    EXPECT_EQ(options.Countries(), "Germany=49\r\n");
    Msg modems(129, "FFFFFFF0 00000002 00480069");
    s.ModemEnumerateAck(1, modems);
    EXPECT_EQ(options.ModemNames(), "Hi\r\n");
}

TEST(DeviceOptions, CountryItemText) {
    auto c = TQelDeviceOptions::parseCountryItemText("United Kingdom=44");
    EXPECT_EQ(c.countryName, "United Kingdom");
    EXPECT_EQ(c.countryCode, 44u);
    for (const char* bad : {"Nowhere=", "Nowhere", "Nowhere=4x", "Nowhere=99999999999"})
        EXPECT_THROW(TQelDeviceOptions::parseCountryItemText(bad), std::invalid_argument) << bad;
}

// The connection summary names a serial port by its friendly name once a
// device-options component is set.
TEST(DeviceOptions, TheSummaryShowsFriendlyPortNames) {
    Rig rig(false, R"J({"serverComputer": {"ports": [{"name": "COM3", "friendlyName": "USB Serial Port (COM3)"}]},
      "devices": [{"type": 11, "id": 1, "name": "Com3"}, {"type": 18, "id": 2, "name": "L_Direct", "parent": "Com3"}],
      "deviceSettings": {"Com3": {"settings": {"15": ["COM3"]}}}})J");
    TQelDeviceOptions options;
    options.SetServerConnection(&rig.conn);
    Codes codes({dsAllSettingsRead});
    rig.settings.Subscribe(&codes);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return codes.count(dsAllSettingsRead) > 0 && Loaded(options); }, 10000));
    rig.settings.UnSubscribe(&codes);
    TNetMapManipulator nmm;
    nmm.SetQelNetworkMap(&rig.map);
    nmm.SetQelDeviceSettings(&rig.settings);
    TNetMapSummary summary(&nmm);
    TSummaryDocumentTarget plain, friendly;
    summary.summarizePath(plain, "L_Direct", false, {}, "", false, false);
    summary.QelDeviceOptions = &options;
    summary.summarizePath(friendly, "L_Direct", false, {}, "", false, false);
    EXPECT_NE(plain.PlainText().find("COM Port: COM3"), std::string::npos) << plain.PlainText();
    EXPECT_NE(friendly.PlainText().find("COM Port: USB Serial Port (COM3)"), std::string::npos) << friendly.PlainText();
}
