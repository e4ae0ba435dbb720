// The main window as a new user first meets it, under Xvfb with the hosted
// stand-in (its built-in world): a first size that shows every tool button,
// the wait box over the window, File Control on the screen, the help book at
// each window's context, a missing tool located with a file dialog, the
// network backup under its default name, and a terminal that streams beside
// the main window while that window closes.
#include "WxTestSupport.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/collect/FileControlForm.h"
#include "quorvel/collect/StationStatusForm.h"
#include "quorvel/monitor/TerminalWindow.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/MainForm.h"
#include "quorvel/ui/NetworkBackupForm.h"
#include "quorvel/ui/PageForms.h"
#include "quorvel/frame/QelForms.h"
#include "quorvel/frame/QelMessageDialog.h"

#include "qel/platform/codepage.h"
#include "qel/platform/mirex_standin.h"
#include "qel/platform/registry.h"

#include <gtest/gtest.h>

#include "MainWindowApp.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/vlbox.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

namespace quorvel {
namespace fs = std::filesystem;

namespace {

// The main window started and shown with its three loggers listed; closed
// and cleaned up at the end.
class FirstHour : public ::testing::Test {
protected:
    void SetUp() override {
        app.Start();
        form = app.form;
    }
    void TearDown() override {
        if (wxTopLevelWindow* help = HelpFrame()) help->Hide();
    }
    void Command(int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(form);
        form->GetEventHandler()->ProcessEvent(e);
    }
    static wxRect DisplayArea(wxWindow* w) {
        const int display = wxDisplay::GetFromWindow(w);
        return wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    }
    // The help window's page once it shows one.
    static std::string HelpPage() {
        maintest::PumpUntil([] { return HelpFrame() && HelpFrame()->IsShown() && !HelpOpenedPage().empty(); }, 5000);
        return fs::path(HelpOpenedPage()).filename().string();
    }

    // Opens Backup/Restore Network and, once its settings client has its
    // session, hands the window to `drive`; a window still open after that
    // is cancelled. True when it closed by itself.
    bool RunBackupWindow(const std::function<void(TFormBackup&)>& drive) {
        bool closed = false;
        form->CallAfter([&] {
            TFormBackup* backup = nullptr;
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* b = dynamic_cast<TFormBackup*>(top); b && b->IsShown()) backup = b;
            if (!backup) return;
            maintest::PumpUntil([&] { return backup->Model.ServerSettings.ServerConnection() != nullptr; });
            maintest::PumpUntil([] { return false; }, 200);
            drive(*backup);
            closed = maintest::PumpUntil([&] { return !backup->IsShown(); });
            if (!closed) backup->EndModal(wxID_CANCEL);
        });
        Command(TFormMain::ID_miBackup);
        return closed;
    }

    maintest::MainWindowApp app{"qfirsthour"};
    TFormMain* form = nullptr;
    const fs::path& work = app.work;
    std::vector<std::string>& messages = app.messages;
};

TEST_F(FirstHour, TheFirstWindowShowsEveryToolAndItsBoxesStayOnTheScreen) {
    // Wide enough for every toolbar button (none behind the overflow arrow).
    wxToolBar* tools = form->GetToolBar();
    test::Pump();
    EXPECT_GE(tools->GetSize().x, tools->GetBestSize().x);
    EXPECT_GE(form->GetSize().x, 780);
    EXPECT_EQ(form->GetSize().y, 550);
    EXPECT_TRUE(DisplayArea(form).Contains(form->GetScreenRect()));
    EXPECT_TRUE(test::Screenshot(form, "main_window_first"));

    // The wait box of a connect sits in the middle of the main window.
    form->Move(DisplayArea(form).GetPosition());
    test::Pump();
    app.DoubleClick("Weir");
    ASSERT_TRUE(form->Logic().TimedMessage.Showing());
    TQelMessageForm* wait = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* box = dynamic_cast<TQelMessageForm*>(top); box && box->IsShown()) wait = box;
    ASSERT_NE(wait, nullptr);
    const wxRect main = form->GetScreenRect(), box = wait->GetScreenRect();
    EXPECT_TRUE(main.Contains(box)) << box.x << "," << box.y << " in " << main.x << "," << main.y;
    EXPECT_LE(std::abs((box.x + box.width / 2) - (main.x + main.width / 2)), 2);
    EXPECT_LE(std::abs((box.y + box.height / 2) - (main.y + main.height / 2)), 2);
    ASSERT_TRUE(maintest::PumpUntil([&] { return form->Logic().States().ConnState() == TConnectionState::csConnected; }));

