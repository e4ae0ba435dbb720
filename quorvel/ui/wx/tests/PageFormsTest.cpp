// The Collect page, its results window, the Clock/Program groups, the
// maximum-time, computer-address and Options windows under Xvfb: real
// widgets driven by synthetic events, against the in-process stand-in.
#include "quorvel/ui/PageForms.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelMessageDialog.h"
#include "quorvel/frame/ProgressDialogs.h"

#include "qel/platform/mirex_standin_stations.h"
#include "qel/platform/window_manager_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using namespace quorvel;

std::string ReadFileText(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
using netmaptest::Rig;

void PfCheck(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

TEST(CollectPageWindow, AllDataOfTwoTablesFillsTheResultsWindow) {
    Rig rig;
    TCollectAreaManager mgr;
    TDataCollector dc;
    mgr.SetServerConnection(&rig.conn);
    mgr.SetMonitorSettings(true);
    dc.SetServerConnection(&rig.conn);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Collect Data", wxDefaultPosition, wxSize(760, 420));
    auto* page = new TFormCollect(frame, mgr, dc);
    page->ModalActivity = false;  // the test's loop runs the collection
    TMemIniFile ini((rig.work / "Weir.ini").string());
    page->Logic().LoggerIni = &ini;
    std::vector<std::string> messages;
    std::vector<int> events;
    page->MessageHook = [&](const std::string& t) { messages.push_back(t); };
    page->ConfirmHook = [](const std::string&) { return true; };
    page->Logic().OnCollectEvent = [&](const std::string&, int code) { events.push_back(code); };
    frame->Show();
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] {
        return mgr.GetCollectAreas("Weir") == "Hourly\nPublic\nStatus\nInlocs\n" && mgr.GetDataFileOption("Weir", "Status") == 2 &&
               dc.GetStationType("Weir") != 0;
    }));
    ini.WriteInteger("DataCollection", "colWidths0", 150);
    page->Logic().Initialize("Weir", TOvsDevType(32), rig.work.string());
    page->Logic().PageShown(2);
    test::Pump();
    ASSERT_EQ(page->lvTables->GetItemCount(), 4);
    // The logger's column widths; the last column fills the list.
    EXPECT_EQ(page->lvTables->GetColumnWidth(0), 150);
    EXPECT_GE(page->lvTables->GetColumnWidth(0) + page->lvTables->GetColumnWidth(1),
              page->lvTables->GetClientSize().x - 4);
    EXPECT_EQ(page->lvTables->GetItemText(0), "Hourly");
    EXPECT_TRUE(page->BtnCollect->IsEnabled());
    EXPECT_FALSE(page->gbFS1->IsShown());

    // Change the first table's file through the button, uncheck the third row, "All data".
    page->SaveFileHook = [&](const std::string& title, const std::string&) -> std::optional<std::string> {
        EXPECT_EQ(title, "Select an Output File for Hourly");
        return (rig.work / "hourly.dat").string();
    };
    test::Click(page->BtnChangeFile);
    EXPECT_EQ(messages, std::vector<std::string>{"You must first highlight a table."});
    page->lvTables->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    test::Pump();
    test::Click(page->BtnChangeFile);
    EXPECT_EQ(page->lvTables->GetItemText(0, 1), (rig.work / "hourly.dat").string());
    // The list's pop-up menu does the same.
    page->SaveFileHook = [&](const std::string&, const std::string&) -> std::optional<std::string> {
        return (rig.work / "hourly2.dat").string();
    };
    page->PopupHook = [](wxMenu& menu) {
        EXPECT_EQ(menu.GetLabelText(TFormCollect::ID_ChangeFileName1), "Change Table's Output File...");
        return int(TFormCollect::ID_ChangeFileName1);
    };
    wxContextMenuEvent popup(wxEVT_CONTEXT_MENU, page->lvTables->GetId());
    popup.SetEventObject(page->lvTables);
    page->lvTables->GetEventHandler()->ProcessEvent(popup);
    EXPECT_EQ(page->lvTables->GetItemText(0, 1), (rig.work / "hourly2.dat").string());
    page->SaveFileHook = [&](const std::string&, const std::string&) -> std::optional<std::string> {
        return (rig.work / "hourly.dat").string();
    };
    test::Click(page->BtnChangeFile);
    EXPECT_EQ(page->lvTables->GetItemText(0, 1), (rig.work / "hourly.dat").string());
    page->lvTables->CheckItem(1, false);  // Inlocs
    page->lvTables->CheckItem(3, false);  // Status
    page->rbAllData->SetValue(true);
    messages.clear();
    test::Click(page->BtnCollect);
    EXPECT_FALSE(page->BtnCollect->IsEnabled());
    ASSERT_TRUE(rig.Until([&] { return !page->Logic().CollectingData(); }, 30000));
    test::Pump();
    EXPECT_FALSE(page->ActivityDialog.Visible()) << "the activity window closes with the collection";
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(events, (std::vector<int>{1, 2}));

    TFormDetails* details = page->Details();
    ASSERT_TRUE(details->IsShown());
    EXPECT_EQ(GetHelpContext(details), 225);  // F1
    {
        // Centred on the screen.
        const wxRect screen = wxDisplay(0u).GetGeometry(), r = details->GetScreenRect();
        EXPECT_NEAR(r.x + r.width / 2, screen.x + screen.width / 2, 40);
    }
    ASSERT_EQ(details->lvTables->GetItemCount(), 2);
    EXPECT_EQ(details->lvTables->GetItemText(0), "Hourly");
    EXPECT_EQ(details->lvTables->GetItemText(0, 1), (rig.work / "hourly.dat").string());
    EXPECT_EQ(details->lvTables->GetItemText(1, 2), "Overwrite Existing File");
    // The page asked for the long header: the results show the files' format.
    EXPECT_EQ(details->lvTables->GetItemText(1, 3), "ASCII Table Data, Long Header (TQA5)");
    EXPECT_FALSE(details->stCancelled->IsShown());
    EXPECT_NE(details->stNumValues->GetLabel(), "0");
    // Every text whole in its column, the window inside the screen's work area.
    for (long i = 0; i < details->lvTables->GetItemCount(); ++i)
        for (int c = 0; c < details->lvTables->GetColumnCount(); ++c)
            EXPECT_LE(details->lvTables->GetTextExtent(details->lvTables->GetItemText(i, c)).x,
                      details->lvTables->GetColumnWidth(c))
                << details->lvTables->GetItemText(i, c);
    EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(details->GetScreenRect()));
    EXPECT_TRUE(details->ViewButton->IsEnabled());
    EXPECT_TRUE(std::filesystem::file_size(rig.work / "hourly.dat") > 0);
    EXPECT_TRUE(TMemIniFile(ini.FileName()).ReadBool("DataCollection", "DataCollected", false));
    test::Screenshot(frame, "collect_page");
    // No window manager stacks the windows under Xvfb: the results go beside the page.
    details->Move(frame->GetScreenRect().GetBottomLeft() + wxPoint(0, 40));
    test::Screenshot(details, "collection_results");

    // Every column of the results shows whole, caption and all.
    int columnsWidth = 0;
    for (int c = 0; c < details->lvTables->GetColumnCount(); ++c) columnsWidth += details->lvTables->GetColumnWidth(c);
    EXPECT_LE(columnsWidth, details->lvTables->GetClientSize().x);

    // Without the viewer program the desktop's opener takes the selected
    // file; when there is none, a box with OK alone names the file and the
    // missing viewer (it came with Yes and No).
    page->Logic().Results.ViewerPath = [] { return std::string("/nonexistent/Pembrix"); };
    const std::string hourly = (rig.work / "hourly.dat").string();
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    const auto tools = rig.work / "desktop-tools";
    std::filesystem::create_directories(tools);
    auto fakeOpener = [&](int exitCode) {
        std::ofstream(tools / "gio") << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << (tools / "args").string()
                                     << ".tmp\" && /bin/mv \"" << (tools / "args").string() << ".tmp\" \""
                                     << (tools / "args").string() << "\"\nexit " << exitCode << "\n";
        std::filesystem::permissions(tools / "gio", std::filesystem::perms::owner_all);
        std::filesystem::remove(tools / "args");
    };
    ::setenv("PATH", tools.c_str(), 1);
    details->lvTables->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fakeOpener(0);
    std::vector<std::string> viewMessages;
    auto showBox = page->Logic().Results.ShowMessage;
    page->Logic().Results.ShowMessage = [&](const std::string& t) { viewMessages.push_back(t); };
    test::Click(details->ViewButton);
    ASSERT_TRUE(rig.Until([&] { return std::filesystem::exists(tools / "args"); }));
    EXPECT_EQ(ReadFileText(tools / "args"), "open|--|" + hourly + "|");
    rig.Settle(300);
    EXPECT_TRUE(viewMessages.empty());
    // An opener that finds no program for the file: the message comes when it ends.
    const std::string missing = "Unable to open the file " + hourly +
                                ". The data file viewer /nonexistent/Pembrix is not installed, and the desktop has "
                                "no program that opens this file.";
    fakeOpener(2);
    test::Click(details->ViewButton);
    ASSERT_TRUE(rig.Until([&] { return !viewMessages.empty(); }));
    EXPECT_EQ(viewMessages, std::vector<std::string>{missing});
    page->Logic().Results.ShowMessage = showBox;
    // No opener at all: the box at once.
    std::filesystem::remove(tools / "gio");
    std::vector<wxString> boxButtons;
    wxString boxText;
    details->CallAfter([&] {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* box = dynamic_cast<TQelMessageForm*>(top);
            if (!box || !box->IsModal()) continue;
            boxText = box->Message->GetLabel();
            std::vector<wxWindow*> todo{box};
            while (!todo.empty()) {
                wxWindow* w = todo.back();
                todo.pop_back();
                if (auto* b = dynamic_cast<wxButton*>(w)) boxButtons.push_back(b->GetLabel());
                for (wxWindow* child : w->GetChildren()) todo.push_back(child);
            }
            test::Screenshot(box, "collection_results_no_viewer");
            box->EndModal(wxID_CANCEL);
        }
    });
    test::Click(details->ViewButton);
    ::setenv("PATH", savedPath.c_str(), 1);
    boxText.Replace("\n", " ");  // wrapped at half the screen's width
    EXPECT_EQ(boxText, wxString::FromUTF8(missing));
    EXPECT_EQ(boxButtons, std::vector<wxString>{"OK"});

    // The header sorts descending on a second click; OK empties and closes.
    wxListEvent col(wxEVT_LIST_COL_CLICK, details->lvTables->GetId());
    col.m_col = 0;
    details->lvTables->GetEventHandler()->ProcessEvent(col);
    details->lvTables->GetEventHandler()->ProcessEvent(col);
    EXPECT_EQ(details->lvTables->GetItemText(0), "Public");
    test::Click(details->OKButton);
    EXPECT_FALSE(details->IsShown());
    EXPECT_EQ(details->lvTables->GetItemCount(), 0);

    // A cancelled collection: the window says so under the count, and a
    // file that was never written is named as such.
    TCollectResults& results = page->Logic().Results;
    results.Clear();
    results.Cancelled = true;
    results.NumValues = 0;
    results.AddFileInfo("Public", (rig.work / "never.dat").string(), 2, 3, 3, false);
    details->ShowResults();
    test::Pump();
    ASSERT_TRUE(details->stCancelled->IsShown());
    EXPECT_EQ(details->stCancelled->GetLabel(), "Collection aborted.");
    EXPECT_EQ(details->stNumValues->GetLabel(), "0");
    EXPECT_EQ(details->lvTables->GetItemText(0, 1), wxString::FromUTF8("Not written: the collection was cancelled. (" +
                                                                       (rig.work / "never.dat").string() + ")"));
    EXPECT_FALSE(details->ViewButton->IsEnabled());
    test::Screenshot(details, "collection_results_cancelled");
    test::Click(details->OKButton);
    EXPECT_FALSE(details->IsShown());

    // A very long file name: the window stays within the screen and the
    // file name column gives way, so the Output Format column stays whole.
    results.Clear();
    results.Cancelled = false;
    results.AddFileInfo("Public", (rig.work / (std::string(180, 'x') + ".dat")).string(), 1, 3, 3, false);
    details->ShowResults();
    test::Pump();
    const int screen = wxGetDisplaySize().x;
    EXPECT_LE(details->GetSize().x, screen * 9 / 10 + 1);
    int right = 0;
    for (int c = 0; c < details->lvTables->GetColumnCount(); ++c) right += details->lvTables->GetColumnWidth(c);
    EXPECT_LE(right, details->lvTables->GetClientSize().x);
    EXPECT_GE(details->lvTables->GetColumnWidth(3),
              details->lvTables->GetTextExtent(details->lvTables->GetItemText(0, 3)).x);
    test::Screenshot(details, "collection_results_long_name");
    test::Click(details->OKButton);

    // A column the user sizes keeps its width in the logger's ini file.
    page->lvTables->SetColumnWidth(0, 120);
    wxListEvent drag(wxEVT_LIST_COL_END_DRAG, page->lvTables->GetId());
    drag.m_col = 0;
    drag.SetEventObject(page->lvTables);
    page->lvTables->GetEventHandler()->ProcessEvent(drag);
    test::Pump();
    page->Logic().finalize();
    EXPECT_EQ(TMemIniFile(ini.FileName()).ReadInteger("DataCollection", "colWidths0", 0), 120);

    // An array-based logger: the final-storage groups with their "..."
    // buttons wide enough for their caption.
    ASSERT_TRUE(rig.Until([&] { return !mgr.GetCollectAreas("Hilltop").empty(); }));
    page->Logic().Initialize("Hilltop", TOvsDevType(20), rig.work.string());
    frame->Layout();
    test::Pump();
    ASSERT_TRUE(page->gbFS1->IsShown());
    for (wxButton* browse : {page->BtnBrowseFS1, page->BtnBrowseFS2})
        EXPECT_GE(browse->GetSize().x, browse->GetBestSize().x);
    frame->Destroy();
    test::Pump();
}

