// The session dialog end to end against the stand-in (the device world of
// lib/device_config: Node_A passes the configuration commands through):
// the station's settings in the panel, a change committed by closing with
// Yes, the station's Trellan settings refused, a second hand-over raising
// the dialog, the toolbar link holding the server back, and the program's
// exits.
#include "setwright/start_up.h"
#include "setwright/texts.h"
#include "setwright/wx/dlg_session.h"

#include "panel_fixture.h"
#include "program_window.h"
#include "private_runtime_dir.h"

#include "qel/platform/mirex_standin.h"
#include "qel/platform/instance.h"
#include "qel/platform/mirex_standin_device_config.h"
#include "qel/platform/mirex_standin_stations.h"
#include "qel/platform/window_manager_run.h"
#include "qel/settings_panels/wx/settings_editor.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

using paneltest::pump;
using paneltest::pump_until;

namespace {

class DlgSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!Qel::Event::has_dispatcher()) {
      Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
      Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
    }
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.world_file = std::string(QEL_DEVORRA_LIBRARY) + "/device_world.json";
    std::string error;
    ASSERT_TRUE(server.start(options, &error)) << error;
    work = std::filesystem::temp_directory_path() /
           ("setwright-dlg-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(work);
    config.bind(new AppConfig(work.string(), runtime.path().string()));
    library.bind(new Qel::Devorra::LibraryManager(QEL_DEVORRA_LIBRARY));
    host = std::make_unique<SessionHost>(config, library, nullptr, [this] { ++exits; });
  }
  void TearDown() override {
    host.reset();
    pump(50);
    server.stop();
    std::filesystem::remove_all(work);
  }

  std::string line(const std::string& station) {
    return "setwright --station=" + station + " --server-port=" + std::to_string(server.port());
  }
  DlgSession* open(const std::string& station) {
    host->open_line(line(station), Session::Form::command_line);
    auto found = host->sessions.find(StrAsc("localhost_" + station));
    return found == host->sessions.end() ? nullptr : found->second->dialog;
  }
  std::string page(DlgSession* dialog) { return dialog->get_editor()->get_help_page(); }
  bool loaded(DlgSession* dialog) {
    auto& manager = dialog->get_editor()->get_manager();
    return manager && manager->has_loaded();
  }
  PanelSettingsEditor2::CompEditorBase* editor_named(DlgSession* dialog, const std::string& name) {
    for (auto& e : dialog->get_editor()->get_editors())
      if (e->label_text() == name) return e.get_rep();
    return nullptr;
  }

  qel::mirex::StandInServer server;
  qel::platform::testing::PrivateRuntimeDir runtime;
  std::filesystem::path work;
  Qel::SharedPtr<AppConfig> config;
  Qel::Devorra::LibraryHandle library;
  std::unique_ptr<SessionHost> host;
  paneltest::ModalAnswers modal;
  int exits = 0;
};

TEST_F(DlgSessionTest, ShowsTheStationsSettingsAndCommitsOnCloseWithYes) {
  // Stored geometry is applied (the maximised flag is not).
  config->set_session_params(20, 30, 760, 600, true, "LOCALHOST_node_a");
  DlgSession* dialog = open("Node_A");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetSize(), wxSize(760, 600));
  EXPECT_FALSE(dialog->IsMaximized());
  EXPECT_EQ(dialog->GetTitle().utf8_string(), "Settings for Node_A (localhost)");
  EXPECT_TRUE(dialog->GetIcon().IsOk());  // the window carries the program's icon
  ASSERT_TRUE(pump_until([&] { return loaded(dialog); }, 20000)) << page(dialog);
  EXPECT_EQ(dialog->get_link().get_trellan_address(), 3);
  EXPECT_EQ(dialog->get_link().get_router_name(), u"TrellanPort");
  pump(200);
  paneltest::save_screenshot(dialog, "dlg_session");
  // The settings take the room; the help pane opens a few lines high.
  wxWindow* help = wxWindow::FindWindowByName("htmlwindow", dialog);
  wxWindow* settings = wxWindow::FindWindowByName("notebook", dialog);
  ASSERT_TRUE(help && settings);
  EXPECT_LE(help->GetSize().y, PanelSettingsEditor2::SettingsEditor::help_pane_height + 10);
  EXPECT_GT(settings->GetSize().y, 3 * help->GetSize().y);

  auto* name = dynamic_cast<PanelSettingsEditor2::StringEditor*>(editor_named(dialog, "N"));
  ASSERT_NE(name, nullptr);
  name->get_control()->SetValue("Weir Nine");
  pump(20);
  ASSERT_TRUE(dialog->get_editor()->has_pending_changes());

  // Closing with changes asks; Yes commits and hides at once; the session
  // ends (and with it the program) only when the panel says so.
  modal.answers = {wxID_YES};
  dialog->Close(false);
  ASSERT_EQ(modal.texts.size(), 1u);
  EXPECT_EQ(modal.texts[0].utf8_string(), Setwright::dlg_session_strings()[4].to_string());
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_TRUE(dialog->is_closing());
  EXPECT_EQ(host->sessions.size(), 1u);
  ASSERT_TRUE(pump_until([&] { return exits == 1; }, 20000));
  EXPECT_TRUE(host->sessions.empty());
  const auto stored = qel::mirex::device_config_value(server, "Node_A", 9);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(std::string(stored->begin(), stored->end()), std::string("Weir Nine\0", 10));
  // The hold on the station ended with the dialog.
  EXPECT_TRUE(pump_until([&] { return qel::mirex::comm_resource_holds(server, "Node_A") == 0; }, 5000));
}

