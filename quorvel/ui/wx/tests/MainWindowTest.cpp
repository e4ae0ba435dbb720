// The main window under Xvfb with the hosted stand-in (its built-in world):
// the list of loggers, a double click that connects through the link
// states and the station tools, the status bar's connection time, the link
// ended by the server, and the close.
#include "WxTestSupport.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/ui/MainForm.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/collect/FileControlForm.h"
#include "quorvel/monitor/TerminalWindow.h"
#include "quorvel/ui/PageForms.h"
#include "quorvel/ui/ProgramSendForms.h"
#include "quorvel/netmap/QelSocketIPCClient.h"
#include "quorvel/client/QelMsg.h"
#include "quorvel/frame/QelInputControls.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_stations.h"
#include "qel/platform/shm.h"

#include <gtest/gtest.h>

#include "MainTestSupport.h"
#include "MainWindowPlace.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/utils.h>
#include <wx/statusbr.h>
#include <wx/vlbox.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quorvel {
namespace fs = std::filesystem;

namespace {

using maintest::BinDir;
using maintest::FreePort;

using maintest::PumpUntil;

using maintest::MainWindowPlace;

// Closing: the first pass asks the registered programs, the second stops
// the server and the window goes; true once it went.
bool CloseMainWindow(TFormMain* form) {
    bool gone = false;
    form->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == form) gone = true;
        e.Skip();
    });
    form->Close();
    const bool went = PumpUntil([&] { return gone; });
    test::Pump();
    return went;
}

}  // namespace

