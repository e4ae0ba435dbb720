// The main window: the canvas in the centre, the node list, the log, the
// toolbar (router choice, view check boxes, zoom) and the status bar as
// docked panes; the menus and their commands; the link to the hosting
// program when ToolbarPort is set. The decisions it needs without a window
// are in trellangraph/frame_logic.h. Timers run on the main loop.
#pragma once

#include "qel/core/login_manager.h"
#include "qel/messaging/clients/network_mapper.h"
#include "qel/messaging/toolbar_communicator.h"
#include "qel/platform/mainloop.h"
#include "qel/settings_panels/wx/status_bar.h"
#include "trellangraph/app_config.h"
#include "trellangraph/my_canvas.h"

#include <wx/aui/aui.h>
#include <wx/frame.h>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>

class wxAuiToolBar;
class wxButton;
class wxChoice;
class wxComboBox;
class wxGrid;
class wxHtmlEasyPrinting;
class wxHtmlHelpController;
class wxMenu;
class wxMenuItem;
class MyCheckBox;

class MyFrame : public wxFrame,
                public GraphFrame,
                public Qel::ToolbarCommunicatorClient,
                public Mirex::Orvane::NetworkMapperClient,
                public MyStatusBarClient {
public:
  enum : int {
    id_select_server = 6000,
    id_router_choice = 6001,
    id_show_log = 6002,
    id_show_hop_metrics = 6003,
    id_clear_log = 6004,
    id_show_list_view = 6005,
    id_sort_by_name = 6006,
    id_pause = 6007,
    id_show_tool_bar = 6008,
    id_show_status_bar = 6009,
    id_help = 6010,
    id_print = 6011,
    id_unlock_all = 6013,
    id_save_log = 6014,
    id_restore_default_view = 6015,
    id_zoom_in = 6016,
    id_zoom_out = 6017,
    id_zoom_box = 6018,
  };
  static constexpr uint32 menu_delay_ms = 500;
  static constexpr const char* title_text = "Trellan Graph 2.16";

  MyFrame(Qel::SharedPtr<Qel::LoginManager> login_manager, Qel::SharedPtr<TrellanGraph::AppConfig> config,
          const wxString& title, const wxPoint& position, const wxSize& size,
          long style = wxDEFAULT_FRAME_STYLE);
  ~MyFrame() override;

  // GraphFrame (what the canvas calls).
  wxString get_selected_router() override;
  void add_router(const wxString& name) override;
  void remove_router(const wxString& name) override;
  void clear_routers() override;
  void on_routers_listed() override;
  std::string add_log_message_at(const Qel::LgrDate& time, const wxString& text) override;
  void clear_log() override;
  MyStatusBar* get_status_bar() override { return status_bar; }
  ComponentList* get_node_list() override { return node_list; }
  void set_graph_title(const wxString& title) override { SetTitle(title); }
  void show_zoom(double scale) override;
  void close_frame() override { Close(true); }
  std::list<StrUni> get_port_names() override { return port_names; }
  wxHtmlEasyPrinting* get_summary_printing() override { return summary_printing; }

  // A log line with the current time; returns its time stamp.
  std::string add_log_message(const wxString& text);

  // Toolbar link.
  void on_started(Qel::ToolbarCommunicator* link) override;
  bool on_hide(Qel::ToolbarCommunicator* link) override;
  bool on_show(Qel::ToolbarCommunicator* link) override;
  bool on_restore(Qel::ToolbarCommunicator* link) override;
  bool on_close(Qel::ToolbarCommunicator* link) override;
  void on_failure(Qel::ToolbarCommunicator* link, uint32 code) override;

  // Network map: the server's Trellan ports for the neighbour search.
  void on_failure(Mirex::Orvane::NetworkMapper* mapper, uint32 code) override {}
  void on_notify(Mirex::Orvane::NetworkMapper* mapper, uint32 network_map_version, uint32 agent_transaction,
                 bool first_notification, uint32 device_count) override;
  void on_device(Mirex::Orvane::NetworkMapper* mapper, uint32 device_type, uint32 object_id, const StrUni& name,
                 uint32 level, bool last_device) override;

  // Status bar: a double click on the connection field.
  void on_connection_double_clicked() override;

  void save_window_state();
  void apply_server_config();
  // Has the canvas (re)connect with the client (empty: the current login).
  void connect_to_server(Qel::SharedPtr<Mirex::ClientBase> client);
  void rebuild_network_menu();

  // Handlers, public so that tests drive them with synthetic events.
  void on_close_window(wxCloseEvent& event);
  void on_char_hook(wxKeyEvent& event);
  void on_update_ui(wxUpdateUIEvent& event);
  void on_select_server(wxCommandEvent& event);
  void on_print(wxCommandEvent& event);
  void on_exit(wxCommandEvent& event);
  void on_show_pane(wxCommandEvent& event);
  void on_show_hop_metrics(wxCommandEvent& event);
  void on_unlock_all_positions(wxCommandEvent& event);
  void on_restore_default_view(wxCommandEvent& event);
  void on_network_item(wxCommandEvent& event);
  void on_help(wxCommandEvent& event);
  void on_about(wxCommandEvent& event);
  void on_router_choice(wxCommandEvent& event);
  void on_zoom_step(wxCommandEvent& event);
  void on_zoom_text(wxCommandEvent& event);
  void on_sort_by_name(wxCommandEvent& event);
  void on_clear_log(wxCommandEvent& event);
  void on_pause_log(wxCommandEvent& event);
  void on_save_log(wxCommandEvent& event);
  // Size and move events: the frame's last geometry while neither
  // maximised nor minimised, which a close while maximised stores.
  void on_size(wxSizeEvent& event);
  void on_move(wxMoveEvent& event);
  // Maximising: the first event posts a size event so that the panes are
  // laid out again for the new size; the next one only clears the flag
  // (shared by the whole program), so every second one posts.
  void on_maximize(wxMaximizeEvent& event);
  // The geometry to store for a frame closed while maximised, from the
  // restored geometries seen before (newest last). A window manager may move
  // a frame to its maximised place, or give it the maximised size, a moment
  // before it reports the frame maximised: such geometries are passed over.
  static wxRect restored_geometry(const std::deque<wxRect>& recent, const wxRect& maximized);
  static bool maximize_size_posted() { return maximize_posted; }

  // Windows the tests and the node dialogs reach.
  MyCanvas* get_canvas() const { return canvas; }
  wxChoice* get_router_choice() const { return router_choice; }
  wxComboBox* get_zoom_box() const { return zoom_box; }
  wxGrid* get_log_grid() const { return log_grid; }
  MyCheckBox* get_pause_check() const { return pause_check; }
  wxMenu* get_network_menu() const { return network_menu; }
  wxMenu* get_file_menu() const { return file_menu; }
  wxAuiManager& get_aui_manager() { return aui_manager; }
  const std::deque<std::pair<std::string, wxString>>& get_pending_log() const { return pending_log; }
  const Qel::SharedPtr<TrellanGraph::AppConfig>& get_config() const { return config; }
  int32 get_server_mode() const { return server_mode; }
  int get_menu_rebuilds() const { return menu_rebuilds; }
  const wxString& get_default_perspective() const { return default_perspective; }

  // What the windows ask of the user; tests replace them. The log file's
  // name (empty: cancelled), whether to replace an existing file, and a
  // message box.
  std::function<wxString(const wxString& folder)> choose_log_file;
  std::function<bool(const wxString& path)> confirm_overwrite;
  std::function<void(const wxString& text)> show_message;
  // Runs the log-in dialog; true with a logged-on client on OK.
  std::function<bool(Qel::SharedPtr<Mirex::ClientBase>& client)> run_login_dialog;
  // Called when the frame is gone (the application schedules its exit).
  static std::function<void()> on_frame_destroyed;

private:
  void build_menus_and_toolbar();
  void build_node_list_pane();
  void build_log_pane();
  void show_pane(const char* name, bool show);
  bool pane_shown(const char* name);
  void fit_toolbar_width();
  void arm_menu_timer();
  void on_menu_timer();
  void start_toolbar_link();
  void add_log_row(const std::string& time, const wxString& message);
  void fit_log_grid();
  void fit_log_rows(int first, int end);
  void fit_log_column();
  // Fits and shows the rows the log took since the last call.
  void finish_log_rows();
  bool select_router(const wxString& name);
  std::vector<std::string> router_names() const;

  qel::platform::TimerId menu_timer_id = 0;
  wxAuiManager aui_manager;
  wxMenu* file_menu = nullptr;
  wxMenuItem* select_server_item = nullptr;
  wxMenu* view_menu = nullptr;
  wxMenu* network_menu = nullptr;
  MyCanvas* canvas = nullptr;
  wxAuiToolBar* toolbar = nullptr;
  wxString default_perspective;
  MyStatusBar* status_bar = nullptr;
  wxChoice* router_choice = nullptr;
  wxGrid* log_grid = nullptr;
  // The first log row not yet fitted (-1: none; the grid is in a batch
  // meanwhile).
  int first_unfinished_row = -1;
  ComponentList* node_list = nullptr;
  MyCheckBox* show_list_check = nullptr;
  MyCheckBox* show_metrics_check = nullptr;
  MyCheckBox* show_log_check = nullptr;
  wxButton* clear_log_button = nullptr;
  wxButton* save_log_button = nullptr;
  MyCheckBox* sort_by_name_check = nullptr;
  MyCheckBox* pause_check = nullptr;
  wxComboBox* zoom_box = nullptr;
  Qel::SharedPtr<Qel::ToolbarCommunicator> toolbar_link;
  int32 server_mode = 2;
  // The last few restored geometries, newest last (empty until the frame
  // was shown restored).
  std::deque<wxRect> restored_rects;
  void note_restored_rect();
  int32 longest_log_message = 0;
  // The grid width the message column was last fitted to, the widest
  // message line in pixels, and whether a fit after a size change is on its
  // way.
  int log_column_width_for = -1;
  int log_text_width = 0;
  bool log_fit_pending = false;
  static bool maximize_posted;
  Qel::SharedPtr<Mirex::Orvane::NetworkMapper> network_mapper;
  std::list<StrUni> port_names;
  Qel::SharedPtr<Qel::LoginManager> login_manager;
  Qel::SharedPtr<TrellanGraph::AppConfig> config;
  std::deque<std::pair<std::string, wxString>> pending_log;
  wxHtmlEasyPrinting* summary_printing = nullptr;
  wxHtmlHelpController* help = nullptr;
  // The server reports its routers after it has answered the listing: the
  // router remembered at that answer is chosen when it arrives.
  bool routers_listed = false;
  wxString wanted_router;
  int menu_rebuilds = 0;
};
