// The main window under Xvfb: its panes, log, zoom and network menu; the
// link to a scripted hosting program; and against the stand-in server the
// canvas's node menu, broadcast reset, address change, routes, pan, pin, the
// node dialogs, and the program's write-strings mode.
// Timers run on a manual clock, sockets for real.
#include "trellangraph/component_list.h"
#include "trellangraph/frame_logic.h"
#include "trellangraph/my_frame.h"
#include "trellangraph/my_node.h"
#include "trellangraph/node_dialogs.h"

#include "qel/platform/mirex_standin.h"
#include "qel/platform/os.h"
#include "panel_fixture.h"
#include "program_window.h"
#include "test_support.h"
#include "qel/device_config/library.h"
#include "qel/settings_panels/wx/controls.h"
#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/dlg_login.h"
#include "qel/settings_panels/wx/spin.h"
#include "qel/settings_panels/wx/wx_text.h"
#include "wx_support.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("tg_frame_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
    MyFrame::on_frame_destroyed = [this] { ++destroyed; };
  }
  void TearDown() override {
    if (frame != nullptr && destroyed == 0) frame->Destroy();
    paneltest::pump(20);
    MyFrame::on_frame_destroyed = nullptr;
    server.stop();
    Qel::Event::set_dispatcher(nullptr);
    fs::remove_all(folder);
  }

  void open_frame(const std::string& server_text, const std::string& user = "", const std::string& password = "") {
    logins = Qel::SharedPtr<Qel::LoginManager>(new Qel::LoginManager(StrAsc(folder.string().c_str()), true));
    logins->set_login(StrAsc(server_text.c_str()), StrUni(user.c_str(), true), StrUni(password.c_str(), true),
                      true, true);
    config = Qel::SharedPtr<TrellanGraph::AppConfig>(
        new TrellanGraph::AppConfig((folder / "work").string() + "/", logins));
    frame = new MyFrame(logins, config, MyFrame::title_text, wxPoint(0, 0), wxSize(1100, 700));
    frame->show_message = [this](const wxString& text) { messages.push_back(text.utf8_string()); };
    frame->Show();
    paneltest::pump(50);
  }

  std::string start_server(const std::string& world) {
    std::ofstream(folder / "world.json") << world;
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.world_file = (folder / "world.json").string();
    options.work_dir = (folder / "server").string();
    options.log = [](const std::string&) {};
    std::string error;
    EXPECT_TRUE(server.start(options, &error)) << error;
    return "127.0.0.1:" + std::to_string(server.port());
  }

  // A test that needs a window manager (maximising, activation) runs itself
  // again through xvfb-run and with openbox, in a display of its own, so
  // that the other window tests keep theirs without one. True in the first
  // run, which has only reported the second run's outcome.
  bool rerun_under_window_manager() {
    if (std::getenv("QEL_TG_WINDOW_MANAGER") != nullptr) return false;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const fs::path output = folder / "wm_run.txt";
    const std::string command =
        std::string("QEL_TG_WINDOW_MANAGER=1 xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' ") +
        TRELLANGRAPH_WM_WRAPPER + " " + qel::platform::program_path() + " --gtest_filter=" + name +
        " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
    EXPECT_NE(text.str().find("[  PASSED  ] 1 test"), std::string::npos) << text.str();
    return true;
  }

  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    wxGrid* grid = frame->get_log_grid();
    for (int row = 0; row < grid->GetNumberRows(); ++row) lines.push_back(grid->GetCellValue(row, 0).utf8_string());
    return lines;
  }
  bool logged(const std::string& text) const {
    for (const auto& line : log_lines())
      if (line == text) return true;
    return false;
  }
  bool run_until(const std::function<bool()>& pred) { return loop.run_until(pred, 8000); }

  std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(1000);
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scope{loop};
  qel::mirex::StandInServer server;
  fs::path folder;
  Qel::SharedPtr<Qel::LoginManager> logins;
  Qel::SharedPtr<TrellanGraph::AppConfig> config;
  MyFrame* frame = nullptr;
  int destroyed = 0;
  std::vector<std::string> messages;
};

// ---- the window alone ------------------------------------------------------------

TEST_F(FrameTest, DefaultLayoutZoomAndTheNetworkMenu) {
  open_frame("127.0.0.1:1");
  wxAuiManager& aui = frame->get_aui_manager();
  struct Pane {
    const char* name;
    int direction;
  } panes[] = {{"canvas", wxAUI_DOCK_CENTER},
               {"toolbar", wxAUI_DOCK_TOP},
               {"node-list", wxAUI_DOCK_LEFT},
               {"log-window", wxAUI_DOCK_RIGHT},
               {"statusbar", wxAUI_DOCK_BOTTOM}};
  for (const Pane& p : panes) {
    wxAuiPaneInfo& info = aui.GetPane(p.name);
    ASSERT_TRUE(info.IsOk()) << p.name;
    EXPECT_TRUE(info.IsShown()) << p.name;
    EXPECT_EQ(info.dock_direction, p.direction) << p.name;
  }
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabledTop(2));  // no routers yet
  // The empty log pane shows no column heading (the grid's own "A").
  EXPECT_EQ(frame->get_log_grid()->GetNumberRows(), 0);
  EXPECT_LE(frame->get_log_grid()->GetColLabelSize(), 1);
  for (int id : {MyFrame::id_show_list_view, MyFrame::id_show_log, MyFrame::id_show_hop_metrics}) {
    auto* check = dynamic_cast<wxCheckBox*>(frame->FindWindow(id));
    ASSERT_NE(check, nullptr) << id;
    EXPECT_TRUE(check->GetValue()) << id;
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(id)) << id;
    // A GTK check box given a background colour of its own draws no check
    // mark: the toolbar's boxes looked unchecked while their panes showed.
    EXPECT_FALSE(check->UseBgCol()) << id;
  }
  // Hiding the log from the toolbar hides its pane.
  auto* log_check = dynamic_cast<wxCheckBox*>(frame->FindWindow(MyFrame::id_show_log));
  log_check->SetValue(false);
  wxCommandEvent hide(wxEVT_CHECKBOX, MyFrame::id_show_log);
  hide.SetInt(0);
  frame->on_show_pane(hide);
  EXPECT_FALSE(aui.GetPane("log-window").IsShown());
  hide.SetInt(1);
  frame->on_show_pane(hide);
  EXPECT_TRUE(aui.GetPane("log-window").IsShown());

  // Zoom steps and the zoom box.
  MyCanvas* canvas = frame->get_canvas();
  wxCommandEvent zoom_in(wxEVT_TOOL, MyFrame::id_zoom_in), zoom_out(wxEVT_TOOL, MyFrame::id_zoom_out);
  struct Step {
    double from;
    bool in;
    double to;
    const char* box;
  } steps[] = {{1.1, true, 1.25, "125%"}, {1.1, false, 1.0, "100%"}, {64, true, 64, "6400%"}, {0.25, false, 0.25, "25%"}};
  for (const Step& s : steps) {
    canvas->set_scale(s.from);
    frame->on_zoom_step(s.in ? zoom_in : zoom_out);
    EXPECT_EQ(canvas->get_scale(), s.to) << s.from;
    EXPECT_EQ(frame->get_zoom_box()->GetValue(), s.box) << s.from;
  }
  wxCommandEvent enter(wxEVT_TEXT_ENTER, MyFrame::id_zoom_box);
  for (const char* text : {"150 %", "nan", "inf%", "abc"}) {
    canvas->set_scale(1.0);
    frame->get_zoom_box()->SetValue(text);
    frame->on_zoom_text(enter);
    EXPECT_EQ(canvas->get_scale(), 1.0) << text;
  }
  frame->get_zoom_box()->SetValue("150");
  frame->on_zoom_text(enter);
  EXPECT_EQ(canvas->get_scale(), 1.5);
  EXPECT_EQ(frame->get_zoom_box()->GetValue(), "150%");

  // Ten routers in a burst: one menu rebuild, 500 ms after the last (no
  // connection meanwhile, which would empty the list).
  canvas->disarm_connect_timers();
  const int before = frame->get_menu_rebuilds();
  for (int i = 0; i < 10; ++i) {
    frame->add_router(i == 3 ? wxString("R&D") : wxString::Format("Router %d", i));
    loop.advance(100);
  }
  EXPECT_EQ(frame->get_menu_rebuilds(), before);
  loop.advance(400);
  EXPECT_EQ(frame->get_menu_rebuilds(), before + 1);
  wxMenu* menu = frame->get_network_menu();
  ASSERT_EQ(menu->GetMenuItemCount(), 10u);
  EXPECT_EQ(menu->FindItem(6102)->GetItemLabel(), "R&&D");
  EXPECT_EQ(menu->FindItem(6102)->GetItemLabelText(), "R&D");
  EXPECT_TRUE(frame->GetMenuBar()->IsEnabledTop(2));

  // An item chosen from the menu selects its router; a stale one (the list
  // changed since the rebuild) is refused.
  wxCommandEvent item(wxEVT_MENU, 6102);
  frame->on_network_item(item);
  EXPECT_EQ(frame->get_router_choice()->GetStringSelection(), "R&D");
  EXPECT_EQ(config->router_selection, "R&D");
  frame->remove_router("router 0");
  EXPECT_EQ(frame->get_router_choice()->GetCount(), 9u);
  wxCommandEvent stale(wxEVT_MENU, 6109);
  frame->on_network_item(stale);
  EXPECT_EQ(frame->get_router_choice()->GetStringSelection(), "R&D");
  frame->on_network_item(item);  // 6102 now names "Router 3" in the choice
  EXPECT_EQ(frame->get_router_choice()->GetStringSelection(), "R&D");
  paneltest::save_screenshot(frame, "main_window");
}

