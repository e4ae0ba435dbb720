// The Monitor tab inside the main window under Xvfb, with the hosted
// stand-in: a type-8 logger connected, its Monitor tab filled with the
// "Public" table whose cells follow the records (read from the real
// cells), the ports-and-flags window switches a flag and deletes its
// "_Bool" clones on close, and the disconnect leaves the logger with its ini
// keys written; a mixed-array logger's input locations; the retry notice
// and the collection events the main window acts on.
#include "WxTestSupport.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/monitor/MonitorForm.h"
#include "quorvel/ui/MainForm.h"
#include "quorvel/frame/QelIniFile.h"
#include "quorvel/frame/QelMessageDialog.h"

#include "qel/platform/mirex_standin.h"
#include "qel/platform/shm.h"

#include <gtest/gtest.h>

#include "MainWindowApp.h"

#include <wx/notebook.h>
#include <wx/vlbox.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

bool MonMainUntil(const std::function<bool()>& pred, int ms = 10000) { return maintest::PumpUntil(pred, ms); }

bool MonMainHasArea(const std::string& logger, const std::string& area) {
    for (const std::string& a : qel::mirex::library_server().collect_areas(logger))
        if (a == area) return true;
    return false;
}

// The main window on a fresh work folder with the hosted stand-in, and its
// Monitor tab; closing it removes what it made.
struct MonMainApp : maintest::MainWindowApp {
    MonMainApp() : MainWindowApp("qmonmain") {}
    TFormMonitor* mon = nullptr;

    void Start() {
        MainWindowApp::Start();
        if (::testing::Test::HasFatalFailure()) return;
        mon = dynamic_cast<TFormMonitor*>(wxWindow::FindWindowByName("FormMonitor", form));
        ASSERT_TRUE(mon);
    }
};

TEST(MonitorMainWindow, CellsFollowTheRecordsAndPortsAndFlagsSwitchAFlag) {
    MonMainApp app;
    app.Start();
    if (HasFatalFailure()) return;
    TFormMain* form = app.form;
    TFormMonitor* mon = app.mon;
    std::vector<std::string>& messages = app.messages;
    ASSERT_NE(qel::mirex::library_server().add_device(8, "Pump", "IPPort_1"), 0u);
    ASSERT_TRUE(MonMainUntil([&] { return form->lbLgrs->GetItemCount() == 4; }));
    app.Connect("Pump");
    if (HasFatalFailure()) return;

    // The Monitor tab: filled with "Public" less "FileMark", values renewed with each record.
    form->PageControl->SetSelection(1);
    test::Pump();
    TMonitorController& ctl = mon->Controller();
    ASSERT_TRUE(MonMainUntil([&] { return ctl.Monitoring() && ctl.Cells.GetDataCell(0)->Caption == "RecNum"; }));
    auto text = [&](int i) { return ctl.Cells.GetDataCell(i)->DataCaption(); };
    ASSERT_TRUE(MonMainUntil([&] { return !text(0).empty(); }));
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->Caption, "BattV");
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->DataAlignment, TAlignment::taLeftJustify);
    std::string rec = text(0);
    for (int second = 0; second < 3; ++second) {
        qel::mirex::library_server().advance_clock(1000);
        ASSERT_TRUE(MonMainUntil([&] { return text(0) != rec; })) << rec;
        rec = text(0);
    }
    EXPECT_TRUE(test::Screenshot(form, "MonitorMainWindow"));
    // The tab's buttons stand apart, as a tool bar's do.
    EXPECT_GE(mon->BtnDelete->GetPosition().x - mon->BtnAdd->GetRect().GetRight(), 5);
    EXPECT_GE(mon->BtnPortFlag->GetPosition().x - mon->BtnDelete->GetRect().GetRight(), 5);

    // Port/Flag: the window opens on the logger, over the main window (no
    // place stored yet); a click switches Flag(1) through the server.
    test::Click(mon->BtnPortFlag);
    TFormBoolDisplay* bools = mon->BooleanDialog.Form();
    ASSERT_TRUE(bools);
    ASSERT_TRUE(MonMainUntil([&] { return bools->IsShown() && bools->Model.Displays().size() == 24; }));
    EXPECT_TRUE(form->GetScreenRect().Contains(bools->GetScreenRect().GetPosition())) << bools->GetPosition().x;
    TBoolDisplayModel& m = bools->Model;
    auto advanceUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 30 && !done(); ++i) {
            qel::mirex::library_server().advance_clock(1000);
            MonMainUntil(done, 500);
        }
        return done();
    };
    ASSERT_TRUE(advanceUntil([&] { return m.Displays()[8].ValueShown; }));
    EXPECT_TRUE(MonMainHasArea("Pump", "Public_Bool"));
    const bool before = m.Displays()[8].BoolValue;
    test::Click(bools->Light(8));
    EXPECT_FALSE(m.Displays()[8].ValueShown);  // grey until the next record
    EXPECT_TRUE(advanceUntil([&] { return m.Displays()[8].ValueShown && m.Displays()[8].BoolValue == !before; }));
    bools->Close();
    EXPECT_TRUE(MonMainUntil([&] { return !MonMainHasArea("Pump", "Public_Bool") && !MonMainHasArea("Pump", "Status_Bool"); }));

    // The disconnect leaves the logger: its settings are in its ini file.
    const std::string iniName = form->Logic().Loggers.IniFileLgr()->FileName();
    form->Logic().States().BtnConnectClick();
    ASSERT_TRUE(MonMainUntil([&] { return ctl.Logger().empty(); }));
    std::ifstream in(iniName);
    std::stringstream ini;
    ini << in.rdbuf();
    EXPECT_NE(ini.str().find("Field_2=BattV@"), std::string::npos) << iniName;
    EXPECT_NE(ini.str().find("BoolDisplay"), std::string::npos);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(app.Close());
}