    // File Control opens on the screen, also beside a main window at its edge.
    form->Move(DisplayArea(form).GetRight() - form->GetSize().x + 1, DisplayArea(form).GetBottom() - 500);
    test::Pump();
    Command(TFormMain::ID_miFileControl);
    ASSERT_NE(form->FileControl(), nullptr);
    wxWindow* files = form->FileControl()->Window();
    ASSERT_NE(files, nullptr);
    test::Pump();
    EXPECT_TRUE(files->IsShown());
    EXPECT_TRUE(DisplayArea(form).Contains(files->GetScreenRect()));
    files->Hide();
}

// Quorvel Help, the setup wizard's Help, Station Status's Help and the
// collection results' Help open the help book beside the program at the
// page each window names.
TEST_F(FirstHour, HelpOpensTheBookAtEachWindowsPage) {
    ASSERT_TRUE(fs::exists(fs::path(maintest::BinDir()) / "help" / "quorvel.hhp"));
    Command(TFormMain::ID_miHelp);
    EXPECT_EQ(HelpPage(), "index.html");
    test::Pump();
    // The book opens whole inside the screen's work area.
    EXPECT_TRUE(DisplayArea(form).Contains(HelpFrame()->GetScreenRect()));
    EXPECT_TRUE(test::Screenshot(HelpFrame(), "quorvel_help"));

    // The setup wizard's help opens at its page.
    ASSERT_TRUE(maintest::PumpUntil([&] { return form->GetMenuBar()->IsEnabled(TFormMain::ID_miAddLogger); }));
    Command(TFormMain::ID_miAddLogger);
    ASSERT_NE(form->KiroWizard(), nullptr);
    TFormKiroWizard& wizard = form->KiroWizard()->Form();
    ASSERT_TRUE(form->KiroWizard()->Showing());
    test::Click(wizard.BtnHelp);
    EXPECT_EQ(HelpPage(), "wizard.html");
    test::Click(wizard.BtnCancel);
    ASSERT_TRUE(maintest::PumpUntil([&] { return !form->KiroWizard()->Showing(); }));

    app.Connect("Weir");
    if (HasFatalFailure()) return;
    Command(TFormMain::ID_miStationStatus);
    wxWindow* status = nullptr;
    ASSERT_TRUE(maintest::PumpUntil([&] {
        status = wxWindow::FindWindowByName("FormStatus");
        return status && status->IsShown();
    }));
    wxCommandEvent help(wxEVT_TOOL, TFormStatus::ID_Help);
    help.SetEventObject(status);
    status->GetEventHandler()->ProcessEvent(help);
    EXPECT_EQ(HelpPage(), "station_status.html");
    status->Close();

    TFormDetails* results = form->FormCollect->Details();
    ASSERT_NE(results, nullptr);
    test::Click(results->HelpButton);
    EXPECT_EQ(HelpPage(), "collection_results.html");
    test::Pump();
    EXPECT_TRUE(test::Screenshot(HelpFrame(), "quorvel_help_results"));
}

// A tool that is not installed: the message names it and an empty path,
// and nothing starts; no dialog asks for it and nothing is written to its
// registry entry.
TEST_F(FirstHour, AMissingToolIsNamedAndNothingStarts) {
    const auto& table = ToolTable();
    std::size_t pembrix = 0;
    while (pembrix < table.size() && std::string(table[pembrix].command) != "Pembrix") ++pembrix;
    ASSERT_LT(pembrix, table.size());
    ASSERT_NE(form->GetToolBar()->FindById(TFormMain::ToolButtonId(pembrix)), nullptr);
    int modals = 0;
    form->ModalHook = [&modals](wxDialog&) {
        ++modals;
        return int(wxID_CANCEL);
    };
    wxCommandEvent e(wxEVT_TOOL, TFormMain::ToolButtonId(pembrix));
    e.SetEventObject(form);
    form->GetEventHandler()->ProcessEvent(e);
    test::Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error executing Pembrix.\r\nThe file \"\" does not exist.\r\n"
                           "You will need to select the location of the application");
    EXPECT_EQ(modals, 0);
    EXPECT_EQ(form->Pages().ToolPathOf("Pembrix"), "");
    EXPECT_EQ(TQelAppInfo::getCommonAppExe("Pembrix"), "");
    EXPECT_EQ(form->Pages().Launcher.HView[table[pembrix].slot], 0);
}

