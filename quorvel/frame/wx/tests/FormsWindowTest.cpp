// The form base on real windows: the after-show event fires once across
// hide and show, the help key on a control opens the nearest context, size
// information round-trips through a form, and the message box answers with
// the button pressed.
#include "WxTestSupport.h"

#include "quorvel/client/QelDebug.h"
#include "quorvel/frame/QelForms.h"
#include "quorvel/frame/QelMessageDialog.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "qel/platform/window_manager_run.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/html/helpdata.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

using namespace quorvel;
using quorvel::test::Pump;

namespace {

class DemoForm : public TQelForm {
public:
    explicit DemoForm(long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
        : TQelForm(nullptr, "DemoForm", "Demo", wxSize(300, 200), style) {
        panel = new wxPanel(this, wxID_ANY, {0, 0}, {300, 150}, wxTAB_TRAVERSAL, "pnlMain");
        edit = new wxTextCtrl(panel, wxID_ANY, "", {10, 10}, {120, -1}, 0, wxDefaultValidator, "edtName");
        button = new wxButton(panel, wxID_ANY, "Go", {10, 50}, wxDefaultSize, 0, wxDefaultValidator, "btnGo");
        TranslateTexts();
    }
    wxPanel* panel;
    wxTextCtrl* edit;
    wxButton* button;
};

// The X server answers a resize in its own time: a test that sizes a window
// twice waits for each size to arrive, or the first answer, coming late,
// undoes the second.
bool PumpUntilSize(wxWindow* w, const wxSize& size) {
    for (int i = 0; i < 500 && w->GetSize() != size; ++i) {
        Pump(1);
        wxMilliSleep(10);
    }
    return w->GetSize() == size;
}

void sendHelp(wxWindow* w) {
    wxHelpEvent ev(wxEVT_HELP, w->GetId(), wxDefaultPosition, wxHelpEvent::Origin_Keyboard);
    ev.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ev);
}

}  // namespace

TEST(QelFormWindow, AfterFormShowFiresOnceAcrossHideAndShow) {
    auto* form = new DemoForm;
    EXPECT_TRUE(form->isMainform()) << "the first form of the process is the main form";
    int fired = 0;
    form->OnAfterFormShow() = [&](void* sender) {
        EXPECT_EQ(sender, form);
        ++fired;
    };
    form->Show();
    EXPECT_EQ(fired, 0) << "posted after the show is processed";
    Pump();
    form->Hide();
    Pump();
    form->Show();
    Pump();
    EXPECT_EQ(fired, 1);
    auto* second = new DemoForm;
    EXPECT_FALSE(second->isMainform());
    second->Destroy();
    form->Destroy();
    Pump();
}

// Bringing a window to the front restores a minimized one and raises it;
// a hidden window is not shown by it.
TEST(QelFormWindow, ForegroundRestoresButDoesNotShowAHiddenWindow) {
    auto* form = new DemoForm;
    ForceForegroundWindow(form);
    Pump();
    EXPECT_FALSE(form->IsShown());
    form->Show();
    Pump();
    form->Iconize(true);
    Pump();
    ForceForegroundWindow(form);
    Pump();
    EXPECT_FALSE(form->IsIconized());
    EXPECT_TRUE(form->IsShown());
    form->Destroy();
    Pump();
}