// Where a window manager runs, the results window opens centred on the
// screen (not at the screen's corner, where it was made), whole inside the
// work area, also for a long file name.
TEST(ResultsWindowUnderAWindowManager, OpensCentredOnTheScreen) {
    if (qel::platform::testing::rerun_under_window_manager()) return;
    auto* owner = new wxFrame(nullptr, wxID_ANY, "Quorvel", wxPoint(40, 40), wxSize(700, 480));
    owner->Show();
    TCollectResults results;
    results.AddFileInfo("Hourly", "/home/field/data/hourly.dat", 3, 3, 3, false);
    results.AddFileInfo("Public", "/home/field/data/" + std::string(120, 'x') + ".dat", 2, 3, 3, false);
    auto* details = new TFormDetails(owner, results);
    auto active = std::make_shared<bool>(false);
    details->Bind(wxEVT_ACTIVATE, [active](wxActivateEvent& e) {
        e.Skip();
        *active = *active || e.GetActive();
    });
    details->ShowResults();
    const wxRect area = wxDisplay(0u).GetClientArea();
    const auto centred = [&] {
        const wxRect r = details->GetScreenRect();
        return std::abs(r.x + r.width / 2 - (area.x + area.width / 2)) <= 40 &&
               std::abs(r.y + r.height / 2 - (area.y + area.height / 2)) <= 40;
    };
    // The window manager activates the window once it is on screen; its
    // place settles with the decorations.
    const wxLongLong until = wxGetLocalTimeMillis() + 30000;
    while (!(*active && centred()) && wxGetLocalTimeMillis() < until) test::Pump(1);
    const wxRect r = details->GetScreenRect();
    EXPECT_TRUE(centred()) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    EXPECT_TRUE(area.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    test::Screenshot(details, "collection_results_window_manager");
    details->Destroy();
    owner->Destroy();
    test::Pump();
}

TEST(ClockProgramWindow, ClocksTickAndPauseStopsThem) {
    Rig rig;
    TStationTools tools;
    tools.SetServerConnection(&rig.conn);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Clock/Program", wxDefaultPosition, wxSize(420, 420));
    auto* panel = new TClockProgramPanel(frame, tools);
    bool connected = false;
    panel->Logic().CurrLgr = "Weir";
    panel->Logic().CurrLgrType = TOvsDevType(32);
    panel->Logic().IsConnected = [&] { return connected; };
    panel->updateProgramButtons();
    frame->Show();
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return tools.Station("Weir") != nullptr; }));
    ASSERT_TRUE(tools.ConnectToStation("Weir", false));
    rig.Settle(100);
    connected = true;
    panel->Logic().ApplyClockTimer();
    ASSERT_TRUE(rig.Until([&] { return !panel->StaticLgrTime->GetLabel().empty(); }, 4000));
    EXPECT_FALSE(panel->StaticPCTime->GetLabel().empty());
    EXPECT_FALSE(panel->BtnAssociate->IsShown());  // table-based logger
    // Weir runs Pump.qpa, the program its files show running.
    EXPECT_TRUE(rig.Until([&] {
        panel->Logic().ShowCurrentProgram();
        return panel->stProgram->GetLabel() == "Pump.qpa";
    })) << panel->stProgram->GetLabel();
    test::Pump();
    test::Screenshot(frame, "clock_program");

    PfCheck(panel->cbClockPaused, true);
    EXPECT_FALSE(panel->Logic().StnClkTimer.Enabled());
    PfCheck(panel->cbClockPaused, false);
    EXPECT_TRUE(panel->Logic().StnClkTimer.Enabled());
    frame->Destroy();
    test::Pump();
}

