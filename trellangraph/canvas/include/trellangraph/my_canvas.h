// The graph canvas: draws the nodes and links of the router that its
// model (CanvasModel: the log-on, the routers enumerator, the network
// tracker, the broadcast reset and the address change) follows, laid out by
// Graphviz `dot`, and holds the node menu and the dialogs the model asks
// for. It reaches its main window only through GraphFrame. Timers run on
// the main loop (qel::platform::main_loop()).
#pragma once

#include "qel/core/login_manager.h"
#include "qel/device_config/settings_manager.h"
#include "shapes/shapes.h"
#include "trellangraph/app_config.h"
#include "trellangraph/canvas_model.h"
#include "trellangraph/graph_model.h"
#include "trellangraph/layout.h"

#include <wx/string.h>

#include <functional>
#include <list>
#include <map>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

class ComponentList;
class MyCanvas;
class MyLink;
class MyNode;
class MyStatusBar;
class wxHtmlEasyPrinting;
class wxMenu;

// What the canvas calls of its main window.
class GraphFrame {
public:
  virtual ~GraphFrame() = default;
  // The router chosen in the router choice: the selected entry, else the
  // first one, else empty.
  virtual wxString get_selected_router() = 0;
  virtual void add_router(const wxString& name) = 0;
  virtual void remove_router(const wxString& name) = 0;
  virtual void clear_routers() = 0;
  // The routers are listed: the frame chooses one (and has the canvas track it).
  virtual void on_routers_listed() = 0;
  // A line of the log; returns its time stamp ("%H:%M:%S.%3").
  virtual std::string add_log_message_at(const Qel::LgrDate& time, const wxString& text) = 0;
  virtual void clear_log() = 0;
  virtual MyStatusBar* get_status_bar() = 0;
  virtual ComponentList* get_node_list() = 0;
  virtual void set_graph_title(const wxString& title) = 0;
  // The zoom control shows the scale.
  virtual void show_zoom(double scale) = 0;
  // The tool ends (a server it cannot work with).
  virtual void close_frame() = 0;
  // The server's Trellan port devices, in map order (neighbour search).
  virtual std::list<StrUni> get_port_names() { return {}; }
  // The printing object of settings summaries (none: the panel's own).
  virtual wxHtmlEasyPrinting* get_summary_printing() { return nullptr; }
};

// Asks the canvas's model to connect (posted to get_session()).
using ConnectEvent = TrellanGraph::ConnectEvent;

class MyCanvas : public Shapes::CanvasBase, public TrellanGraph::CanvasModelView {
public:
  using Model = TrellanGraph::CanvasModel;
  static constexpr uint32 connect_delay_ms = Model::connect_delay_ms;
  static constexpr uint32 open_delay_ms = Model::open_delay_ms;
  static constexpr uint32 retry_ms = Model::retry_ms;
  static constexpr uint32 ask_again_ms = Model::ask_again_ms;

  // Throws (after a message box) when the working folder cannot be created.
  MyCanvas(wxWindow* parent, Qel::SharedPtr<Qel::LoginManager> logins, GraphFrame* owner,
           Qel::SharedPtr<TrellanGraph::AppConfig> config);
  ~MyCanvas() override;

  // The model's first connect decision and the first layout.
  void start_timers();
  void disarm_connect_timers() { session.disarm_connect_timers(); }
  void connect_or_ask() { session.connect_or_ask(); }
  void connect(Qel::SharedPtr<Mirex::ClientBase> client) { session.connect(client); }
  void start_tracking() { session.start_tracking(); }
  void set_show_metrics(bool show);
  void request_layout() override;
  void clear_graph() { session.clear_graph(); }
  void mark_closing();
  void run_layout();
  // A layout is under way on its thread (the idle cursor then says so).
  bool is_layout_running() const { return layout_worker.is_running(); }

  // By address and by ends, through indexes the shape callbacks keep: a
  // graph of hundreds of nodes is built without searching the shape list.
  MyNode* find_node(uint16 address);
  Shapes::ShapePtr find_node_shared(uint16 address);
  MyLink* find_link(uint16 a, uint16 b);
  wxString get_router_name();
  // The session every other client of the tool shares (empty before a connect).
  Qel::SharedPtr<Mirex::Orvane::TrellanRoutersEnumerator> get_routers_enumerator() {
    return session.get_routers_enumerator();
  }
  // The node with that address becomes the menu node (null when none).
  MyNode* set_menu_node(uint16 address);
  // Makes the node the selected one (cyan), the previous one getting its
  // own fill back; none clears both.
  void select_node(MyNode* node);
  // The node's context menu: built by the node's kind, the access level and
  // the server's version, popped up at the point; its commands act on the
  // menu node.
  virtual void show_node_menu(MyNode* node, double x, double y);
  virtual void build_node_menu(wxMenu* menu, MyNode* node);
  // The device-description library of the settings dialog (empty: none).
  void set_device_library(Qel::Devorra::LibraryHandle library) { device_library = library; }
  const Qel::Devorra::LibraryHandle& get_device_library() const { return device_library; }
  // Runs one of the node menu's commands (7000 to 7008).
  void run_node_command(int id);
  // Which links are drawn: 0 dynamic, 1 static, 2 all; with log a line says so.
  void set_link_filter(int32 filter, bool log);
  int32 get_link_filter() const { return link_filter; }
  // Unlocks every node (saved) and lays the graph out again.
  void unlock_all_nodes();
  bool compute_route() override;
  MyNode* get_menu_node() const { return menu_node; }
  bool is_reset_pending() const { return session.is_reset_pending(); }
  // In place of the popup menu and the address entry (tests).
  std::function<void(wxMenu& menu)> menu_hook;
  std::function<bool(uint16 current, int32& address)> address_hook;
  // Pan and pin, ahead of the canvas base's own mouse handling.
  void on_canvas_mouse(wxMouseEvent& event);