// A new server's window (725 x 475) is widened until the toolbar shows its
// zoom box whole; its height stays.
TEST_F(FrameTest, TheToolbarFitsTheWindowOfANewServer) {
  logins = Qel::SharedPtr<Qel::LoginManager>(new Qel::LoginManager(StrAsc(folder.string().c_str()), true));
  config = Qel::SharedPtr<TrellanGraph::AppConfig>(new TrellanGraph::AppConfig((folder / "work").string() + "/", logins));
  frame = new MyFrame(logins, config, MyFrame::title_text, wxPoint(0, 0), wxSize(config->width, config->height));
  frame->Show();
  paneltest::pump(50);
  wxComboBox* zoom = frame->get_zoom_box();
  const wxRect box(zoom->GetScreenPosition(), zoom->GetSize());
  const wxRect client(frame->GetClientAreaOrigin() + frame->GetScreenPosition(), frame->GetClientSize());
  EXPECT_TRUE(client.Contains(box)) << box.GetRight() << " beyond " << client.GetRight();
  EXPECT_GE(frame->GetSize().x, 725);
  EXPECT_EQ(frame->GetSize().y, 475);
}

// A server whose port cannot be read (given on the command line) leaves
// the window up, disconnected, naming the server as it was written.
TEST_F(FrameTest, AServerWithAnUnreadablePortStaysDisconnected) {
  open_frame("127.0.0.1:99999");
  loop.advance(1000);
  paneltest::pump(20);
  MyStatusBar* bar = frame->get_status_bar();
  EXPECT_EQ(bar->get_connection_state(), 2);
  EXPECT_EQ(bar->get_text(), u"Disconnected: 127.0.0.1:99999");
}

// Maximising needs a window manager: the test runs itself again in a
// display of its own with openbox (the other window tests keep theirs
// without one), and there a maximised close stores the restored geometry.
TEST_F(FrameTest, MaximisedCloseStoresTheRestoredGeometry) {
  if (rerun_under_window_manager()) return;
  open_frame("127.0.0.1:1");
  // The window manager may place the new window at its first size after
  // the test has resized it (late on a loaded machine): resize until the
  // size and the place hold.
  bool holds = false;
  for (int attempt = 0; attempt < 5 && !holds; ++attempt) {
    frame->SetSize(wxRect(120, 90, 800, 560));
    ASSERT_TRUE(paneltest::pump_until([&] { return frame->GetSize() == wxSize(800, 560); }, 3000));
    paneltest::pump(300);
    // The place too: a frame shown at once learns its decoration from the
    // window manager later, and may be moved by it then.
    holds = frame->GetRect() == wxRect(120, 90, 800, 560);
  }
  ASSERT_TRUE(holds);
  const wxRect restored = frame->GetRect();
  frame->Maximize(true);
  ASSERT_TRUE(paneltest::pump_until([&] { return frame->IsMaximized() && frame->GetSize().x > 1000; }, 5000))
      << frame->GetSize().x;
  paneltest::pump(200);
  frame->Close();
  ASSERT_TRUE(paneltest::pump_until([&] { return destroyed == 1; }, 3000));
  frame = nullptr;
  EXPECT_TRUE(config->maximized);
  EXPECT_EQ(wxRect(config->xpos, config->ypos, config->width, config->height), restored);
}

// The window manager may move the frame to its maximised place, nudge it by
// its border or give it the maximised size just before it reports the frame
// maximised: the geometry stored for a maximised close passes over those.
TEST(FrameGeometry, TheRestoredGeometryPassesOverTheMaximisingSteps) {
  const wxRect maximized(-1, -1, 1280, 1024);
  const wxRect placed(120, 90, 800, 560);
  const wxRect first(0, 0, 1100, 700);
  const struct {
    std::deque<wxRect> recent;
    wxRect expected;
  } cases[] = {
      {{first, placed}, placed},
      {{first, placed, wxRect(-1, -1, 800, 560)}, placed},
      {{first, placed, wxRect(119, 89, 800, 560)}, placed},
      {{first, placed, wxRect(119, 89, 800, 560), wxRect(-1, -1, 800, 560), wxRect(-1, -1, 1282, 1030)}, placed},
      {{placed, wxRect(120, 90, 1280, 1024)}, placed},
      {{placed, wxRect(300, 200, 800, 560)}, wxRect(300, 200, 800, 560)},
      {{placed, wxRect(300, 200, 640, 480)}, wxRect(300, 200, 640, 480)},
      {{wxRect(-1, -1, 800, 560)}, wxRect(-1, -1, 800, 560)},
      {{}, maximized},
  };
  for (const auto& c : cases) EXPECT_EQ(MyFrame::restored_geometry(c.recent, maximized), c.expected) << c.recent.size();
}

// Every second maximise event posts a size event, so that the panes are laid
// out again for the maximised size; the event goes on to the toolkit.
TEST_F(FrameTest, MaximiseEventsPostASizeEventEverySecondTime) {
  open_frame("127.0.0.1:1");
  paneltest::pump(100);
  int sizes = 0;
  frame->Bind(wxEVT_SIZE, [&](wxSizeEvent& event) {
    ++sizes;
    event.Skip();
  });
  const bool before = MyFrame::maximize_size_posted();
  const int expected[] = {before ? 0 : 1, before ? 1 : 0};
  for (int round = 0; round < 2; ++round) {
    sizes = 0;
    wxMaximizeEvent event(frame->GetId());
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    EXPECT_NE(MyFrame::maximize_size_posted(), round == 0 ? before : !before);
    paneltest::pump(100);
    EXPECT_EQ(sizes, expected[round]) << round;
  }
}