// Give Feedback on a desktop without a web browser says so in words and
// gives the address; with one, the browser gets the address.
TEST_F(FirstHour, GiveFeedbackWithoutABrowserSaysWhatToDo) {
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    const fs::path tools = work / "no-browser";
    fs::create_directories(tools);
    ::setenv("PATH", tools.c_str(), 1);
    Command(TFormMain::ID_miFeedback);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("The feedback page could not be opened: no web browser was found on this computer."
                                "\r\nTo give feedback, open this address in a web browser:\r\nhttp",
                                0),
              0u)
        << messages[0];
    EXPECT_NE(messages[0].find("product-feedback?product=Quorvel&version="), std::string::npos);
}

// Give Feedback where the desktop's opener runs but fails (gio with no
// browser registered ends with a failure exit) says so as when there is no
// opener; an opener that hands the page over says nothing.
TEST_F(FirstHour, GiveFeedbackTellsAnOpenerThatFailed) {
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    for (const int exitCode : {2, 0}) {
        const fs::path tools = work / ("opener-" + std::to_string(exitCode));
        fs::create_directories(tools);
        const fs::path ran = tools / "ran";
        {
            std::ofstream gio(tools / "gio");
            gio << "#!/bin/sh\necho \"$@\" > '" << ran.string() << "'\nexit " << exitCode << "\n";
        }
        fs::permissions(tools / "gio", fs::perms::owner_all);
        messages.clear();
        ::setenv("PATH", tools.c_str(), 1);
        Command(TFormMain::ID_miFeedback);
        ::setenv("PATH", saved.c_str(), 1);
        ASSERT_TRUE(maintest::PumpUntil([&] { return fs::exists(ran) && fs::file_size(ran) > 0; })) << exitCode;
        if (exitCode != 0) {
            ASSERT_TRUE(maintest::PumpUntil([&] { return !messages.empty(); }));
            EXPECT_EQ(messages[0].rfind("The feedback page could not be opened", 0), 0u) << messages[0];
            EXPECT_NE(messages[0].find("product-feedback?product=Quorvel&version="), std::string::npos);
        } else {
            maintest::PumpUntil([] { return false; }, 500);  // the opener's end has been seen
            EXPECT_TRUE(messages.empty()) << messages.front();
        }
    }
}

// Backup/Restore Network offers "backups/Quorvel.bkp" in the hosted
// server's working folder, and Backup takes that name as it is.
TEST_F(FirstHour, TheNetworkBackupTakesItsDefaultName) {
    std::string offered, told;
    ASSERT_TRUE(maintest::PumpUntil([&] { return form->GetMenuBar()->IsEnabled(TFormMain::ID_miBackup); }));
    const bool closed = RunBackupWindow([&](TFormBackup& backup) {
        offered = backup.EditFilename->GetValue().utf8_string();
        backup.ShowMessage = [&](const std::string& text, unsigned) {
            told = text;
            return 1;
        };
        EXPECT_TRUE(test::Screenshot(&backup, "network_backup_default"));
        test::Click(backup.BtnBackup);
    });
    const std::string expected =
        (fs::path(form->Logic().MirexServer.WorkingDirectory()) / "backups" / "Quorvel.bkp").string();
    EXPECT_EQ(offered, expected);
    EXPECT_TRUE(closed);
    EXPECT_EQ(told, "Network backed up to " + expected);
    EXPECT_TRUE(fs::exists(expected));
}

