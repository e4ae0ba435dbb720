// The dialogs a node opens from its menu: the ping dialog (its series runs
// in the node's NodeActions), the neighbour search on the server's Trellan
// ports, and the device-settings dialog over the shared settings panel.
// Each is shown modeless, hides itself on close and posts its closing
// event to the node, which destroys it. Timers run on the main loop.
#pragma once

#include "qel/core/events.h"
#include "qel/messaging/clients/device_clients.h"
#include "qel/platform/mainloop.h"
#include "qel/settings_panels/wx/settings_editor.h"
#include "trellangraph/app_config.h"

#include <wx/button.h>
#include <wx/dialog.h>

#include <functional>
#include <list>
#include <memory>
#include <string>

class MyCanvas;
class MyNode;
class MyCheckBox;
class MyChoice;
class MySpinCtrl;
class wxGrid;
class wxListBox;

namespace TrellanGraph {
// Appends a time-stamped row to a dialog's message grid: the oldest 100
// rows go first when it holds more than 1000; refitted on a line break or
// a new longest message.
void append_dialog_log_row(wxGrid* grid, const std::string& time, const wxString& message, int32& longest);
}  // namespace TrellanGraph

class PingDialog : public wxDialog, public Qel::EventReceiver {
public:
  PingDialog(MyCanvas* canvas, uint16 node_address, MyNode* node);
  ~PingDialog() override;

  void update_relay_choice(const wxString& description, uint16 address, bool present);
  void set_idle(bool idle);
  void add_log_line(const std::string& time, const wxString& message);
  void load_settings();
  void save_settings();
  void receive(Qel::SharedPtr<Qel::Event>& event) override;

  void on_close(wxCloseEvent& event);
  void on_start(wxCommandEvent& event);
  void on_stop(wxCommandEvent& event);
  void on_manual_stop(wxCommandEvent& event);

  MyChoice* get_relay_choice() const { return relay_choice; }
  MySpinCtrl* get_packet_size() const { return packet_size; }
  MySpinCtrl* get_count() const { return count; }
  MyCheckBox* get_manual_stop() const { return manual_stop; }
  MySpinCtrl* get_delay() const { return delay; }
  MyChoice* get_delay_units() const { return delay_units; }
  MyCheckBox* get_maintain_connection() const { return maintain_connection; }
  wxButton* get_start_button() const { return start_button; }
  wxButton* get_stop_button() const { return stop_button; }
  wxGrid* get_message_grid() const { return message_grid; }

private:
  MyChoice* relay_choice = nullptr;
  MySpinCtrl* packet_size = nullptr;
  MySpinCtrl* count = nullptr;
  MyCheckBox* manual_stop = nullptr;
  MySpinCtrl* delay = nullptr;
  MyChoice* delay_units = nullptr;
  MyCheckBox* maintain_connection = nullptr;
  wxButton* start_button = nullptr;
  wxButton* stop_button = nullptr;
  wxGrid* message_grid = nullptr;
  uint16 node_address;
  MyNode* node;
  int32 longest_message = 0;
  Qel::SharedPtr<TrellanGraph::AppConfig> config;
};

class NodeFinderDialog : public wxDialog, public Mirex::Device::TrellanNeighbourFinderClient {
public:
  static constexpr uint32 continuing_ms = 5000;

  NodeFinderDialog(Qel::SharedPtr<TrellanGraph::AppConfig> config, MyCanvas* canvas, const StrUni& router_name,
                   MyNode* node);
  ~NodeFinderDialog() override;

  void add_log_line(const wxString& message);
  void set_idle(bool idle);
  void on_started(Mirex::Device::TrellanNeighbourFinder* finder) override;
  void on_failure(Mirex::Device::TrellanNeighbourFinder* finder, uint32 code) override;
  void on_timer();

  void on_close(wxCloseEvent& event);
  void on_start(wxCommandEvent& event);
  void on_stop(wxCommandEvent& event);
  void on_list_selected(wxCommandEvent& event);