// Under a window manager: the first connection asks for a login 10 ms after
// the start, before the main window is on the screen. The log-in dialog must
// end up in front (active), not behind the main window that it blocks.
TEST_F(FrameTest, TheFirstLoginDialogComesToTheFront) {
  if (rerun_under_window_manager()) return;
  logins = Qel::SharedPtr<Qel::LoginManager>(new Qel::LoginManager(StrAsc(folder.string().c_str()), true));
  logins->set_login("127.0.0.1:1", StrUni(u""), StrUni(u""), false, false);
  config = Qel::SharedPtr<TrellanGraph::AppConfig>(
      new TrellanGraph::AppConfig((folder / "work").string() + "/", logins));
  frame = new MyFrame(logins, config, MyFrame::title_text, wxPoint(0, 0), wxSize(1100, 700));
  frame->Show();
  bool dialog_active = false;
  int polls = 0;
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ++polls;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<DlgLogin*>(window);
      if (dialog == nullptr || !dialog->IsModal()) continue;
      // Settled: active and in front for half a second, or given up.
      dialog_active = dialog->IsActive();
      if ((dialog_active && polls >= 15) || polls >= 60) dialog->EndModal(wxID_CANCEL);
    }
  });
  poll.Start(100);
  loop.advance(MyCanvas::connect_delay_ms);  // the dialog runs inside
  poll.Stop();
  EXPECT_TRUE(dialog_active);
}

// Both log-in dialogs, the first connection's and the command's, show the
// note that user name and password may be left empty, not a message area.
TEST_F(FrameTest, BothLoginDialogsShowTheNote) {
  logins = Qel::SharedPtr<Qel::LoginManager>(new Qel::LoginManager(StrAsc(folder.string().c_str()), true));
  logins->set_login("127.0.0.1:1", StrUni(u""), StrUni(u""), false, false);
  config =
      Qel::SharedPtr<TrellanGraph::AppConfig>(new TrellanGraph::AppConfig((folder / "work").string() + "/", logins));
  frame = new MyFrame(logins, config, MyFrame::title_text, wxPoint(0, 0), wxSize(1100, 700));
  frame->Show();
  std::vector<bool> notes;
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<DlgLogin*>(window);
      if (dialog == nullptr || !dialog->IsModal()) continue;
      const wxString note = Qel::Panels::to_wx(Qel::Panels::login_strings()[15].c_str());
      bool shown = false;
      std::function<void(wxWindow*)> look = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
          if (auto* label = dynamic_cast<wxStaticText*>(child); label && label->GetLabel() == note) shown = true;
          look(child);
        }
      };
      look(dialog);
      notes.push_back(shown && dialog->FindWindow(DlgLogin::id_messages) == nullptr);
      dialog->EndModal(wxID_CANCEL);
    }
  });
  poll.Start(50);
  loop.advance(MyCanvas::connect_delay_ms);  // the first connection's dialog
  wxCommandEvent select(wxEVT_MENU);
  frame->on_select_server(select);  // the command's dialog
  poll.Stop();
  EXPECT_EQ(notes, std::vector<bool>({true, true}));
}

TEST_F(FrameTest, LogLimitsPauseAndTheLogFile) {
  open_frame("127.0.0.1:1");
  wxGrid* grid = frame->get_log_grid();
  const Qel::LgrDate time = Qel::LgrDate::now();
  // The grid keeps the size its pane gives it: fitting rows and columns to
  // a new longest line must not shrink the window to its few rows (the log
  // showed two lines and an empty pane until the frame was resized).
  paneltest::pump(200);
  const wxSize laid_out = grid->GetSize();
  ASSERT_GT(laid_out.y, 100);
  frame->add_log_message_at(time, "a line longer than any before it");
  frame->add_log_message_at(time, "two\nlines");
  EXPECT_EQ(grid->GetSize(), laid_out);
  // A message longer than the pane is wide stays on one line: the column
  // is fitted to the widest message (the grid scrolls sideways) and the
  // row keeps the height of one line; only a line break makes a row taller.
  const wxString longest =
      "dynamic link added from 2(router) to 8(leaf) with a response time of 178 ms, "
      "and more words to take it past the edge of the pane";
  frame->add_log_message_at(time, longest);
  frame->add_log_message_at(time, "short");
  // The rows of one turn of the event loop are fitted together after it.
  paneltest::pump(20);
  const int one_line = grid->GetRowSize(3);
  const int width = grid->GetGridWindow()->GetClientSize().x;
  wxClientDC measure(grid->GetGridWindow());
  measure.SetFont(grid->GetDefaultCellFont());
  EXPECT_GT(measure.GetTextExtent(longest).x, width);
  EXPECT_GE(grid->GetColSize(0), measure.GetTextExtent(longest).x);
  EXPECT_EQ(grid->GetRowSize(2), one_line);
  EXPECT_GE(grid->GetRowSize(1), 2 * one_line - 10);  // the line break
  EXPECT_GT(grid->GetRowSize(1), one_line);
  // The view keeps the left edge, at the last row.
  int left = -1, top = -1;
  grid->GetViewStart(&left, &top);
  EXPECT_EQ(left, 0);
  EXPECT_TRUE(grid->IsVisible(3, 0, false));
  paneltest::save_screenshot(frame, "main_window_log");
  // Each row is as tall as the toolkit's own fitting makes it: the rows of
  // a turn are measured together, on one device context.
  for (int row = 0; row < grid->GetNumberRows(); ++row) {
    const int fitted = grid->GetRowSize(row);
    grid->AutoSizeRow(row, true);
    EXPECT_EQ(grid->GetRowSize(row), fitted) << row;
  }
  frame->clear_log();
  for (int i = 0; i < 5001; ++i) frame->add_log_message_at(time, wxString::Format("line %d", i));
  EXPECT_EQ(grid->GetNumberRows(), 5001);
  frame->add_log_message_at(time, "the 5002nd");
  EXPECT_EQ(grid->GetNumberRows(), 1);
  EXPECT_EQ(grid->GetCellValue(0, 0), "the 5002nd");

  // A pause keeps the newest 5000 of 6000 lines and shows them after.
  frame->get_pause_check()->SetValue(true);
  for (int i = 0; i < 6000; ++i) frame->add_log_message_at(time, wxString::Format("held %d", i));
  EXPECT_EQ(grid->GetNumberRows(), 1);
  EXPECT_EQ(frame->get_pending_log().size(), 5000u);
  frame->get_pause_check()->SetValue(false);
  wxCommandEvent pause(wxEVT_CHECKBOX, MyFrame::id_pause);
  frame->on_pause_log(pause);
  ASSERT_EQ(grid->GetNumberRows(), 5001);
  EXPECT_EQ(grid->GetCellValue(1, 0), "held 1000");
  EXPECT_EQ(grid->GetCellValue(5000, 0), "held 5999");

  // The file: quotes doubled, replaced only when the user agrees, and a
  // file that cannot be written is reported.
  wxCommandEvent clear(wxEVT_BUTTON, MyFrame::id_clear_log);
  frame->on_clear_log(clear);
  frame->add_log_message_at(time, "say \"hi\"");
  const std::string stamp = grid->GetRowLabelValue(0).utf8_string();
  const fs::path file = folder / "out.log";
  wxString chosen = wxString::FromUTF8(file.string());
  int asked = 0;
  bool agree = false;
  frame->choose_log_file = [&](const wxString&) { return chosen; };
  frame->confirm_overwrite = [&](const wxString&) {
    ++asked;
    return agree;
  };
  wxCommandEvent save(wxEVT_BUTTON, MyFrame::id_save_log);
  frame->on_save_log(save);
  auto read = [&] {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(read(), "\"" + stamp + "\",\"say \"\"hi\"\"\"\n");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(config->last_log_file_dir, folder.string());
  frame->add_log_message_at(time, "second");
  frame->on_save_log(save);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(read(), "\"" + stamp + "\",\"say \"\"hi\"\"\"\n");
  agree = true;
  frame->on_save_log(save);
  EXPECT_NE(read().find("\"second\""), std::string::npos);
  chosen = wxString::FromUTF8((folder / "missing" / "x.log").string());
  frame->on_save_log(save);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be written"), std::string::npos);
}

// ---- the hosting program's link ------------------------------------------------------

class FrameLinkTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    ::setenv("ToolbarPort", std::to_string(ntohs(a.sin_port)).c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("ToolbarPort");
    if (hub >= 0) ::close(hub);
    ::close(listener);
    FrameTest::TearDown();
  }
  void accept_hub() {
    ASSERT_TRUE(loop.run_until(
        [&] {
          pollfd p{listener, POLLIN, 0};
          return ::poll(&p, 1, 0) == 1;
        },
        3000));
    hub = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(hub, 0);
  }
  void hub_send(const std::string& frame_hex) {
    const msgtest::Bytes body = msgtest::hex(frame_hex);
    msgtest::Bytes b = msgtest::hex("00000000");
    b[3] = uint8(body.size());
    b[2] = uint8(body.size() >> 8);
    b.insert(b.end(), body.begin(), body.end());
    ASSERT_EQ(::send(hub, b.data(), b.size(), 0), ssize_t(b.size()));
    loop.run_until([] { return false; }, 30);
    paneltest::pump(10);
  }
  msgtest::Bytes hub_receive() {
    auto take = [&](size_t n) {
      msgtest::Bytes b;
      for (int turns = 0; b.size() < n && turns < 300; ++turns) {
        uint8 c[256];
        const ssize_t r = ::recv(hub, c, std::min(sizeof c, n - b.size()), MSG_DONTWAIT);
        if (r > 0)
          b.insert(b.end(), c, c + r);
        else
          loop.run_until([] { return false; }, 5);
      }
      return b;
    };
    const msgtest::Bytes length = take(4);
    if (length.size() < 4) return {};
    return take(size_t(length[2]) << 8 | length[3]);
  }
  int listener = -1;
  int hub = -1;
};