// The program group's buttons: Retrieve 8 pixels below Send, Associate
// (array-based loggers only) 8 below Retrieve, the group's edge 8 below the
// last button and never less than two buttons below Send's top.
TEST(ClockProgramWindow, ProgramButtonsStandWhereTheGroupPlacesThem) {
    Rig rig;
    TStationTools tools;
    struct Case {
        int type;
        bool associate;
        const char* shot;
    };
    for (const Case c :
         {Case{32, false, "clock_program_buttons_table"}, Case{20, true, "clock_program_buttons_array"}}) {
        SCOPED_TRACE(c.type);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Clock/Program", wxDefaultPosition, wxSize(420, 460));
        auto* panel = new TClockProgramPanel(frame, tools);
        panel->Logic().CurrLgrType = TOvsDevType(c.type);
        panel->updateProgramButtons();
        frame->Show();
        wxWindow* group = panel->BtnSend->GetParent();
        auto below = [](const wxRect& upper, const wxRect& lower) { return lower.GetTop() - (upper.GetBottom() + 1); };
        const auto placed = [&] {
            const wxRect s = panel->BtnSend->GetScreenRect(), r = panel->BtnRetrieve->GetScreenRect();
            return s.height > 0 && below(s, r) == 8;
        };
        ASSERT_TRUE(rig.Until(placed, 2000))
            << below(panel->BtnSend->GetScreenRect(), panel->BtnRetrieve->GetScreenRect());
        const wxRect sendRect = panel->BtnSend->GetScreenRect(), retrieve = panel->BtnRetrieve->GetScreenRect();
        EXPECT_EQ(panel->BtnAssociate->IsShown(), c.associate);
        wxRect last = retrieve;
        if (c.associate) {
            const wxRect associate = panel->BtnAssociate->GetScreenRect();
            EXPECT_EQ(below(retrieve, associate), 8);
            last = associate;
        }
        // The group's own frame, from its place in the panel.
        const wxRect box(panel->ClientToScreen(group->GetPosition()), group->GetSize());
        // 8 pixels to the group's edge; GTK's frame line around the box's
        // children may take one of them.
        EXPECT_GE(box.GetBottom() - last.GetBottom(), 7);
        EXPECT_LE(box.GetBottom() - last.GetBottom(), 8);
        EXPECT_GE(box.GetBottom() + 1, sendRect.GetTop() + 2 * sendRect.height + 8);
        // Nothing of the buttons is cut off by the group or the window.
        for (wxButton* b : {panel->BtnSend, panel->BtnRetrieve, panel->BtnAssociate})
            if (b->IsShown()) {
                EXPECT_TRUE(box.Contains(b->GetScreenRect())) << b->GetName();
                EXPECT_GE(b->GetSize().x, b->GetBestSize().x) << b->GetName();
            }
        EXPECT_TRUE(frame->GetScreenRect().Contains(box));
        test::Screenshot(frame, c.shot);
        frame->Destroy();
        test::Pump();
    }
}