// Apply ends the session: the device's description asks its question
// (Yes), the change is stored on the device, and the dialog stays open with
// the panel's end-of-session state, its pages empty and its message saying
// the changes were saved, until the user closes it.
TEST_F(DlgSessionTest, ApplyEndsTheSessionAndSaysTheChangesWereSaved) {
  DlgSession* dialog = open("Node_A");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pump_until([&] { return loaded(dialog); }, 20000)) << page(dialog);
  auto* name = dynamic_cast<PanelSettingsEditor2::StringEditor*>(editor_named(dialog, "N"));
  ASSERT_NE(name, nullptr);
  name->get_control()->SetValue("Weir Ten");
  pump(20);
  wxSize question;
  modal.handler = [&](wxDialog* box) {
    question = box->GetSize();
    return int(wxID_YES);
  };
  wxCommandEvent apply(wxEVT_BUTTON, PanelSettingsEditor2::SettingsEditor::id_apply);
  dialog->get_editor()->GetEventHandler()->ProcessEvent(apply);
  EXPECT_NE(question, wxSize());  // the description's apply question was asked
  ASSERT_TRUE(
      pump_until([&] { return page(dialog).find("The setting changes have been saved") != std::string::npos; }, 20000))
      << page(dialog);
  const auto stored = qel::mirex::device_config_value(server, "Node_A", 9);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(std::string(stored->begin(), stored->end()), std::string("Weir Ten\0", 9));
  EXPECT_TRUE(dialog->get_editor()->get_editors().empty());
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(host->sessions.size(), 1u);
  EXPECT_EQ(exits, 0);
  paneltest::save_screenshot(dialog, "dlg_session_applied");
}

// A stored place near an edge of the display, or a size larger than its
// work area, opens the dialog whole inside the work area: moved in, and
// shrunk only where it cannot fit.
TEST_F(DlgSessionTest, AStoredPlaceOpensInsideTheWorkArea) {
  const wxRect area = wxDisplay(0u).GetClientArea();
  const struct {
    int x, y, width, height;
    wxRect expected;
  } cases[] = {
      {20, 30, 600, 500, wxRect(20, 30, 600, 500)},
      {20, area.GetBottom() - 100, 600, 500, wxRect(20, area.GetBottom() + 1 - 500, 600, 500)},
      {area.GetRight() - 100, 30, 600, 500, wxRect(area.GetRight() + 1 - 600, 30, 600, 500)},
      {20, 30, area.width + 300, area.height + 300, area},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    config->set_session_params(c.x, c.y, c.width, c.height, false, "localhost_Node_A");
    DlgSession* dialog = open("Node_A");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetRect(), c.expected);
    dialog->Close(false);
    pump(20);
  }
}