// The hosting program's restore brings the window back and to the front,
// over another window that had the focus, whether it was minimised or only
// behind (needs a window manager).
TEST_F(FrameLinkTest, RestoreBringsTheWindowToTheFront) {
  if (rerun_under_window_manager()) return;
  open_frame("otherhost");
  accept_hub();
  ASSERT_FALSE(hub_receive().empty());  // the registration
  hub_send("00000001 000005DE FF 00000000 00000000 00001B58 00000000 00000000 00000001");
  auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(300, 300), wxSize(300, 200));
  other->Show();
  other->Raise();
  ASSERT_TRUE(paneltest::pump_until([&] { return other->IsActive(); }, 5000));
  frame->Iconize(true);
  ASSERT_TRUE(paneltest::pump_until([&] { return frame->IsIconized(); }, 5000));
  hub_send("00000001 000005DF 00000001");
  EXPECT_EQ(hub_receive(), msgtest::hex("00000001 000005E0 FF"));
  EXPECT_TRUE(paneltest::pump_until([&] { return !frame->IsIconized() && frame->IsActive(); }, 5000))
      << frame->IsIconized() << frame->IsActive();
  EXPECT_FALSE(other->IsActive());
  // Behind the other window, not minimised: restore raises it.
  other->Raise();
  ASSERT_TRUE(paneltest::pump_until([&] { return other->IsActive(); }, 5000));
  hub_send("00000001 000005DF 00000001");
  EXPECT_EQ(hub_receive(), msgtest::hex("00000001 000005E0 FF"));
  EXPECT_TRUE(paneltest::pump_until([&] { return frame->IsActive(); }, 5000));
  other->Destroy();
}

TEST_F(FrameLinkTest, OperationModeOneNamesTheServerThenRestoreAndClose) {
  open_frame("otherhost");
  accept_hub();
  // Registration under the name "TrellanGraph".
  EXPECT_EQ(hub_receive(), msgtest::hex("00000001 000005DD 0000000C 5472656C6C616E4772617068"));
  EXPECT_FALSE(frame->get_canvas()->is_connect_armed());
  // Accepted: no folder or host, port 7000, no user or password, mode 1.
  hub_send("00000001 000005DE FF 00000000 00000000 00001B58 00000000 00000000 00000001");
  EXPECT_EQ(frame->get_server_mode(), 1);
  EXPECT_EQ(logins->get_server(), "localhost:7000");
  Qel::LoginManager stored(StrAsc(folder.string().c_str()), true);
  stored.load();
  EXPECT_EQ(stored.get_server(), "localhost:7000");
  EXPECT_EQ(frame->get_file_menu()->FindItem(MyFrame::id_select_server), nullptr);
  EXPECT_EQ(frame->get_file_menu()->GetMenuItemCount(), 2u);
  // A double click on the connection field does nothing now.
  int dialogs = 0;
  frame->run_login_dialog = [&](Qel::SharedPtr<Mirex::ClientBase>&) {
    ++dialogs;
    return false;
  };
  frame->on_connection_double_clicked();
  EXPECT_EQ(dialogs, 0);

  hub_send("00000001 000005DF 00000001");
  EXPECT_EQ(hub_receive(), msgtest::hex("00000001 000005E0 FF"));
  // A close request: the time-out cancelled, the answer, and the window goes.
  hub_send("00000001 000005E1");
  EXPECT_EQ(hub_receive(), msgtest::hex("00000001 000005F1"));
  EXPECT_EQ(hub_receive(), msgtest::hex("00000001 000005E2 00000000"));
  paneltest::pump_until([&] { return destroyed == 1; }, 3000);
  EXPECT_EQ(destroyed, 1);
  frame = nullptr;
}

// ---- against the stand-in server ---------------------------------------------------------

// One router on a 1.3.6.4 server that runs the global router.
const char* const frame_global_world = R"({
  "serverName": "Stand", "version": "1.3.6.4", "security": true,
  "accounts": [{"name": "op", "password": "pw", "level": 2500}],
  "settings": {"12": true},
  "devices": [{"type": 36, "id": 1, "name": "Port"}, {"type": 45, "id": 2, "name": "Rtr", "parent": "Port"},
              {"type": 36, "id": 3, "name": "Port2"}],
  "trellanNetworks": {"Rtr": {"generate": {"nodes": 8, "seed": 3}}}
})";

// Two routers, each with its network.
const char* const frame_world = R"({
  "serverName": "Stand", "security": true,
  "accounts": [{"name": "admin", "password": "pw", "level": 5000}],
  "devices": [{"type": 36, "id": 1, "name": "Port"}, {"type": 45, "id": 2, "name": "Rtr", "parent": "Port"},
              {"type": 36, "id": 3, "name": "Port2"}, {"type": 45, "id": 4, "name": "Rtr2", "parent": "Port2"}],
  "trellanNetworks": {"Rtr": {"generate": {"nodes": 12, "seed": 3}}, "Rtr2": {"generate": {"nodes": 5, "seed": 4}}}
})";

class FrameServerTest : public FrameTest {
protected:
  // A modal box in these tests is answered here, never left waiting: message
  // boxes with Cancel (their texts recorded), other dialogs through the
  // handler (Yes unless a test says otherwise).
  paneltest::ModalAnswers modal;

