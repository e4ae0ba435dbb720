// The Clock/Program page against the in-process stand-in's logger "Weir".
#include "quorvel/ui/ClockProgramTab.h"

#include "NetmapRig.h"
#include "qel/platform/mirex_standin_stations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace quorvel;
using netmaptest::Rig;
namespace fs = std::filesystem;

struct ClockViewLog : iClockProgramView {
    std::vector<std::string> messages, confirms, retrieveTexts;
    std::vector<bool> answers;  // Confirm answers in order (then Yes)
    std::optional<std::string> file;
    std::uint32_t helpContext = 0;
    int clocks = 0, activities = 0, activityClosed = 0;
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    void ShowErrorHelp(const std::string& t, std::uint32_t h) override { messages.push_back(t), helpContext = h; }
    bool Confirm(const std::string& t) override {
        confirms.push_back(t);
        if (answers.empty()) return true;
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void ClocksChanged() override { ++clocks; }
    void ProgramChanged() override {}
    std::optional<std::string> OpenProgramFile(const std::string&, const std::string&, const std::string&) override {
        return file;
    }
    std::optional<std::string> SaveProgramFile(const std::string&, const std::string&, const std::string&) override {
        return file;
    }
    void ShowActivity(const std::string&, const std::string&) override { ++activities; }
    void ActivityProgress(std::uint32_t, std::uint32_t, const std::string&) override {}
    void ActivityTexts(const std::string&, const std::string&, const std::string&) override {}
    void CloseActivity() override { ++activityClosed; }
    void ShowRetrieveMessage(const std::string& t) override { retrieveTexts.push_back(t); }
    std::vector<std::int32_t> retrieveCloses;  // the codes the wait message was closed with
    void CloseRetrieveMessage(std::int32_t code) override { retrieveCloses.push_back(code); }
    void EnableMainWindow(bool) override {}
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ClockProgramPage : public ::testing::Test {
protected:
    void SetUp() override {
        tools.SetServerConnection(&rig.conn);
        ini = std::make_unique<TMemIniFile>((rig.work / "Weir.ini").string());
        tab.CurrLgr = "Weir";
        tab.CurrLgrType = TOvsDevType(32);
        tab.LoggerIni = ini.get();
        tab.WorkDir = rig.work.string();
        tab.DeviceSettings = &rig.settings;
        tab.IsConnected = [this] { return connected; };
        tab.DisconnectWithError = [this](const std::string& t) { disconnects.push_back(t); };
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return tools.Station("Weir") && rig.settings.GetSettingsForDevice("Weir"); }));
        ASSERT_TRUE(tools.ConnectToStation("Weir", false));
        rig.Settle(100);
        connected = true;
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(rig.work / name, std::ios::binary) << bytes;
        return rig.work / name;
    }

    Rig rig;
    TStationTools tools;
    ClockViewLog view;
    TClockProgramTab tab{view, tools};
    std::unique_ptr<TMemIniFile> ini;
    bool connected = false;
    std::vector<std::string> disconnects;
};