// Send Program shows the "Action in progress" window, whose Cancel stops
// the send; Retrieve Program shows its wait message with Cancel until the
// program has come.
TEST(ClockProgramWindow, SendShowsTheActivityWindowAndRetrieveItsWaitMessage) {
    Rig rig;
    TStationTools tools;
    tools.SetServerConnection(&rig.conn);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Clock/Program", wxDefaultPosition, wxSize(420, 420));
    auto* panel = new TClockProgramPanel(frame, tools);
    panel->ModalActivity = false;  // the test's loop runs the send
    std::vector<std::string> messages;
    panel->MessageHook = [&](const std::string& t) { messages.push_back(t); };
    panel->ConfirmHook = [](const std::string&) { return true; };
    const std::filesystem::path program = rig.work / "pump.dld", retrieved = rig.work / "back.dld";
    std::ofstream(program) << "program bytes";
    std::vector<std::filesystem::path> files = {program, retrieved};
    panel->FileHook = [&](const std::string&, const std::string&) -> std::optional<std::string> {
        const std::string f = files.front().string();
        files.erase(files.begin());
        return f;
    };
    panel->Logic().CurrLgr = "Weir";
    panel->Logic().CurrLgrType = TOvsDevType(32);
    panel->Logic().IsConnected = [] { return true; };
    frame->Show();
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return tools.Station("Weir") != nullptr; }));
    ASSERT_TRUE(tools.ConnectToStation("Weir", false));
    rig.Settle(100);

    EXPECT_EQ(qel::mirex::hold_program_sends(rig.stand(), "Weir", true), 0u);
    test::Click(panel->BtnSend);
    ASSERT_TRUE(rig.Until([&] { return panel->ActivityDialog.Visible(); }));
    TFormActivity* activity = panel->ActivityDialog.Window();
    EXPECT_EQ(activity->GetTitle(), "File Send");
    EXPECT_EQ(activity->stAction->GetLabel(), "Sending pump.dld to Weir");
    EXPECT_TRUE(activity->CancelButton->IsShown());
    // The held send has reported half its bytes.
    ASSERT_TRUE(rig.Until([&] { return activity->ProgressLabel->GetLabel().Contains("bytes have been transferred"); }));
    test::Pump();
    test::Screenshot(activity, "clock_program_send");
    test::Click(activity->CancelButton);
    ASSERT_TRUE(rig.Until([&] { return !panel->Logic().downloading; }));
    EXPECT_FALSE(panel->ActivityDialog.Visible());
    EXPECT_TRUE(messages.empty()) << messages.front();  // a stopped send tells nothing
    qel::mirex::hold_program_sends(rig.stand(), "Weir", false);

    ASSERT_TRUE(qel::mirex::set_station_program(rig.stand(), "Weir", {"pump.dld", {'p', 'u', 'm', 'p'}}));
    std::vector<bool> mainEnabled;
    panel->EnableMainWindowHook = [&](bool enabled) { mainEnabled.push_back(enabled); };
    test::Click(panel->BtnRetrieve);
    EXPECT_EQ(mainEnabled, std::vector<bool>{false});  // the main window waits with the message
    ASSERT_TRUE(panel->RetrieveMessage.Showing());
    EXPECT_EQ(panel->RetrieveMessage.Msg().rfind("Retrieving program from Weir.\r\nPlease wait...\r\n", 0), 0u);
    // The message stays its second; the outcome is told once it has gone.
    bool shownWhileWaiting = false;
    ASSERT_TRUE(rig.Until(
        [&] {
            shownWhileWaiting = shownWhileWaiting || (!messages.empty() && panel->RetrieveMessage.Showing());
            return !messages.empty();
        },
        3000));
    EXPECT_FALSE(shownWhileWaiting);
    EXPECT_FALSE(panel->RetrieveMessage.Showing());
    EXPECT_EQ(messages.front(), "The program was retrieved from the station.");
    EXPECT_EQ(mainEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(ReadFileText(retrieved), "pump");
    frame->Destroy();
    test::Pump();
}