// A restore of the network ends the link: the Clock/Program page comes to
// the front, the Monitor and Collect pages are disabled and the Collect page
// no longer shows the areas of the logger it left; Start does nothing there.
// A new link shows the logger again.
TEST_F(FirstHour, ARestoreLeavesNoPageLiveOnTheOldLink) {
    // Backup, then Restore; every question is answered Yes.
    auto backupWindow = [&](bool restore) {
        return RunBackupWindow([&](TFormBackup& backup) {
            backup.ShowMessage = [](const std::string&, unsigned) { return 6; };
            test::Click(restore ? backup.BtnRestore : backup.BtnBackup);
        });
    };
    ASSERT_TRUE(maintest::PumpUntil([&] { return form->GetMenuBar()->IsEnabled(TFormMain::ID_miBackup); }));
    ASSERT_TRUE(backupWindow(false));

    app.Connect("Hilltop");
    ASSERT_FALSE(HasFatalFailure());
    // "Disconnect" is longer than "Connect": no button went behind the arrow.
    test::Pump();
    form->GetToolBar()->InvalidateBestSize();
    EXPECT_LE(form->GetToolBar()->GetBestSize().x, form->GetToolBar()->GetSize().x);
    form->Logic().States().ShowPage(2);
    test::Pump();
    ASSERT_EQ(form->PageControl->GetSelection(), 2);
    ASSERT_TRUE(form->PageControl->GetPage(2)->IsEnabled());
    ASSERT_TRUE(form->FormCollect->gbFS1->IsShown());
    ASSERT_TRUE(form->FormCollect->BtnCollect->IsEnabled());

    ASSERT_TRUE(backupWindow(true));
    test::Pump();
    EXPECT_EQ(form->Logic().States().ConnState(), TConnectionState::csDisconnected);
    EXPECT_EQ(form->PageControl->GetSelection(), 0);
    EXPECT_TRUE(form->PageControl->GetPage(0)->IsEnabled());
    EXPECT_FALSE(form->PageControl->GetPage(1)->IsEnabled());
    EXPECT_FALSE(form->PageControl->GetPage(2)->IsEnabled());
    TCollectTab& collect = form->FormCollect->Logic();
    EXPECT_FALSE(form->FormCollect->gbFS1->IsShown());
    EXPECT_EQ(form->FormCollect->lvTables->GetItemCount(), 0);
    ASSERT_TRUE(collect.CurrLgr.empty());
    collect.BtnCollectClick();
    EXPECT_FALSE(collect.CollectingData());
    EXPECT_TRUE(test::Screenshot(form, "main_window_after_restore"));

    // The link made again: the Collect page is the logger's once more.
    app.Connect("Hilltop");
    ASSERT_FALSE(HasFatalFailure());
    form->Logic().States().ShowPage(2);
    test::Pump();
    EXPECT_TRUE(form->PageControl->GetPage(2)->IsEnabled());
    EXPECT_EQ(collect.CurrLgr, "Hilltop");
    EXPECT_TRUE(form->FormCollect->gbFS1->IsShown());
}

// The terminal stays beside the main window: the main window still works
// while it streams, and closing the main window closes the terminal too.
TEST_F(FirstHour, TheTerminalStreamsBesideTheMainWindowThatStillCloses) {
    Command(TFormMain::ID_miTerminal);
    TTerminalForm* terminal = form->TerminalDialog().Form();
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(terminal->IsShown());
    EXPECT_FALSE(terminal->IsModal());
    EXPECT_TRUE(form->IsEnabled());
    ASSERT_TRUE(maintest::PumpUntil([&] { return terminal->PortComboBox->FindString("Weir") != wxNOT_FOUND; }));
    terminal->PortComboBox->SetStringSelection("Weir");
    wxCommandEvent choose(wxEVT_CHOICE, terminal->PortComboBox->GetId());
    choose.SetEventObject(terminal->PortComboBox);
    choose.SetInt(terminal->PortComboBox->GetSelection());
    terminal->PortComboBox->GetEventHandler()->ProcessEvent(choose);
    test::Click(terminal->StartButton);
    auto text = [&] { return qel::platform::codepage::utf16_to_utf8(terminal->Memo.getText()); };
    ASSERT_TRUE(maintest::PumpUntil([&] { return terminal->EmulatorActive && text().find("Weir>") != std::string::npos; }));
    for (char ch : std::string("DATA 200\r")) test::TypeChar(terminal->Console, wxChar(ch));
    ASSERT_TRUE(maintest::PumpUntil([&] { return text().find("Sending 200 lines") != std::string::npos; }));
    // The stand-in's clock moves on: the first lines stream.
    ASSERT_TRUE(maintest::PumpUntil([&] {
        qel::mirex::library_server().advance_clock(100);
        return text().find("3,13.3,OK") != std::string::npos;
    }));
    // A second click brings the same window forward.
    Command(TFormMain::ID_miTerminal);
    EXPECT_EQ(form->TerminalDialog().Form(), terminal);
    test::Pump();
    EXPECT_TRUE(test::Screenshot(terminal, "terminal_beside_main"));

    EXPECT_TRUE(app.Close());
}

}  // namespace
}  // namespace quorvel