// Where a window manager runs: a first session (no place stored) opens
// centred on the first display's work area at its opening size (not at the
// screen's corner), keeps that size once the settings have come, does not
// shrink below a size that shows settings, and opens again, after a close,
// at the same place and size.
TEST_F(DlgSessionTest, AFirstSessionOpensCentredAndKeepsItsSizeWhereAWindowManagerRuns) {
  if (qel::platform::testing::rerun_under_window_manager()) return;
  const wxRect area = wxDisplay(0u).GetClientArea();
  std::vector<wxRect> seen;
  for (int round = 0; round < 2; ++round) {
    DlgSession* dialog = open("Node_A");
    ASSERT_NE(dialog, nullptr);
    auto active = std::make_shared<bool>(false);
    dialog->Bind(wxEVT_ACTIVATE, [active](wxActivateEvent& e) {
      e.Skip();
      *active = *active || e.GetActive();
    });
    dialog->Show();
    ASSERT_TRUE(pump_until([&] { return *active && loaded(dialog); }, 30000)) << page(dialog);
    pump(100);
    const wxRect r = dialog->GetRect();
    seen.push_back(r);
    if (round == 0) {
      paneltest::save_screenshot(dialog, "dlg_session_window_manager");
      // Made as small as can be, it still shows settings above the help.
      dialog->SetSize(200, 150);
      ASSERT_TRUE(pump_until([&] { return dialog->GetSize() != wxSize(200, 150); }, 5000));
      pump(50);
      EXPECT_GE(dialog->GetSize().x, DlgSession::min_size.x);
      EXPECT_GE(dialog->GetSize().y, DlgSession::min_size.y);
      wxWindow* settings = wxWindow::FindWindowByName("notebook", dialog);
      ASSERT_NE(settings, nullptr);
      EXPECT_GE(settings->GetSize().y, 100);
      paneltest::save_screenshot(dialog, "dlg_session_smallest");
      dialog->SetSize(r);
      ASSERT_TRUE(pump_until([&] { return dialog->GetRect() == r; }, 5000));
    }
    modal.answers = {wxID_NO};
    dialog->Close(false);
    ASSERT_TRUE(pump_until([&] { return host->sessions.empty(); }, 20000));
  }
  const wxRect first = seen[0];
  SCOPED_TRACE(::testing::Message() << first.x << "," << first.y << " " << first.width << "x" << first.height << "; "
                                    << seen[1].x << "," << seen[1].y << " " << seen[1].width << "x" << seen[1].height);
  // Centred by the opening size (the title bar and borders come around it).
  const wxSize opening(std::min(DlgSession::min_opening_size.x, area.width),
                       std::min(DlgSession::min_opening_size.y, area.height));
  EXPECT_EQ(first.GetPosition(),
            wxPoint(area.x + (area.width - opening.x) / 2, area.y + (area.height - opening.y) / 2));
  EXPECT_GE(first.width, std::min(DlgSession::min_opening_size.x, area.width));
  EXPECT_GE(first.height, std::min(DlgSession::min_opening_size.y, area.height));
  EXPECT_EQ(seen[1], first);
}

// The help pane under the settings shows the focused component's help: a
// description's page, or the file a description names (found beside the
// description, its folder written with a back slash as the descriptions
// write it); a component without help leaves the pane as it was.
TEST_F(DlgSessionTest, TheHelpPaneShowsTheFocusedComponentsHelp) {
  DlgSession* dialog = open("Node_A");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pump_until([&] { return loaded(dialog); }, 20000)) << page(dialog);
  // The focus as the control reports it to its parent (the settings'
  // controls tell their parents when they gain the focus; tests sharing a
  // display cannot count on the keyboard focus itself).
  auto focus = [&](const std::string& name) {
    auto* editor = dynamic_cast<PanelSettingsEditor2::IntegerEditor*>(editor_named(dialog, name));
    ASSERT_NE(editor, nullptr) << name;
    wxWindow* control = editor->get_control();
    ASSERT_NE(control, nullptr) << name;
    wxCommandEvent gained(wxEVT_COMMAND_SET_FOCUS, control->GetId());
    gained.SetEventObject(control->GetParent());
    control->GetParent()->GetEventHandler()->ProcessEvent(gained);
    pump(20);
  };
  // The sample's "Helped" names help/helped.html beside the description.
  focus("H");
  EXPECT_NE(page(dialog).find("a setting whose help is a page of its own"), std::string::npos) << page(dialog);
  // The gate is enabled in the fast mode only; its description is a page.
  auto* mode = dynamic_cast<PanelSettingsEditor2::EnumEditor*>(editor_named(dialog, "M"));
  ASSERT_NE(mode, nullptr);
  MyChoice* choice = mode->get_control();
  ASSERT_NE(choice, nullptr);
  choice->SetStringSelection("Fast");
  wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
  chosen.SetEventObject(choice);
  chosen.SetInt(choice->GetSelection());
  choice->GetEventHandler()->ProcessEvent(chosen);
  pump(20);
  focus("G");
  EXPECT_NE(page(dialog).find("<b>G</b>"), std::string::npos) << page(dialog);
  EXPECT_NE(page(dialog).find("Gate <em>level</em> in percent."), std::string::npos) << page(dialog);
  paneltest::save_screenshot(dialog, "dlg_session_help");
  // A component without help leaves the pane as it was.
  focus("U1");
  EXPECT_NE(page(dialog).find("Gate <em>level</em> in percent."), std::string::npos) << page(dialog);
}

