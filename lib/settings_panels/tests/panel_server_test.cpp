// The settings panel end to end against the stand-in server's simulated
// devices (lib/device_config/data/device_world.json, router
// "TrellanPort"): the pass-through node A and the emulated node B are
// started, edited, committed and read back through the panel; node A's
// automatically refreshed setting changes between polls, and its Wi-Fi
// list is made again by control code 6.
#include "panel_fixture.h"

#include "qel/device_config/mirex_trellan_session.h"
#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/router.h"
#include "qel/messaging/socket_connection.h"
#include "qel/messaging/testing/recording_clients.h"
#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_device_config.h"
#include "qel/settings_panels/wx/config_summary.h"
#include "qel/settings_panels/wx/dlg_ssid.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <gtest/gtest.h>

#include <wx/grid.h>

#include <memory>
#include <sstream>

using namespace paneltest;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

namespace {

// One panel in a frame over a device session of the stand-in.
struct ServerPanel {
  ServerPanel(const Qel::Devorra::LibraryHandle& library, Qel::SharedPtr<Mirex::ClientBase> logon, uint16_t node,
              uint16_t code) {
    session = Qel::Devorra::SessionHandle(
        new Qel::Devorra::MirexTrellanSession(library, logon, u"TrellanPort", node));
    manager = ManagerHandle(new SessionManager(library, false));
    frame = new wxFrame(nullptr, wxID_ANY, "Device", wxDefaultPosition, wxSize(640, 720));
    panel = new SettingsEditor(frame, manager, &host, true, "/tmp", nullptr);
    frame->Show();
    manager->start(session, code);
    pump_until([&] { return manager->has_loaded() || !host.ended.empty(); }, 10000);
    pump(30);
  }
  ~ServerPanel() {
    frame->Destroy();
    pump(20);
  }
  StringEditor* string_editor(uint16_t id) {
    for (auto& e : panel->get_editors())
      if (e->get_setting()->get_desc()->id == id) return dynamic_cast<StringEditor*>(e.get_rep());
    return nullptr;
  }
  std::string value(uint16_t id) {
    std::ostringstream out;
    manager->get_setting(id)->format(out, false);
    std::string text = out.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Types into the setting's field and presses Apply; true when the
  // session ended with the commit.
  bool edit_and_apply(uint16_t id, const std::string& text) {
    StringEditor* editor = string_editor(id);
    if (!editor) return false;
    editor->get_control()->SetValue(to_wx(text));
    pump(10);
    if (!panel->get_button(SettingsEditor::id_apply)->IsEnabled()) return false;
    wxCommandEvent apply(wxEVT_BUTTON, SettingsEditor::id_apply);
    apply.SetEventObject(panel);
    panel->GetEventHandler()->ProcessEvent(apply);
    return pump_until([&] { return !host.ended.empty(); }, 10000);
  }

  Qel::Devorra::SessionHandle session;
  ManagerHandle manager;
  HostRecorder host;
  wxFrame* frame;
  SettingsEditor* panel;
};

class PanelServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!Qel::Event::has_dispatcher()) {
      Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
      Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
    }
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.security = true;
    options.world_file = std::string(QEL_DEVORRA_LIBRARY) + "/device_world.json";
    std::string error;
    ASSERT_TRUE(server.start(options, &error)) << error;
    server.add_account("ann", "pw", 3000);
    library = Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(std::string(QEL_DEVORRA_LIBRARY)));
    logon = Qel::SharedPtr<msgtest::RecordingClient>(new msgtest::RecordingClient);
    logon->set_logon_name(u"ann");
    logon->set_logon_password(u"pw");
    logon->set_application_name(u"Test");
    logon->start(Qel::SharedPtr<Qel::Messaging::Router>(
        new Qel::Messaging::Router(new Qel::Win32::SocketConnection("127.0.0.1", server.port()))));
    ASSERT_TRUE(pump_until([&] { return logon->ready > 0; }, 10000));
  }
  void TearDown() override {
    logon.clear();
    pump(20);
    server.stop();
  }
  std::unique_ptr<ServerPanel> open(uint16_t node, uint16_t code) {
    return std::make_unique<ServerPanel>(library, Qel::SharedPtr<Mirex::ClientBase>(logon), node, code);
  }

  ModalAnswers modal;  // the apply message is confirmed
  qel::mirex::StandInServer server;
  Qel::Devorra::LibraryHandle library;
  Qel::SharedPtr<msgtest::RecordingClient> logon;
};