  // The server label: address, and ":port" when the port is not 6789.
  wxString server_label() const;
  GraphFrame* get_frame() const { return frame; }
  const Qel::SharedPtr<TrellanGraph::AppConfig>& get_config() const { return config; }
  // The model: the server's clients, their events and the decisions; the
  // main window posts ConnectEvent to it.
  Model& get_session() { return session; }
  const TrellanGraph::GraphModel& get_model() const { return session.graph(); }
  const Qel::SharedPtr<Mirex::TnRouter::NetworkTracker>& get_tracker() const { return session.get_tracker(); }
  bool is_connect_armed() const { return session.is_connect_armed(); }
  bool is_track_armed() const { return session.is_track_armed(); }
  int32 get_graph_width() const { return graph_width; }
  int32 get_graph_height() const { return graph_height; }
  const std::string& get_work_dir() const { return work_dir; }

  // Canvas base.
  void prepare_dc(wxDC& dc) override {}
  void draw_shapes(wxDC& dc) override;
  void on_background_right_click(int x, int y) override {}
  void on_background_left_click(int x, int y) override;
  void remove_shape(Shapes::ShapeBase* shape) override;
  void set_scale(double value) override;
  void set_origin(double x, double y) override;
  bool route_mouse_to_selection(wxMouseEvent& event) override { return false; }
  wxCursor get_idle_cursor() override;

  // What the model asks of its view.
  void show_connection_state(int32 state, const std::string& server) override;
  void show_busy(bool busy) override;
  bool ask_login(Qel::SharedPtr<Mirex::ClientBase>& client) override { return run_login_dialog(client); }
  void show_error(const std::string& text, const std::string& caption) override;
  bool ask_new_address(uint16 current, int32& address) override;
  void close_tool() override;
  std::string selected_router() override;
  void router_added(const std::string& name) override;
  void router_removed(const std::string& name) override;
  void routers_cleared() override;
  void routers_listed() override;
  void log_cleared() override;
  void graph_cleared() override;
  void tracking_router(const std::string& name) override;
  void show_router_view(const std::string& name) override;
  void tracking_started() override;

  // What the graph model has the canvas draw.
  void node_shape_added(const TrellanGraph::GraphNode& node, bool green) override;
  void node_shape_changed(const TrellanGraph::GraphNode& node) override;
  void node_shape_removed(uint16 address) override;
  void link_shape_added(const TrellanGraph::GraphLink& link) override;
  void link_shape_changed(const TrellanGraph::GraphLink& link) override;
  void link_shape_removed(const TrellanGraph::GraphLink& link) override;
  bool node_dialog_shown(uint16 address) override;
  void add_log_message(const std::string& text) override;
  void notify_nodes(const std::string& label, uint16 address, bool present) override;
  void clear_route_highlight() override;
  void repaint() override { Refresh(false); }

protected:
  // The log-in dialog; true with a logged-on client when the user confirmed.
  virtual bool run_login_dialog(Qel::SharedPtr<Mirex::ClientBase>& client);
  virtual void show_error_box(const wxString& text, const wxString& caption);
  // Pops the menu up (tests record it instead).
  virtual void popup_node_menu(wxMenu& menu, double x, double y);

private:
  void restore_fill(MyNode* node);
  void place_layout(const std::vector<TrellanGraph::DotNode>& nodes, const TrellanGraph::DotRun& run);
  void show_layout_state();
  void move_view_to_loaded_graph();

  Qel::SharedPtr<Qel::LoginManager> login_manager;
  bool closing = false;
  // What the first layout after a router's network was loaded does with
  // the view: nothing, or move it to the graph (none stored: unless it
  // shows the whole graph; stored: only when it shows none of it).
  enum class LoadView { settled, fresh, stored };
  LoadView load_view = LoadView::settled;
  TrellanGraph::DotAttributes dot_attributes;
  TrellanGraph::LayoutScheduler layout;
  TrellanGraph::LayoutWorker layout_worker;
  int32 graph_width = 0;
  int32 graph_height = 0;
  GraphFrame* frame;
  std::string work_dir;
  Qel::SharedPtr<TrellanGraph::AppConfig> config;
  std::mt19937 placement_random{2016};
  MyNode* menu_node = nullptr;
  Qel::Devorra::LibraryHandle device_library;
  int32 link_filter = 2;
  wxPoint pan_anchor;
  bool panning = false;
  // The drawn nodes by address, the drawn links by their two ends (lower
  // first), in the order they were added.
  std::unordered_map<uint16, Shapes::ShapePtr> node_shapes;
  std::map<std::pair<uint16, uint16>, std::vector<MyLink*>> link_shapes;
  // Last, so that it ends first: its graph's removals reach the shapes above.
  Model session;
};