  wxListBox* get_port_list() const { return port_list; }
  wxButton* get_start_button() const { return start_button; }
  wxButton* get_stop_button() const { return stop_button; }
  wxGrid* get_message_grid() const { return message_grid; }
  std::size_t get_finder_count() const { return finders.size(); }
  bool is_idle() const { return idle; }

private:
  wxListBox* port_list = nullptr;
  wxButton* start_button = nullptr;
  wxButton* stop_button = nullptr;
  MyCanvas* canvas;
  MyNode* node;
  wxGrid* message_grid = nullptr;
  int32 longest_message = 0;
  std::list<Qel::SharedPtr<Mirex::Device::TrellanNeighbourFinder>> finders;
  qel::platform::TimerId timer_id = 0;
  bool idle = true;
  Qel::SharedPtr<TrellanGraph::AppConfig> config;
};

// The server's settings of a station, reduced to its security code
// (setting 6).
class SecurityCodeSettingFactory : public Mirex::Device::DeviceSettingFactory {
public:
  std::unique_ptr<Mirex::Setting> make_setting(uint32 identifier) const override;
};

// A button that takes the focus when pressed, so that Return presses it.
class MySettingButton : public wxButton {
public:
  MySettingButton(wxWindow* parent, wxWindowID id, const wxString& label);
};

class SettingsDialog : public wxDialog,
                       public Qel::EventReceiver,
                       public Qel::Devorra::SettingsManagerClient,
                       public Mirex::Device::SettingsEnumeratorClient {
public:
  enum : int { id_apply_close = 5100, id_cancel = 5101, id_apply = 5102, id_defaults = 5103, id_read_file = 5104,
               id_summary = 5105 };
  static constexpr uint32 close_retry_ms = 2000;

  SettingsDialog(MyCanvas* canvas, uint16 node_address, MyNode* node);
  ~SettingsDialog() override;

  void update_title();
  void start_settings_manager();
  void receive(Qel::SharedPtr<Qel::Event>& event) override;

  void on_started(Qel::Devorra::SettingsManager* manager) override;
  void on_commit_failure(Qel::Devorra::SettingsManager* manager, uint32_t code) override;
  void on_complete(Qel::Devorra::SettingsManager* manager, bool cancelled) override;
  void on_started(Mirex::Device::SettingsEnumerator* enumerator) override;
  void on_failure(Mirex::Device::SettingsEnumerator* enumerator, uint32 code) override;
  void on_setting_changed(Mirex::Device::SettingsEnumerator* enumerator,
                          Qel::SharedPtr<Mirex::Setting>& setting) override;

  void on_button(wxCommandEvent& event);
  void on_close(wxCloseEvent& event);
  void on_char_hook(wxKeyEvent& event);
  // The close handling (also when the session ended).
  void close_dialog();

  // Asks for the node's security code; true with it on OK (tests replace it).
  std::function<bool(const wxString& prompt, uint16 current, int32& code)> ask_security_code;

  PanelSettingsEditor2::SettingsEditor* get_editor() const { return editor; }
  wxButton* get_button(int id) const;
  uint16 get_security_code() const { return security_code; }
  bool is_commit_pending() const { return commit_pending; }
  const Qel::SharedPtr<Qel::Devorra::SettingsManager>& get_manager() const { return manager; }

private:
  void post_start();
  void notify_node_closed();
  void on_close_timer();
  void store_geometry();

  bool commit_pending = false;
  uint16 node_address;
  MyNode* node;
  MyCanvas* parent_canvas;
  PanelSettingsEditor2::SettingsEditor* editor = nullptr;
  MySettingButton* buttons[6] = {};
  Qel::SharedPtr<Qel::Devorra::SettingsManager> manager;
  uint16 security_code = 0;
  Qel::SharedPtr<Mirex::Device::SettingsEnumerator> enumerator;
  qel::platform::TimerId close_timer = 0;
  bool closing = false;
  Qel::SharedPtr<TrellanGraph::AppConfig> config;
};