TEST(QelFormWindow, HelpKeyOpensTheNearestContext) {
    auto* form = new DemoForm;
    std::vector<std::pair<int, std::string>> asked;
    QelHelpHandler = [&](int, int context, const std::string& keyword) { asked.emplace_back(context, keyword); };
    std::vector<std::string> traces;
    SetDebugTraceSink([&](std::string_view, std::string_view line) { traces.emplace_back(line); });
    SetHelpContext(form->panel, 261);
    SetHelpKeyword(form->button, "Sending programs");
    form->Show();
    Pump();
    sendHelp(form->edit);
    sendHelp(form->button);
    SetHelpContext(form->panel, 0);
    sendHelp(form->edit);
    ASSERT_EQ(asked.size(), 2u) << "no context found: nothing happens";
    EXPECT_EQ(asked[0], (std::pair<int, std::string>{261, ""}));
    EXPECT_EQ(asked[1], (std::pair<int, std::string>{0, "Sending programs"}));
    // Each request is traced: the window asked about, the context and the
    // keyword found.
    SetDebugTraceSink(nullptr);
    auto traced = [&](const std::string& start) {
        return std::count_if(traces.begin(), traces.end(),
                             [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(traced("WMHelp"), 3);
    EXPECT_EQ(traced("iContextType = HELPINFO_WINDOW, hItemHandle ="), 3);
    EXPECT_EQ(traced("contextID =261"), 1);
    EXPECT_EQ(traced("helpKeyword="), 3);  // the keyword itself is redacted as a key's value
    EXPECT_EQ(traced("control = nil"), 1);
    QelHelpHandler = nullptr;
    form->Destroy();
    Pump();
}

TEST(QelFormWindow, SizeInfoThroughARealForm) {
    auto* form = new DemoForm;
    form->Show();
    Pump();
    form->SetSize(40, 60, 420, 330);
    ASSERT_TRUE(PumpUntilSize(form, wxSize(420, 330)));
    TMemIniFile ini;
    form->inifile = &ini;
    form->SaveSizeInfo("Demo");
    EXPECT_EQ(ini.ReadInteger("Demo", "width", 0), 420);
    EXPECT_EQ(ini.ReadInteger("Demo", "WindowState", -1), 0);
    form->SetSize(0, 0, 250, 150);
    ASSERT_TRUE(PumpUntilSize(form, wxSize(250, 150)));
    form->LoadSizeInfo("Demo");
    EXPECT_TRUE(PumpUntilSize(form, wxSize(420, 330))) << form->GetSize().x << "x" << form->GetSize().y;

    auto* fixed = new DemoForm(wxCAPTION | wxSYSTEM_MENU);
    TMemIniFile ini2;
    fixed->SaveSizeInfo(&ini2, "Fixed");
    EXPECT_FALSE(ini2.ValueExists("Fixed", "width")) << "a fixed border writes no size";
    fixed->Destroy();
    form->Destroy();
    Pump();
}

// A window whose place was never stored opens over its owner, and the
// place it got is the one saved; a stored place is kept.
TEST(QelFormWindow, AWindowWithoutAStoredPlaceOpensOverItsOwner) {
    auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(300, 200), wxSize(600, 400));
    owner->Show();
    Pump();
    auto* form = new TQelForm(owner, "PlacedForm", "Placed", wxSize(200, 120));
    TMemIniFile ini;
    form->LoadSizeInfo(&ini, "Placed");
    const wxRect o = owner->GetRect(), f = form->GetRect();
    EXPECT_NEAR(f.x + f.width / 2, o.x + o.width / 2, 2) << f.x;
    EXPECT_NEAR(f.y + f.height / 2, o.y + o.height / 2, 2) << f.y;
    form->SaveSizeInfo(&ini, "Placed");
    EXPECT_EQ(ini.ReadInteger("Placed", "left", -1), f.x);
    ini.WriteInteger("Placed", "left", 20);
    ini.WriteInteger("Placed", "top", 30);
    form->LoadSizeInfo(&ini, "Placed");
    EXPECT_EQ(form->GetPosition(), wxPoint(20, 30));
    form->Destroy();
    owner->Destroy();
    Pump();
}

TEST(QelFormWindow, MessageBoxAnswersWithTheButtonPressed) {
    std::string seenCaption;
    wxTheApp->CallAfter([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dlg = dynamic_cast<TQelMessageForm*>(w)) {
                seenCaption = dlg->GetTitle().utf8_string();
                for (wxWindow* child : dlg->GetChildren())
                    if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == "&No") quorvel::test::Click(b);
            }
    });
    // MB_YESNO | MB_ICONQUESTION
    EXPECT_EQ(ShowMessageBox("Delete the logger?", "Modems", 0x24), mrNo);
    EXPECT_EQ(seenCaption, "Modems");
    Pump();
}

