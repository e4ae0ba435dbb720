// A settings panel in a test window over a simulated device: the device
// session answers the settings manager, the poller and the control commands
// on the main loop as a device would; the host's receiver records the
// panel's events and message boxes are answered through wxModalDialogHook.
#pragma once

#include "wx_support.h"

#include "qel/core/events.h"
#include "qel/device_config/library.h"
#include "qel/device_config/session.h"
#include "qel/settings_panels/wx/settings_editor.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace paneltest {

using namespace PanelSettingsEditor2;
using Qel::Devorra::Message;
using Qel::Devorra::MessageHandle;

// Device type 77, catalogue 1. Tabs: "Network" and "network" share one;
// "Secret" belongs to a setting that is not displayable.
inline std::string panel_dd(bool tabs, const std::string& apply_message = "") {
  const std::string net = tabs ? R"( tab-name="Network")" : "";
  const std::string net2 = tabs ? R"( tab-name="network")" : "";
  const std::string secret = tabs ? R"( tab-name="Secret")" : "";
  return R"(<?xml version="1.0"?>
<device-description model-no="SIM-PANEL" device-type="77" refresh-interval="1000" supports-defaults="true">)" +
         (apply_message.empty() ? std::string() : "<apply-message>" + apply_message + "</apply-message>") + R"(
  <setting-catalog major-version="1">
    <setting id="1" name="Frequency" sort-order="1")" + net + R"(><uint2 name="Frequency" max="5000"/></setting>
    <setting id="2" name="Gate" sort-order="2" auto-refresh="1")" + net2 + R"(>
      <uint1 name="G"><validate><rule><predicate>value &gt; 90</predicate><message>The gate is too high.</message></rule></validate></uint1>
    </setting>
    <setting id="3" name="Hidden" sort-order="3" displayable="false")" + secret + R"(><uint1 name="H"/></setting>
    <setting id="4" name="Packed" sort-order="4">
      <bitfield name="A" size="3"/><bitfield name="B" size="2" hidden="true"/><bitfield name="C" size="3"/>
    </setting>
    <setting id="5" name="Name" sort-order="5"><string name="Name" length="16"/></setting>
    <setting id="6" name="Scan" sort-order="6" repeat-count="3" fixed-repeat="true"><uint1 name="V"/></setting>
    <setting id="7" name="Table" sort-order="7" repeat-count="4" min-repeat-count="1" repeat-presentation="grid">
      <uint2 name="X"/><string name="Label" length="8"/>
    </setting>
    <setting id="8" name="Wifi" sort-order="8"><ssid name="Network" pick="9" ssid-pos="0" dbm-pos="1" encrypted-pos="2"/></setting>
    <setting id="9" name="Nets" sort-order="9" repeat-count="8" displayable="false">
      <string name="N" length="32"/><float name="Db"/><uint1 name="E"/>
    </setting>
  </setting-catalog>
</device-description>)";
}

// The device: its settings, the commands it received, how it answers.
class FakeDevice : public Qel::Devorra::SessionBase {
public:
  explicit FakeDevice(Qel::Devorra::SettingCatalogHandle catalog) {
    for (auto& desc : catalog->settings) {
      Qel::SharedPtr<Qel::Devorra::Setting> s(new Qel::Devorra::Setting(desc));
      s->set_to_default();
      values[desc->id] = s;
    }
  }
  void send(Qel::Devorra::TransactionClient* client, MessageHandle command, uint32_t, uint32_t, bool) override {
    log.push_back(command->get_message_type());
    qel::platform::main_loop().post([this, client, command]() mutable { answer(client, command); });
  }

  void set(uint16_t id, const std::string& text) { values[id]->input(text, false); }

  std::map<uint16_t, Qel::SharedPtr<Qel::Devorra::Setting>> values;
  std::vector<int> log;            // command types in order
  std::vector<int> controls;       // control codes
  int polls = 0;
  uint8_t load_outcome = 1;
  bool fail_polls = false;
  std::function<void()> before_poll_reply;
  std::function<void(int)> on_control;

private:
  void add_entry(MessageHandle& reply, Qel::Devorra::Setting& s) {
    MessageHandle value(new Message);
    s.write(value);
    const uint32_t length = value->bytes_stored() - Message::header_length;
    reply->write_uint2(s.get_desc()->id);
    reply->write_uint2(uint16_t(length));
    reply->write_bytes(value->get_data() + Message::header_length, length);
  }
  void answer(Qel::Devorra::TransactionClient* client, MessageHandle& command) {
    if (!Qel::InstanceValidator::is_valid<Qel::Devorra::TransactionClient>(client)) return;
    command->set_read_position(Message::header_length);
    command->read_uint2();  // security code
    MessageHandle reply(new Message);
    reply->set_message_type(uint8_t(command->get_message_type() + 128));
    switch (command->get_message_type()) {
      case Message::type_get_settings: {
        const bool poll = command->bytes_left() >= 4;
        if (poll) {
          ++polls;
          if (before_poll_reply) before_poll_reply();
          if (fail_polls) return client->on_failure(command, 1);
        }
        reply->write_byte(load_outcome);
        if (load_outcome == 1) {
          reply->write_uint2(77);
          reply->write_byte(1);
          reply->write_byte(0);
          reply->write_byte(0);
          uint16_t first = 0, end = 0xFFFF;
          if (poll) {
            first = command->read_uint2();
            end = command->read_uint2();
          }
          for (auto& [id, s] : values)
            if (id >= first && id < end) add_entry(reply, *s);
        }
        break;
      }
      case Message::type_set_settings:
        while (command->bytes_left() >= 4) {
          const uint16_t id = command->read_uint2();
          const uint16_t length = command->read_uint2();
          MessageHandle value(new Message);
          command->read_into(*value, length);
          if (values.count(id)) values[id]->read(value);
        }
        reply->write_byte(1);
        break;
      case Message::type_control: {
        const uint8_t code = command->read_byte();
        controls.push_back(code);
        if (on_control) on_control(code);
        reply->write_byte(code == 3 ? 5 : 1);
        break;
      }
      default:
        return client->on_failure(command, 2);
    }
    client->on_message(command, reply);
  }
};