  // Logs on as the user and follows the router.
  void follow(const char* world, const std::string& user, const std::string& router) {
    const std::string here = start_server(world);
    open_frame(here, user, "pw");
    config->router_selection = router;
    loop.advance(MyCanvas::connect_delay_ms);
    loop.advance(MyCanvas::open_delay_ms);
    ASSERT_TRUE(run_until([&] {
      return frame->get_router_choice()->GetStringSelection() == wxString(router) &&
             !frame->get_canvas()->get_model().nodes().empty() && frame->get_canvas()->get_tracker() &&
             frame->get_canvas()->get_tracker()->get_tracker_state() != 0;
    })) << frame->get_router_choice()->GetCount() << " routers, selected "
        << frame->get_router_choice()->GetStringSelection() << ", " << frame->get_canvas()->get_model().nodes().size()
        << " nodes, tracker " << (frame->get_canvas()->get_tracker() ? int(frame->get_canvas()->get_tracker()->get_tracker_state()) : -1)
        << " log " << (log_lines().empty() ? std::string() : log_lines().back());
    ASSERT_TRUE(run_until([&] { return frame->get_canvas()->get_model().nodes().size() > 3; }));
    loop.advance(600);  // the layout, placed when dot ends
    ASSERT_TRUE(run_until([&] { return !frame->get_canvas()->is_layout_running(); }));
  }
  bool address_outcome_logged() const {
    for (const auto& line : log_lines())
      if (line.rfind("Change server address", 0) == 0) return true;
    return false;
  }
  // The device-configuration world: follows its router and finds the
  // emulated station Node_B, with the device-description library set.
  void follow_device_world(MyCanvas*& canvas, MyNode*& station) {
    std::ifstream in(std::string(QEL_DEVORRA_LIBRARY) + "/device_world.json");
    std::stringstream world;
    world << in.rdbuf();
    ASSERT_NO_FATAL_FAILURE(follow(world.str().c_str(), "", "TrellanPort"));
    canvas = frame->get_canvas();
    canvas->set_device_library(Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(QEL_DEVORRA_LIBRARY)));
    ASSERT_TRUE(run_until([&] {
      for (const auto& shape : canvas->get_shapes())
        if (auto* node = dynamic_cast<MyNode*>(shape.get_rep());
            node != nullptr && node->get_device() && StrUni(node->get_device()->get_name()) == StrUni(u"Node_B"))
          station = node;
      return station != nullptr;
    }));
  }
  MyNode* server_node() {
    for (const auto& shape : frame->get_canvas()->get_shapes())
      if (auto* node = dynamic_cast<MyNode*>(shape.get_rep()); node != nullptr && node->is_tracked_router())
        return node;
    return nullptr;
  }
  std::vector<std::pair<int, bool>> menu_of(MyNode* node) {
    std::vector<std::pair<int, bool>> items;
    frame->get_canvas()->menu_hook = [&](wxMenu& menu) {
      for (wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator()) items.emplace_back(item->GetId(), item->IsEnabled());
    };
    frame->get_canvas()->show_node_menu(node, 10, 10);
    return items;
  }
};

// A view stored for the router that shows none of its graph now (the
// network changed since) is moved to the graph after the load; the stored
// scale stays.
TEST_F(FrameServerTest, AStoredViewShowingNoneOfTheGraphMovesToItAfterTheLoad) {
  const std::string here = start_server(frame_global_world);
  open_frame(here, "op", "pw");
  config->set_origin(5000, 5000, "__global__");
  config->set_scale_factor(1.0, "__global__");
  config->router_selection = "__global__";
  loop.advance(MyCanvas::connect_delay_ms);
  loop.advance(MyCanvas::open_delay_ms);
  MyCanvas* canvas = frame->get_canvas();
  ASSERT_TRUE(run_until([&] { return canvas->get_model().nodes().size() > 3; }));
  loop.advance(600);  // the layout, placed when dot ends
  ASSERT_TRUE(run_until([&] { return !canvas->is_layout_running(); }));
  ASSERT_TRUE(run_until([&] { return canvas->get_origin().x < 4000; })) << canvas->get_origin().x;
  const Shapes::GraphRect graph = canvas->get_graph_bounds();
  const wxRealPoint origin = canvas->get_origin();
  const wxSize client = canvas->GetClientSize();
  EXPECT_TRUE(Shapes::overlaps({origin.x, origin.y, double(client.x), double(client.y)}, graph))
      << origin.x << "," << origin.y << " graph " << graph.x << "," << graph.y;
  EXPECT_EQ(canvas->get_scale(), 1.0);
}

TEST_F(FrameServerTest, MenuByAccessLevelAndVersionBroadcastResetAndTheAddressViaTheServer) {
  follow(frame_global_world, "op", "__global__");
  MyNode* own = server_node();
  ASSERT_NE(own, nullptr);
  // Level 2500 on 1.3.6.4: no verify entry; settings, reset, address and
  // broadcast greyed; ping and search offered.
  EXPECT_EQ(menu_of(own), (std::vector<std::pair<int, bool>>{
                              {7001, false}, {7003, true}, {7000, false}, {7004, false}, {7005, true}, {7002, false}}));
  // The node list opens wide enough for every station's name beside its
  // picture.
  ComponentList* list = frame->get_node_list();
  ASSERT_GE(list->GetItemCount(), 5);
  for (long row = 0; row < list->GetItemCount(); ++row)
    EXPECT_LE(16 + 12 + list->GetTextExtent(list->GetItemText(row)).x, list->GetClientSize().x)
        << list->GetItemText(row);
  // The router had no stored view: after the load the view shows the
  // graph, centred where it fits and from its start where it does not.
  {
    MyCanvas* canvas = frame->get_canvas();
    const Shapes::GraphRect graph = canvas->get_graph_bounds();
    const wxRealPoint origin = canvas->get_origin();
    const wxSize client = canvas->GetClientSize();
    const double scale = canvas->get_scale();
    const auto shown = [](double start, double length, double view_start, double view) {
      return length <= view ? view_start <= start && start + length <= view_start + view
                            : view_start <= start && start - view_start <= 21;
    };
    EXPECT_TRUE(shown(graph.x, graph.width, origin.x, client.x / scale))
        << graph.x << "+" << graph.width << " in " << origin.x << "+" << client.x / scale;
    EXPECT_TRUE(shown(graph.y, graph.height, origin.y, client.y / scale))
        << graph.y << "+" << graph.height << " in " << origin.y << "+" << client.y / scale;
  }
  paneltest::save_screenshot(frame, "main_window_tracking");

  // Zoomed out to half, the boxes shrink with their distances: none
  // overlaps another, as at full size.
  MyCanvas* canvas = frame->get_canvas();
  const double scale = canvas->get_scale();
  canvas->set_scale(scale / 2);
  std::vector<Shapes::IntRect> drawn;
  for (const auto& shape : canvas->get_shapes())
    if (!shape->is_line()) drawn.push_back(shape->get_pixel_rect());
  for (std::size_t i = 0; i < drawn.size(); ++i)
    for (std::size_t j = i + 1; j < drawn.size(); ++j)
      EXPECT_FALSE(Shapes::rects_overlap(drawn[i], drawn[j])) << i << " " << j;
  paneltest::save_screenshot(frame, "main_window_zoomed_out");
  canvas->set_scale(scale);

  // A second broadcast reset before the first has answered.
  canvas->run_node_command(TrellanGraph::cmd_broadcast_reset);
  canvas->run_node_command(TrellanGraph::cmd_broadcast_reset);
  EXPECT_TRUE(logged("Failed to start broadcast reset: Transaction already pending"));
  ASSERT_TRUE(run_until([&] { return !canvas->is_reset_pending(); }));

  // The server's address, a setting of the server itself under "__global__".
  canvas->address_hook = [](uint16 current, int32& address) {
    address = current == 1 ? 2 : 1;
    return true;
  };
  canvas->set_menu_node(own->get_address());
  canvas->run_node_command(TrellanGraph::cmd_change_address);
  ASSERT_TRUE(run_until([&] { return address_outcome_logged(); }));
  EXPECT_TRUE(logged("Change server address failed: server security blocked") ||
              logged("Change server address succeeded"));
}