// A mixed-array logger (Riverside of the built-in world): the Monitor tab
// fills its empty grid with the input locations once the "MonInLocs" area is
// made and defined, its cells follow the area's records, and the
// disconnect deletes the area and writes the cells' keys.
TEST(MonitorMainWindow, MixedArrayLoggerShowsItsInputLocations) {
    MonMainApp app;
    app.Start();
    if (HasFatalFailure()) return;
    TFormMain* form = app.form;
    app.Connect("Riverside");
    if (HasFatalFailure()) return;
    form->PageControl->SetSelection(1);
    test::Pump();
    TMonitorController& ctl = app.mon->Controller();
    qel::mirex::StandInServer& stand = qel::mirex::library_server();
    auto text = [&](int i) { return ctl.Cells.GetDataCell(i)->DataCaption(); };
    auto seconds = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 20 && !done(); ++i) {
            stand.advance_clock(1000);
            MonMainUntil(done, 500);
        }
        return done();
    };
    ASSERT_TRUE(seconds([&] { return ctl.Monitoring() && !text(0).empty() && !text(2).empty(); }))
        << ctl.Cells.GetDataCell(2)->Caption;
    EXPECT_EQ(ctl.Cells.GetDataCell(1)->Caption, "TimeStamp");
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->Caption, "InputLocation_1");
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->TableName, "Input_Locations");
    for (int second = 0; second < 3; ++second) {
        const std::string rec = text(0), value = text(2);
        ASSERT_TRUE(seconds([&] { return text(0) != rec && text(2) != value; })) << rec << " " << value;
    }
    test::Pump();
    EXPECT_TRUE(test::Screenshot(form, "MonitorMainWindowMixedArray"));

    const std::string iniName = form->Logic().Loggers.IniFileLgr()->FileName();
    form->Logic().States().BtnConnectClick();
    ASSERT_TRUE(MonMainUntil([&] { return ctl.Logger().empty(); }));
    EXPECT_TRUE(MonMainUntil([&] { return !MonMainHasArea("Riverside", "MonInLocs"); }));
    TMemIniFile ini(iniName);
    EXPECT_EQ(ini.ReadString("Fields", "Field_2", ""), "InputLocation_1@");
    EXPECT_EQ(ini.ReadString("Tables", "Table_2", ""), "Input_Locations@");
    EXPECT_TRUE(app.messages.empty()) << app.messages.front();
    EXPECT_TRUE(app.Close());
}