TEST(QelFormWindow, HelpBookMapsTheContexts) {
    wxHtmlHelpData book;
    ASSERT_TRUE(book.AddBook(wxFileName("help/quorvel.hhp").GetFullPath()));
    EXPECT_TRUE(book.FindPageById(261).EndsWith("run_options.html"));
    EXPECT_TRUE(book.FindPageById(262).EndsWith("stop_options.html"));
    // Every context a window opens has its page, and the page is there.
    const struct {
        int context;
        const char* page;
    } contexts[] = {{100, "index.html"},          {10001, "main_window.html"},   {400, "clock_program.html"},
                    {300, "monitor.html"},        {200, "collect.html"},         {225, "collection_results.html"},
                    {415, "station_status.html"}, {418, "station_status.html"}, {410, "status_fields.html"},
                    {411, "status_fields.html"},  {412, "status_fields.html"},  {258, "file_control.html"},
                    {20091, "station_name_change.html"},                         {40, "terminal.html"},
                    {370, "ports_flags.html"},    {223, "add_selection.html"},  {500, "split.html"},
                    {20, "options.html"},         {460, "computer_address.html"}, {450, "network_backup.html"},
                    {465, "send_program.html"},   {466, "program_summary.html"}, {470, "server_login.html"},
                    {293, "compile_errors.html"}, {294, "compile_errors.html"}, {296, "compile_errors.html"},
                    {2130, "modem_database.html"}, {2013, "wizard.html#voice"}};
    for (const auto& c : contexts) {
        EXPECT_TRUE(book.FindPageById(c.context).EndsWith(c.page)) << c.context << " " << book.FindPageById(c.context);
        const wxString file = wxFileName(book.FindPageById(c.context).BeforeFirst('#')).GetFullName();
        EXPECT_TRUE(wxFileName::FileExists("help/" + file)) << file;
    }
    for (int page : {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2014, 2015, 2016, 2017, 2018,
                     2019, 2020, 2021, 2022, 2023})
        EXPECT_TRUE(wxFileName(book.FindPageById(page)).GetFullName().StartsWith("wizard.html")) << page;
}

// The rig's test main fails a test in which the toolkit logs a critical, not
// only prints it: one through g_log (a GLib call refused for a null argument)
// and one sent as a structured message, as GTK's own g_critical does.
TEST(WindowTestRig, AToolkitCriticalFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(g_hash_table_insert(nullptr, nullptr, nullptr), "GLib critical");
    EXPECT_NONFATAL_FAILURE(g_log_structured("Gtk", G_LOG_LEVEL_CRITICAL, "MESSAGE", "%s", "a widget refused"),
                            "Gtk critical: a widget refused");
}

namespace {

// Waits until the window manager has activated the window, which it does
// once the window is on screen (laid out on the way).
bool ActivatedByTheWindowManager(const bool& active) {
    const wxLongLong until = wxGetLocalTimeMillis() + 30000;
    while (!active && wxGetLocalTimeMillis() < until) {
        Pump(1);
        wxMilliSleep(10);
    }
    return active;
}

// Shows the window and waits for the window manager to activate it.
bool ShownAndActivated(wxTopLevelWindow* window) {
    auto active = std::make_shared<bool>(false);
    window->Bind(wxEVT_ACTIVATE, [active](wxActivateEvent& e) {
        e.Skip();
        *active = *active || e.GetActive();
    });
    window->Show();
    return ActivatedByTheWindowManager(*active);
}

}  // namespace