TEST_F(ClockProgramPage, ClocksTickPauseStopsThemAndOneCheckIsOutstanding) {
    tab.ApplyClockTimer();
    ASSERT_TRUE(rig.Until([&] { return view.clocks >= 2; }, 4000));
    EXPECT_FALSE(tab.StaticLgrTime.empty());
    EXPECT_FALSE(tab.StaticPCTime.empty());

    tab.SetClockPaused(true);
    EXPECT_FALSE(tab.StnClkTimer.Enabled());
    rig.Settle(300);
    const int paused = view.clocks;
    rig.Settle(1500);
    EXPECT_EQ(view.clocks, paused);
    tab.SetClockPaused(false);
    ASSERT_TRUE(rig.Until([&] { return view.clocks > paused; }, 2500));

    // A slow server: however often the timer ticks, one check is outstanding.
    tab.SetClockPaused(true);
    rig.Settle(200);
    tab.ClockPaused = false;  // the timer stays off: the test ticks by hand
    rig.stand().set_reply_delay(256, 3000);
    tab.ClockTick();
    const std::uint32_t first = tools.Station("Weir")->FClockCheckNum;
    EXPECT_TRUE(tab.CheckingClock);
    for (int i = 0; i < 3; ++i) tab.ClockTick();
    EXPECT_EQ(tools.Station("Weir")->FClockCheckNum, first);
    const int before = view.clocks;
    // The held answer counts from when the check reached the server.
    bool answered = false;
    for (int i = 0; i < 100 && !answered; ++i) {
        answered = rig.Until([&] { return !tab.CheckingClock; }, 100);
        if (!answered) rig.stand().advance_clock(250);
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(view.clocks, before + 1);
}

TEST_F(ClockProgramPage, SetClockWritesTheOffsetSetsTheClockAndChecksAgain) {
    tab.ClockOffsetMs = 3600000;
    tab.BtnSetClockClick();
    // The offset goes through the device's settings and the clock through
    // the station tools: two sessions, and either may finish first.
    // "timeZoneDiff" (setting 20, Int4 ms) as the layout says.
    const auto offset = netmaptest::Hex("0036EE80");
    ASSERT_TRUE(rig.Until([&] { return view.clocks == 1 && rig.stand().device_setting("Weir", 20) == offset; }));
    EXPECT_EQ(rig.stand().device_setting("Weir", 20), offset);
    EXPECT_FALSE(tab.CheckingClock);
    EXPECT_TRUE(view.messages.empty());

    rig.stand().fail_next(206, 8);
    tab.BtnSetClockClick();
    ASSERT_TRUE(rig.Until([&] { return !view.messages.empty(); }));
    EXPECT_EQ(view.messages[0], "The datalogger is busy with another transaction.");
    rig.stand().fail_next(206, 6);
    tab.BtnSetClockClick();
    ASSERT_TRUE(rig.Until([&] { return !disconnects.empty(); }));
    EXPECT_EQ(disconnects[0], "Communication is disabled for the datalogger.");
}

TEST(ClockProgramTexts, OutcomeTablesAndProgramNames) {
    EXPECT_EQ(ProgramDisplayText("CPU:prog.cr1", TOvsDevType(32)), "prog.cr1");
    EXPECT_EQ(ProgramDisplayText("cpu:a;Cpu:b", TOvsDevType(32)), "a;b");
    EXPECT_EQ(ProgramDisplayText("x", TOvsDevType(64)), "");
    EXPECT_EQ(CompileFailedHelpContext(TOvsDevType(44)), 296u);
    EXPECT_EQ(CompileFailedHelpContext(TOvsDevType(43)), 293u);
    EXPECT_EQ(CompileFailedHelpContext(TOvsDevType(32)), 294u);
    struct {
        std::int32_t code;
        const char* text;
    } sends[] = {{0, "The program was successfully sent to the datalogger.\r\nOK"},
                 {5, "Unable to send the program.\r\nThe datalogger storage buffer is full."},
                 {8, ""},
                 {12, "Unable to send the program.\r\nError code: 12"}};
    for (auto& c : sends) EXPECT_EQ(SendOutcomeText(c.code, "OK"), c.text);
    EXPECT_EQ(SendFailedText(8), "Unable to send the program.\r\nThe network is locked by another client.");
    EXPECT_EQ(RetrieveOutcomeText(6), "");
    EXPECT_EQ(RetrieveOutcomeText(10), "Unable to retrieve program.\r\nUnable to write file.");
    EXPECT_EQ(RetrieveOutcomeText(99), "Unable to retrieve program.\r\nAn unknown Error Occured");
    EXPECT_EQ(SetClockOutcomeText(42), "Unable to set the clock.  Error code 42");
}

TEST_F(ClockProgramPage, SendAsksTheWarningsAndReportsTheOutcome) {
    // ".OBJ": the data-loss warning, then the operating-system warning; No sends nothing.
    view.file = Write("os.OBJ", "image").string();
    view.answers = {true, false};
    tab.BtnSendClick();
    EXPECT_EQ(view.confirms.size(), 2u);
    EXPECT_NE(view.confirms[1].find("the Operating System"), std::string::npos);
    EXPECT_EQ(ini->ReadString("Main", "ProgName", "none"), "none");
    EXPECT_EQ(view.activities, 0);

    // A compile failure on an LX104 opens the error box with help 296.
    tab.CurrLgrType = TOvsDevType(44);
    ASSERT_TRUE(qel::mirex::set_program_send_outcome(rig.stand(), "Weir", 2));
    view.file = Write("field.cr1", "BeginProg\nEndProg\n").string();
    tab.BtnSendClick();
    EXPECT_EQ(ini->ReadString("Main", "ProgName", ""), *view.file);
    ASSERT_TRUE(rig.Until([&] { return !view.messages.empty(); }));
    EXPECT_EQ(view.helpContext, 296u);
    EXPECT_EQ(view.messages[0].rfind("The datalogger could not compile the program file.\r\n", 0), 0u);
    EXPECT_FALSE(tab.downloading);

    // A good send shows the program and asks for a status check 5 s later.
    std::vector<std::uint32_t> checks;
    tab.CheckLoggerStatus = [&](std::uint32_t d) { checks.push_back(d); };
    view.messages.clear();
    tab.BtnSendClick();
    ASSERT_TRUE(rig.Until([&] { return !view.messages.empty(); }));
    EXPECT_EQ(view.messages[0].rfind("The program was successfully sent to the datalogger.", 0), 0u);
    EXPECT_EQ(checks, std::vector<std::uint32_t>{5000});
    ASSERT_TRUE(rig.Until([&] { tab.ShowCurrentProgram(); return tab.stProgram == "field.cr1"; }));
}

TEST_F(ClockProgramPage, RetrieveOntoAnExistingFileAsksAndTrashesTheOldOne) {
    ::setenv("XDG_DATA_HOME", (rig.work / "xdg").c_str(), 1);
    const std::string image(70000, 'p');
    ASSERT_TRUE(qel::mirex::set_station_program(rig.stand(), "Weir", {"keep.cr1", {image.begin(), image.end()}}));
    const fs::path target = Write("back.cr1", "old contents");
    view.file = target.string();

    view.answers = {false};
    tab.BtnRetrieveClick();
    EXPECT_TRUE(view.retrieveTexts.empty());  // nothing asked of the server
    EXPECT_EQ(Slurp(target), "old contents");

    view.answers = {true};
    tab.BtnRetrieveClick();
    // The outcome closes the wait message; its text follows the close.
    ASSERT_TRUE(rig.Until([&] { return !view.retrieveCloses.empty(); }));
    EXPECT_EQ(view.retrieveCloses, std::vector<std::int32_t>{0});
    EXPECT_TRUE(view.messages.empty());
    tab.ProgRetrieveComplete(view.retrieveCloses[0]);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "The program was retrieved from the station.");
    EXPECT_EQ(Slurp(target), image);
    EXPECT_EQ(view.retrieveTexts.back(),
              "Retrieving program from Weir.\r\nPlease wait...\r\n70000 bytes have been retrieved.");
    // The old file went to the Trash.
    EXPECT_EQ(Slurp(rig.work / "xdg" / "Trash" / "files" / "back.cr1"), "old contents");
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