TEST_F(PanelServerTest, PassThroughDeviceEditsCommitsAndReadsBack) {
  {
    auto a = open(3, 0);
    ASSERT_TRUE(a->host.ended.empty()) << a->host.ended[0].message;
    EXPECT_EQ(a->value(9), "Logger");
    EXPECT_FALSE(a->panel->get_pages().empty());
    ASSERT_TRUE(a->edit_and_apply(9, "Field"));
    const auto& ended = a->host.ended[0];
    EXPECT_EQ(ended.message, "The setting changes have been saved") << ended.message;
    EXPECT_TRUE(ended.has_summary);  // the summary of the commit goes to the host
  }
  EXPECT_EQ(qel::mirex::device_config_value(server, "Node_A", 9), (std::vector<uint8_t>{'F', 'i', 'e', 'l', 'd', 0}));
  auto again = open(3, 0);
  EXPECT_EQ(again->value(9), "Field");
  auto* editor = again->string_editor(9);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(to_utf8(editor->get_control()->GetValue()), "Field");
}

TEST_F(PanelServerTest, PassThroughAutoRefreshSeesNewValuesAndCodeSixNewNetworks) {
  auto a = open(3, 0);
  ASSERT_TRUE(a->host.ended.empty());
  const uint64_t schedule = a->panel->get_schedule_id();
  ASSERT_NE(schedule, 0u);  // "Gated" refreshes itself
  std::vector<std::string> seen{a->value(31)};
  for (int i = 0; i < 2; ++i) {
    a->panel->on_schedule(schedule);
    ASSERT_TRUE(a->panel->is_poll_pending());
    ASSERT_TRUE(pump_until([&] { return !a->panel->is_poll_pending(); }, 10000));
    seen.push_back(a->value(31));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"7", "8", "9"}));
  EXPECT_TRUE(a->host.ended.empty());

  // The Wi-Fi picker: the list read with the settings, then the device
  // looks again (code 6) and the next read brings the new list.
  auto* dialog = new DlgDevorraSsid(a->manager, a->manager->get_setting(15)->get_component(0), a->frame, wxID_ANY,
                                    "Network");
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& n : dialog->get_networks()) out.push_back(n->ssid);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Lab", "Cafe"}));
  dialog->Show();
  ASSERT_TRUE(pump_until([&] { return dialog->get_networks().size() == 3; }, 5000));
  EXPECT_EQ(names(), (std::vector<std::string>{"Lab", "Cafe", "Home"}));
  EXPECT_EQ(dialog->get_networks()[0]->dbm, -50.0f);
  EXPECT_EQ(dialog->get_networks()[1]->dbm, -80.0f);
  dialog->Destroy();
  pump(20);
}

TEST_F(PanelServerTest, EmulatedDeviceEditsCommitsAndReadsBack) {
  {
    // An emulated device does not check the security code: a wrong one
    // loads all the same.
    auto wrong_code = open(4, 1);
    EXPECT_TRUE(wrong_code->host.ended.empty());
    EXPECT_EQ(wrong_code->value(5), "Node_B");
  }
  {
    auto b = open(4, 4660);
    ASSERT_TRUE(b->host.ended.empty()) << b->host.ended[0].message;
    EXPECT_EQ(b->value(5), "Node_B");
    ASSERT_TRUE(b->edit_and_apply(5, "Mast"));
    EXPECT_EQ(b->host.ended[0].message, "The setting changes have been saved");
  }
  EXPECT_EQ(server.trellan_settings(4)["StationName"], "Mast");
  auto again = open(4, 4660);
  EXPECT_EQ(again->value(5), "Mast");
}

}  // namespace