// The stand-in's own network (its built-in world, as a person trying the
// programs by hand meets it): both stations load and show their settings.
TEST_F(DlgSessionTest, TheBuiltInWorldsStationsLoad) {
  qel::mirex::StandInServer built_in;
  qel::mirex::StandInOptions options;
  options.port = 0;
  options.work_dir = (work / "built-in").string();
  std::filesystem::create_directories(options.work_dir);
  std::string error;
  ASSERT_TRUE(built_in.start(options, &error)) << error;
  const struct {
    const char* station;
    const char* level;
  } cases[] = {{"North_Field", "5"}, {"South_Field", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.station);
    host->open_line(std::string("setwright --station=") + c.station + " --server-port=" +
                        std::to_string(built_in.port()),
                    Session::Form::command_line);
    auto found = host->sessions.find(StrAsc(std::string("localhost_") + c.station));
    ASSERT_NE(found, host->sessions.end());
    DlgSession* dialog = found->second->dialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pump_until([&] { return loaded(dialog); }, 20000)) << page(dialog);
    EXPECT_EQ(page(dialog).find("Load Failed"), std::string::npos) << page(dialog);
    PanelSettingsEditor2::CompEditorBase* level = editor_named(dialog, "Level");
    ASSERT_NE(level, nullptr);
    std::ostringstream shown;
    level->get_setting()->format(shown, false);
    EXPECT_EQ(shown.str(), c.level);
  }
  host.reset();
  pump(50);
  built_in.stop();
}

TEST_F(DlgSessionTest, StationsWithoutTrellanSettingsAreRefused) {
  ASSERT_TRUE(server.set_device_setting("Node_B", 55, {0x00, 0x00}));
  ASSERT_TRUE(server.set_device_setting("Node_C", 86, {0x00, 0x00, 0x00, 0x00}));
  DlgSession* b = open("Node_B");
  DlgSession* c = open("Node_C");
  ASSERT_TRUE(b && c);
  ASSERT_TRUE(pump_until([&] { return page(b).find("Failed") != std::string::npos &&
                                      page(c).find("Failed") != std::string::npos; },
                         20000));
  EXPECT_EQ(page(b), "Failed to connect to the server: Station &quot;Node_B&quot; does not have a valid Trellan "
                     "address.");
  EXPECT_EQ(page(c), "Failed to connect to the server: Station &quot;Node_C&quot; does not belong to a Trellan "
                     "network.");
  // Without changes a close goes through: one of two only leaves the table.
  b->Close(false);
  pump(20);
  EXPECT_EQ(host->sessions.size(), 1u);
  EXPECT_EQ(exits, 0);
  c->Close(false);
  pump(20);
  EXPECT_EQ(exits, 1);
}

