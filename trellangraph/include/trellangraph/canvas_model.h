// The graph canvas's conversation with the communications server, without a
// window: the log-on and its retries, the routers enumerator, the network
// tracker of the chosen router (whose reports feed the GraphModel), the
// broadcast reset and the change of the server's Trellan address. It owns
// the five clients, is the client of each, and decides; the canvas
// (MyCanvas) implements CanvasModelView and only shows and asks. Timers run
// on the main loop (qel::platform::main_loop()), so tests drive them with a
// manual clock.
#pragma once

#include "qel/core/events.h"
#include "qel/core/login_manager.h"
#include "qel/messaging/clients/device_clients.h"
#include "qel/messaging/clients/network_tracker.h"
#include "qel/messaging/clients/router_base.h"
#include "qel/messaging/clients/server_setting_setter.h"
#include "qel/messaging/clients/trellan_routers_enumerator.h"
#include "qel/platform/mainloop.h"
#include "trellangraph/app_config.h"
#include "trellangraph/graph_model.h"

#include <string>

namespace TrellanGraph {

// Asks the canvas's model to connect: with a logged-on client, or with none
// (the login store's current login).
class ConnectEvent : public Qel::Event {
public:
  static const uint32 event_id;
  ConnectEvent(Qel::EventReceiver* model, Qel::SharedPtr<Mirex::ClientBase> client)
      : Qel::Event(event_id, model), client(client) {}
  Qel::SharedPtr<Mirex::ClientBase> client;
};

// What the model asks of the canvas and, through it, of the main window.
// Texts are UTF-8.
class CanvasModelView : public GraphModelView {
public:
  // The status bar's connection state (0 connecting, 1 connected,
  // 2 disconnected) with the server's text.
  virtual void show_connection_state(int32 state, const std::string& server) = 0;
  // The busy pointer while a connection is being opened.
  virtual void show_busy(bool busy) = 0;
  // The log-in dialog; true with a logged-on client when the user confirmed.
  virtual bool ask_login(Qel::SharedPtr<Mirex::ClientBase>& client) = 0;
  virtual void show_error(const std::string& text, const std::string& caption) = 0;
  // Asks for the server's new Trellan address; true with it on OK.
  virtual bool ask_new_address(uint16 current, int32& address) = 0;
  // The tool ends (a server it cannot work with).
  virtual void close_tool() = 0;
  // The router choice: the chosen router (the selected entry, else the
  // first, else empty), its entries, and the end of the server's list.
  virtual std::string selected_router() = 0;
  virtual void router_added(const std::string& name) = 0;
  virtual void router_removed(const std::string& name) = 0;
  virtual void routers_cleared() = 0;
  virtual void routers_listed() = 0;
  virtual void log_cleared() = 0;
  // The model's graph was emptied: the node list follows, and no layout
  // runs until the tracker has started.
  virtual void graph_cleared() = 0;
  // A router is about to be followed: the window's title names it.
  virtual void tracking_router(const std::string& name) = 0;
  // The router's stored view (origin and scale) is shown.
  virtual void show_router_view(const std::string& name) = 0;
  // The tracker has started: layouts are on and one is asked for.
  virtual void tracking_started() = 0;
};

class CanvasModel : public Qel::EventReceiver,
                    public Mirex::Orvane::TrellanRoutersEnumeratorClient,
                    public Mirex::TnRouter::NetworkTrackerClient,
                    public Mirex::TnRouter::RouterResetterClient,
                    public Mirex::Orvane::SettingSetterClient,
                    public Mirex::Device::SettingSetterClient {
public:
  static constexpr uint32 connect_delay_ms = 10;
  static constexpr uint32 open_delay_ms = 50;
  static constexpr uint32 retry_ms = 30000;
  static constexpr uint32 ask_again_ms = 50;
  static constexpr uint16 default_port = 6789;
  // The broadcast address of a reset: every node.
  static constexpr uint16 every_node = 4095;

  CanvasModel(CanvasModelView& view, Qel::SharedPtr<Qel::LoginManager> logins, Qel::SharedPtr<AppConfig> config);
  ~CanvasModel() override;
  CanvasModel(const CanvasModel&) = delete;
  CanvasModel& operator=(const CanvasModel&) = delete;

  // The first connect decision, 10 ms from now.
  void start_timers();
  void disarm_connect_timers();
  // Automatic log-on or tracked once: connect; else the log-in dialog.
  void connect_or_ask();
  // With a logged-on client its session is used; with none a connection
  // to the login store's server opens 50 ms later.
  void connect(Qel::SharedPtr<Mirex::ClientBase> client);
  // Follows the router chosen in the router choice (none: the graph is emptied).
  void start_tracking();
  // Empties the graph; the view is told.
  void clear_graph();
  // The canvas is going: timers disarmed, graph emptied, clients ended.
  void close();

  // The node menu's two server commands.
  void broadcast_reset();
  // For the server's own node at `current`: asks for the new address and
  // sets it on the server (router "__global__") or on the router's device.
  void change_server_address(uint16 current);

  // The server label: address, and ":port" when the port is not 6789; a
  // server whose port cannot be read is named as written.
  std::string server_label() const;
  // The login store's server text.
  std::string server_text() const;
  // What the server granted at log-on (0 and no verify without a connection).
  uint32 access_level() const;
  bool server_can_verify() const;

  GraphModel& graph() { return model; }
  const GraphModel& graph() const { return model; }
  const Qel::SharedPtr<Mirex::Orvane::TrellanRoutersEnumerator>& get_routers_enumerator() const {
    return routers_enumerator;
  }
  const Qel::SharedPtr<Mirex::TnRouter::NetworkTracker>& get_tracker() const { return tracker; }
  bool is_connect_armed() const { return connect_timer != 0; }
  bool is_track_armed() const { return track_timer != 0; }
  bool is_reset_pending() const { return reset_pending; }
  bool is_busy() const { return busy; }
  bool was_tracked() const { return tracked_once; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

  // Routers enumerator.
  void on_router_added(Mirex::Orvane::TrellanRoutersEnumerator* enumerator, const StrUni& name) override;
  void on_router_deleted(Mirex::Orvane::TrellanRoutersEnumerator* enumerator, const StrUni& name) override;
  void on_started(Mirex::Orvane::TrellanRoutersEnumerator* enumerator) override;
  void on_failure(Mirex::Orvane::TrellanRoutersEnumerator* enumerator, uint32 reason) override;

  // Network tracker.
  void on_started(Mirex::TnRouter::NetworkTracker* tracker) override;
  void on_failure(Mirex::TnRouter::NetworkTracker* tracker, uint32 reason) override;
  void on_node_added(Mirex::TnRouter::NetworkTracker* tracker, const node_type& node) override;
  void on_node_deleted(Mirex::TnRouter::NetworkTracker* tracker, const node_type& node) override;
  void on_node_changed(Mirex::TnRouter::NetworkTracker* tracker, const node_type& node) override;
  void on_link_added(Mirex::TnRouter::NetworkTracker* tracker, const node_type& a, const node_type& b, uint32 metric,
                     bool is_static) override;
  void on_link_deleted(Mirex::TnRouter::NetworkTracker* tracker, const node_type& a, const node_type& b) override;
  void on_link_changed(Mirex::TnRouter::NetworkTracker* tracker, const node_type& a, const node_type& b, uint32 metric,
                       bool is_static) override;

  // Broadcast reset and the server's address change.
  void on_complete(Mirex::TnRouter::RouterResetter* resetter, uint32 outcome) override;
  void on_complete(Mirex::Orvane::SettingSetter* setter, uint32 outcome) override;
  void on_complete(Mirex::Device::SettingSetter* setter, uint32 outcome) override;

private:
  void set_busy(bool on);
  void open_connection();
  void arm(qel::platform::TimerId& timer, uint32 delay_ms, void (CanvasModel::*action)());
  void disarm(qel::platform::TimerId& timer);

  CanvasModelView& view;
  Qel::SharedPtr<Qel::LoginManager> login_manager;
  Qel::SharedPtr<AppConfig> config;
  GraphModel model;
  qel::platform::TimerId connect_timer = 0;
  qel::platform::TimerId track_timer = 0;
  qel::platform::TimerId open_timer = 0;
  bool tracked_once = false;
  bool busy = false;
  bool reset_pending = false;
  // Declared after the graph, so they end first.
  Qel::SharedPtr<Mirex::Orvane::TrellanRoutersEnumerator> routers_enumerator;
  Qel::SharedPtr<Mirex::TnRouter::NetworkTracker> tracker;
  Qel::SharedPtr<Mirex::TnRouter::RouterResetter> resetter;
  Qel::SharedPtr<Mirex::Orvane::SettingSetter> server_setter;
  Qel::SharedPtr<Mirex::Device::SettingSetter> device_setter;
};

}  // namespace TrellanGraph