// Records the panel's events.
class HostRecorder : public Qel::EventReceiver {
public:
  void receive(Qel::SharedPtr<Qel::Event>& event) override {
    if (event->get_type() == event_setting_changed::event_id) ++changed;
    if (event->get_type() == event_session_ended::event_id) {
      auto* e = static_cast<event_session_ended*>(event.get_rep());
      ended.push_back(*e);
    }
    if (event->get_type() == event_sash_pos_changed::event_id)
      sash.push_back(static_cast<event_sash_pos_changed*>(event.get_rep())->position);
  }
  struct Ended {
    std::string message;
    bool has_summary;
    bool rejected;
    bool end_requested;
    int outcome;
    Ended(const event_session_ended& e)
        : message(e.message), has_summary(bool(e.summary)), rejected(e.security_code_rejected),
          end_requested(e.end_requested), outcome(e.outcome) {}
  };
  int changed = 0;
  std::vector<Ended> ended;
  std::vector<int> sash;
};

// Answers every modal dialog: message boxes by the next answer of the
// list, other dialogs through the handler.
class ModalAnswers : public wxModalDialogHook {
public:
  ModalAnswers() { Register(); }
  ~ModalAnswers() override { Unregister(); }
  std::vector<int> answers;
  std::vector<wxString> texts;
  // Other dialogs (the apply message among them) are confirmed unless a
  // test says otherwise.
  std::function<int(wxDialog*)> handler = [](wxDialog*) { return int(wxID_YES); };

protected:
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      texts.push_back(box->GetMessage());
      if (answers.empty()) return wxID_CANCEL;
      const int a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
    if (handler) return handler(dialog);
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

// A panel in a frame over its own manager and device.
class PanelWindow {
public:
  explicit PanelWindow(bool tabs = true, bool buttons = true, const std::string& apply_message = "") {
    if (!Qel::Event::has_dispatcher()) {
      Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
      Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
    }
    text = panel_dd(tabs, apply_message);
    library = Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(text.data(), uint32_t(text.size()), ""));
    device = new FakeDevice(library->find_catalog(77, 1));
    session = Qel::Devorra::SessionHandle(device);
    device->set(1, "100");
    device->set(2, "50");
    device->set(5, "dev");
    device->set(6, "1 2 3");
    device->set(7, "10\nA\n20\nB\n30\nC\n");
    device->set(8, "Home");
    device->set(9, "Lab\n-70\n1\nLAB\n-55\n0\nHome\n-40\n1\n");
    manager = ManagerHandle(new SessionManager(library, false));
    frame = new wxFrame(nullptr, wxID_ANY, "Settings", wxDefaultPosition, wxSize(640, 720));
    panel = new SettingsEditor(frame, manager, &host, buttons, "/tmp", nullptr);
    frame->Show();
  }
  ~PanelWindow() {
    frame->Destroy();
    pump(20);
  }
  // Starts the session and waits until the pages are built.
  void start(uint16_t code = 0x0102) {
    manager->start(session, code);
    pump_until([&] { return manager->has_loaded() || !host.ended.empty(); });
    pump(30);
  }
  CompEditorBase* editor_named(const std::string& name) {
    for (auto& e : panel->get_editors())
      if (e->label_text() == name) return e.get_rep();
    return nullptr;
  }
  void command(int id, wxEventType type = wxEVT_MENU) {
    wxCommandEvent event(type, id);
    event.SetEventObject(panel);
    panel->GetEventHandler()->ProcessEvent(event);
  }
  bool enabled(int id) { return panel->get_button(id)->IsEnabled(); }
  // Types into a text editor's field as a user would.
  void type_into(const std::string& name, const std::string& value);

  std::string text;
  Qel::Devorra::LibraryHandle library;
  FakeDevice* device;
  Qel::Devorra::SessionHandle session;
  ManagerHandle manager;
  HostRecorder host;
  ModalAnswers modal;
  wxFrame* frame;
  SettingsEditor* panel;
};

}  // namespace paneltest
