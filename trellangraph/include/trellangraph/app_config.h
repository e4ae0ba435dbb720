// TrellanGraph's settings for the server it is logged on to, kept in one XML
// file per server under <work dir>sys/inifiles/: window geometry and view
// choices, the router shown last, and per packet network the view's origin
// and scale and named values of each node.
#pragma once

#include "qel/core/login_manager.h"
#include "qel/core/registry_manager.h"
#include "qel/core/shared_ptr.h"
#include "qel/xml/element.h"

#include <string>

namespace TrellanGraph {

// The file name (without ".xml") for a server address: "::1" and
// "127.0.0.1" become "localhost", every ":" becomes "_", and every byte
// outside [A-Za-z0-9._-] becomes "%XX" (upper-case hex), so no name can
// leave the folder. A name of dots alone ("", ".", "..") throws
// std::invalid_argument "invalid server name".
std::string server_file_name(const std::string& server_address);

class AppConfig {
public:
  // Reads the work folder from the registry accessor, then as below.
  AppConfig(Qel::SharedPtr<Qel::Win32::RegistryManager> registry,
            Qel::SharedPtr<Qel::LoginManager> login);
  // With a given work folder: reloads the login store, names the file after
  // its current server, creates the folder (its exception leaves the
  // constructor) and reads the file. A missing or damaged file is no error.
  AppConfig(const std::string& work_dir, Qel::SharedPtr<Qel::LoginManager> login);
  AppConfig(const AppConfig&) = delete;
  AppConfig& operator=(const AppConfig&) = delete;
  // Saves when changed.
  virtual ~AppConfig();

  // Resets every kept member to its default, then takes each member the
  // file holds on its own; `networks` is always read. Anything missing or
  // unreadable marks the configuration changed.
  void load();
  // Writes the whole file through a temporary file and a rename; clears
  // `changed` only when the file was written.
  void save();
  // Saves when changed, then switches to the login store's current server
  // and reads its file (a server without a file starts from the defaults).
  void reload_for_current_server();

  bool update_last_language();
  void set_internal_layout(const std::string& layout);
  void set_show_pan_btns(bool show);
  void set_show_nav_window(bool show);

  // Node values of the network `router_selection`.
  void get_node_value(bool& result, uint16 address, const std::string& name);
  void get_node_value(int32& result, uint16 address, const std::string& name);
  void get_node_value(double& result, uint16 address, const std::string& name);
  void set_node_value(double value, uint16 address, const std::string& name);
  void set_node_value(bool value, uint16 address, const std::string& name);
  void set_node_value(int32 value, uint16 address, const std::string& name);

  double get_origin_x(const std::string& network);
  double get_origin_y(const std::string& network);
  double get_scale_factor(const std::string& network);
  void set_origin(double x, double y, const std::string& network);
  void set_scale_factor(double scale, const std::string& network);

  Qel::Xml::ElementPtr find_node_value(const std::string& network, uint16 address,
                                       const std::string& name, bool create);

  Qel::SharedPtr<Qel::LoginManager> login;
  bool show_metrics = true;
  bool sort_by_name = false;
  int32 width = 725;
  int32 height = 475;
  int32 xpos = 100;
  int32 ypos = 100;
  bool maximized = false;
  std::string router_selection;
  int32 search_xpos = 100;
  int32 search_ypos = 100;
  int32 search_width = 400;
  int32 search_height = 300;
  std::string last_log_file_dir;
  std::string work_dir;
  std::string file_name;
  std::string internal_layout;
  bool show_pan_btns = true;
  bool show_nav_window = true;
  bool changed = false;
  uint32 last_language = 0;
  std::string server_name;
  Qel::Xml::ElementPtr networks;

  // The version written into the file's root.
  static constexpr const char* file_version = "2.16.02";

private:
  void set_defaults();
  void target_current_server();
  Qel::Xml::ElementPtr find_network(const std::string& network, bool create);
};

}  // namespace TrellanGraph
