// Connection paths read back from a stand-in world holding one station per
// connection kind, their classification, and the connection summary.
#include "NetmapRig.h"

#include "quorvel/netmap/NetMapManipulator.h"

using namespace netmaptest;

namespace {

const char* kWorld = R"({
 "devices": [
  {"type": 11, "id": 1, "name": "Com3"},
  {"type": 18, "id": 2, "name": "L_Direct", "parent": "Com3"},
  {"type": 23, "id": 3, "name": "IP1"},
  {"type": 18, "id": 4, "name": "L_IP", "parent": "IP1"},
  {"type": 11, "id": 5, "name": "Com4"},
  {"type": 12, "id": 6, "name": "Modem", "parent": "Com4"},
  {"type": 25, "id": 7, "name": "PRemote", "parent": "Modem"},
  {"type": 18, "id": 8, "name": "L_Phone", "parent": "PRemote"},
  {"type": 11, "id": 9, "name": "Com5"},
  {"type": 13, "id": 10, "name": "RBase", "parent": "Com5"},
  {"type": 26, "id": 11, "name": "Rep3", "parent": "RBase"},
  {"type": 26, "id": 12, "name": "Rep7", "parent": "Rep3"},
  {"type": 18, "id": 13, "name": "L_Radio", "parent": "Rep7"},
  {"type": 11, "id": 14, "name": "Com6"},
  {"type": 14, "id": 15, "name": "MBase", "parent": "Com6"},
  {"type": 27, "id": 16, "name": "MRemote", "parent": "MBase"},
  {"type": 18, "id": 17, "name": "L_205", "parent": "MRemote"},
  {"type": 11, "id": 18, "name": "Com7"},
  {"type": 46, "id": 19, "name": "B213", "parent": "Com7"},
  {"type": 47, "id": 20, "name": "R213", "parent": "B213"},
  {"type": 18, "id": 21, "name": "L_213", "parent": "R213"},
  {"type": 38, "id": 22, "name": "Line", "parent": ""},
  {"type": 39, "id": 23, "name": "TRemote", "parent": "Line"},
  {"type": 18, "id": 24, "name": "L_Tapi", "parent": "TRemote"},
  {"type": 11, "id": 25, "name": "Com8"},
  {"type": 12, "id": 26, "name": "Modem2", "parent": "Com8"},
  {"type": 25, "id": 27, "name": "PRemote2", "parent": "Modem2"},
  {"type": 18, "id": 28, "name": "L_Delay", "parent": "PRemote2"},
  {"type": 18, "id": 29, "name": "L_Parent", "parent": "Com3"},
  {"type": 18, "id": 30, "name": "L_Child", "parent": "L_Parent"}
 ],
 "deviceSettings": {
  "Com3": {"settings": {"15": ["COM3"]}},
  "L_Direct": {"settings": {"4": [2500], "2": [90000000], "5": [true, 0, 90061001, 60000, 3, 0], "6": ["abc"]}},
  "IP1": {"settings": {"15": ["10.0.0.9:6785"]}},
  "Com4": {"settings": {"15": ["COM4"]}},
  "Modem": {"settings": {"25": ["Hayes"]}},
  "PRemote": {"settings": {"24": [1, 0, "5551234"]}},
  "Com5": {"settings": {"15": ["COM5"]}},
  "Rep3": {"settings": {"12": [3]}},
  "Rep7": {"settings": {"12": [7]}},
  "Com6": {"settings": {"15": ["COM6"]}},
  "MRemote": {"settings": {"12": [9]}},
  "Com7": {"settings": {"15": ["COM7"]}},
  "R213": {"settings": {"73": [2], "74": [300]}},
  "Line": {"settings": {"15": ["Line 1"]}},
  "TRemote": {"settings": {"66": ["555"], "63": [true], "64": [44, "UK"], "65": ["20"]}},
  "PRemote2": {"settings": {"24": [2, 0, "1", 5, "2"]}}
 }
})";

struct World : ::testing::Test {
    Rig rig{false, kWorld};
    TNetMapManipulator nmm;
    void SetUp() override {
        Codes codes({dsAllSettingsRead});
        rig.settings.Subscribe(&codes);
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return codes.count(dsAllSettingsRead) > 0; }, 10000));
        rig.settings.UnSubscribe(&codes);
        nmm.SetQelNetworkMap(&rig.map);
        nmm.SetQelDeviceSettings(&rig.settings);
    }
    std::string Summary(const std::string& station, bool* supported = nullptr) {
        TNetMapSummary summary(&nmm);
        TSummaryDocumentTarget target;
        bool ok = summary.summarizePath(target, station, true, {}, "", false, true);
        if (supported) *supported = ok;
        return target.PlainText();
    }
};

}  // namespace