TEST_F(FrameServerTest, AddressViaTheRouterDeviceRoutesPanPinAndTheView) {
  follow(frame_world, "admin", "Port");
  MyCanvas* canvas = frame->get_canvas();
  MyNode* own = server_node();
  ASSERT_NE(own, nullptr);
  const auto items = menu_of(own);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front(), (std::pair<int, bool>{7001, true}));

  // The router is named after its Trellan port, whose setting 79 holds the
  // computer's address on that network (a Uint2, big-endian): a change
  // through the router device, then the server's refusals with their texts.
  EXPECT_EQ(server.device_setting("Port", 79), (std::vector<uint8_t>{0x00, 0x02}));
  canvas->address_hook = [](uint16 current, int32& address) {
    address = current + 300;
    return true;
  };
  const struct {
    int forced;  // the 231 outcome the stand-in is told to give, -1 none
    const char* text;
  } address_cases[] = {
      {-1, "Change server address succeeded"},
      {2, "Change server address failed: invalid value"},
      {3, "Change server address failed: read only"},
      {4, "Change server address failed: network locked"},
  };
  for (const auto& c : address_cases) {
    if (c.forced >= 0) server.fail_next(203, uint32(c.forced));
    const std::size_t before = log_lines().size();
    canvas->set_menu_node(own->get_address());
    canvas->run_node_command(TrellanGraph::cmd_change_address);
    ASSERT_TRUE(run_until([&] {
      const auto lines = log_lines();
      for (std::size_t i = before; i < lines.size(); ++i)
        if (lines[i].rfind("Change server address", 0) == 0) return true;
      return false;
    })) << c.text;
    EXPECT_EQ(log_lines().back(), c.text);
    if (c.forced < 0) {
      EXPECT_EQ(server.device_setting("Port", 79), (std::vector<uint8_t>{0x01, 0x2E}));
    }
  }

  // Two leaves selected one after the other: the route between them.
  std::vector<MyNode*> leaves;
  for (const auto& shape : canvas->get_shapes())
    if (auto* node = dynamic_cast<MyNode*>(shape.get_rep()); node != nullptr && !node->is_router())
      leaves.push_back(node);
  ASSERT_GE(leaves.size(), 2u);
  canvas->select_node(leaves[0]);
  canvas->select_node(leaves[1]);
  const TrellanGraph::Route route =
      TrellanGraph::find_route(canvas->get_model(), leaves[0]->get_address(), leaves[1]->get_address());
  ASSERT_TRUE(route.found);
  bool route_logged = false;
  for (const auto& line : log_lines())
    route_logged = route_logged || line == "Total Route Time (" + std::to_string(leaves[0]->get_address()) + " to " +
                                               std::to_string(leaves[1]->get_address()) + ") = " +
                                               std::to_string(route.total) + " msec";
  EXPECT_TRUE(route_logged);
  MyLink* first = canvas->find_link(route.hops.front().first, route.hops.front().second);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->get_border_width(), 3);
  paneltest::save_screenshot(frame, "main_window_route");
  // A third node selected while that route is shown: the route from the
  // second to it is shown at once.
  ASSERT_GE(leaves.size(), 3u);
  canvas->select_node(leaves[2]);
  const TrellanGraph::Route next =
      TrellanGraph::find_route(canvas->get_model(), leaves[1]->get_address(), leaves[2]->get_address());
  ASSERT_TRUE(next.found);
  EXPECT_EQ(log_lines().back(), "Total Route Time (" + std::to_string(leaves[1]->get_address()) + " to " +
                                    std::to_string(leaves[2]->get_address()) + ") = " + std::to_string(next.total) +
                                    " msec");
  MyLink* next_first = canvas->find_link(next.hops.front().first, next.hops.front().second);
  ASSERT_NE(next_first, nullptr);
  EXPECT_EQ(next_first->get_border_width(), 3);
  canvas->select_node(nullptr);

  // Pan: 100 pixels on the empty background at scale 2 moves the origin 50.
  canvas->set_scale(2.0);
  canvas->set_origin(0, 0);
  auto mouse = [&](wxEventType type, int x, int y, bool left) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = left;
    event.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(event);
  };
  const wxPoint empty(3, canvas->GetClientSize().y / 2);
  ASSERT_FALSE(canvas->shape_at(empty.x, empty.y, true));
  mouse(wxEVT_LEFT_DOWN, empty.x, empty.y, true);
  mouse(wxEVT_MOTION, empty.x + 100, empty.y, true);
  mouse(wxEVT_LEFT_UP, empty.x + 100, empty.y, false);
  EXPECT_DOUBLE_EQ(canvas->get_origin().x, -50.0);
  EXPECT_DOUBLE_EQ(config->get_origin_x("Port"), -50.0);

  // Pin: a node dragged is locked and the next layout leaves it there.
  canvas->set_scale(1.0);
  canvas->set_origin(0, 0);
  MyNode* node = leaves[0];
  const Shapes::IntRect r = node->get_pixel_rect();
  const wxPoint grab(r.x + r.width / 2, r.y + r.height / 2);
  mouse(wxEVT_LEFT_DOWN, grab.x, grab.y, true);
  mouse(wxEVT_MOTION, grab.x + 2, grab.y + 2, true);
  mouse(wxEVT_MOTION, grab.x + 40, grab.y + 30, true);
  mouse(wxEVT_LEFT_UP, grab.x + 40, grab.y + 30, false);
  EXPECT_TRUE(node->is_locked());
  const double x = node->get_x(), y = node->get_y();
  loop.advance(600);
  ASSERT_TRUE(run_until([&] { return !canvas->is_layout_running(); }));
  EXPECT_EQ(node->get_x(), x);
  EXPECT_EQ(node->get_y(), y);

  // Each router's view comes back when it is chosen again.
  canvas->set_scale(1.5);
  canvas->set_origin(10, 20);
  frame->get_router_choice()->SetStringSelection("Port2");
  wxCommandEvent choice(wxEVT_CHOICE, MyFrame::id_router_choice);
  frame->on_router_choice(choice);
  EXPECT_EQ(canvas->get_scale(), 1.0);
  frame->get_router_choice()->SetStringSelection("Port");
  frame->on_router_choice(choice);
  EXPECT_EQ(canvas->get_scale(), 1.5);
  EXPECT_EQ(canvas->get_origin().x, 10);
  EXPECT_EQ(canvas->get_origin().y, 20);
}

}  // namespace