TEST_F(DlgSessionTest, ASecondHandOverRaisesTheDialog) {
  DlgSession* dialog = open("Node_A");
  ASSERT_NE(dialog, nullptr);
  dialog->Iconize(true);
  pump(50);
  // The same station in another case, through the hand-over file.
  Session again("--station=NODE_a --server-address=LOCALHOST --server-port=" + std::to_string(server.port()));
  ASSERT_TRUE(Setwright::hand_over(again, *config));
  host->take_hand_over_file();
  EXPECT_EQ(host->sessions.size(), 1u);
  EXPECT_FALSE(dialog->IsIconized());
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_FALSE(std::filesystem::exists(config->sessions_file_name.to_string()));
  EXPECT_EQ(exits, 0);  // a signal with nothing to do keeps the open dialog
  // A line that cannot be used is skipped; the next one still opens.
  ASSERT_TRUE(qel::platform::append_private_line(config->sessions_file_name.to_string(), "--colour=red\r\n"));
  Session other("--station=Node_B --server-port=" + std::to_string(server.port()));
  ASSERT_TRUE(Setwright::hand_over(other, *config));
  host->take_hand_over_file();
  ASSERT_EQ(host->sessions.size(), 2u);
  // Node_B is emulated and guarded by its security code (setting 6).
  DlgSession* b = host->sessions.find(StrAsc("localhost_Node_B"))->second->dialog;
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(pump_until([&] { return loaded(b); }, 20000)) << page(b);
  EXPECT_EQ(b->get_link().get_security_code(), 4660);
}

// Without a library the session still starts its settings manager on the
// device; the manager cannot find the device's description, fails its load
// and the panel says why. The library's own box has been shown at start-up.
TEST_F(DlgSessionTest, WithoutALibraryTheSettingsManagerStillStarts) {
  host = std::make_unique<SessionHost>(config, Qel::Devorra::LibraryHandle(), nullptr, [this] { ++exits; });
  DlgSession* dialog = open("Node_A");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pump_until([&] { return bool(dialog->get_editor()->get_manager()); }, 20000)) << page(dialog);
  EXPECT_FALSE(dialog->get_editor()->get_manager()->get_library());
  ASSERT_TRUE(pump_until([&] { return page(dialog).find("Connecting") == std::string::npos; }, 20000)) << page(dialog);
  EXPECT_EQ(page(dialog), "Load Failed: <br>Communication with the device failed or timed out");
  EXPECT_FALSE(loaded(dialog));
}

// A start whose hand-over leaves no session open (no station given, or only
// lines that cannot be used) ends the program: it never runs on without a
// window.
TEST_F(DlgSessionTest, NoSessionAfterTheHandOverEndsTheProgram) {
  host->take_hand_over_file();  // no file: a start without a station
  EXPECT_EQ(exits, 1);
  ASSERT_TRUE(qel::platform::append_private_line(config->sessions_file_name.to_string(), "--colour=red\r\n"));
  host->take_hand_over_file();
  EXPECT_EQ(exits, 2);
  EXPECT_TRUE(host->sessions.empty());
}

TEST_F(DlgSessionTest, WithAToolbarPortNothingGoesToTheServerBeforeRegistration) {
  // A toolbar server that accepts and never acknowledges.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  host->toolbar_port = std::to_string(ntohs(address.sin_port));
  DlgSession* dialog = open("Node_A");
  ASSERT_NE(dialog, nullptr);
  pump(500);
  EXPECT_TRUE(dialog->get_link().get_toolbar());
  EXPECT_FALSE(dialog->get_link().get_comm_resource());
  EXPECT_TRUE(server.connections().empty());
  EXPECT_EQ(page(dialog), "");

  // The registration ("Setwright"); once it is accepted, the dialog goes on
  // to the server named on its command line.
  const int hub = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(hub, 0);
  std::string got;
  ASSERT_TRUE(pump_until([&] {
    char c[64];
    const ssize_t n = ::recv(hub, c, sizeof c, MSG_DONTWAIT);
    if (n > 0) got.append(c, std::size_t(n));
    return got.size() >= 25;
  }, 5000));
  EXPECT_EQ(got, std::string("\x00\x00\x00\x15\x00\x00\x00\x01\x00\x00\x05\xDD\x00\x00\x00\x09Setwright", 25));
  const char accepted[] = "\x00\x00\x00\x0D\x00\x00\x00\x01\x00\x00\x05\xDE\xFF\x00\x00\x00\x00";
  ASSERT_EQ(::send(hub, accepted, sizeof accepted - 1, 0), ssize_t(sizeof accepted - 1));
  ASSERT_TRUE(pump_until([&] { return loaded(dialog); }, 20000)) << page(dialog);
  ::close(hub);
  ::close(listener);
}