// Failed polls of a type-8 logger's clone, injected into the stand-in with
// each answer held until the virtual clock moves. The tab's data timer is
// set to ten minutes in the logger's ini file, so that the only polls are
// the one of each start (the Monitor page shown again) and the retries: an
// outcome 9 (event 4) leaves the tab monitoring and the main window quiet;
// three 6s in a row show the retry notice with the counts 1 to 3 over a
// disabled main window, and the fourth ends monitoring with event 3: the
// main window goes to the disconnected state with the collection error;
// connected again, an outcome 0 is event 5.
TEST(MonitorMainWindow, PollFailuresReachTheMainWindow) {
    MonMainApp app;
    app.Start();
    if (HasFatalFailure()) return;
    TFormMain* form = app.form;
    ASSERT_NE(qel::mirex::library_server().add_device(8, "Pump", "IPPort_1"), 0u);
    ASSERT_TRUE(MonMainUntil([&] { return form->lbLgrs->GetItemCount() == 4; }));
    app.Connect("Pump");
    if (HasFatalFailure()) return;
    form->Logic().Loggers.IniFileLgr()->WriteInteger("Monitor", "PollInterval", 600000);
    TMonitorController& ctl = app.mon->Controller();
    auto showMonitor = [&] {
        form->PageControl->SetSelection(0);
        test::Pump();
        form->PageControl->SetSelection(1);
        test::Pump();
    };
    showMonitor();
    auto text = [&](int i) { return ctl.Cells.GetDataCell(i)->DataCaption(); };
    ASSERT_TRUE(MonMainUntil([&] { return ctl.Monitoring() && !text(0).empty(); }, 15000)) << [&] {
        std::string d = std::string(ctl.Monitoring() ? "monitoring" : "stopped") + " logger " + ctl.Logger() +
                        " cell0 " + ctl.Cells.GetDataCell(0)->Caption + " advised:";
        for (auto& a : ctl.AdvisedAreas()) d += " " + a;
        for (auto& m : app.messages) d += " msg:" + m;
        return d;
    }();
    // F1 on the grid opens the tab's help, not the main window's.
    std::vector<int> helpAsked;
    const THelpHandler helpBefore = QelHelpHandler;
    QelHelpHandler = [&](int, int context, const std::string&) { helpAsked.push_back(context); };
    wxHelpEvent help(wxEVT_HELP, app.mon->DataCells->GetId(), wxDefaultPosition, wxHelpEvent::Origin_Keyboard);
    help.SetEventObject(app.mon->DataCells);
    app.mon->DataCells->GetEventHandler()->ProcessEvent(help);
    QelHelpHandler = helpBefore;
    EXPECT_EQ(helpAsked, std::vector<int>{300});

    qel::mirex::StandInServer& stand = qel::mirex::library_server();
    stand.set_reply_delay(334, 1000);
    // Each step lets the answer of the poll under way come.
    auto step = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 10 && !done(); ++i) {
            stand.advance_clock(1000);
            MonMainUntil(done, 2000);
        }
        return done();
    };
    const std::string clone = "Public_Clone";
    auto polling = [&] { return !ctl.PolledAreas().empty(); };

    stand.fail_next(332, 9);
    showMonitor();
    ASSERT_TRUE(MonMainUntil(polling));
    ASSERT_TRUE(step([&] { return !polling(); }));
    test::Pump();
    EXPECT_TRUE(ctl.Monitoring());
    EXPECT_FALSE(app.mon->RetryMessage.Showing());
    EXPECT_TRUE(app.messages.empty()) << app.messages.front();

    for (int k = 0; k < 4; ++k) stand.fail_next(332, 6);
    showMonitor();
    ASSERT_TRUE(MonMainUntil(polling));
    for (int retry = 1; retry <= 3; ++retry) {
        const std::string notice = "Error collecting data from Pump.\nCollection will be retried.\nRetry " +
                                   std::to_string(retry) + " of 3...";
        ASSERT_TRUE(step([&] { return app.mon->RetryMessage.Showing() && app.mon->RetryMessage.Msg() == notice; }))
            << retry << ": " << app.mon->RetryMessage.Msg();
        EXPECT_EQ(ctl.RetryCount(clone), retry);
        EXPECT_FALSE(form->IsEnabled());
        for (wxWindow* w : wxTopLevelWindows) {
            auto* notice = dynamic_cast<TQelMessageForm*>(w);
            if (retry == 1 && notice && notice->IsShown()) {
                EXPECT_TRUE(test::Screenshot(notice, "MonitorRetryNotice"));
            }
        }
    }
    ASSERT_TRUE(step([&] { return !app.messages.empty(); }));
    EXPECT_FALSE(ctl.Monitoring());
    EXPECT_EQ(app.messages[0],
              "Error collecting data from Pump.\r\nA communication failure has occurred with the datalogger.");
    EXPECT_TRUE(MonMainUntil([&] { return form->Logic().States().ConnState() == TConnectionState::csDisconnected; }));
    EXPECT_TRUE(MonMainUntil([&] { return !app.mon->RetryMessage.Showing() && form->IsEnabled(); }));

    // Connected again, an outcome 0 of the first poll ends monitoring with event 5 at once.
    app.Connect("Pump");
    if (HasFatalFailure()) return;
    stand.fail_next(332, 0);
    showMonitor();
    ASSERT_TRUE(step([&] { return app.messages.size() == 2; }));
    EXPECT_EQ(app.messages[1], "Error collecting data from Pump.");
    EXPECT_FALSE(ctl.Monitoring());
    EXPECT_FALSE(app.mon->RetryMessage.Showing());
    EXPECT_TRUE(MonMainUntil([&] { return form->Logic().States().ConnState() == TConnectionState::csDisconnected; }));
    stand.set_reply_delay(334, 0);
    EXPECT_TRUE(app.Close());
}

}  // namespace
}  // namespace quorvel
