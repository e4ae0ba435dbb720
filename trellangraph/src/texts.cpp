#include "trellangraph/texts.h"

#include "qel/core/events.h"

namespace TrellanGraph {

using Row = Qel::LocalStringLoader::DefaultString;

namespace {

const char* const product = "TrellanGraph";
const char* const version = "2.16";

const Row component_list_table[] = {
    {1, "Edit Settings", "show_settings", false},
    {2, "Ping Node", "ping_node", false},
    {3, "Verify Routing Table", "verify_routing_table", false},
    {4, "Reset Node", "reset_node", false},
    {5, "Change Trellan Address", "change_trellan_address", false},
    {6, "Search for Neighbours", "search_for_neighbours", false},
    {7, "Broadcast Reset", "broadcast_reset", false},
    {8, "Unlock Position", "unlock_position", false},
    {0, nullptr, nullptr, false}};

const Row my_frame_table[] = {
    {1, "&Select Server...", "Menu Item to change the server connection", false},
    {2, "Change server connection", "Help for the menu item to change the server connection", false},
    {3, "&Print...", "Menu item for printing", false},
    {4, "Print the graph representation", nullptr, false},
    {5, "E&xit", nullptr, false},
    {6, "Exit this program", nullptr, false},
    {7, "Show List &View", nullptr, false},
    {8, "Show a list of all nodes", nullptr, false},
    {9, "Show &Log", nullptr, false},
    {10, "Show a log of events", nullptr, false},
    {11, "Show &Hop Metrics", nullptr, false},
    {12, "Show link response times", nullptr, false},
    {13, "Show &Tool Bar", nullptr, false},
    {14, "Show the Trellan Graph tool bar", nullptr, false},
    {15, "Show &Status Bar", nullptr, false},
    {16, "Show the Trellan Graph status bar", nullptr, false},
    {17, "Unlock All Positions", nullptr, false},
    {18, "Unlock any nodes that have had their position locked", nullptr, false},
    {21, "Trellan Graph &Help", nullptr, false},
    {22, "Display the help", nullptr, false},
    {23, "&About Trellan Graph", nullptr, false},
    {24, "Display the about box", nullptr, false},
    {25, "&File", nullptr, false},
    {26, "&View", nullptr, false},
    {27, "&Trellan Network", nullptr, false},
    {28, "&Help", nullptr, false},
    {29, "Trellan Network", nullptr, false},
    {30, "Show List View", nullptr, false},
    {31, "Show Log", nullptr, false},
    {32, "Show Hop Metrics", nullptr, false},
    {33, "Sort by name", nullptr, false},
    {34, "Log Messages", nullptr, false},
    {35, "Save Log", nullptr, false},
    {36, "Clear Log", nullptr, false},
    {37, "Pause", nullptr, false},
    {38, "Save Log File", nullptr, false},
    {39, "Restore Default View", nullptr, false},
    {40, "Restores the default view of all the tool bars and windows", nullptr, false},
    {41, "Trellan Nodes", nullptr, false},
    {43, "Zoom &In", nullptr, false},
    {44, "Zoom In", nullptr, false},
    {45, "Zoom &Out", nullptr, false},
    {46, "Zoom Out", nullptr, false},
    {0, nullptr, nullptr, false}};

const Row my_node_table[] = {
    {1, "Failed to start resetting router: ", "reset_start_failed", false},
    {2, "Failed to verify routing table: ", "verify_start_failed", false},
    {3, "Failed to start resetting router: Transaction already pending",
     "reset_start_failed_other_pending", false},
    {4, "Failed to start verify routing tables: Transaction already pending",
     "verify_start_failed_other_pending", false},
    {5, "Failed to start pinging: Ping transaction in progress.", "ping_in_progress", false},
    {6, "Failed to start pinging: ", "failed_to_start_ping", false},
    {7, "Reset node succeeded", "reset_node_succeeded", false},
    {8, "Reset Node Failed: ", "reset_node_failed", false},
    {9, "invalid login", "reset_invalid_login", false},
    {10, "invalid router id", "reset_invalid_router", false},
    {11, "invalid server permissions", "reset_invalid_permissions", false},
    {12, "server session failed", "reset_session_failed", false},
    {13, "communications failed", "reset_comms_failed", false},
    {14, "transaction not supported", "reset_unsupported", false},
    {15, "invalid Trellan address specified", "reset_invalid_address", false},
    {16, "unknown failure", "reset_unknown_failure", false},
    {17, "Verify Routing Tables succeeded", "verify_node_succeeded", false},
    {18, "Verify Routing Tables failed: ", "verify_node_failed", false},
    {19, "Pinging ", nullptr, false},
    {21, "Reply from ", "ping_reply_from", false},
    {22, ": bytes=", "ping_bytes", false},
    {23, " time=", "ping_time", false},
    {24, " msec", "ping_time_units", false},
    {20, "  Ping failed: ", "ping_failed", false},
    {25, "Corrupt echo", "ping_corrupt_echo", false},
    {26, "Failed to start pinging: ", "ping_start_failed", false},
    {27, "Ping statistics for ", "ping_stats", false},
    {28, "     Packets: Sent = ", "ping_stats_sent", false},
    {29, "Received = ", "ping_stats_received", false},
    {30, "Lost = ", "ping_stats_lost", false},
    {31, "% loss),\n", "ping_stats_percent_loss", false},
    {32, "Approximate round trip times in milli-seconds:\n", "ping_stats_round_trip", false},
    {33, "     Minimum = ", "ping_stats_min", false},
    {34, "Maximum = ", "ping_stats_max", false},
    {35, "Average = ", "ping_stats_avg", false},
    {36, "Started managing router connection.", "managing_conn", false},
    {37, "Failed to start managing router connection", "managing_conn_failed", false},
    {38, "Unreachable node", "ping_unreachable", false},
    {0, nullptr, nullptr, false}};

const Row node_finder_table[] = {
    {1, "Search For Neighbors", "title", false},
    {2, "\n    Select a port to search on:", "select_port", false},
    {3, "Start", "start_caption", false},
    {4, "Stop", "stop_caption", false},
    {5, "Search Messages", "search_messages_caption", false},
    {6, "Search For Neighbors Failed on ", "search_failed", false},
    {7, "Search For Neighbors Stopped on ", "search_stopped", false},
    {8, "Search For Neighbors Started on ", "search_started", false},
    {9, "Connection Failed", "error_conn_failed", false},
    {10, "Invalid Logon", "error_invalid_login", false},
    {15, "Invalid server permissions", nullptr, false},
    {11, "invalid device name", "error_invalid_device_name", false},
    {12, "Communication Disabled", "error_comms_disabled", false},
    {13, "Link Failed", "error_link_failed", false},
    {14, "Other Transaction Pending", "error_other_pending", false},
    {16, "Unsupported Transaction", "error_unsupported", false},
    {17, "Unknown", "error_unknown", false},
    {18, "... continuing search for neighbors ", "continuing", false},
    {19, "on ", "on", false},
    {0, nullptr, nullptr, false}};

const Row ping_dialog_table[] = {
    {1, "Ping Setup - Node ", "title", false},
    {2, "Packet Size (bytes)", "packet_size_caption", false},
    {3, "Ping Count", "ping_count_caption", false},
    {4, "Ping until stopped manually", "ping_stopped_manually_caption", false},
    {5, "Ping Delay", "ping_delay_caption", false},
    {6, "milli-seconds", "ping_units_msec", false},
    {7, "seconds", "ping_units_sec", false},
    {8, "minutes", "ping_units_min", false},
    {9, "Maintain node connection", "maintain_conn_caption", false},
    {10, "Start", "start_caption", false},
    {11, "Stop", "stop_caption", false},
    {12, "Ping Messages", "ping_messages_caption", false},
    {13, "Pinging - Node ", "pinging_title", false},
    {14, "Coming From:", "strid_originator", false},
    {15, "server", "strid_ping_from_server", false},
    {0, nullptr, nullptr, false}};

const Row settings_dialog_table[] = {
    {1, "Apply && Close", "apply_close_caption", false},
    {2, "Cancel", "cancel_caption", false},
    {3, "Apply", "apply_caption", false},
    {4, "Factory Defaults", "factory_defaults_caption", false},
    {5, "Settings For [", "title_caption", false},
    {6, "Enter the Nodes Security Code", "security_dlg_caption", false},
    {7, "<b>Result:</b><br><br>Settings commit failed.", "commit_failed", false},
    {8, "<b>Result:</b><br><br>Settings committed successfully.", "commit_succeeded", false},
    {9, "Read File", nullptr, false},
    {10, "Summary", nullptr, false},
    {12, "Trellan Graph Device Settings", nullptr, false},
    {11,
     "The settings for this device have been modified.\r\n"
     "Do you want to apply your changes?",
     nullptr, false},
    {0, nullptr, nullptr, false}};


const Row my_canvas_table[] = {
    {1, "Unable to create working directory \"", "error_create_work_dir1", false},
    {2, "\" because: ", "error_create_work_dir2", false},
    {3, "Directory Creation Error", "error_create_work_dir3", false},
    {4, "Edit Settings", "context_show_settings", false},
    {5, "Ping Node", "context_ping_node", false},
    {6, "Verify Routing Table", "context_verify_routing_table", false},
    {7, "Reset Node", "context_reset_node", false},
    {8, "Change Trellan Address", "context_change_trellan_address", false},
    {9, "Search For Neighbors", "context_search_for_neighbours", false},
    {10, "Broadcast Reset", "context_broadcast_reset", false},
    {11, "Unlock Position", "context_unlock_pos", false},
    {12, "Trellan Links Enumerate Transaction is not supported by the current server.",
     "error_links_enum_not_supported", false},
    {13, "Version Conflict", "error_version_conflict", false},
    {14, "link deleted from ", "log_link_deleted", false},
    {15, " to ", "log_link_to", false},
    {16, "static ", "link_static", false},
    {17, "dynamic ", "link_dynamic", false},
    {18, "link added from ", "log_link_added", false},
    {19, "router)", "router", false},
    {20, "leaf)", "leaf", false},
    {21, " with ", "with", false},
    {22, " from ", nullptr, false},
    {23, "link changed from ", "log_link_changed", false},
    {24, " msec", "units_msec", false},
    {25, "link filtered out from ", "log_link_filtered", false},
    {26, "Trellan Routers Enumerate Transaction not supported by current server.", "routers_enum_not_supported",
     false},
    {27, "Trellan Graph - ", "title", false},
    {28, "Total Route Time (", "log_total_router_time", false},
    {29, "Failed to start broadcast reset: ", "log_broadcast_reset_failed", false},
    {30, "Failed to start broadcast reset: Transaction already pending", "log_broadcast_pending", false},
    {31, "Broadcast reset succeeded", "broadcast_reset_succeeded", false},
    {32, "Broadcast reset failed: invalid logon", "reset_error_invalid_login", false},
    {33, "Broadcast reset failed: invalid router id", "reset_error_invalid_router", false},
    {34, "Broadcast reset failed: server permissions denied", "reset_error_permission_denied", false},
    {35, "Broadcast reset failed: server session failed", "reset_error_session_failed", false},
    {36, "Broadcast reset failed: communication failed", "reset_error_comm_failed", false},
    {37, "Broadcast reset failed: unsupported", "reset_error_unsupported", false},
    {38, "Broadcast reset failed: invalid trellan address", "reset_error_invalid_trellan_address", false},
    {39, "Broadcast reset failed: unknown", "reset_error_unknown", false},
    {40, "----- FILTER LINKS: ", "log_filter", false},
    {41, "Show Static Links", "log_filter_static", false},
    {42, "Show Dynamic Links", "log_filter_dynamic", false},
    {43, "Show All Links", "log_filter_all", false},
    {44, "Change Server Address...", "change_server_address", false},
    {45, "Enter new server Trellan Address", "enter_new_server_address", false},
    {46, "Setting creating failed", "setting_create_failed", false},
    {47, "Failed to set server address: ", "failed_to_set_server_address", false},
    {48, "Change server address succeeded", "change_address_success", false},
    {49, "Change server address failed: session failed", "change_error_session_failed", false},
    {50, "Change server address failed: invalid logon", "change_error_invalid_logon", false},
    {51, "Change server address failed: server security blocked", "change_error_server_security", false},
    {52, "Change server address failed: unsupported transaction", "change_error_unsupported", false},
    {53, "Change server address failed: unsupported setting", "change_error_bad_setting", false},
    {54, "Change server address failed: invalid value", "change_error_bad_value", false},
    {55, "Change server address failed: read only", "change_error_read_only", false},
    {56, "Change server address failed: network locked", "change_error_network_locked", false},
    {57, "Change server address failed: unknown failure", "change_error_unknown", false},
    {58, "Change server address failed: invalid device name", "change_error_invalid_device_name", false},
    {0, nullptr, nullptr, false}};

const Row my_app_table[] = {
    {1, "Socket initialization error = ", "socket_init_error", false},
    {2, "TrellanGraph Startup Failure", "startup_failure", false},
    {3, "Trellan Graph Error", "trellan_graph_error", false},
    {4, "There was a critical error reading the settings library:\n\n", "devorra_error1", false},
    {5, "Trellan settings will not be displayed.", "devorra_error2", false},
    {6, "Trellan Settings Library Read Error", "devorra_error_title", false},
    {7, "Command Line parsing error", "command_line_error", false},
    {0, nullptr, nullptr, false}};
}  // namespace

const Qel::LocalStringLoader& component_list_strings() {
  static const Qel::LocalStringLoader context(product, version, "ComponentList", component_list_table);
  return context;
}
const Qel::LocalStringLoader& my_frame_strings() {
  static const Qel::LocalStringLoader context(product, version, "MyFrame", my_frame_table);
  return context;
}
const Qel::LocalStringLoader& my_node_strings() {
  static const Qel::LocalStringLoader context(product, version, "MyNode", my_node_table);
  return context;
}
const Qel::LocalStringLoader& node_finder_dialog_strings() {
  static const Qel::LocalStringLoader context(product, version, "NodeFinderDialog", node_finder_table);
  return context;
}
const Qel::LocalStringLoader& ping_dialog_strings() {
  static const Qel::LocalStringLoader context(product, version, "PingDialog", ping_dialog_table);
  return context;
}
const Qel::LocalStringLoader& settings_dialog_strings() {
  static const Qel::LocalStringLoader context(product, version, "SettingsDialog", settings_dialog_table);
  return context;
}

const Qel::LocalStringLoader& my_canvas_strings() {
  static const Qel::LocalStringLoader context(product, version, "MyCanvas", my_canvas_table);
  return context;
}
const Qel::LocalStringLoader& my_app_strings() {
  static const Qel::LocalStringLoader context(product, version, "MyApp", my_app_table);
  return context;
}

void register_strings() {
  my_app_strings();
  my_canvas_strings();
  component_list_strings();
  my_frame_strings();
  my_node_strings();
  node_finder_dialog_strings();
  ping_dialog_strings();
  settings_dialog_strings();
}

namespace EventIds {
const uint32 ping_dialog_closed = Qel::Event::register_type(EventNames::ping_dialog_closed);
const uint32 pinging_finished = Qel::Event::register_type(EventNames::pinging_finished);
const uint32 search_dialog_closed = Qel::Event::register_type(EventNames::search_dialog_closed);
const uint32 setting_dialog_closed = Qel::Event::register_type(EventNames::setting_dialog_closed);
const uint32 ping_log = Qel::Event::register_type(EventNames::ping_log);
const uint32 start_settings_manager = Qel::Event::register_type(EventNames::start_settings_manager);
const uint32 connect = Qel::Event::register_type(EventNames::connect);
}  // namespace EventIds

const ZoomStep zoom_steps[] = {{0.25, "25%"}, {0.5, "50%"},   {1.0, "100%"},  {1.25, "125%"},
                               {1.5, "150%"}, {2.0, "200%"},  {4.0, "400%"},  {8.0, "800%"},
                               {16.0, "1600%"}, {24.0, "2400%"}, {32.0, "3200%"}, {64.0, "6400%"},
                               {-1.0, ""}};

double zoom_in(double scale) {
  for (const ZoomStep* step = zoom_steps; step->scale > 0; ++step)
    if (step->scale > scale) return step->scale;
  return scale;
}

double zoom_out(double scale) {
  double result = scale;
  for (const ZoomStep* step = zoom_steps; step->scale > 0; ++step)
    if (step->scale < scale) result = step->scale;
  return result;
}

}  // namespace TrellanGraph