TEST(MainWindow, ListsTheWorldConnectsOnDoubleClickAndCloses) {
    // The language folder holds English and German (Germany); the chosen
    // language is stored in a settings folder of the test's own.
    const MainWindowPlace place("qmainwx");
    const fs::path& work = place.work;
    const fs::path langs = work / "languages";
    maintest::WriteTestLanguages(langs);
    TStringLoader::Create()->setLanguageDir(langs.string() + "/");
    std::vector<std::string> messages;
    auto* form = maintest::StartMainWindow(place, messages);
    ASSERT_TRUE(form);
    ASSERT_TRUE(PumpUntil([&] { return form->lbLgrs->GetItemCount() == 3; }));
    EXPECT_EQ(form->Logic().Loggers.CurrLgrName(), "Hilltop");
    EXPECT_EQ(form->lbLgrs->GetSelection(), 0);
    // Each line shows its type's picture from the wizard's list.
    for (const auto& e : form->Logic().Loggers.Entries()) {
        EXPECT_EQ(e->imageIndex, getImageIndex(e->DeviceType)) << e->Name;
        EXPECT_TRUE(LoggerPicture(e->imageIndex).IsOk()) << e->Name;
    }
    ASSERT_TRUE(PumpUntil([&] { return !form->RichEditSummary->GetValue().empty(); }));
    EXPECT_NE(form->RichEditSummary->GetValue().Find("Hilltop"), wxNOT_FOUND);
    EXPECT_NE(form->GetTitle().Find("Hilltop ( LX106 )"), wxNOT_FOUND);
    EXPECT_EQ(form->StatusText(), "Disconnected");

    // View > Languages > German: the status, title, toolbar, connect and
    // program texts and the Collect page follow; English brings them back.
    auto language = [&](const std::string& name) {
        auto* bar = form->GetMenuBar();
        const int id = bar->FindMenuItem("&View", name);
        ASSERT_NE(id, wxNOT_FOUND) << name;
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(form);
        form->GetEventHandler()->ProcessEvent(e);
        test::Pump();
    };
    // Hilltop runs Pump.qpa, the program its files show running; a program's
    // name reads the same in every language.
    ASSERT_TRUE(PumpUntil([&] { return form->PnlMain->stProgram->GetLabel() == "Pump.qpa"; }))
        << form->PnlMain->stProgram->GetLabel();
    const wxString englishProgram = form->PnlMain->stProgram->GetLabel();
    language("German (Germany)");
    EXPECT_EQ(form->StatusText(), "Getrennt");
    EXPECT_TRUE(form->GetTitle().StartsWith("Quorvel 4.5 Datenlogger-Software - Hilltop"))
        << form->GetTitle();
    wxToolBar* tools = form->GetToolBar();
    EXPECT_EQ(tools->FindById(TFormMain::ID_BtnAdd)->GetLabel(), "Neu");
    EXPECT_EQ(tools->GetToolShortHelp(TFormMain::ID_BtnAdd), "Datenlogger anlegen");
    EXPECT_EQ(tools->FindById(TFormMain::ID_BtnConnect)->GetLabel(), "&Verbinden");
    EXPECT_EQ(tools->GetToolShortHelp(TFormMain::ID_BtnConnect), "Mit dem Datenlogger verbinden");
    EXPECT_EQ(form->GetMenuBar()->GetLabel(TFormMain::ID_miConnect), "&Verbinden");
    EXPECT_EQ(form->GetMenuBar()->GetLabel(TFormMain::ID_miHelp), "Quorvel Hilfe");
    EXPECT_EQ(form->PnlMain->stProgram->GetLabel(), englishProgram);
    auto columnCaption = [&](int column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        form->FormCollect->lvTables->GetColumn(column, item);
        return item.GetText();
    };
    EXPECT_EQ(form->FormCollect->rbAllData->GetLabel(), "Alle Daten vom Datenlogger");
    EXPECT_EQ(form->FormCollect->BtnCollect->GetLabel(), "Datenabruf starten");
    EXPECT_EQ(columnCaption(0), "Tabelle");
    EXPECT_EQ(columnCaption(1), "Dateiname");
    // The Options window, a window of its own, follows as well.
    EXPECT_EQ(form->FormOptions->cbHints->GetLabel(), "Hinweise anzeigen");
    EXPECT_TRUE(test::Screenshot(form, "main_window_german"));
    language("English");
    EXPECT_EQ(form->StatusText(), "Disconnected");
    EXPECT_EQ(tools->FindById(TFormMain::ID_BtnAdd)->GetLabel(), "Add");
    EXPECT_EQ(form->GetMenuBar()->GetLabel(TFormMain::ID_miHelp), "Quorvel Help");
    EXPECT_EQ(tools->GetToolShortHelp(TFormMain::ID_BtnConnect), "Connect to Datalogger");
    EXPECT_EQ(form->PnlMain->stProgram->GetLabel(), englishProgram);
    EXPECT_EQ(form->FormCollect->rbAllData->GetLabel(), "All data from datalogger");
    EXPECT_EQ(form->FormCollect->BtnCollect->GetLabel(), "Start Data Collection");
    EXPECT_EQ(columnCaption(0), "Table");
    EXPECT_EQ(columnCaption(1), "File Name");
    EXPECT_EQ(form->FormOptions->cbHints->GetLabel(), "Show Hints");
    EXPECT_TRUE(form->GetTitle().StartsWith("Quorvel 4.5 Datalogger Support Software - Hilltop"));

    // Every button shows its picture beside its caption; Connect the
    // disconnected one.
    EXPECT_TRUE(tools->HasFlag(wxTB_HORZ_LAYOUT));
    for (int id : {int(TFormMain::ID_BtnConnect), int(TFormMain::ID_BtnAdd), int(TFormMain::ID_BtnDelete),
                   int(TFormMain::ID_BtnEdit), int(TFormMain::ID_BtnStatusTable), int(TFormMain::ID_BtnFileControl),
                   int(TFormMain::ID_BtnSplit)})
        EXPECT_TRUE(tools->FindById(id)->GetNormalBitmap().IsOk()) << id;
    EXPECT_EQ(form->ConnectImage(), 0);
    // Without a link the toolbar offers Add and Edit, not Status or File Control.
    EXPECT_TRUE(tools->GetToolEnabled(TFormMain::ID_BtnAdd));
    EXPECT_TRUE(tools->GetToolEnabled(TFormMain::ID_BtnEdit));
    EXPECT_FALSE(tools->GetToolEnabled(TFormMain::ID_BtnStatusTable));
    EXPECT_FALSE(tools->GetToolEnabled(TFormMain::ID_BtnFileControl));
    EXPECT_FALSE(form->GetMenuBar()->IsEnabled(TFormMain::ID_miStationStatus));

    // A double click on Weir makes it current and connects it.
    form->lbLgrs->SetSelection(2);
    wxCommandEvent dbl(wxEVT_LISTBOX_DCLICK, form->lbLgrs->GetId());
    dbl.SetInt(2);
    dbl.SetEventObject(form->lbLgrs);
    form->lbLgrs->GetEventHandler()->ProcessEvent(dbl);
    EXPECT_EQ(form->Logic().Loggers.CurrLgrName(), "Weir");
    EXPECT_EQ(form->StatusText(), "Connecting");
    EXPECT_TRUE(form->Logic().TimedMessage.Showing());  // "Attempting to communicate..." with Cancel
    EXPECT_TRUE(form->GetCursor().IsOk());              // the busy pointer while linking
    EXPECT_EQ(form->ConnectImage(), 23);
    ASSERT_TRUE(PumpUntil([&] { return form->Logic().States().ConnState() == TConnectionState::csConnected; }));
    EXPECT_FALSE(form->GetCursor().IsOk());
    EXPECT_EQ(qel::mirex::comm_resource_holds(qel::mirex::library_server(), "Weir"), 1u);
    ASSERT_TRUE(PumpUntil([&] { return form->Logic().States().ConnectTime >= 1; }, 3000));
    EXPECT_EQ(form->StatusText(), "Connection Time 0:00:01");
    EXPECT_EQ(form->GetMenuBar()->GetLabel(TFormMain::ID_miConnect), "Dis&connect");
    EXPECT_EQ(form->ConnectImage(), 1);
    EXPECT_FALSE(form->GetToolBar()->GetToolEnabled(TFormMain::ID_BtnDelete));
    // Connected: no Add or Edit; Station Status opens; an LX112k has no drives.
    EXPECT_FALSE(tools->GetToolEnabled(TFormMain::ID_BtnAdd));
    EXPECT_FALSE(tools->GetToolEnabled(TFormMain::ID_BtnEdit));
    EXPECT_FALSE(form->GetMenuBar()->IsEnabled(TFormMain::ID_miAddLogger));
    EXPECT_TRUE(tools->GetToolEnabled(TFormMain::ID_BtnStatusTable));
    EXPECT_FALSE(tools->GetToolEnabled(TFormMain::ID_BtnFileControl));
    test::Pump();
    // The Clock/Program groups follow the link: the clocks run, Set Clock is open.
    ASSERT_TRUE(PumpUntil([&] { return !form->PnlMain->StaticLgrTime->GetLabel().empty(); }, 4000));
    EXPECT_TRUE(form->PnlMain->BtnSetClock->IsEnabled());
    // The status bar is the link's box alone: 175 pixels at its left, and a
    // menu's help text does not write over it.
    wxStatusBar* status = form->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 1);
    EXPECT_EQ(form->GetStatusBarPane(), -1);
    ASSERT_TRUE(PumpUntil([&] {
        wxRect field;
        return status->GetFieldRect(0, field) && form->StatusPanel->GetPosition() == field.GetPosition();
    }));
    EXPECT_LE(form->StatusPanel->GetPosition().x, 4);
    EXPECT_EQ(form->StatusPanel->GetSize().GetWidth(), 175);
    {
        wxMenuBar* menus = form->GetMenuBar();
        const int exitId = menus->FindMenuItem("&File", "E&xit");
        const wxString exitHelp = menus->GetHelpString(exitId);
        menus->SetHelpString(exitId, "Leaves the program");
        wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, exitId);
        highlight.SetEventObject(form);
        form->GetEventHandler()->ProcessEvent(highlight);
        EXPECT_EQ(status->GetStatusText(0), "");
        menus->SetHelpString(exitId, exitHelp);
    }
    EXPECT_TRUE(test::Screenshot(form, "main_window"));

    // Menu commands are plain command events of the frame.
    auto command = [&](int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(form);
        form->GetEventHandler()->ProcessEvent(e);
    };
    // File Control opens its window for the current logger.
    command(TFormMain::ID_miFileControl);
    ASSERT_NE(form->FileControl(), nullptr);
    ASSERT_NE(form->FileControl()->Window(), nullptr);
    EXPECT_TRUE(form->FileControl()->Window()->IsShown());
    form->FileControl()->Window()->Hide();

    // Terminal Emulator: beside the main window, for the current logger; it
    // stays open while the main window goes on and closes with it.
    command(TFormMain::ID_miTerminal);
    ASSERT_NE(form->TerminalDialog().Form(), nullptr);
    EXPECT_TRUE(form->TerminalDialog().Form()->IsShown());
    EXPECT_FALSE(form->TerminalDialog().Form()->IsModal());
    EXPECT_EQ(form->TerminalDialog().SelectedDevice(), "Weir");

    // Options: On Interval checked and OK; the status checks take it.
    form->ModalHook = [&](wxDialog& dialog) {
        EXPECT_EQ(&dialog, form->FormOptions);
        form->FormOptions->cbInterval->SetValue(true);
        return int(wxID_OK);
    };
    command(TFormMain::ID_miOptions);
    EXPECT_TRUE(form->Pages().StatusChecks.statusOnInterval);
    EXPECT_TRUE(form->Pages().StatusChecks.StatusCheckTimer.Enabled());

    // The computer address: 4095 is refused with the range message, 4094 taken.
    std::vector<std::string> typed = {"4095", "4094"};
    form->ModalHook = [&](wxDialog&) {
        form->FormChangeAddress->addressEdit->ChangeValue(typed.front());
        typed.erase(typed.begin());
        return int(wxID_OK);
    };
    command(TFormMain::ID_miComputerAddress);
    EXPECT_TRUE(typed.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The Trellan computer ID must fall in the range 0 < ID < 4095 .");
    messages.clear();
    ASSERT_TRUE(PumpUntil([&] { return form->Logic().ServerSettings.TrellanComputerID() == 4094; }));
    form->ModalHook = nullptr;

    // The Collect Data page lists the logger's tables.
    form->PageControl->SetSelection(2);
    test::Pump();
    EXPECT_EQ(form->PageControl->GetSelection(), 2);
    EXPECT_EQ(form->Logic().States().currTabIndex, 2);
    ASSERT_TRUE(PumpUntil([&] { return form->FormCollect->lvTables->GetItemCount() > 0; }));
    EXPECT_TRUE(form->FormCollect->BtnCollect->IsEnabled());
    EXPECT_TRUE(test::Screenshot(form, "main_window_collect"));
    // Help opens the page shown.
    EXPECT_EQ(GetHelpContext(form), 200);
    EXPECT_EQ(GetHelpContext(form->PageControl), 200);
    form->PageControl->SetSelection(0);
    test::Pump();
    EXPECT_EQ(GetHelpContext(form), 400);

    // Alt+C disconnects.
    wxKeyEvent alt(wxEVT_CHAR_HOOK);
    alt.m_keyCode = 'C';
    alt.m_altDown = true;
    form->GetEventHandler()->ProcessEvent(alt);
    EXPECT_EQ(form->Logic().States().ConnState(), TConnectionState::csDisconnected);
    EXPECT_EQ(form->StatusText(), "Disconnected");
    EXPECT_EQ(form->ConnectImage(), 0);
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(PumpUntil([&] { return qel::mirex::comm_resource_holds(qel::mirex::library_server(), "Weir") == 0; }));

    // Connected again, the server ends the link: the failure with its reason.
    form->GetEventHandler()->ProcessEvent(alt);
    ASSERT_TRUE(PumpUntil([&] { return form->Logic().States().ConnState() == TConnectionState::csConnected; }));
    EXPECT_EQ(qel::mirex::end_comm_resource(qel::mirex::library_server(), "Weir", 5), 1u);
    ASSERT_TRUE(PumpUntil([&] { return form->Logic().States().ConnState() == TConnectionState::csDisconnected; }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The device is not reachable.\r\nCheck to see if the trellan ID is correct.");
    EXPECT_EQ(form->GetMenuBar()->GetLabel(TFormMain::ID_miConnect), "&Connect");

    // Closing: the first pass asks the registered programs (only Quorvel's
    // own client), the second stops the server and the window goes.
    ASSERT_TRUE(CloseMainWindow(form));
    TStringLoader::Free();
}

// The first run on a network without any device opens the setup wizard
// with the welcome; the menus hold the commands this edition shows, the
// hidden ones left out.
TEST(MainWindow, FirstRunWelcomesInTheWizardAndTheMenusHoldTheEditionsCommands) {
    const MainWindowPlace place("qmainwxfirst");
    fs::create_directories(place.work / "sys" / "bin");
    std::ofstream(place.work / "sys" / "bin" / "mirex-world.json") << R"({"security": false, "devices": []})";
    auto* form = new TFormMain(BinDir(), nullptr, place.g, place.l);
    form->MessageHook = [](const std::string&) {};
    form->ConfirmHook = [](const std::string&) { return true; };
    std::vector<int> waits;
    form->FirstShowWait = [&waits](int ms) { waits.push_back(ms); };
    ASSERT_TRUE(form->Start());
    form->Show();
    // Still starting (no map yet): the first show waits 1750 ms first.
    EXPECT_EQ(waits, std::vector<int>{1750});
    ASSERT_TRUE(PumpUntil([&] { return form->KiroWizard() && form->KiroWizard()->Showing(); }));
    TFormKiroWizard& wizard = form->KiroWizard()->Form();
    EXPECT_EQ(wizard.LabelWelcome->GetLabel(), "Welcome to Quorvel.");
    test::Pump();
    EXPECT_TRUE(test::Screenshot(&wizard, "kiro_wizard_welcome"));
    test::Click(wizard.BtnCancel);
    ASSERT_TRUE(PumpUntil([&] { return !form->KiroWizard()->Showing(); }));
    // Only once: the next map notification leaves the wizard closed.
    form->Logic().WelcomeOnFirstRun();
    EXPECT_FALSE(form->KiroWizard()->Showing());

    wxMenuBar* bar = form->GetMenuBar();
    const struct {
        const char* menu;
        const char* item;
        bool enabled;
        std::string help;
    } commands[] = {
        {"&File", "E&xit", true, ""},
        {"&Datalogger", "&Connect", false, ""},
        {"&Datalogger", "&Update Table Definitions", false, ""},
        {"&Datalogger", "Station &Status...", false, ""},
        {"&Datalogger", "&File Control...", false, ""},
        {"&Datalogger", "&Terminal Emulator...", true, ""},
        {"&Network", "&Add Datalogger", true, ""},
        {"&Network", "&Delete Datalogger", false, ""},
        {"&Network", "&Edit Datalogger Setup", false, ""},
        {"&Network", "&Rename Datalogger", false, ""},
        {"&Network", "Backup/&Restore Network...", true, ""},
        {"&Network", "&Computer's Global Trellan Address...", true, ""},
        {"&Network", "Save Logs to File", true, ""},
        {"&Tools", "&Options...", true, ""},
    };
    for (const auto& c : commands) {
        const int id = bar->FindMenuItem(c.menu, c.item);
        ASSERT_NE(id, wxNOT_FOUND) << c.menu << " " << c.item;
        EXPECT_EQ(bar->IsEnabled(id), c.enabled) << c.item;
        EXPECT_EQ(std::string(bar->GetHelpString(id).utf8_string()), c.help) << c.item;
    }
    // The commands this edition hides are not in the menus; with one
    // language only, neither is the View menu.
    const std::pair<const char*, const char*> hidden[] = {
        {"&File", "&Save Configuration"},        {"&File", "&Load Configuration"},
        {"&Datalogger", "&Retrieve Program..."}, {"&Datalogger", "&Calibration Wizard..."},
        {"&Tools", "Application &Paths..."},
    };
    for (const auto& [menu, item] : hidden) EXPECT_EQ(bar->FindMenuItem(menu, item), wxNOT_FOUND) << item;
    EXPECT_EQ(bar->FindMenu("&View"), wxNOT_FOUND);
    // Exit has no shortcut of its own.
    EXPECT_EQ(bar->FindItem(bar->FindMenuItem("&File", "E&xit"))->GetAccel(), nullptr);
    EXPECT_FALSE(wizard.IsShown());
    ASSERT_TRUE(CloseMainWindow(form));
}

// A sibling program registered at the IPC server asks for a program send:
// the send window opens with the options of "DownloadOptions", and after the
// send they are written back with the station it went to; the send the
// logger took is followed by a status check 5 s later.
TEST(MainWindow, ASiblingsSendRequestOpensTheSendWindowAndKeepsItsOptions) {
    const MainWindowPlace place("qmainwx-send");
    const fs::path& work = place.work;
    auto* form = new TFormMain(BinDir(), nullptr, place.g, place.l);
    form->MessageHook = [](const std::string&) {};
    form->ConfirmHook = [](const std::string&) { return true; };
    ASSERT_TRUE(form->Start());
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return form->lbLgrs->GetItemCount() == 3; }));
    // Weir is connected; the last send went to it with Run On Power-up.
    form->lbLgrs->SetSelection(2);
    wxCommandEvent dbl(wxEVT_LISTBOX_DCLICK, form->lbLgrs->GetId());
    dbl.SetInt(2);
    dbl.SetEventObject(form->lbLgrs);
    form->lbLgrs->GetEventHandler()->ProcessEvent(dbl);
    ASSERT_TRUE(PumpUntil([&] { return form->Logic().States().ConnState() == TConnectionState::csConnected; }));
    TMemIniFile& ini = *form->Logic().InifileApp;
    ini.WriteString("DownloadOptions", "TargetStation", "Weir");
    ini.WriteBool("DownloadOptions", "RunOnStart", true);
    ASSERT_FALSE(form->Pages().StatusChecks.StatusCheckTimer.Enabled());

    const fs::path program = work / "sibling.dld";
    std::ofstream(program) << "program bytes";
    std::vector<std::string> shown;
    bool opened = false, sendingWhileOpen = false;
    form->PrepareSendWindow = [&](TFormDownload& w) {
        w.ModalActivity = false;
        w.ShowMessage = [&](const std::string& t, unsigned) {
            shown.push_back(t);
            return 1;
        };
        w.CompileResultsDlg.ShowWindow = [&](TFormCompileResults& r) { shown.push_back(r.GetTitle().utf8_string()); };
        w.ShowWindow = [&](TFormDownload& win) {
            opened = true;
            win.Show();
            ASSERT_TRUE(PumpUntil([&] { return win.lbStations->GetCount() == 3; }));
            EXPECT_EQ(win.lbStations->GetStringSelection(), "Weir");
            EXPECT_TRUE(win.cbRunOnPowerUp->GetValue());
            test::Screenshot(&win, "program_send_request");
            test::Click(win.SendButton);
            sendingWhileOpen = form->Logic().sendingProgram;
            EXPECT_TRUE(PumpUntil([&] { return !win.IsShown(); }));
        };
    };

    TQelSocketIPCClient sibling(place.g, place.l);
    sibling.ClientName = "Kestane";
    sibling.setActive(true);
    ASSERT_TRUE(PumpUntil([&] { return sibling.Registered(); }));
    TQelMsg* m = TQelMsg::createMsg(900);
    m->appendUInt31(1);
    m->appendAsciiString(program.string());
    sibling.SendClientMessage("Quorvel", m);
    m->release();
    ASSERT_TRUE(PumpUntil([&] { return opened; }));
    test::Pump();
    EXPECT_TRUE(sendingWhileOpen);
    EXPECT_FALSE(form->Logic().sendingProgram);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("The program file has been sent to the datalogger.", 0), 0u) << shown.back();
    const auto kept = qel::mirex::station_program(qel::mirex::library_server(), "Weir");
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::string(kept->bytes.begin(), kept->bytes.end()), "program bytes");
    // Written back and saved at once.
    TMemIniFile saved((work / "sys" / "inifiles" / "Quorvel.ini").string());
    EXPECT_EQ(saved.ReadString("DownloadOptions", "TargetStation", ""), "Weir");
    EXPECT_TRUE(saved.ReadBool("DownloadOptions", "RunOnStart", false));
    EXPECT_FALSE(saved.ReadBool("DownloadOptions", "Compress", true));
    EXPECT_TRUE(form->Pages().StatusChecks.StatusCheckTimer.Enabled());
    EXPECT_EQ(form->Pages().StatusChecks.StatusCheckTimer.Interval(), 5000u);

    sibling.setActive(false);
    form->PrepareSendWindow = nullptr;

    // A long name widens the list so that it shows whole.
    form->Logic().States().userDisconnect();
    const std::string longName = "Weir Upper Reservoir Outflow Station";
    form->InputHook = [&](const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>(longName);
    };
    form->Logic().BtnRenameClick();
    ASSERT_TRUE(PumpUntil([&] { return form->Logic().Loggers.IndexOf(longName) >= 0; }));
    test::Pump();
    {
        wxClientDC dc(form->lbLgrs);
        dc.SetFont(form->lbLgrs->GetFont());
        EXPECT_GE(form->lbLgrs->GetSize().x, dc.GetTextExtent(wxString::FromUTF8(longName)).x + 20);
    }
    EXPECT_TRUE(test::Screenshot(form, "main_window_long_name"));
    ASSERT_TRUE(CloseMainWindow(form));
}

}  // namespace quorvel