TEST(MaxTimeWindow, OpensCountsAndResetFiresStayConnected) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Quorvel");
    frame->Show();
    TMaxTimeModel model;
    auto* form = new TFormMaxTime(frame, model);
    TLinkTimeWatch watch(model);
    int stays = 0;
    watch.StayConnected = [&] { ++stays; };
    watch.LinkTimeRemainingChanged(75000);
    EXPECT_FALSE(form->IsShown());
    watch.LinkTimeRemainingChanged(60000);
    // The count-down runs on the real clock; it is the model's own test's.
    // Held here, the window shows the count it was given however slowly the
    // machine pumps.
    model.Timer.SetEnabled(false);
    test::Pump();
    ASSERT_TRUE(form->IsShown());
    EXPECT_EQ(form->EditSeconds->GetValue(), "60");
    test::Screenshot(form, "max_time");
    test::Click(form->BtnReset);
    EXPECT_FALSE(form->IsShown());
    EXPECT_EQ(stays, 1);
    frame->Destroy();
    test::Pump();
}

TEST(SmallWindows, ChangeAddressTakesTheTypedAddress) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Quorvel");
    frame->Show();
    auto* address = new TFormChangeAddress(frame);
    address->addressEdit->ChangeValue("4094");
    address->CentreOnScreen();
    address->Show();
    test::Pump(20);
    EXPECT_EQ(ParseComputerAddress(address->GetNewAddress()), 4094);
    EXPECT_EQ(GetHelpContext(address), 460);  // F1
    test::Screenshot(address, "change_address");
    address->Hide();
    frame->Destroy();
    test::Pump();
}

TEST(SmallWindows, OptionsIntervalFollowsItsCheckBox) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Quorvel");
    frame->Show();
    auto* options = new TFormOptions(frame);
    TAppOptions o;
    o.StatusOnInterval = false;
    o.StatusInterval = 90000;
    options->SetValues(o);
    options->CentreOnScreen();
    options->Show();
    test::Pump(20);
    EXPECT_FALSE(options->ipStatus->IsEnabled());
    PfCheck(options->cbInterval, true);
    EXPECT_TRUE(options->ipStatus->IsEnabled());
    TAppOptions back = options->Values();
    EXPECT_TRUE(back.StatusOnInterval);
    EXPECT_EQ(back.StatusInterval, 90000u);
    EXPECT_TRUE(back.StatusOnProgram);
    EXPECT_EQ(GetHelpContext(options), 20);  // F1
    test::Screenshot(options, "options");
    options->Hide();
    frame->Destroy();
    test::Pump();
}

}  // namespace