TEST_F(DlgSessionTest, AnUnreadableLibraryShowsItsBoxOnce) {
  std::vector<std::string> boxes;
  auto none = Setwright::read_library("/no/such/library", [&](const std::string& text, const std::string& caption) {
    boxes.push_back(caption + "|" + text);
  });
  EXPECT_FALSE(none);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Trellan Settings Library Read Error|There was a critical error reading the settings "
                           "library:\n\n\"",
                           0),
            0u);
  EXPECT_NE(boxes[0].find("\"\n\nTrellan settings will not be displayed."), std::string::npos);
  // It names the folder it looked in, in plain words.
  EXPECT_NE(boxes[0].find("the folder /no/such/library does not exist"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find("filesystem error"), std::string::npos) << boxes[0];
  boxes.clear();
  EXPECT_TRUE(Setwright::read_library(QEL_DEVORRA_LIBRARY,
                                      [&](const std::string& text, const std::string&) { boxes.push_back(text); }));
  EXPECT_TRUE(boxes.empty());
}

// The program itself: the write-strings mode, and a bad command line.
int setwright_run(const std::vector<std::string>& args) {
  std::string command = SETWRIGHT_PROGRAM;
  for (const auto& a : args) command += " '" + a + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SetwrightProgram, WriteStringsWritesTheFilesAndEnds) {
  const auto folder = std::filesystem::temp_directory_path() / ("setwright-strings_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  EXPECT_EQ(setwright_run({"--write-strings=" + folder.string(), "--station=A"}), 255);
  const auto file = folder / "Setwright/1.11/Setwright_1.11_english.str";
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Failed to connect to the server: %1%"), std::string::npos);
  EXPECT_NE(text.str().find("Command Line parsing error"), std::string::npos);
  paneltest::expect_every_library_context(folder / "mirextools/1.23/mirextools_1.23_english.str");
  std::filesystem::remove_all(folder);
}

// The program itself, started on the test's display against the stand-in
// for one station: its session dialog comes up and shows the device's
// settings (their names and values drawn in the page), and the station is
// held for the session.
// A fresh home folder for a run of the program, and the stand-in serving
// the device world with its work folder in it.
std::filesystem::path program_home(const std::string& name, qel::mirex::StandInServer& server) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  qel::mirex::StandInOptions options;
  options.port = 0;
  options.world_file = std::string(QEL_DEVORRA_LIBRARY) + "/device_world.json";
  options.work_dir = (home / "server").string();
  options.log = [](const std::string&) {};
  std::string error;
  EXPECT_TRUE(server.start(options, &error)) << error;
  return home;
}

TEST(SetwrightProgram, ItsDialogShowsTheStationsSettings) {
  if (paneltest::rerun_in_own_display()) return;
  namespace fs = std::filesystem;
  qel::mirex::StandInServer server;
  const fs::path home = program_home("setwright_shown", server);
  ASSERT_NE(server.port(), 0);
  paneltest::ProgramRun program(SETWRIGHT_PROGRAM,
                                {"--station=Node_A", "--server-port=" + std::to_string(server.port())},
                                paneltest::program_environment(home, QEL_DEVORRA_LIBRARY));
  ASSERT_TRUE(program.started());
  std::optional<wxRect> window;
  wxImage shown;
  int text = 0;
  auto settings_shown = [&] {
    if (!program.running()) return true;
    window = paneltest::find_window("Settings for Node_A (localhost)");
    if (!window) return false;
    shown = paneltest::grab_screen(*window);
    // The page below the tabs, where the settings' names and values stand.
    const wxRect page(0, window->height * 15 / 100, window->width / 2, window->height * 45 / 100);
    text = paneltest::dark_pixels(shown, page);
    return text > 200 && qel::mirex::comm_resource_holds(server, "Node_A") == 1;
  };
  const bool seen = pump_until(settings_shown, 60000);
  if (shown.IsOk()) paneltest::save_image(shown, "program_session_dialog");
  ASSERT_TRUE(program.running()) << "the program ended";
  ASSERT_TRUE(window.has_value()) << "no session dialog";
  EXPECT_TRUE(seen) << text << " dark pixels in the page, " << qel::mirex::comm_resource_holds(server, "Node_A")
                    << " holds on the station";
  program.stop();
  server.stop();
  fs::remove_all(home);
}