// A frame with a menu bar and a tool bar, shown where a window manager runs:
// the toolkit lays out no bar at a width of a few pixels on the way, so it
// logs no critical (which fails the test).
TEST(FrameUnderAWindowManager, AFrameWithMenusAndToolsShowsWithoutToolkitCriticals) {
    if (qel::platform::testing::rerun_under_window_manager()) return;
    // Sized by its bars, as a frame that restores no stored place is.
    auto* frame = new TQelFrameForm(nullptr, "DemoFrame", "Demo");
    auto* bar = new wxMenuBar;
    for (const char* title : {"&File", "&View", "&Datalogger", "&Network", "&Tools", "&Help"}) {
        auto* menu = new wxMenu;
        menu->Append(wxID_ANY, "Item");
        bar->Append(menu, title);
    }
    frame->SetMenuBar(bar);
    auto* tools = frame->CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS);
    for (const char* caption : {"Connect", "Add", "Delete", "Edit", "Status", "File Control"})
        tools->AddTool(wxID_ANY, caption, wxNullBitmap);
    tools->Realize();
    frame->CreateStatusBar(2);
    EXPECT_TRUE(ShownAndActivated(frame));
    Pump(20);
    frame->Destroy();
    Pump();
}

// A frame closed and opened again where a window manager runs keeps its
// stored outer size and place: the stored rectangle includes the title bar
// and borders, and the frame does not grow by them when it shows.
TEST(FrameUnderAWindowManager, AFrameClosedAndOpenedThreeTimesKeepsItsSizeAndPlace) {
    if (qel::platform::testing::rerun_under_window_manager()) return;
    const std::string file = wxFileName::CreateTempFileName("qel-place").utf8_string();
    TMemIniFile ini(file);
    const wxRect stored(120, 80, 700, 480);
    ini.WriteInteger("WindowInfo", "left", stored.x);
    ini.WriteInteger("WindowInfo", "top", stored.y);
    ini.WriteInteger("WindowInfo", "width", stored.width);
    ini.WriteInteger("WindowInfo", "height", stored.height);
    std::vector<wxRect> seen;
    for (int i = 0; i < 3; ++i) {
        auto* frame = new TQelFrameForm(nullptr, "PlaceFrame", "Place");
        auto* bar = new wxMenuBar;
        bar->Append(new wxMenu, "&File");
        frame->SetMenuBar(bar);
        frame->CreateStatusBar();
        frame->LoadSizeInfo(&ini, "WindowInfo");
        EXPECT_TRUE(ShownAndActivated(frame));
        // The decorations come after the activation: the frame settles.
        for (int n = 0; n < 50; ++n) {
            Pump(1);
            wxMilliSleep(10);
        }
        seen.push_back(frame->GetRect());
        if (i == 2) EXPECT_TRUE(test::Screenshot(frame, "frame_reopened"));
        frame->SaveSizeInfo(&ini, "WindowInfo");
        frame->Destroy();
        Pump();
    }
    wxRemoveFile(file);
    EXPECT_EQ(seen[0], stored);
    EXPECT_EQ(seen[1], stored);
    EXPECT_EQ(seen[2], stored);
}

// The help book's window (a frame the help controller makes, with a tool
// bar, the contents tree and the page) at its first show where a window
// manager runs: no critical or warning from a layout at 2 pixels.
TEST(FrameUnderAWindowManager, TheHelpWindowShowsWithoutToolkitCriticals) {
    if (qel::platform::testing::rerun_under_window_manager()) return;
    SetHelpBook("help/quorvel.hhp");
    HelpShowContext(415);
    wxTopLevelWindow* help = HelpFrame();
    ASSERT_NE(help, nullptr);
    bool active = help->IsActive();
    help->Bind(wxEVT_ACTIVATE, [&](wxActivateEvent& e) {
        e.Skip();
        active = active || e.GetActive();
    });
    EXPECT_TRUE(ActivatedByTheWindowManager(active));
    Pump(20);
    EXPECT_NE(HelpOpenedPage(), "");
    help->Close();
    Pump();
}