// One row per connection kind: the kind read back, the path's values and
// the line the summary shows for it.
TEST_F(World, EveryKindReadsBackAndSummarises) {
    struct Case {
        const char* station;
        TComType kind;
        const char* line;
    } cases[] = {
        {"L_Direct", TComType::ctDirect, "    COM Port: COM3\n"},
        {"L_IP", TComType::ctIP, "    IP Address: 10.0.0.9:6785\n"},
        {"L_Phone", TComType::ctPhoneModem, "    Phone Number: 5551234\n"},
        {"L_Radio", TComType::ctNX221, "    RF Modem Path: 3, 7\n"},
        {"L_205", TComType::ctNx205, "    NX205 Address: 9\n"},
        {"L_213", TComType::ctNX213, "    Radio Address: 300\n"},
        {"L_Tapi", TComType::ctTAPI, "    Country Code: UK=44\n"},
        {"L_Delay", TComType::ctUSDelayDialString, nullptr},
        {"L_Parent", TComType::ctUSChildren, nullptr},
        {"L_Child", TComType::ctUSHasLoggerParent, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station);
        EXPECT_EQ(nmm.GetOrvaneConnectionType(c.station), c.kind);
        bool supported = false;
        const std::string text = Summary(c.station, &supported);
        EXPECT_NE(text.find("Datalogger Name: " + std::string(c.station)), std::string::npos);
        if (c.line) {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        }
        EXPECT_EQ(supported, c.line != nullptr || c.kind == TComType::ctUSHasLoggerParent);
        if (!supported) {
            EXPECT_EQ(text.find("Connection"), std::string::npos) << text;
        }
    }
    TComPath path;
    nmm.getOrvaneComPath("L_Radio", path);
    EXPECT_EQ(path.RFRepeaterList, (std::vector<std::string>{"3", "7"}));
    EXPECT_EQ(path.ComPort, "COM5");
    nmm.getOrvaneComPath("L_213", path);
    EXPECT_EQ(path.NX213NetworkID, 2u);
    nmm.getOrvaneComPath("L_Tapi", path);
    EXPECT_EQ(path.TapiLine, "Line 1");
    EXPECT_EQ(path.PhoneNum, "555");
    EXPECT_EQ(nmm.GetOrvaneConnectionType("nobody"), TComType::ctUndefined);
}

// The logger settings and schedule lines, the security code among them as
// the wizard shows it; an unchanged summary leaves its target alone.
TEST_F(World, SettingAndScheduleLines) {
    const std::string text = Summary("L_Direct");
    for (const char* line : {"    Extra Response Time: 2s 500ms\n", "    Max Time Online: 25h 0m 0s\n",
                             "    Normal Schedule: 1d 1h 1m 1s 1ms\n", "    Primary Retry Count: 3\n",
                             "Datalogger Settings\n", "Direct Connect Connection\n", "    Security Code: abc\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    TNetMapSummary summary(&nmm);
    TSummaryDocumentTarget target;
    summary.summarizePath(target, "L_Direct", true, {}, "", false, true);
    summary.summarizePath(target, "L_Direct", true, {}, "", false, true);
    EXPECT_EQ(target.Writes, 1);
    ASSERT_FALSE(target.Document.empty());
    EXPECT_TRUE(target.Document[0][0].bold);
    EXPECT_EQ(target.Document[0][0].size, 10);
    EXPECT_EQ(target.Document[1][0].size, 8);
    EXPECT_FALSE(target.Document[1][0].bold);

    // Listed by the caller, a logger parent counts as unsupported.
    TSummaryDocumentTarget child;
    EXPECT_FALSE(summary.summarizePath(child, "L_Child", false, ComTypes({TComType::ctUSHasLoggerParent}), "", false,
                                       false));
}

TEST(NetMapSummaryText, NamesAndIntervals) {
    TNetMapManipulator nmm;
    TNetMapSummary s(&nmm);
    EXPECT_EQ(s.StrToComType("Direct Connect"), TComType::ctDirect);
    EXPECT_EQ(s.StrToComType("direct connect"), TComType::ctUndefined);
    EXPECT_EQ(s.StrToComType(s.ComTypeToStr(TComType::ctNx205)), TComType::ctNx205);
    EXPECT_EQ(s.ComTypeToStr(TComType::ctRwis), "Unsupported Connection Type");
    EXPECT_EQ(s.ComTypeToExplain(TComType::ctTAPI), s.ComTypeToExplain(TComType::ctPhoneModem));
    EXPECT_EQ(s.getMaxTimeOnlineText(90000000), "Max Time Online: 25h 0m 0s");
    EXPECT_EQ(s.getMaxTimeOnlineText(3723000), "Max Time Online: 1h 2m 3s");
    std::uint32_t d, h, m, sec, ms;
    TNetMapSummary::parseinterval(90061001, d, h, m, sec, ms);
    EXPECT_EQ(std::vector<std::uint32_t>({d, h, m, sec, ms}), std::vector<std::uint32_t>({1, 1, 1, 1, 1}));
}