namespace {

// ---- the node dialogs ----------------------------------------------------------------------

TEST_F(FrameServerTest, PingDialogDefaultsManualStopRelaysAndItsStoredValues) {
  follow(frame_world, "admin", "Port");
  MyCanvas* canvas = frame->get_canvas();
  MyNode* own = server_node();
  ASSERT_NE(own, nullptr);
  MyNode* leaf = nullptr;
  for (const auto& shape : canvas->get_shapes())
    if (auto* node = dynamic_cast<MyNode*>(shape.get_rep()); node != nullptr && !node->is_router()) leaf = node;
  ASSERT_NE(leaf, nullptr);
  canvas->set_menu_node(leaf->get_address());
  canvas->run_node_command(TrellanGraph::cmd_ping_node);
  PingDialog* dialog = leaf->get_ping_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), wxString::Format("Ping Setup - Node %u", unsigned(leaf->get_address())));
  EXPECT_EQ(dialog->get_packet_size()->get_value(), 12);
  EXPECT_EQ(dialog->get_count()->get_value(), 10);
  EXPECT_EQ(dialog->get_delay()->get_value(), 100);
  EXPECT_EQ(dialog->get_delay_units()->GetSelection(), 0);
  EXPECT_TRUE(dialog->get_maintain_connection()->GetValue());
  EXPECT_FALSE(dialog->get_manual_stop()->GetValue());
  EXPECT_GE(dialog->GetSize().x, 265);
  EXPECT_GE(dialog->GetSize().y, 350);
  // The relays: the server, then every node of the canvas.
  std::size_t nodes = 0;
  for (const auto& shape : canvas->get_shapes()) nodes += dynamic_cast<MyNode*>(shape.get_rep()) != nullptr;
  EXPECT_EQ(dialog->get_relay_choice()->GetCount(), nodes + 1);
  EXPECT_EQ(dialog->get_relay_choice()->GetString(0), "server");
  // A node reported again unchanged adds nothing; one that goes loses its entry.
  canvas->notify_nodes(leaf->get_description().utf8_string(), leaf->get_address(), true);
  EXPECT_EQ(dialog->get_relay_choice()->GetCount(), nodes + 1);
  canvas->notify_nodes("gone", leaf->get_address(), false);
  EXPECT_EQ(dialog->get_relay_choice()->GetCount(), nodes);

  // Until stopped by hand: the count is off, the series runs until Stop.
  dialog->get_manual_stop()->SetValue(true);
  wxCommandEvent manual(wxEVT_CHECKBOX, 4);
  dialog->on_manual_stop(manual);
  EXPECT_FALSE(dialog->get_count()->IsEnabled());
  dialog->get_delay()->set_value(0);
  wxCommandEvent start(wxEVT_BUTTON, 5100), stop(wxEVT_BUTTON, 5101);
  dialog->on_start(start);
  EXPECT_TRUE(dialog->get_stop_button()->IsEnabled());
  EXPECT_FALSE(dialog->get_start_button()->IsEnabled());
  EXPECT_TRUE(leaf->get_actions().is_pinging());
  ASSERT_TRUE(run_until([&] { return dialog->get_message_grid()->GetNumberRows() >= 3; }));
  dialog->on_stop(stop);
  EXPECT_FALSE(leaf->get_actions().is_pinging());
  EXPECT_TRUE(dialog->get_start_button()->IsEnabled());
  // The series' statistics stand on their own lines: the column is as wide
  // as the widest of them and the block's row as tall as its lines.
  wxGrid* messages = dialog->get_message_grid();
  int statistics = -1;
  ASSERT_TRUE(run_until([&] {
    for (int row = 0; row < messages->GetNumberRows(); ++row)
      if (messages->GetCellValue(row, 0).StartsWith("Ping statistics for ")) statistics = row;
    return statistics >= 0;
  }));
  paneltest::pump(50);
  {
    wxClientDC dc(messages->GetGridWindow());
    dc.SetFont(messages->GetDefaultCellFont());
    const wxArrayString lines = wxSplit(messages->GetCellValue(statistics, 0), '\n', '\0');
    int widest = 0;
    for (const wxString& line : lines) widest = std::max(widest, dc.GetTextExtent(line).x);
    EXPECT_GE(messages->GetColSize(0), widest);
    EXPECT_GE(messages->GetRowSize(statistics), int(lines.size()) * dc.GetCharHeight()) << lines.size();
  }
  paneltest::save_screenshot(dialog, "ping_dialog");

  // Delay 2 seconds, stored for this node only; the dialog goes on close.
  dialog->get_delay()->set_value(2);
  dialog->get_delay_units()->SetSelection(1);
  dialog->Close();
  paneltest::pump_until([&] {
    loop.run_until([] { return false; }, 5);
    return leaf->get_ping_dialog() == nullptr;
  });
  EXPECT_EQ(leaf->get_ping_dialog(), nullptr);
  canvas->set_menu_node(leaf->get_address());
  canvas->run_node_command(TrellanGraph::cmd_ping_node);
  dialog = leaf->get_ping_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->get_delay()->get_value(), 2);
  EXPECT_EQ(dialog->get_delay_units()->GetSelection(), 1);
  EXPECT_TRUE(dialog->get_manual_stop()->GetValue());
  own->show_ping_dialog();
  EXPECT_EQ(own->get_ping_dialog()->get_delay()->get_value(), 100);
}

TEST_F(FrameServerTest, NeighbourSearchOnBothPortsOfTheGlobalRouter) {
  follow(frame_global_world, "op", "__global__");
  ASSERT_TRUE(run_until([&] { return frame->get_port_names().size() == 2; }));
  MyNode* own = server_node();
  ASSERT_NE(own, nullptr);
  own->show_search_dialog();
  NodeFinderDialog* dialog = own->get_search_dialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->get_port_list()->GetCount(), 2u);
  EXPECT_EQ(dialog->get_port_list()->GetString(0), "Port");
  EXPECT_EQ(dialog->get_port_list()->GetString(1), "Port2");
  EXPECT_EQ(dialog->get_port_list()->GetSelection(), 0);
  EXPECT_FALSE(dialog->get_stop_button()->IsEnabled());

  wxCommandEvent start(wxEVT_BUTTON, 5100);
  dialog->on_start(start);
  EXPECT_FALSE(dialog->is_idle());
  EXPECT_TRUE(dialog->get_stop_button()->IsEnabled());
  ASSERT_TRUE(run_until([&] { return logged("Search For Neighbors Started on Port"); }));
  loop.advance(NodeFinderDialog::continuing_ms);
  EXPECT_TRUE(logged("... continuing search for neighbors on Port ... "));

  // Over 1000 rows the oldest 100 go.
  wxGrid* grid = dialog->get_message_grid();
  while (grid->GetNumberRows() <= 1000) dialog->add_log_line("filler");
  EXPECT_EQ(grid->GetNumberRows(), 1001);
  dialog->add_log_line("one more");
  EXPECT_EQ(grid->GetNumberRows(), 902);
  paneltest::save_screenshot(dialog, "search_dialog");

  // Closing stops each search with its line and the node destroys it.
  dialog->Close();
  EXPECT_TRUE(logged("Search For Neighbors Stopped on Port"));
  paneltest::pump_until([&] {
    loop.run_until([] { return false; }, 5);
    return own->get_search_dialog() == nullptr;
  });
  EXPECT_EQ(own->get_search_dialog(), nullptr);
  EXPECT_EQ(config->search_width, 400);
}

}  // namespace

namespace {

// The device-configuration world: station Node_B is emulated, its
// security code 4660 is the server's setting 6 of the station.
TEST_F(FrameServerTest, SettingsDialogTakesTheSecurityCodeFromTheServer) {
  MyCanvas* canvas = nullptr;
  MyNode* station = nullptr;
  ASSERT_NO_FATAL_FAILURE(follow_device_world(canvas, station));
  canvas->set_menu_node(station->get_address());
  canvas->run_node_command(TrellanGraph::cmd_edit_settings);
  SettingsDialog* dialog = station->get_settings_dialog();
  ASSERT_NE(dialog, nullptr);
  // The code is the server's: no prompt (a prompt here would be modal).
  std::vector<std::string> prompts;
  dialog->ask_security_code = [&](const wxString& prompt, uint16, int32&) {
    prompts.push_back(prompt.utf8_string());
    return false;
  };
  EXPECT_EQ(dialog->GetTitle(), wxString::Format("Settings For [%u] Node_B ", unsigned(station->get_address())));
  ASSERT_TRUE(run_until([&] { return dialog->get_manager() && dialog->get_manager()->has_loaded(); }));
  EXPECT_EQ(dialog->get_security_code(), 4660);
  EXPECT_EQ(dialog->get_manager()->security_code, 4660);
  EXPECT_FALSE(dialog->get_button(SettingsDialog::id_apply)->IsEnabled());
  paneltest::pump(100);
  paneltest::save_screenshot(dialog, "settings_dialog");

  // Apply && Close with nothing changed has nothing to wait for: the
  // dialog stays; closing it stores its geometry and the node destroys it.
  wxCommandEvent apply_close(wxEVT_BUTTON, SettingsDialog::id_apply_close);
  dialog->on_button(apply_close);
  EXPECT_FALSE(dialog->is_commit_pending());
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(prompts, std::vector<std::string>{});

  // Cancel with nothing changed cancels the session; the dialog closes
  // itself once the session has ended, and the node destroys it.
  wxCommandEvent cancel(wxEVT_BUTTON, SettingsDialog::id_cancel);
  dialog->on_button(cancel);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(station->get_settings_dialog(), dialog);
  ASSERT_TRUE(run_until([&] { return station->get_settings_dialog() == nullptr; }));
  EXPECT_TRUE(modal.texts.empty()) << modal.texts.front();
}

// Apply sends the changed setting (505) and reads the settings back through
// a new session; Apply && Close commits and closes once the commit is done.
// Every modal box is answered by the hook: the device's apply confirmation
// is the only one the commit may show.
TEST_F(FrameServerTest, SettingsDialogAppliesReadsBackAndClosesAfterTheCommit) {
  std::vector<wxString> confirmations;
  modal.handler = [&](wxDialog* box) {
    confirmations.push_back(box->GetTitle());
    return int(wxID_YES);
  };
  MyCanvas* canvas = nullptr;
  MyNode* station = nullptr;
  ASSERT_NO_FATAL_FAILURE(follow_device_world(canvas, station));
  const uint16 address = station->get_address();
  canvas->set_menu_node(address);
  canvas->run_node_command(TrellanGraph::cmd_edit_settings);
  SettingsDialog* dialog = station->get_settings_dialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(run_until([&] { return dialog->get_manager() && dialog->get_manager()->has_loaded(); }));

  // Types a station name as a user would and waits for Apply to light up.
  auto type_name = [&](const char* text) {
    PanelSettingsEditor2::StringEditor* field = nullptr;
    for (auto& e : dialog->get_editor()->get_editors())
      if (e->get_setting()->get_desc()->id == 5) field = dynamic_cast<PanelSettingsEditor2::StringEditor*>(e.get_rep());
    if (field == nullptr) return false;
    field->get_control()->SetValue(text);
    return run_until([&] { return dialog->get_button(SettingsDialog::id_apply)->IsEnabled(); });
  };
  auto station_name = [&] {
    std::ostringstream out;
    dialog->get_manager()->get_setting(5)->format(out, false);
    return out.str();
  };
  auto press = [&](int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog->get_button(id));
    dialog->get_button(id)->GetEventHandler()->ProcessEvent(click);
  };

