// The node and link shapes of the graph, and the small string helpers the
// tool's windows share. A node is a rounded box labelled with its address
// and station; what it does (reset, verify, pings) is NodeActions'; its
// position lock is kept in the per-server configuration.
#pragma once

#include "qel/core/events.h"
#include "qel/core/strings.h"
#include "qel/settings_panels/wx/wx_text.h"
#include "shapes/shapes.h"
#include "trellangraph/app_config.h"
#include "trellangraph/graph_model.h"
#include "trellangraph/node_actions.h"

#include <wx/string.h>

#include <memory>

class MyCanvas;
class NodeFinderDialog;
class PingDialog;
class SettingsDialog;

// The toolkit's text as the library's narrow (UTF-8) and wide strings, and back.
StrAsc make_StrAsc(const wxString& text);
StrUni make_StrUni(const wxString& text);

// One ping log line for the node's ping dialog.
class PingLogEvent : public Qel::Event {
public:
  static const uint32 event_id;
  PingLogEvent(Qel::EventReceiver* receiver, const StrAsc& time_stamp, const wxString& message)
      : Qel::Event(event_id, receiver), time_stamp(time_stamp), message(message) {}
  StrAsc time_stamp;
  wxString message;
};

class MyNode : public Shapes::ShapeBase, public Qel::EventReceiver, public TrellanGraph::NodeActionsHost {
public:
  // Per-node keys of the configuration.
  static constexpr const char* key_locked = "is-locked";
  static constexpr const char* key_x = "locked-x";
  static constexpr const char* key_y = "locked-y";

  MyNode(const TrellanGraph::TrackerNode& record, MyCanvas* canvas);
  ~MyNode() override;

  void set_info(const TrellanGraph::TrackerNode& record);
  // " [5] Wx " (the station's name when the network map knows the node).
  wxString get_description() const;
  bool can_be_removed();
  // Whether one of the node's dialogs is shown.
  bool dialog_shown() const;
  void update_relay_choice(const wxString& description, uint16 address, bool present);
  void reset_node(bool reset) { actions->reset_node(reset); }
  // The node's dialogs: created at the first request, then shown and
  // given the focus (the settings dialog also restarts its session).
  void show_settings();
  void show_ping_dialog();
  void show_search_dialog();
  void set_locked(bool locked, bool save);
  bool is_locked() const { return locked; }
  bool start_pinging(uint32 count, uint16 packet_size, uint32 delay_ms, bool maintain_connection,
                     uint16 relay_address);
  void stop_pinging() { actions->stop_pinging(); }
  TrellanGraph::NodeActions& get_actions() { return *actions; }
  PingDialog* get_ping_dialog() const { return ping_dialog; }
  NodeFinderDialog* get_search_dialog() const { return search_dialog; }
  SettingsDialog* get_settings_dialog() const { return settings_dialog; }

  uint16 get_address() const { return address; }
  bool is_router() const { return router; }
  bool is_tracked_router() const { return tracked_router; }
  const Qel::SharedPtr<Mirex::Orvane::DeviceMapperHelpers::Device>& get_device() const { return device; }

  // Box shape.
  void draw_selected(wxDC& dc) override;
  void draw_anchor_highlight(wxDC& dc) override {}
  void draw_label(wxDC& dc) override;
  void on_right_click(const wxPoint& point) override;
  void on_left_click(const wxPoint& point) override;
  void set_position(double x, double y, bool repaint) override;
  int get_width() override { return ShapeBase::get_width() + 10; }
  int get_height() override { return ShapeBase::get_height() + 10; }
  double get_anchor_size() override { return 0.0; }
  int get_free_anchor() override { return Shapes::dir_centre; }
  bool handle_mouse(wxMouseEvent& event) override { return false; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

  // NodeActionsHost.
  std::u16string get_router_name() override;
  Mirex::ClientBase* get_session_client() override;
  std::string add_log_message_at(const Qel::LgrDate& time, const std::string& text) override;

  // Scratch fields of the canvas's route-time computation.
  bool visited = false;
  uint16 predecessor = 0;
  uint32 route_time = 4294967295u;

private:
  MyCanvas* my_canvas;
  std::unique_ptr<TrellanGraph::NodeActions> actions;
  // The node's dialogs (settings, ping, neighbour search); none yet.
  SettingsDialog* settings_dialog = nullptr;
  PingDialog* ping_dialog = nullptr;
  NodeFinderDialog* search_dialog = nullptr;
  bool locked = false;
  uint16 address = 0;
  bool router = false;
  bool tracked_router = false;
  Qel::SharedPtr<Mirex::Orvane::DeviceMapperHelpers::Device> device;
  Qel::SharedPtr<TrellanGraph::AppConfig> config;
};

class MyLink : public Shapes::LineBase {
public:
  MyLink(MyCanvas* canvas, Shapes::ShapePtr start, Shapes::ShapePtr end, uint16 start_address, uint16 end_address,
         uint32 response_time, bool is_static);
  // The end seen from `address`; 0 when it is neither end.
  uint16 other_end(uint16 address) const;

  uint16 start_address;
  uint16 end_address;
  uint32 response_time;
  bool is_static;
};
