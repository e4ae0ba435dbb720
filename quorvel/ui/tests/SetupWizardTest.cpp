// The setup wizard without widgets: the page walk over a recording page
// set, the headings and jumps, the name check over a map, the server's
// defaults from replies written by hand, the connection pages' lists and
// grid, the ini files, and the clock, program and data-file rules.
#include "quorvel/ui/SetupWizard.h"
#include "quorvel/frame/IntervalHolder.h"
#include "quorvel/ui/WizardCodes.h"
#include "quorvel/ui/WizardSettings.h"

#include "quorvel/netmap/QelNetworkMap.h"
#include "quorvel/netmap/QelUDP.h"
#include "wizard_fuzz.h"

#include "qel/platform/desktop.h"

#include <map>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <unistd.h>

namespace quorvel {
namespace fs = std::filesystem;

namespace {

TOvsDevType Dev(int code) { return TOrvaneDevice::IntToDevType(code); }

// Every page passes; page 12 checks the address text, page 13 the security
// code; applies succeed unless told otherwise; page 15 is answered by TestYes.
struct RecordingPages : iWizardPages {
    TWizardRoute route;
    std::string address = "1";
    std::string securityCode = "0";
    bool connected = false, testYes = false, applyFails = false;
    int applies = 0, tests = 0;
    std::vector<std::string> messages;
    std::vector<int> shown;
    TWizardRoute Route() const override { return route; }
    bool ValidatePage(int page, bool loud) override {
        if (page == wpSecurity) {
            if (securityCode.empty() && loud) messages.push_back("Enter a datalogger security code.");
            return !securityCode.empty();
        }
        if (page != wpSettings) return true;
        const std::string msg = TrellanAddressMessage(address);
        if (!msg.empty() && loud) messages.push_back(msg);
        return msg.empty();
    }
    void CommitPage(int) override {}
    bool ApplyConnection() override {
        ++applies;
        return !applyFails;
    }
    bool Connected() const override { return connected; }
    bool TestAnswerYes(int) const override { return testYes; }
    void StartCommTest() override { ++tests; }
    void PageShown(int page) override { shown.push_back(page); }
};

std::vector<int> WalkNext(RecordingPages& pages, TWizardNavigator& nav) {
    std::vector<int> seq{nav.ActivePage()};
    for (int guard = 0; guard < 40 && nav.ActivePage() != wpComplete; ++guard) {
        const int before = nav.ActivePage();
        nav.BtnNextClick();
        if (nav.ActivePage() == before) break;
        seq.push_back(nav.ActivePage());
    }
    (void)pages;
    return seq;
}

// A map notification of (type, parent id, name) devices with ids 1, 2, ...
// A map from the server's notification: devices in tree order, each at
// its level (the parent is the last device one level up).
struct TTreeDevice {
    int type;
    std::u16string name;
    std::uint32_t level = 0;
};
std::unique_ptr<TNetmapDeviceList> MapTree(const std::vector<TTreeDevice>& devices) {
    TQelStream s;
    s.appendUInt31(1);
    s.appendUInt31(0);
    s.appendUInt31(std::uint32_t(devices.size()));
    std::uint32_t id = 1;
    for (const TTreeDevice& d : devices) {
        s.appendUInt31(std::uint32_t(d.type));
        s.appendUInt31(id++);
        s.appendUnicodeString(d.name);
        s.appendUInt31(d.level);
    }
    s.rewind();
    auto list = std::make_unique<TNetmapDeviceList>();
    EXPECT_TRUE(list->LoadFromNotification(s));
    return list;
}

std::unique_ptr<TNetmapDeviceList> MapOf(std::initializer_list<std::pair<int, std::u16string>> devices) {
    std::vector<TTreeDevice> tree;
    for (auto& [type, name] : devices) tree.push_back({type, name, 0});
    return MapTree(tree);
}

// Big-endian bytes of a 32-bit value.
std::vector<std::uint8_t> Be4(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

struct ReplyBytes {
    std::vector<std::uint8_t> bytes;
    ReplyBytes& raw(std::initializer_list<std::uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    ReplyBytes& u4(std::uint32_t v) {
        auto b = Be4(v);
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // One entry with outcome 1 and its value bytes.
    ReplyBytes& entry(std::uint32_t id, std::vector<std::uint8_t> value) {
        u4(id), u4(1), u4(std::uint32_t(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
    TQelStream stream() const { return TQelStream(bytes.data(), bytes.size()); }
};

}  // namespace

// ---- page walk ----------------------------------------------------------------------

TEST(WizardPages, NextSequenceForEveryConnectionType) {
    struct Case {
        const char* name;
        TComType kind;
        bool directOnly, sched, tableBased, scheduleOn;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"direct", TComType::ctDirect, false, false, true, false, {0, 1, 2, 3, 12, 14, 15, 18, 19, 24}},
        {"direct only", TComType::ctIP, true, false, true, false, {0, 1, 3, 12, 14, 15, 18, 19, 24}},
        {"IP", TComType::ctIP, false, false, true, false, {0, 1, 2, 8, 12, 14, 15, 18, 19, 24}},
        {"NX221", TComType::ctNX221, false, false, true, false, {0, 1, 2, 3, 9, 12, 14, 15, 18, 19, 24}},
        {"NX213", TComType::ctNX213, false, false, true, false, {0, 1, 2, 3, 10, 12, 14, 15, 18, 19, 24}},
        {"NX205", TComType::ctNx205, false, false, true, false, {0, 1, 2, 3, 11, 12, 14, 15, 18, 19, 24}},
        {"modem list", TComType::ctPhoneModem, false, false, true, false, {0, 1, 2, 4, 3, 7, 12, 14, 15, 18, 19, 24}},
        {"TAPI", TComType::ctTAPI, false, false, true, false, {0, 1, 2, 4, 5, 6, 12, 14, 15, 18, 19, 24}},
        {"tables, schedule on", TComType::ctDirect, false, true, true, true,
         {0, 1, 2, 3, 12, 14, 15, 18, 19, 20, 22, 23, 24}},
        {"arrays, schedule off", TComType::ctIP, false, true, false, false, {0, 1, 2, 8, 12, 14, 15, 18, 19, 21, 22, 24}},
        {"direct only, schedule", TComType::ctNX221, true, true, true, false, {0, 1, 3, 12, 14, 15, 18, 19, 20, 22, 24}},
    };
    for (const Case& c : cases) {
        RecordingPages pages;
        pages.route.ComType = c.kind;
        pages.route.DirectConnectOnly = c.directOnly;
        pages.route.IncludeSchedColl = c.sched;
        pages.route.TableBased = c.tableBased;
        pages.route.ArrayBased = !c.tableBased;
        pages.route.ScheduleEnabled = c.scheduleOn;
        TWizardNavigator nav(pages);
        nav.showPage(0);
        EXPECT_EQ(WalkNext(pages, nav), c.expected) << c.name;
    }
    // The security page when its fields show; nothing chosen on page 2: Next stays.
    TWizardRoute route;
    route.SecurityPageShown = true;
    EXPECT_EQ(nextPage(wpSettings, route), wpSecurity);
    EXPECT_EQ(nextPage(wpConnectionType, TWizardRoute{}), kNoPage);
    EXPECT_EQ(nextPage(wpComplete, route), kNoPage);
}

TEST(WizardPages, TestQuestionAndApplyStopTheWalk) {
    RecordingPages pages;
    pages.route.ComType = TComType::ctDirect;
    TWizardNavigator nav(pages);
    nav.rebuildVisitedPath(wpSettings);
    pages.applyFails = true;
    nav.BtnNextClick();
    EXPECT_EQ(nav.ActivePage(), wpSettings);
    EXPECT_EQ(nav.JumpPage, wpSettings);
    pages.applyFails = false;
    nav.BtnNextClick();
    EXPECT_EQ(nav.ActivePage(), wpSummary);
    EXPECT_EQ(nav.JumpPage, wpSummary);
    nav.BtnNextClick();
    pages.testYes = true;
    nav.BtnNextClick();  // page 15, "Yes": the test starts, the page stays
    EXPECT_EQ(nav.ActivePage(), wpEstablish);
    EXPECT_EQ(pages.tests, 1);
}

TEST(WizardPages, PreviousNeverLandsOnTheFailurePage) {
    RecordingPages pages;
    pages.route.ComType = TComType::ctDirect;
    TWizardNavigator nav(pages);
    nav.rebuildVisitedPath(wpEstablish);
    nav.showPage(wpFailed);  // the failed test
    pages.testYes = false;
    nav.BtnNextClick();
    ASSERT_EQ(nav.ActivePage(), wpClock);
    nav.BtnBackClick();
    EXPECT_EQ(nav.ActivePage(), wpEstablish);
    for (const TVisitedPage& v : nav.VisitedTabList()) EXPECT_NE(v.Page, wpFailed);
    EXPECT_EQ(nav.VisitedTabList().back().Caption, "Establish Connection");
    // Leaving the failure page backwards passes the test page too.
    nav.showPage(wpFailed);
    nav.BtnBackClick();
    EXPECT_EQ(nav.ActivePage(), wpSummary);
}

TEST(WizardPages, HeadingsAndJumps) {
    const auto all = WizardHeadings(true), eight = WizardHeadings(false);
    EXPECT_EQ(all.size(), 10u);
    ASSERT_EQ(eight.size(), 8u);
    for (const TWizardHeading& h : eight) {
        EXPECT_STRNE(h.Text, "Data Files");
        EXPECT_STRNE(h.Text, "Scheduled Collection");
    }
    EXPECT_EQ(HeadingTop(0, 8, 300), 33);
    EXPECT_EQ(HeadingTop(7, 8, 300), 264);
    EXPECT_EQ(all[std::size_t(CurrentHeading(all, wpComPort))].Tag, 1);
    EXPECT_EQ(all[std::size_t(CurrentHeading(all, wpSucceeded))].Tag, 15);
    EXPECT_EQ(all[std::size_t(CurrentHeading(all, wpComplete))].Tag, 24);

    EXPECT_EQ(HeadingJumpTarget(1, false, false), wpConnectionType);
    EXPECT_EQ(HeadingJumpTarget(1, true, false), wpComPort);
    EXPECT_EQ(HeadingJumpTarget(20, false, true), wpFSAreas);
    EXPECT_EQ(HeadingJumpTarget(20, false, false), wpTables);

    // "Data Files" of an array-based logger lands on page 21 (backward jump).
    RecordingPages pages;
    pages.route = {false, true, TComType::ctDirect, false, true, false, false};
    TWizardNavigator nav(pages);
    nav.Task = TComPathTask::cpChange;
    nav.rebuildVisitedPath(wpSchedule);
    nav.HeadingClick(20);
    EXPECT_EQ(nav.ActivePage(), wpFSAreas);
    std::vector<int> visited;
    for (const TVisitedPage& v : nav.VisitedTabList()) visited.push_back(v.Page);
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 12, 14, 15, 18, 19, 21}));
}

TEST(WizardPages, ForwardJumpStopsAtPage12WhenTheAddressIsEmpty) {
    RecordingPages pages;
    pages.route.ComType = TComType::ctDirect;
    pages.address.clear();
    TWizardNavigator nav(pages);
    nav.Task = TComPathTask::cpChange;
    nav.rebuildVisitedPath(wpSelectLogger);
    nav.HeadingClick(18);
    EXPECT_EQ(nav.ActivePage(), wpSettings);
    ASSERT_EQ(pages.messages.size(), 1u);
    EXPECT_EQ(pages.messages[0], "Enter the datalogger's Trellan address.");
    EXPECT_EQ(pages.applies, 0);
    // With an address the walk reaches the summary and applies, landing on 18.
    pages.address = "7";
    nav.HeadingClick(18);
    EXPECT_EQ(pages.applies, 1);
    EXPECT_EQ(nav.JumpPage, wpClock);
    nav.ApplyCompleted();
    EXPECT_EQ(nav.ActivePage(), wpClock);
    EXPECT_EQ(TrellanAddressMessage("0"), "0 is an invalid Trellan Address.\r\nEnter the datalogger's Trellan address.");
}

TEST(WizardPages, FinishButtonAndPageTable) {
    RecordingPages pages;
    pages.route.ComType = TComType::ctDirect;
    TWizardNavigator nav(pages);
    nav.showPage(0);
    EXPECT_FALSE(nav.FinishEnabled());
    EXPECT_FALSE(nav.PreviousEnabled());
    nav.Task = TComPathTask::cpChange;
    EXPECT_TRUE(nav.FinishEnabled());
    EXPECT_TRUE(nav.FinishValidates());  // walked to page 12, which passes
    EXPECT_EQ(nav.ActivePage(), wpSettings);
    // On the security page a code its check refuses stops the Finish with
    // the page's message; a valid one lets page 12's check decide.
    pages.route.SecurityPageShown = true;
    nav.rebuildVisitedPath(wpSecurity);
    pages.securityCode.clear();
    pages.messages.clear();
    EXPECT_FALSE(nav.FinishValidates());
    EXPECT_EQ(pages.messages, std::vector<std::string>{"Enter a datalogger security code."});
    EXPECT_EQ(nav.ActivePage(), wpSecurity);
    pages.securityCode = "0";
    EXPECT_TRUE(nav.FinishValidates());
    EXPECT_EQ(WizardPageInfo(wpNX213).HelpContext, 2017);
    EXPECT_EQ(WizardHelpCaption(wpRetries), "Retry &Help");
    EXPECT_STREQ(WizardPageInfo(wpFailed).Caption, "Connection Failed");
}

// ---- component, ini files ---------------------------------------------------------------

TEST(WizardComponent, CloseActionsPicturesAndTask) {
    EXPECT_EQ(KiroCloseActionOf(TWizardCloseAction::WCANone), TKiroCloseAction::caCancel);
    EXPECT_EQ(KiroCloseActionOf(TWizardCloseAction::WCAcancel), TKiroCloseAction::caCancel);
    EXPECT_EQ(KiroCloseActionOf(TWizardCloseAction::WCAfinishConnected), TKiroCloseAction::caFinishConnected);
    EXPECT_EQ(KiroCloseActionOf(TWizardCloseAction::WCAInvalidSecurity), TKiroCloseAction::caInvalidSecurity);
    EXPECT_EQ(WizardTaskOf(TComPathTask::cpDelete), TComPathTask::cpChange);
    const std::pair<int, int> pictures[] = {{1, 0}, {40, 1}, {41, 2}, {3, 3}, {2, 4}, {42, 5}, {8, 6}, {53, 7},
                                            {43, 8}, {44, 9}, {52, 10}, {54, 11}, {58, 12}, {63, 13}, {60, 14},
                                            {64, 15}, {66, 16}, {67, 17}, {0, -1}, {11, -1}, {99, -1}};
    for (auto [code, index] : pictures) EXPECT_EQ(getImageIndex(Dev(code)), index) << code;
}

TEST(WizardComponent, IniFilesKeepTheTypeAndTheAnsweredQuestions) {
    const fs::path dir = fs::temp_directory_path() / ("qwizard-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sys" / "inifiles");
    const std::string work = dir.string();  // without a delimiter
    {
        TKiroWizardIni ini;
        ini.Open(work);
        EXPECT_EQ(ini.LoggerType(), TOvsDevType::ldiNull);
        ini.SetLoggerType(Dev(44));
    }
    TKiroWizardIni again;
    again.Open(work + "/");
    EXPECT_EQ(again.LoggerType(), Dev(44));

    const std::string iniDir = (dir / "sys" / "inifiles").string() + "/";
    TKiroSetupValues values;
    values.warnDuplicateRFAddress = false;  // Yes to the duplicate question
    values.ProgName = "/data/weir.dld";
    EXPECT_FALSE(values.Write(iniDir, 0));  // not in the map: nothing written
    EXPECT_TRUE(values.Write(iniDir, 17));
    EXPECT_TRUE(fs::exists(iniDir + "KiroSetup_17.ini"));
    TKiroSetupValues read;
    read.Read(iniDir, 17);
    EXPECT_FALSE(read.warnDuplicateRFAddress);
    EXPECT_TRUE(read.warnDuplicateTrellan);
    EXPECT_EQ(read.ProgName, "/data/weir.dld");
    read.Read(iniDir, 0);
    EXPECT_TRUE(read.warnDuplicateRFAddress);
    fs::remove_all(dir);
}

// ---- page 1 -------------------------------------------------------------------------------

TEST(WizardPage1, NameCheckAndRenameQuery) {
    auto map = MapOf({{11, u"ComA"}, {44, u"Weir"}});
    int queries = 0;
    bool answer = true;
    const TRenameQuery query = [&](const std::string& oldName, const std::string& newName) {
        ++queries;
        EXPECT_EQ(oldName, "Weir");
        EXPECT_EQ(newName, "Dam");
        return answer;
    };
    EXPECT_EQ(CheckStationName(map.get(), "Weir", "coma", query),
              std::optional<std::string>("The datalogger name entered is already in use or is invalid."));
    EXPECT_EQ(CheckStationName(map.get(), "Weir", " Dam", query),
              std::optional<std::string>("The datalogger name cannot begin or end with a space."));
    EXPECT_EQ(CheckStationName(map.get(), "Weir", "Weir", query), std::nullopt);
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(CheckStationName(map.get(), "Weir", "Dam", query), std::nullopt);
    answer = false;
    EXPECT_EQ(CheckStationName(map.get(), "Weir", "Dam", query), std::optional<std::string>(""));
    EXPECT_EQ(queries, 2);
    // Adding (no name in the map yet): no query.
    EXPECT_EQ(CheckStationName(map.get(), "", "Dam", query), std::nullopt);
    EXPECT_EQ(queries, 2);
}

// ---- pages 3 and 8 ------------------------------------------------------------------------

TEST(WizardConnectionPages, UDPResultAndComPortTexts) {
    TUDPInfo info;
    info.ipAddress = "192.168.1.5";
    info.configPort = 6785;
    EXPECT_EQ(UDPSearchChoice(info).Address, "192.168.1.5:6785");
    EXPECT_FALSE(UDPSearchChoice(info).TrellanAddress);
    TParameter trellan;
    trellan.id = 6;
    trellan.value.Kind = 6;
    trellan.value.Number = 12;
    info.Parameters.push_back(trellan);
    info.paramsCount = 1;
    EXPECT_EQ(UDPSearchChoice(info).TrellanAddress, std::optional<std::uint16_t>(12));

    EXPECT_EQ(ComPortPageTexts(TComType::ctDirect).Heading, "COM Port Selection");
    EXPECT_EQ(ComPortPageTexts(TComType::ctTAPI).Heading, "Phone Modem COM Port Selection");
    EXPECT_EQ(ComPortPageTexts(TComType::ctNx205).Heading, "NX205 Base COM Port Selection");
    // The direct text has the typographic apostrophe in "computer’s", the others not.
    EXPECT_NE(ComPortPageTexts(TComType::ctDirect).Text.find("computer\u2019s COM port"), std::string::npos);
    EXPECT_NE(ComPortPageTexts(TComType::ctNX221).Text.find("computer's COM Port where the RF Base"), std::string::npos);
    EXPECT_NE(ComPortPageTexts(TComType::ctNX213).Text.find("datalogger\u2019s USB port"), std::string::npos);
}

// ---- pages 9 to 12: duplicate addresses ------------------------------------------------------

// A map where the addresses of pages 9 to 12 are taken: the RF remote 5
// above "Dam", the NX205 remote 9 above "Pond", the NX213 remote 3/100 above
// "Lake" and the packet-network loggers "Weir" (20) and "Creek" (21).
struct DuplicatesWorld {
    std::unique_ptr<TNetmapDeviceList> map = MapTree({{11, u"ComA"},
                                                      {13, u"RFBase", 1},
                                                      {26, u"RFRemote", 2},
                                                      {18, u"Dam", 3},
                                                      {27, u"Drop", 1},
                                                      {18, u"Pond", 2},
                                                      {47, u"Radio", 1},
                                                      {18, u"Lake", 2},
                                                      {36, u"TPort", 0},
                                                      {44, u"Weir", 1},
                                                      {44, u"Creek", 1}});
    std::map<std::pair<std::string, std::uint32_t>, std::uint32_t> values = {
        {{"RFRemote", 12}, 5}, {{"Drop", 12}, 9},  {{"Radio", 73}, 3},
        {{"Radio", 74}, 100},  {{"Weir", 55}, 20}, {{"Creek", 55}, 21}};
    TSettingLookup Setting() const {
        return [this](const std::string& device, std::uint32_t id) -> std::optional<std::uint32_t> {
            const auto it = values.find({device, id});
            if (it == values.end()) return std::nullopt;
            return it->second;
        };
    }
};

TEST(WizardDuplicates, AddressesOtherDevicesUse) {
    DuplicatesWorld world;
    const auto& map = world.map;
    const TSettingLookup setting = world.Setting();
    ASSERT_NE(map->GetDeviceParent("Dam"), nullptr);
    ASSERT_EQ(map->GetDeviceParent("Dam")->name, "RFRemote");
    // RF: the parent of another logger; the logger's own parent does not count.
    EXPECT_EQ(RFAddressOwner(*map, "", 5, setting), "RFRemote");
    EXPECT_EQ(RFAddressOwner(*map, "Dam", 5, setting), "");
    EXPECT_EQ(RFAddressOwner(*map, "", 6, setting), "");
    // NX205: another remote with the switch id; the logger's parent is its own.
    EXPECT_TRUE(NX205AddressUsed(*map, "", 9, setting));
    EXPECT_FALSE(NX205AddressUsed(*map, "Pond", 9, setting));
    EXPECT_FALSE(NX205AddressUsed(*map, "", 8, setting));
    // NX213: both ids must match.
    EXPECT_TRUE(NX213AddressesUsed(*map, "", 3, 100, setting));
    EXPECT_FALSE(NX213AddressesUsed(*map, "", 3, 101, setting));
    EXPECT_FALSE(NX213AddressesUsed(*map, "Lake", 3, 100, setting));
    // Trellan: another packet-network logger, its name in the map aside.
    EXPECT_EQ(TrellanAddressOwner(*map, "", 20, setting), "Weir");
    EXPECT_EQ(TrellanAddressOwner(*map, "Weir", 20, setting), "");
    EXPECT_EQ(TrellanAddressOwner(*map, "WEIR", 21, setting), "Creek");

    // The question: asked only while its warning is on; Yes turns it off.
    struct Case {
        bool warn, found, loud, yes;
        bool passes, warnAfter;
        int asked;
    };
    for (const Case& c : {Case{true, false, true, true, true, true, 0}, Case{true, true, false, true, false, true, 0},
                          Case{true, true, true, false, false, true, 1}, Case{true, true, true, true, true, false, 1},
                          Case{false, true, true, false, true, false, 0}}) {
        bool warn = c.warn;
        int asked = 0;
        EXPECT_EQ(DuplicateQuestionPasses(warn, c.found, c.loud, [&] { return ++asked, c.yes; }), c.passes);
        EXPECT_EQ(warn, c.warnAfter);
        EXPECT_EQ(asked, c.asked);
    }
    EXPECT_EQ(RFUsedQuestion(5, "RFRemote"),
              "The RF Address 5 is already in use by RFRemote.\r\nAre you sure you wish to use the same RF address?");
    EXPECT_EQ(TrellanUsedQuestion("Weir"), "The Trellan Address specified is already used by Weir.\r\n"
                                           "Are you sure you wish to use the same Trellan Address?");
}

TEST(WizardPage1, TypeListCaptionKeysAndSecurityDigits) {
    TOvsDevTypeSet supported;
    for (int c : {1, 11, 44, 43, 60}) supported.set(std::size_t(c));
    TOrvaneDeviceTypeSet unsupported;
    unsupported.set(1);
    const auto items = LoggerTypeList(supported, unsupported);
    ASSERT_EQ(items.size(), 3u);  // 11 is no logger, 1 is unsupported
    for (std::size_t i = 1; i < items.size(); ++i) EXPECT_LE(items[i - 1].Text, items[i].Text);
    EXPECT_EQ(WizardCaption(TOvsDevType::ldiNull, "x"), "KiroSetup Wizard");
    EXPECT_EQ(WizardCaption(Dev(44), "Weir"), "KiroSetup Wizard - Weir ( " + TOrvaneDevice::GetDeviceTypeName(Dev(44)) + " )");
    for (int code = 0; code < DevTypeCount; ++code) {
        const int digits = TOrvaneDevice::getSecurityCodeDigitCount(Dev(code));
        const std::uint32_t expected = digits == 5 ? 99999u : digits == 4 ? 9999u : 0u;
        EXPECT_EQ(SecurityCodeMaximum(Dev(code)), expected) << code;
    }
    EXPECT_TRUE(NameKeyDiscarded(U'.'));
    EXPECT_FALSE(NameKeyDiscarded(U'-'));
    EXPECT_TRUE(ComPortKeyDiscarded(U'='));
    EXPECT_FALSE(ComPortKeyDiscarded(U'M'));
    EXPECT_TRUE(PhoneKeyAccepted(U'P'));
    EXPECT_FALSE(PhoneKeyAccepted(U'a'));
    EXPECT_FALSE(PhoneKeyAccepted(U'\u00e9'));
}

// ---- connection pages -----------------------------------------------------------------

TEST(WizardConnectionPages, TypeListPerLogger) {
    TOvsDevTypeSet parents;
    for (int c : {11, 23, 25, 26, 27, 39, 47}) parents.set(std::size_t(c));
    const std::vector<std::string> all{"Direct Connect", "Phone Modem", "IP Port", "NX221/NX212",
                                       "NX219 (Non-Trellan)", "NX205"};
    EXPECT_EQ(ConnectionTypeListFor(Dev(44), parents), all);
    EXPECT_EQ(ConnectionTypeListFor(Dev(60), parents), std::vector<std::string>{"Direct Connect"});
    EXPECT_EQ(ConnectionTypeListFor(Dev(64), parents), std::vector<std::string>{"Direct Connect"});
    EXPECT_EQ(ConnectionTypeListFor(Dev(43), parents),
              (std::vector<std::string>{"Direct Connect", "Phone Modem", "IP Port", "NX219 (Non-Trellan)"}));
    TOvsDevTypeSet noCom = parents;
    noCom.reset(11);
    EXPECT_TRUE(ConnectionTypeListFor(Dev(60), noCom).empty());
    EXPECT_TRUE(ConnectionTypeList(Dev(44), nullptr).empty());
}

TEST(WizardConnectionPages, RepeaterGrid) {
    TRepeaterGrid grid;
    EXPECT_EQ(grid.EditCell(0, "300"), "RF Addresses must be between 0 and 255.");
    EXPECT_EQ(grid.Address(0), "255");
    EXPECT_EQ(grid.EditCell(0, "5"), "");
    EXPECT_EQ(grid.Add(), "");
    grid.EditCell(1, "7");
    grid.Add();
    EXPECT_EQ(grid.CheckFilled(), "");  // the empty last row is not checked
    EXPECT_EQ(grid.CheckUnique(), "");
    EXPECT_EQ(grid.RepeaterList(), (std::vector<std::string>{"5", "7"}));
    EXPECT_EQ(grid.ClosestAddress(), std::optional<std::uint32_t>(7));
    grid.EditCell(1, "5");
    EXPECT_EQ(grid.CheckUnique(),
              "Duplicate RF Repeater addresses were entered.\r\nModify the RF Repeater addresses so they are all unique.");
    grid.EditCell(1, "");
    EXPECT_EQ(grid.CheckFilled(), "Enter An RF address for RF Remote 2.");

    // Twelve at most; Delete moves the addresses below up.
    grid.SetAddresses({"1", "2", "3"});
    while (grid.RowCount() < TRepeaterGrid::kMaxRepeaters) EXPECT_EQ(grid.Add(), "");
    EXPECT_EQ(grid.Add(), "A maximum of 12 RF repeaters are allowed");
    EXPECT_EQ(grid.RowCount(), 12);
    grid.SetAddresses({"1", "2", "3"});
    grid.SetCurrentRow(0);
    grid.Delete();
    EXPECT_EQ(grid.RepeaterList(), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(grid.RowCount(), 2);
    grid.SetAddresses({"9"});
    grid.Delete();
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Address(0), "");
    EXPECT_EQ(grid.Label(0), "RF Remote 1");
    EXPECT_TRUE(RepeaterKeyAccepted(U'7'));
    EXPECT_FALSE(RepeaterKeyAccepted(U'-'));

    // Enter moves down a row; on the last row it adds one, up to the maximum.
    grid.SetAddresses({"4", "6"});
    EXPECT_EQ(grid.EnterKey(0), "");
    EXPECT_EQ(grid.CurrentRow(), 1);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.EnterKey(1), "");
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.CurrentRow(), 2);
    while (grid.RowCount() < TRepeaterGrid::kMaxRepeaters) grid.Add();
    EXPECT_EQ(grid.EnterKey(grid.RowCount() - 1), "A maximum of 12 RF repeaters are allowed");
    EXPECT_EQ(grid.RowCount(), 12);
}

TEST(WizardConnectionPages, PhoneNumbersAndExtraResponseTimesMirror) {
    TWizardControls c;
    c.Reset();
    c.UserPhoneNumber("555 1234");
    EXPECT_EQ(c.ModemPhoneNumber.Value, "555 1234");
    EXPECT_EQ(c.TapiPhoneNumber.Value, "555 1234");
    EXPECT_TRUE(c.TapiPhoneNumber.Marked && c.ModemPhoneNumber.Marked);
    c.UserModemExtraResp(3000);
    EXPECT_EQ(c.TapiExtraResp.Value, 3000u);
    EXPECT_TRUE(c.ModemExtraResp.Marked);
}

TEST(WizardConnectionPages, EditModeFillsAndMarksFromThePath) {
    TComPath path;
    path.ComType = TComType::ctNX213;
    path.ComPort = "/dev/ttyS0";
    path.NX213NetworkID = 9;
    path.NX213RadioID = 700;
    path.BaudRate = 38400;
    TWizardControls c;
    c.Reset();
    c.FillFromPath(path, true, [](const std::string& p) { return p == "/dev/ttyS0" ? "COM1" : p; });
    EXPECT_EQ(c.ComPort.Value, "COM1");
    EXPECT_TRUE(c.ComPort.Marked && c.NX213Radio.Marked && c.BaudRate.Marked);
    EXPECT_EQ(c.NX213Radio.Value, 700u);
    EXPECT_FALSE(c.IPAddress.Marked);
    TWizardControls adding;
    adding.Reset();
    adding.FillFromPath(path, false, nullptr);
    EXPECT_FALSE(adding.ComPort.Marked);
}

// Filling the pages from a path and writing them back gives the path again,
// for every connection type (the box shows the port's friendly name).
TEST(WizardConnectionPages, PathFilledIntoThePagesComesBackTheSame) {
    auto base = [](TComType type) {
        TComPath p;
        p.StationName = "Weir";
        p.StationType = Dev(18);
        p.ComType = type;
        p.BaudRate = 38400;
        p.TrellanID = 77;
        p.SecurityCode = "1234";
        p.TrellanEncryptionKey = "k3y";
        p.ExtraResponseTime = 2000;
        p.MaxTimeOnline = 600000;
        return p;
    };
    std::vector<TComPath> paths;
    {
        TComPath p = base(TComType::ctDirect);
        p.ComPort = "/dev/ttyS0";
        p.delayCommsAfterOpen = 3000;
        paths.push_back(p);
    }
    {
        TComPath p = base(TComType::ctIP);
        p.IPAddress = "192.168.1.5:6785";
        paths.push_back(p);
    }
    {
        TComPath p = base(TComType::ctNX221);
        p.ComPort = "/dev/ttyS1";
        p.RFRepeaterList = {"5", "7"};
        paths.push_back(p);
    }
    {
        TComPath p = base(TComType::ctNX213);
        p.ComPort = "/dev/ttyS0";
        p.NX213NetworkID = 9;
        p.NX213RadioID = 700;
        paths.push_back(p);
    }
    {
        TComPath p = base(TComType::ctPhoneModem);
        p.ComPort = "/dev/ttyS0";
        p.Modem = "Hayes";
        p.PhoneNum = "555 1234";
        p.PhoneExtraRespTime = 4000;
        paths.push_back(p);
    }
    {
        TComPath p = base(TComType::ctTAPI);
        p.TapiLine = "Line 1";
        p.PhoneNum = "555 1234";
        p.UseTapiDialing = true;
        p.TapiCountry.countryName = "Canada";
        p.TapiCountry.countryCode = 107;
        p.TapiAreaCode = "403";
        p.PhoneExtraRespTime = 5000;
        paths.push_back(p);
    }
    {
        TComPath p = base(TComType::ctNx205);
        p.ComPort = "/dev/ttyS0";
        p.NX205Address = 17;
        paths.push_back(p);
    }
    const std::map<std::string, std::string> friendly = {{"/dev/ttyS0", "COM1"}, {"/dev/ttyS1", "COM2"}};
    for (const TComPath& path : paths) {
        SCOPED_TRACE(int(path.ComType));
        TWizardControls c;
        c.Reset();
        c.FillFromPath(path, true, [&](const std::string& port) {
            const auto at = friendly.find(port);
            return at == friendly.end() ? port : at->second;
        });
        TPathFillContext ctx;
        ctx.StationName = path.StationName;
        ctx.LoggerType = path.StationType;
        ctx.ComType = path.ComType;
        ctx.RepeaterList = path.RFRepeaterList;
        ctx.PortName = [&](const std::string& name) {
            for (const auto& [port, shown] : friendly)
                if (shown == name) return port;
            return std::string();
        };
        TComPath back;
        c.FillComPath(back, ctx);
        auto fields = [](const TComPath& p) {
            return std::make_tuple(
                p.StationName, p.StationType, p.ComType, p.ComPort, p.BaudRate, p.TrellanID, p.SecurityCode,
                p.TrellanEncryptionKey, p.ExtraResponseTime, p.MaxTimeOnline, p.TapiLine, p.PhoneNum, p.UseTapiDialing,
                p.TapiCountry.countryName, p.TapiCountry.countryCode, p.TapiAreaCode, p.Modem, p.PhoneExtraRespTime,
                p.IPAddress, p.NX205Address, p.NX213NetworkID, p.NX213RadioID, p.RFRepeaterList, p.delayCommsAfterOpen);
        };
        EXPECT_EQ(fields(back), fields(path));
    }
}

TEST(WizardConnectionPages, TableDefinitionsPolicyOfThePath) {
    struct Case {
        bool useDefault, autoUpdate;
        std::optional<std::uint32_t> serverDefault;
        std::uint32_t policy;
    };
    const Case cases[] = {{true, true, 1, 2}, {true, false, 2, 1}, {false, true, 2, 2}, {false, false, {}, 0}};
    for (const Case& k : cases) {
        TWizardControls c;
        c.Reset();
        c.TableDefsPolicy = k.serverDefault;
        TPathFillContext ctx;
        ctx.ComType = TComType::ctDirect;
        ctx.UseUpdateTableDefsDefault = k.useDefault;
        ctx.AutoUpdateTableDefs = k.autoUpdate;
        TComPath p;
        c.FillComPath(p, ctx);
        EXPECT_EQ(p.TableDefsPolicy(), k.policy);
    }
}

// The models the wizard singles out, by their device-type codes.
TEST(WizardCodes, ModelsWithPagesOfTheirOwn) {
    struct Case {
        int code;
        bool preprogrammed, lx105, cardData, oneFinalStorage;
    };
    const Case cases[] = {{60, true, false, false, false}, {64, true, false, false, false},
                          {43, false, true, false, false}, {44, false, false, true, false},
                          {2, false, false, false, true},  {3, false, false, false, true},
                          {5, false, false, false, true},  {18, false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(IsPreprogrammed(Dev(c.code)), c.preprogrammed);
        EXPECT_EQ(IsLX105(Dev(c.code)), c.lx105);
        EXPECT_EQ(SendDeletesCardData(Dev(c.code)), c.cardData);
        EXPECT_EQ(HasOneFinalStorageArea(Dev(c.code)), c.oneFinalStorage);
        EXPECT_EQ(ShowsFinalStorage2(Dev(c.code)), !c.oneFinalStorage);
    }
}

// ---- server defaults ----------------------------------------------------------------------

TEST(WizardDefaults, FillsOnlyUnmarkedControls) {
    TWizardControls c;
    c.Reset();
    c.SecurityCode.User("4321");
    c.ScheduleBase.User(5);
    c.ScheduleInterval.User(60000);
    TDefaultsContext ctx;
    ctx.LoggerType = Dev(20);
    ctx.IncludeMaxTimeOnline = false;
    ReplyBytes r;
    r.u4(6)
        .entry(6, {0, 0, 0, 4, '1', '2', '3', '4'})                 // security code
        .entry(4, Be4(2000))                                      // extra response time
        .entry(2, Be4(600000))                                    // max time on-line
        .entry(5, {255, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0x0E, 0x10, 0, 0, 0x1C, 0x20, 0, 0, 0, 3, 0, 0, 0, 0})  // schedule
        .entry(55, {0x01, 0x2C})                                  // Trellan address 300
        .raw({0, 0, 0, 99, 0, 0, 0, 2});                          // an entry without a value
    TQelStream s = r.stream();
    EXPECT_TRUE(ApplyDefaultSettings(c, Dev(20), s, 1, ctx));
    EXPECT_EQ(c.SecurityCode.Value, "4321");  // marked: kept
    EXPECT_EQ(c.ExtraResponseTime.Value, 2000u);
    EXPECT_EQ(c.MaxTimeOnline.Value, 600000u);
    EXPECT_TRUE(c.ScheduleOn.Value);
    EXPECT_EQ(c.ScheduleBase.Value, 9);  // the base even into the marked picker
    EXPECT_EQ(c.ScheduleInterval.Value, 60000u);  // marked: kept
    EXPECT_EQ(c.PrimaryInterval.Value, 7200u);
    EXPECT_EQ(c.PrimaryRetries.Value, 3u);
    EXPECT_EQ(c.TrellanAddress.Value, "300");
    EXPECT_FALSE(c.SupportedSettingIds.test(2));  // without IncludeMaxTimeOnline
    EXPECT_TRUE(c.SupportedSettingIds.test(6) && c.SupportedSettingIds.test(55));
    EXPECT_FALSE(c.SupportedSettingIds.test(99));
    EXPECT_FALSE(c.ExtraResponseTime.Marked);
    EXPECT_TRUE(SettingsFieldsShown(c.SupportedSettingIds, false).SecurityPage());

    // A server default of 0 fills the field as any other: the page's own
    // check then asks for the datalogger's address.
    TWizardControls fresh;
    fresh.Reset();
    ReplyBytes zero;
    zero.u4(1).entry(55, {0x00, 0x00});
    TQelStream z = zero.stream();
    EXPECT_TRUE(ApplyDefaultSettings(fresh, Dev(20), z, 1, ctx));
    EXPECT_EQ(fresh.TrellanAddress.Value, "0");
    EXPECT_EQ(TrellanAddressMessage(fresh.TrellanAddress.Value),
              "0 is an invalid Trellan Address.\r\nEnter the datalogger's Trellan address.");
    EXPECT_TRUE(fresh.SupportedSettingIds.test(55));
}

TEST(WizardDefaults, BaudRuleEncryptionKeyAndFailedOutcome) {
    TDefaultsContext ctx;
    ctx.LoggerType = Dev(44);  // LX104 shows 115200
    ReplyBytes baud;
    baud.u4(1).entry(70, Be4(57600));
    TWizardControls c;
    c.Reset();
    TQelStream s = baud.stream();
    ApplyDefaultSettings(c, Dev(44), s, 1, ctx);
    EXPECT_EQ(c.BaudRate.Value, 115200u);
    ctx.LoggerType = Dev(20);
    c.Reset();
    s = baud.stream();
    ApplyDefaultSettings(c, Dev(20), s, 1, ctx);
    EXPECT_EQ(c.BaudRate.Value, 57600u);
    c.BaudRate.User(9600);
    s = baud.stream();
    ApplyDefaultSettings(c, Dev(20), s, 1, ctx);
    EXPECT_EQ(c.BaudRate.Value, 9600u);

    // Id 130 for a Trellan port head (not a logger) is dropped from the set.
    ReplyBytes key;
    key.u4(1).entry(130, {0, 0, 0, 3, 'k', 'e', 'y'});
    c.Reset();
    s = key.stream();
    EXPECT_TRUE(ApplyDefaultSettings(c, Dev(36), s, 1, ctx));
    EXPECT_FALSE(c.SupportedSettingIds.test(130));
    EXPECT_EQ(c.EncryptionKey.Value, "");
    s = key.stream();
    ApplyDefaultSettings(c, Dev(44), s, 1, ctx);
    EXPECT_TRUE(c.SupportedSettingIds.test(130));
    EXPECT_EQ(c.EncryptionKey.Value, "key");

    // An outcome other than 1 changes nothing.
    TWizardControls untouched;
    untouched.Reset();
    s = baud.stream();
    EXPECT_FALSE(ApplyDefaultSettings(untouched, Dev(44), s, 2, ctx));
    EXPECT_EQ(untouched.BaudRate.Value, 9600u);
    EXPECT_TRUE(untouched.SupportedSettingIds.none());
}

TEST(WizardDefaults, PortsModemsAndBoundedCounts) {
    TDefaultsContext ctx;
    ctx.ComType = TComType::ctDirect;
    ctx.ComPorts = {"COM3 (USB)"};
    ctx.Modems = {"Hayes"};
    ctx.FriendlyName = [](const std::string& p) { return p == "COM3" ? "COM3 (USB)" : p; };
    ReplyBytes r;
    r.u4(3).entry(15, {0, 0, 0, 4, 'C', 'O', 'M', '3'}).entry(85, Be4(2000)).entry(25, {0, 0, 0, 5, 0, 'H', 0, 'a', 0, 'y', 0, 'e', 0, 's'});
    TWizardControls c;
    c.Reset();
    c.ComDelay.User(1000);
    TQelStream s = r.stream();
    EXPECT_FALSE(ApplyDefaultSettings(c, Dev(11), s, 1, ctx));
    EXPECT_EQ(c.ComPort.Value, "COM3 (USB)");
    EXPECT_EQ(c.ComDelay.Value, 1000u);  // marked, direct: kept
    EXPECT_EQ(c.Modem.Value, "Hayes");
    EXPECT_TRUE(c.SupportedSettingIds.none());  // a COM port is no logger head

    // A count far beyond the bytes and a length beyond the end stop the read.
    ReplyBytes bad;
    bad.u4(0x7FFFFFFF).u4(4).u4(1).u4(1000).u4(5);
    TQelStream b = bad.stream();
    TWizardControls d;
    d.Reset();
    ApplyDefaultSettings(d, Dev(44), b, 1, ctx);
    EXPECT_EQ(d.ExtraResponseTime.Value, 0u);
    EXPECT_LE(b.Position(), bad.bytes.size());
}

TEST(WizardDefaults, ChainsAskedForEachConnectionType) {
    auto codes = [](const std::vector<std::vector<TOvsDevType>>& chains) {
        std::vector<std::vector<int>> out;
        for (auto& c : chains) {
            out.emplace_back();
            for (TOvsDevType t : c) out.back().push_back(TOrvaneDevice::DevTypeToInt(t));
        }
        return out;
    };
    using V = std::vector<std::vector<int>>;
    EXPECT_EQ(codes(DefaultSettingsChains(TComType::ctDirect, Dev(20), false)), (V{{11}, {20, 11}}));
    EXPECT_EQ(codes(DefaultSettingsChains(TComType::ctNX221, TOvsDevType::ldiNull, false)),
              (V{{11}, {13, 11}, {26, 13, 11}}));
    EXPECT_EQ(codes(DefaultSettingsChains(TComType::ctTAPI, TOvsDevType::ldiNull, true)),
              (V{{38}, {39, 38}, {11}, {12, 11}}));
    ASSERT_TRUE(TOrvaneDevice::IsTrellanLogger(Dev(44)));
    EXPECT_EQ(codes(DefaultSettingsChains(TComType::ctIP, Dev(44), false)), (V{{23}, {36, 23}, {44, 36, 23}}));
    EXPECT_TRUE(DefaultSettingsChains(TComType::ctUndefined, Dev(44), false).empty());
}

TEST(WizardDefaults, FuzzCorpusReplays) {
    int replayed = 0;
    for (const auto& file : fs::directory_iterator("fuzz/corpus/wizard_defaults")) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::wizard_defaults_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

// ---- page 17 ------------------------------------------------------------------------------

TEST(WizardFailurePage, QuindleOnlyFromTheProgramFolder) {
    const fs::path dir = fs::temp_directory_path() / ("qquindle-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "cwd");
    // A program of that name in the current folder is never started.
    const fs::path stray = dir / "cwd" / "Quindle.exe";
    std::ofstream(stray) << "#!/bin/sh\ntouch \"$0.ran\"\n";
    fs::permissions(stray, fs::perms::owner_all);
    const fs::path previous = fs::current_path();
    fs::current_path(dir / "cwd");
    TQuindleLauncher launcher;
    launcher.ProgramFolder = (dir / "bin").string();
    EXPECT_EQ(launcher.Run(), "Quindle.exe not found.");
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(dir / "cwd" / "Quindle.exe.ran"));

    const fs::path real = dir / "bin" / "Quindle.exe";
    std::ofstream(real) << "#!/bin/sh\necho \"$#\" > \"$0.args\"\nsleep 1\n";
    fs::permissions(real, fs::perms::owner_all);
    EXPECT_EQ(launcher.Run(), "");
    const int first = launcher.Pid();
    EXPECT_GT(first, 0);
    EXPECT_EQ(launcher.Run(), "");  // still running: not started again
    EXPECT_EQ(launcher.Pid(), first);
    qel::platform::wait_process(first);
    std::ifstream args(dir / "bin" / "Quindle.exe.args");
    std::string count;
    std::getline(args, count);
    EXPECT_EQ(count, "0");
    fs::remove_all(dir);
}

// ---- clock, program, data files ---------------------------------------------------------

// The clock offset as the user enters it (hours and minutes, "-" for west)
// and as setting 20 holds it (milliseconds), both ways.
TEST(WizardClockAndProgram, ClockOffsetHoursAndMinutesToSetting20) {
    struct Typed {
        const char* keys;  // h: hours field, m: minutes field, -: minus, digits
        std::int32_t setting;
    };
    for (const Typed& t : {Typed{"h5-", -18000000}, Typed{"h5m30", 19800000}, Typed{"h3m30-", -12600000},
                           Typed{"m45", 2700000}, Typed{"h23", 82800000}, Typed{"h23m59", 82800000},
                           Typed{"h23-m59", -82800000}, Typed{"h99", 32400000}, Typed{"m75", 300000},
                           Typed{"m-", -60000}}) {
        SCOPED_TRACE(t.keys);
        TIntervalPickerModel picker;
        SetupClockOffsetPicker(picker);
        for (const char* k = t.keys; *k; ++k) {
            if (*k == 'h') picker.SetCurrTimeUnit(tuHour);
            else if (*k == 'm') picker.SetCurrTimeUnit(tuMinute);
            else if (*k == '-') picker.TypeMinus();
            else picker.TypeDigit(*k - '0');
        }
        EXPECT_EQ(TimeZoneSettingOf(picker.Interval()), t.setting);
    }
    struct Stored {
        std::int32_t setting;
        const char* hours;
        const char* minutes;
        std::int64_t shown;
    };
    for (const Stored& st : {Stored{-18000000, "05", "00", -18000000}, Stored{19800000, "05", "30", 19800000},
                             Stored{19815000, "05", "30", 19800000}, Stored{-90000000, "23", "00", -82800000},
                             Stored{0, "00", "00", 0}}) {
        SCOPED_TRACE(st.setting);
        TIntervalPickerModel picker;
        SetupClockOffsetPicker(picker);
        picker.SetInterval(st.setting);
        EXPECT_EQ(picker.FieldText(tuHour), st.hours);
        EXPECT_EQ(picker.FieldText(tuMinute), st.minutes);
        EXPECT_EQ(picker.Interval(), st.shown);
    }
    TIntervalPickerModel picker;
    SetupClockOffsetPicker(picker);
    EXPECT_FALSE(picker.IsShown(tuSecond));
    EXPECT_FALSE(picker.IsShown(tuDay));
    EXPECT_EQ(picker.CaptionText(tuHour), "hours");
    EXPECT_EQ(picker.CaptionText(tuMinute), "m");
}

// The wizard's other pickers: whole seconds (COM delay, extra response
// times), the maximum time on-line in hours, minutes and seconds, and the
// collection intervals within the setting's 32 bits.
TEST(WizardClockAndProgram, SecondsMaxTimeAndCollectionPickers) {
    TIntervalPickerModel seconds;
    SetupSecondsPicker(seconds);
    EXPECT_TRUE(seconds.IsShown(tuSecond));
    EXPECT_FALSE(seconds.IsShown(tuMillisecond));
    EXPECT_FALSE(seconds.IsShown(tuMinute));
    EXPECT_EQ(seconds.CaptionText(tuSecond), "seconds");
    seconds.SetInterval(7000);
    EXPECT_EQ(seconds.FieldText(tuSecond), "07");
    seconds.SetInterval(75000);
    EXPECT_EQ(seconds.Interval(), 59000);
    seconds.SetInterval(0);
    seconds.TypeDigit(6);
    seconds.TypeDigit(5);  // 65 is cut to 5
    EXPECT_EQ(seconds.Interval(), 5000);

    TIntervalPickerModel maxTime;
    SetupMaxTimeOnlinePicker(maxTime);
    EXPECT_EQ(maxTime.CurrTimeUnit(), tuMinute);
    EXPECT_FALSE(maxTime.IsShown(tuMillisecond));
    EXPECT_FALSE(maxTime.IsShown(tuDay));
    maxTime.SetInterval(90000);  // a minute and a half stays so
    EXPECT_EQ(maxTime.Interval(), 90000);
    EXPECT_EQ(maxTime.FieldText(tuMinute), "01");
    EXPECT_EQ(maxTime.FieldText(tuSecond), "30");
    maxTime.SetInterval(86400000);
    EXPECT_EQ(maxTime.Interval(), 86399000);

    TIntervalPickerModel collect;
    SetupCollectionIntervalPicker(collect);
    collect.SetInterval(4294967295LL);
    EXPECT_EQ(collect.Interval(), 4294967295LL);
    collect.SetInterval(0);
    collect.SetCurrTimeUnit(tuDay);
    collect.TypeDigit(9);
    collect.TypeDigit(9);  // 99 days would pass the 32 bits: 9 days
    EXPECT_EQ(collect.Interval(), 9LL * 86400000);
}

TEST(WizardClockAndProgram, OffsetNameProgramAndSendTexts) {
    EXPECT_EQ(TimeZoneSettingOf(-5LL * 3600 * 1000), -18000000);
    EXPECT_EQ(ReportedStationNameOf({"A", "B", std::string(1, '\0'), "C"}), "AB");
    EXPECT_EQ(WizardProgramText("CPU:weir.dld", Dev(44)), "weir.dld");
    EXPECT_EQ(ClockOutcomeText(3, "Weir"), "Communications failed with Weir.");
    EXPECT_EQ(ClockOutcomeText(1, "Weir"), "");
    EXPECT_EQ(SendWarningText("os.OBJ", Dev(20)).rfind("The logger will take a few minutes to compile\r\n", 0), 0u);
    EXPECT_EQ(SendWarningText("p.dld", Dev(44)),
              "Data for this station will be lost!\r\nAll data files on the logger and its memory storage card will "
              "be deleted.\r\nAre you sure you wish to proceed?");
    EXPECT_EQ(WizardFileSentText(3, "Weir", ""), "Unable to send the program.\r\nCommunications failed with Weir.");
    EXPECT_EQ(WizardFileSentText(0, "Weir", "ok"), "The program was successfully sent to the datalogger.\r\nok");
    EXPECT_EQ(WizardSendFailedText(42), "Unable to send the program.\r\nError code: 42.");
    // The logger's states 1 and 2 after the bytes read as compiling; bytes do not.
    for (auto [sent, total, compiling] : {std::tuple{1, 1, true}, {2, 2, true}, {3, 3, false}, {1, 2, false}})
        EXPECT_EQ(WizardSendProgressText(sent, total).empty(), !compiling) << sent << " of " << total;
    EXPECT_EQ(WizardSendProgressText(2, 2), "The datalogger is compiling the program.");
    EXPECT_EQ(WizardCompileHelpContext(Dev(66)), 296);
    EXPECT_EQ(WizardCompileHelpContext(Dev(43)), 293);
    EXPECT_EQ(WizardCompileHelpContext(Dev(20)), 294);
}

TEST(WizardDataFiles, AreasCheckAndEdits) {
    TWizardAreas areas;
    areas.Load({{"Public", 0, "C:\\data\\Weir_Public.dat", true, 2},
                {"final_storage_1", 1, "/data/fs1.dat", false, 3},
                {"Hidden", 3, "x.dat", true, 2}});
    ASSERT_EQ(areas.Items().size(), 2u);
    EXPECT_EQ(areas.Items()[0].displayName, "Final Storage Area 1");
    EXPECT_EQ(areas.Check(), "");
    // A folder-only name fails for its area; an edit survives a new report.
    TAreaInfo* pub = areas.Find("public");
    ASSERT_NE(pub, nullptr);
    pub->OutputFileName = "C:\\data\\";
    pub->edited = true;
    int bad = -1;
    EXPECT_EQ(areas.Check(&bad), "Invalid output filename entered for Public");
    EXPECT_EQ(bad, 1);
    areas.Load({{"Public", 0, "C:\\data\\new.dat", false, 1}});
    EXPECT_EQ(areas.Find("Public")->OutputFileName, "C:\\data\\");
    areas.DropMissing({{"Public", 0, "", false, 1}});
    EXPECT_EQ(areas.Items().size(), 1u);
    EXPECT_FALSE(ShowsFinalStorage2(Dev(5)));
    EXPECT_TRUE(ShowsFinalStorage2(Dev(4)));
}

// ---- page checks --------------------------------------------------------------------------

// The duplicates' map, with every page's inputs valid for a new logger.
struct CheckWorld : DuplicatesWorld {
    TRepeaterGrid repeaters;
    TWizardAreas areas;

    // Inputs with which every page passes.
    TPageInputs Valid() {
        TPageInputs in;
        in.LoggerType = Dev(18);
        in.StationName = "River";
        in.Map = map.get();
        in.ConnTypeSelected = true;
        in.ComPort = "COM1";
        in.ListModemChosen = true;
        in.TapiLineSelected = true;
        in.TapiPhone = in.ModemPhone = "555 1234";
        in.ModemSelected = true;
        in.IPAddress = "10.0.0.1";
        repeaters.SetAddresses({"7"});
        in.Repeaters = &repeaters;
        in.NX213Network = "4";
        in.NX213Radio = "100";
        in.NX205Address = "8";
        in.AddressShown = in.SecurityCodeShown = true;
        in.TrellanAddress = "22";
        in.SecurityCode = "0";
        in.Setting = Setting();
        in.StationApplied = in.InMap = true;
        areas.Load({{"Public", 0, "/data/Public.dat", true, 2}, {"Hourly", 0, "/data/Hourly.dat", true, 2}});
        in.Areas = &areas;
        return in;
    }
};

TEST(WizardPageChecks, EachPageAnswersAMessageOrAQuestion) {
    using K = TPageCheck::TKind;
    struct Case {
        int page;
        std::function<void(TPageInputs&, CheckWorld&)> change;
        K kind;
        std::string text;
        TDuplicateWarning warning = TDuplicateWarning::None;
    };
    const std::string phone = "Enter the phone number.", modem = "Select the phone modem type.";
    const Case cases[] = {
        {wpSelectLogger, [](auto& in, auto&) { in.LoggerType = TOvsDevType::ldiNull; }, K::Message,
         "Select a datalogger type."},
        {wpSelectLogger, [](auto& in, auto&) { in.StationName = "dam"; }, K::Message,
         "The datalogger name entered is already in use or is invalid."},
        {wpSelectLogger, [](auto& in, auto&) { in.StationName = ""; }, K::Message, "Enter a datalogger name."},
        // The rename query refuses: the page stays without a message.
        {wpSelectLogger,
         [](auto& in, auto&) {
             in.NameInMap = "Dam";
             in.RenameQuery = [](const std::string&, const std::string&) { return false; };
         },
         K::Message, ""},
        {wpConnectionType, [](auto& in, auto&) { in.ConnTypeSelected = false; }, K::Message,
         "Select the connection type."},
        {wpConnectionType,
         [](auto& in, auto&) {
             in.ConnTypeSelected = false;
             in.DirectConnectOnly = true;
         },
         K::Passes, ""},
        {wpComPort, [](auto& in, auto&) { in.ComPort = "   "; }, K::Message, "Enter a COM Port"},
        {wpPhoneModem, [](auto& in, auto&) { in.ListModemChosen = false; }, K::Message, "Select a modem setup."},
        {wpTapiLine, [](auto& in, auto&) { in.TapiLineSelected = false; }, K::Message, modem},
        {wpTapiSettings, [](auto& in, auto&) { in.TapiPhone.clear(); }, K::Message, phone},
        {wpQelPhone, [](auto& in, auto&) { in.ModemSelected = false; }, K::Message, modem},
        {wpQelPhone, [](auto& in, auto&) { in.ModemPhone.clear(); }, K::Message, phone},
        {wpIPPort, [](auto& in, auto&) { in.IPAddress.clear(); }, K::Message, "Enter the IP address."},
        {wpNX221,
         [](auto&, auto& w) {
             w.repeaters.SetAddresses({"", "4"});
         },
         K::Message, "Enter An RF address for RF Remote 1."},
        {wpNX221,
         [](auto&, auto& w) {
             w.repeaters.SetAddresses({"7", "5"});
         },
         K::Question,
         "The RF Address 5 is already in use by RFRemote.\r\nAre you sure you wish to use the same RF address?",
         TDuplicateWarning::RFAddress},
        {wpNX221,
         [](auto&, auto& w) {
             w.repeaters.SetAddresses({"7", "7"});
         },
         K::Message,
         "Duplicate RF Repeater addresses were entered.\r\nModify the RF Repeater addresses so they are all "
         "unique."},
        {wpNX213, [](auto& in, auto&) { in.NX213Network.clear(); }, K::Message, "Enter the network address."},
        {wpNX213, [](auto& in, auto&) { in.NX213Radio.clear(); }, K::Message, "Enter the radio address."},
        {wpNX213, [](auto& in, auto&) { in.NX213Network = "3"; }, K::Question,
         "The Entered network and radio addresses are already in use.\r\nAre you sure you wish to use the same "
         "addresses?",
         TDuplicateWarning::NX213},
        {wpNX205, [](auto& in, auto&) { in.NX205Address.clear(); }, K::Message, "Enter the NX205 Address."},
        {wpNX205, [](auto& in, auto&) { in.NX205Address = "9"; }, K::Question,
         "The NX205 Address specified is already in use.\r\nAre you sure you wish to use the same NX205 address?",
         TDuplicateWarning::NX205},
        {wpSettings, [](auto& in, auto&) { in.TrellanAddress.clear(); }, K::Message,
         "Enter the datalogger's Trellan address."},
        {wpSettings, [](auto& in, auto&) { in.TrellanAddress = "0"; }, K::Message,
         "0 is an invalid Trellan Address.\r\nEnter the datalogger's Trellan address."},
        {wpSettings, [](auto& in, auto&) { in.TrellanAddress = "20"; }, K::Question,
         "The Trellan Address specified is already used by Weir.\r\nAre you sure you wish to use the same Trellan "
         "Address?",
         TDuplicateWarning::Trellan},
        // Without the address field the page has nothing to check.
        {wpSettings,
         [](auto& in, auto&) {
             in.AddressShown = false;
             in.TrellanAddress.clear();
         },
         K::Passes, ""},
        {wpSecurity, [](auto& in, auto&) { in.SecurityCode.clear(); }, K::Message, "Enter a datalogger security code."},
        {wpSummary, [](auto& in, auto&) { in.StationApplied = false; }, K::Message, ""},
        {wpSummary, [](auto& in, auto&) { in.InMap = false; }, K::Message, ""},
        {wpTables, [](auto&, auto& w) { w.areas.Find("Public")->OutputFileName = "/data/"; }, K::Message,
         "Invalid output filename entered for Public"},
        {wpEstablish, [](auto& in, auto&) { in = TPageInputs(); }, K::Passes, ""},
    };
    for (int page = 0; page < kWizardPageCount; ++page) {
        CheckWorld world;
        EXPECT_TRUE(CheckPage(page, world.Valid(), TKiroSetupValues()).Passes()) << page;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + ": " + c.text);
        CheckWorld world;
        TPageInputs in = world.Valid();
        c.change(in, world);
        const TPageCheck check = CheckPage(c.page, in, TKiroSetupValues());
        EXPECT_EQ(check.Kind, c.kind);
        EXPECT_EQ(check.Text, c.text);
        EXPECT_EQ(check.Warning, c.warning);
        // A question is asked only while its warning is on.
        if (c.kind == K::Question) {
            TKiroSetupValues off;
            WarningFlag(off, c.warning) = false;
            EXPECT_TRUE(CheckPage(c.page, in, off).Passes());
        }
    }
}

TEST(WizardPageChecks, AreaWithoutFileNameIsNamed) {
    CheckWorld world;
    TPageInputs in = world.Valid();
    world.areas.Find("Public")->OutputFileName = "";
    const TPageCheck check = CheckPage(wpFSAreas, in, TKiroSetupValues());
    EXPECT_EQ(check.FailedArea, 1);  // sorted: Hourly, Public
}

TEST(WizardPageChecks, RunningACheckShowsAsksAndRemembersTheAnswer) {
    struct Case {
        bool loud, yes;
        bool passes, warnAfter;
        int asked;
    };
    const Case cases[] = {{true, true, true, false, 1}, {true, false, false, true, 1}, {false, true, false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loud) + std::to_string(c.yes));
        CheckWorld world;
        TPageInputs in = world.Valid();
        // Both a question and, after Yes, the grid's own duplicate.
        world.repeaters.SetAddresses({"5", "5"});
        TKiroSetupValues warnings;
        int asked = 0;
        std::vector<std::string> shown;
        const bool passes = RunPageCheck(
            wpNX221, c.loud, in, warnings, [&](const std::string&) { return ++asked, c.yes; },
            [&](const std::string& m) { shown.push_back(m); });
        EXPECT_FALSE(passes);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(warnings.warnDuplicateRFAddress, c.warnAfter);
        EXPECT_EQ(shown.size(), c.loud && c.yes ? 1u : 0u);
        world.repeaters.SetAddresses({"7", "5"});
        warnings = TKiroSetupValues();
        asked = 0;
        EXPECT_EQ(RunPageCheck(
                      wpNX221, c.loud, in, warnings, [&](const std::string&) { return ++asked, c.yes; },
                      [&](const std::string& m) { shown.push_back(m); }),
                  c.passes);
        EXPECT_EQ(warnings.warnDuplicateRFAddress, c.warnAfter);
    }
}

}  // namespace quorvel