// The program started without a station opens no session: it ends instead
// of running on without a window.
TEST(SetwrightProgram, AStartWithoutAStationEnds) {
  if (paneltest::rerun_in_own_display()) return;
  namespace fs = std::filesystem;
  qel::mirex::StandInServer server;
  const fs::path home = program_home("setwright_nostation", server);
  paneltest::ProgramRun program(SETWRIGHT_PROGRAM, {"--server-port=" + std::to_string(server.port())},
                                paneltest::program_environment(home, QEL_DEVORRA_LIBRARY));
  ASSERT_TRUE(program.started());
  EXPECT_TRUE(pump_until([&] { return !program.running(); }, 30000)) << "still running without a window";
  program.stop();
  server.stop();
  fs::remove_all(home);
}

// The program without its device-description library: one box names the
// folder it looked in; once it is answered, the session dialog opens (the
// program never runs on without a window), and the hand-over file is used
// up (no stale session next time).
TEST(SetwrightProgram, AMissingLibraryIsSaidOnceThenTheDialogOpens) {
  if (paneltest::rerun_in_own_display()) return;
  namespace fs = std::filesystem;
  qel::mirex::StandInServer server;
  const fs::path home = program_home("setwright_nolib", server);
  ASSERT_NE(server.port(), 0);
  auto environment = paneltest::program_environment(home, QEL_DEVORRA_LIBRARY);
  fs::remove_all(home / "library");  // the registry names a folder that is gone
  environment["XDG_DATA_HOME"] = (home / "data").string();
  paneltest::ProgramRun program(SETWRIGHT_PROGRAM,
                                {"--station=Node_A", "--server-port=" + std::to_string(server.port())}, environment);
  ASSERT_TRUE(program.started());
  std::optional<wxRect> box;
  // Shown is not yet drawn: the box is read until its text stands in it.
  wxImage box_shown;
  ASSERT_TRUE(pump_until([&] {
    box = paneltest::find_window("Trellan Settings Library Read Error");
    if (box) box_shown = paneltest::grab_screen(*box);
    return (box && paneltest::dark_pixels(box_shown, wxRect(wxPoint(0, 0), box_shown.GetSize())) > 100) ||
           !program.running();
  }, 60000));
  ASSERT_TRUE(program.running()) << "the program ended";
  ASSERT_TRUE(box.has_value()) << "no library box";
  paneltest::save_image(box_shown, "program_library_missing");
  // Answer the box as a user does: a click on its OK button, which fills
  // its bottom edge. The simulator reads the display's scale from a shown
  // window of this process and, with none, hands GTK a null widget (a
  // critical): a small frame of the test's own stands in the corner away
  // from the program's windows meanwhile.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  auto* pointer_owner = new wxFrame(nullptr, wxID_ANY, "pointer", screen.GetBottomRight() - wxPoint(20, 20),
                                    wxSize(16, 16), wxFRAME_NO_TASKBAR | wxBORDER_NONE);
  pointer_owner->Show();
  struct Closer {
    wxFrame* frame;
    ~Closer() { frame->Destroy(); }
  } closer{pointer_owner};
  wxUIActionSimulator user;
  std::optional<wxRect> dialog;
  bool clicked = false;
  ASSERT_TRUE(pump_until([&] {
    if (!clicked) {
      user.MouseMove(box->x + box->width / 2, box->y + box->height - 12);
      user.MouseClick();
      clicked = true;
      pump(500);
    }
    dialog = paneltest::find_window("Settings for Node_A (localhost)");
    return dialog.has_value() || !program.running();
  }, 60000));
  ASSERT_TRUE(program.running()) << "the program ended";
  ASSERT_TRUE(dialog.has_value()) << "no session dialog after the box";
  // The session was taken from the hand-over file: nothing is left for a
  // later start to reopen.
  for (const auto& entry : fs::recursive_directory_iterator(home))
    EXPECT_NE(entry.path().filename(), "Setwright.sessions") << entry.path();
  // Its files lie in the work folder of the network-graph tool's 1.0 key
  // (not the 2.16 one that TrellanGraph itself keeps its files in).
  EXPECT_TRUE(fs::exists(home / "data" / "Tarvell" / "TrellanGraph" / "1.0" / "sys" / "inifiles"));
  EXPECT_FALSE(fs::exists(home / "data" / "Tarvell" / "TrellanGraph" / "2.16"));
  EXPECT_FALSE(fs::exists(home / "data" / "Tarvell" / "Setwright"));
  EXPECT_FALSE(fs::exists(home / "Tarvell"));
  program.stop();
  server.stop();
  fs::remove_all(home);
}

}  // namespace