  // Apply: the server stores the name, and a new session reads it back.
  ASSERT_TRUE(type_name("Mast"));
  EXPECT_TRUE(dialog->get_button(SettingsDialog::id_apply_close)->IsEnabled());
  const Qel::Devorra::SettingsManager* first = dialog->get_manager().get_rep();
  press(SettingsDialog::id_apply);
  EXPECT_TRUE(dialog->is_commit_pending());
  ASSERT_TRUE(run_until([&] {
    return dialog->get_manager().get_rep() != first && dialog->get_manager()->has_loaded();
  }));
  EXPECT_EQ(server.trellan_settings(address)["StationName"], "Mast");
  EXPECT_FALSE(dialog->is_commit_pending());
  EXPECT_EQ(station_name().substr(0, 4), "Mast");
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_FALSE(dialog->get_button(SettingsDialog::id_apply)->IsEnabled());
  EXPECT_EQ(confirmations.size(), 1u);

  // Apply && Close: committed, no new session, the dialog hides and the
  // node destroys it; its geometry is kept for the node.
  ASSERT_TRUE(type_name("Weir"));
  const Qel::Devorra::SettingsManager* second = dialog->get_manager().get_rep();
  press(SettingsDialog::id_apply_close);
  bool restarted = false;
  ASSERT_TRUE(run_until([&] {
    SettingsDialog* open = station->get_settings_dialog();
    if (open == nullptr) return true;
    restarted = restarted || open->get_manager().get_rep() != second;
    return !open->IsShown();
  }));
  loop.advance(SettingsDialog::close_retry_ms);
  ASSERT_TRUE(run_until([&] { return station->get_settings_dialog() == nullptr; }));
  EXPECT_FALSE(restarted);
  EXPECT_EQ(server.trellan_settings(address)["StationName"], "Weir");
  EXPECT_EQ(confirmations.size(), 2u);
  EXPECT_TRUE(modal.texts.empty()) << modal.texts.front();
  EXPECT_TRUE(config->find_node_value(config->router_selection, address, "width", false));
}

}  // namespace

namespace {

// The program itself, started on the test's display against the stand-in:
// its main window comes up, logs on and draws the router's network, the
// tracked router filled green beside the green "connected" field of the
// status bar. The window is looked up again on every pass, shown: it is
// titled with the program's name until the network is chosen, then with
// the network's.
TEST(TrellanGraphProgram, ItsMainWindowShowsTheServersNetwork) {
  if (paneltest::rerun_in_own_display()) return;
  const fs::path home = fs::temp_directory_path() / ("tg_shown_" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  std::ofstream(home / "world.json") << R"({
  "serverName": "Stand", "security": true,
  "accounts": [{"name": "admin", "password": "pw", "level": 5000}],
  "devices": [{"type": 36, "id": 1, "name": "Port"}, {"type": 45, "id": 2, "name": "Rtr", "parent": "Port"}],
  "trellanNetworks": {"Rtr": {"generate": {"nodes": 6, "seed": 3}}}
})";
  qel::mirex::StandInServer server;
  qel::mirex::StandInOptions options;
  options.port = 0;
  options.world_file = (home / "world.json").string();
  options.work_dir = (home / "server").string();
  options.log = [](const std::string&) {};
  std::string error;
  ASSERT_TRUE(server.start(options, &error)) << error;

  paneltest::ProgramRun program(
      TRELLANGRAPH_PROGRAM, {"--Server=127.0.0.1:" + std::to_string(server.port()), "--User=admin", "--Password=pw"},
      paneltest::program_environment(home, QEL_DEVORRA_LIBRARY));
  ASSERT_TRUE(program.started());
  std::optional<wxRect> window;
  wxImage shown;
  std::vector<int> green;
  auto network_shown = [&] {
    if (!program.running()) return true;
    window = paneltest::find_window("Trellan Graph - Port");
    if (!window) window = paneltest::find_window(std::string(MyFrame::title_text));
    if (!window) return false;
    shown = paneltest::grab_screen(*window);
    green = paneltest::colour_patches(shown, 0, 255, 0);
    return green.size() >= 2 && green[1] >= 300;
  };
  const bool seen = paneltest::pump_until(network_shown, 60000);
  if (shown.IsOk()) paneltest::save_image(shown, "program_main_window");
  ASSERT_TRUE(program.running()) << "the program ended";
  ASSERT_TRUE(window.has_value()) << "no main window shown";
  EXPECT_TRUE(seen) << green.size() << " green patches";
  program.stop();
  server.stop();
  fs::remove_all(home);
}

// The program: write-strings writes every table's string files and ends
// before any window, without touching the login store.
TEST(TrellanGraphProgram, WriteStringsWritesTheFilesAndEnds) {
  const fs::path home = fs::temp_directory_path() / ("tg_program_" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  const fs::path strings = home / "strings";
  const std::string command = "env ASAN_OPTIONS=detect_leaks=0 HOME='" + home.string() + "' XDG_CONFIG_HOME='" + (home / "config").string() +
                              "' LOCALAPPDATA= " + TRELLANGRAPH_PROGRAM + " '--write-strings=" + strings.string() +
                              "' --User=ann --Password=secret";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  const fs::path file = strings / "TrellanGraph" / "2.16" / "TrellanGraph_2.16_english.str";
  ASSERT_TRUE(fs::exists(file));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  for (const char* expected : {"Command Line parsing error", "Restore Default View", "Search For Neighbors",
                               "Factory Defaults", "Failed to start broadcast reset: Transaction already pending"})
    EXPECT_NE(text.str().find(expected), std::string::npos) << expected;
  paneltest::expect_every_library_context(strings / "mirextools" / "1.23" / "mirextools_1.23_english.str");
  for (const auto& entry : fs::recursive_directory_iterator(home))
    EXPECT_NE(entry.path().filename(), "login.xml") << entry.path();
  fs::remove_all(home);
}

}  // namespace
