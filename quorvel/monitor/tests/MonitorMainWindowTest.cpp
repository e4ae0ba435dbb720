// The Monitor tab inside the main window under Xvfb, with the hosted
// stand-in: a type-8 logger connected, its Monitor tab filled with the
// "Public" table whose cells follow the records (read from the real
// cells), the ports-and-flags window switches a flag and deletes its "_Bool" clones on
// close, and the disconnect leaves the logger with its ini keys written.
#include "WxTestSupport.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/monitor/MonitorForm.h"
#include "quorvel/ui/MainForm.h"

#include "qel/platform/mirex_standin.h"
#include "qel/platform/shm.h"

#include <gtest/gtest.h>

#include "MainTestSupport.h"

#include <wx/notebook.h>
#include <wx/vlbox.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

bool MonMainUntil(const std::function<bool()>& pred, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (pred()) return true;
        test::Pump(2);
        wxMilliSleep(20);
    }
    return pred();
}

bool MonMainHasArea(const std::string& area) {
    for (const std::string& a : qel::mirex::library_server().collect_areas("Pump"))
        if (a == area) return true;
    return false;
}

TEST(MonitorMainWindow, CellsFollowTheRecordsAndPortsAndFlagsSwitchAFlag) {
    const fs::path work = fs::temp_directory_path() / ("qmonmain-" + std::to_string(::getpid()));
    fs::remove_all(work);
    const std::string g = "Global\\qmonmain-" + std::to_string(::getpid());
    const std::string l = "qmonmain-" + std::to_string(::getpid());
    TQelAppInfo::SetCommandLine({"/workdir=" + work.string(), "/ipPort=" + std::to_string(maintest::FreePort())});
    ::setenv("QEL_CONFIG_DIR", (work / "config").c_str(), 1);
    auto* form = new TFormMain(maintest::BinDir(), nullptr, g, l);
    std::vector<std::string> messages;
    form->MessageHook = [&](const std::string& m) { messages.push_back(m); };
    form->ConfirmHook = [](const std::string&) { return true; };
    ASSERT_TRUE(form->Start());
    form->Show();
    ASSERT_TRUE(MonMainUntil([&] { return form->lbLgrs->GetItemCount() == 3; }));
    ASSERT_NE(qel::mirex::library_server().add_device(8, "Pump", "IPPort_1"), 0u);
    ASSERT_TRUE(MonMainUntil([&] { return form->lbLgrs->GetItemCount() == 4; }));
    const int pump = form->Logic().Loggers.IndexOf("Pump");
    ASSERT_GE(pump, 0);
    form->lbLgrs->SetSelection(pump);
    wxCommandEvent dbl(wxEVT_LISTBOX_DCLICK, form->lbLgrs->GetId());
    dbl.SetInt(pump);
    dbl.SetEventObject(form->lbLgrs);
    form->lbLgrs->GetEventHandler()->ProcessEvent(dbl);
    ASSERT_TRUE(MonMainUntil([&] { return form->Logic().States().ConnState() == TConnectionState::csConnected; }));

    // The Monitor tab: filled with "Public" less "FileMark", values renewed with each record.
    auto* mon = dynamic_cast<TFormMonitor*>(wxWindow::FindWindowByName("FormMonitor", form));
    ASSERT_TRUE(mon);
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

    // Port/Flag: the window opens on the logger; a click switches Flag(1) through the server.
    test::Click(mon->BtnPortFlag);
    TFormBoolDisplay* bools = mon->BooleanDialog.Form();
    ASSERT_TRUE(bools);
    ASSERT_TRUE(MonMainUntil([&] { return bools->IsShown() && bools->Model.Displays().size() == 24; }));
    TBoolDisplayModel& m = bools->Model;
    auto advanceUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 30 && !done(); ++i) {
            qel::mirex::library_server().advance_clock(1000);
            MonMainUntil(done, 500);
        }
        return done();
    };
    ASSERT_TRUE(advanceUntil([&] { return m.Displays()[8].ValueShown; }));
    EXPECT_TRUE(MonMainHasArea("Public_Bool"));
    const bool before = m.Displays()[8].BoolValue;
    test::Click(bools->Light(8));
    EXPECT_FALSE(m.Displays()[8].ValueShown);  // grey until the next record
    EXPECT_TRUE(advanceUntil([&] { return m.Displays()[8].ValueShown && m.Displays()[8].BoolValue == !before; }));
    bools->Close();
    EXPECT_TRUE(MonMainUntil([&] { return !MonMainHasArea("Public_Bool") && !MonMainHasArea("Status_Bool"); }));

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

    bool gone = false;
    form->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == form) gone = true;
        e.Skip();
    });
    form->Close();
    ASSERT_TRUE(MonMainUntil([&] { return gone; }));
    test::Pump();
    qel::platform::SharedMemory::remove(g);
    qel::platform::SharedMemory::remove(l);
    ::unsetenv("QEL_CONFIG_DIR");
    fs::remove_all(work);
}

}  // namespace
}  // namespace quorvel
