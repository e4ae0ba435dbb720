// The program's decisions that need no window: the start-up command line,
// the log file's lines, the zoom box's text, the network menu's labels and
// ids, the node menu's entries, the route between two selected nodes and
// the outcome texts of a broadcast reset and an address change. The main
// window and the canvas call these; the tests drive them headless.
#pragma once

#include "qel/core/argument_vector.h"
#include "qel/core/login_manager.h"
#include "qel/core/types.h"
#include "qel/core/version_number.h"
#include "trellangraph/graph_model.h"

#include <optional>
#include <string>
#include <vector>

namespace TrellanGraph {

// ---- start-up --------------------------------------------------------------

// What the command line asks for. Options: Server, WorkDir (ignored), User,
// Password, write-strings; names without regard to case. Another option
// name throws (the parser's exception).
struct StartOptions {
  bool write_strings = false;
  std::string strings_dir;
  bool login_given = false;  // Server, User or Password given
  std::string server = "localhost";
  std::string user;
  bool password_given = false;
  std::string password;
};
StartOptions parse_start_options(const std::string& command_line);
// A login given on the command line (Server, User or Password) becomes the
// store's current login: read back from its file, then recorded with its
// user name and password kept and automatic log-on, and saved at once.
// Nothing happens when none of the three was given.
void record_start_login(Qel::LoginManager& logins, const StartOptions& options);

// How the start command line is re-joined from the argument vector
// (Qel::join_arguments): items holding blanks or quotes are grouped.
inline constexpr Qel::ArgumentGrouping start_argument_grouping{.quotes = true, .keep_grouped = false};

// ---- log -------------------------------------------------------------------

// The grid is emptied before a line when it holds more than this many rows;
// a pause keeps this many newest lines.
inline constexpr std::size_t log_limit = 5000;

// One line of the log file: "time","message" with quotes inside doubled.
std::string log_file_line(const std::string& time, const std::string& message);
// Whether a new message needs the grid refitted (a line break, or longer
// than any before; then `longest` grows).
bool log_needs_refit(const std::string& message, int32& longest);

// The security code in the server's setting 6 text: an unsigned decimal
// number, its low 16 bits (0 when the text holds none).
uint16 security_code_from_text(const std::string& text);

// ---- zoom and menus --------------------------------------------------------

// The zoom box's text as a scale: everything from the last '%' on is
// dropped; the rest must be a finite number above zero, written whole
// ("150", "150%", "87.5 %" is refused because of the blank).
std::optional<double> parse_zoom_text(const std::string& text);
// The zoom box's text for a scale: "125%".
std::string zoom_text(double scale);

// The main window's width so that its toolbar shows every control whole:
// the kept width when the toolbar fits, else the toolbar's width plus the
// window's frame, but never wider than the screen's work area (0: unknown).
int32 width_for_toolbar(int32 width, int32 toolbar_width, int32 frame_width, int32 screen_width);

// A router name as a menu label: '&' doubled, so it is no mnemonic.
std::string menu_label(const std::string& name);
inline constexpr int network_item_first_id = 6099;
// The canvas's own commands start here; network items stay below.
inline constexpr int network_item_last_id = 6999;
// The router-choice index of a network-menu id; none when the id is out of
// range or the menu item's label no longer matches that entry of the
// choice (a stale item).
std::optional<int> network_item_index(int id, const std::vector<std::string>& routers,
                                      const std::string& item_label);

// ---- node menu -------------------------------------------------------------

enum NodeCommand : int {
  cmd_reset_node = 7000,
  cmd_edit_settings = 7001,
  cmd_broadcast_reset = 7002,
  cmd_ping_node = 7003,
  cmd_change_address = 7004,
  cmd_search_neighbours = 7005,
  cmd_unlock_position = 7006,
  cmd_verify_routing_table = 7007,
  cmd_relayout = 7008,
};

struct NodeMenuEntry {
  int id = 0;          // 0: a separator
  uint32 text_id = 0;  // in the canvas's string table
  bool enabled = true;
};
// The entries of a node's context menu, in order.
std::vector<NodeMenuEntry> node_menu_entries(uint32 access_level, bool can_verify, bool server_node,
                                             bool locked);
// Whether a server of this interface version knows "Verify Routing Table"
// (1.3.6.5 and later).
bool server_can_verify(const Qel::VersionNumber& version);

// The canvas's text for a broadcast reset's outcome.
uint32 broadcast_reset_text(uint32 outcome);
// The canvas's text for an address change's outcome, by the server's own
// setter (server) or the router device's setter.
uint32 server_address_text(uint32 outcome);
uint32 device_address_text(uint32 outcome);

// ---- route -----------------------------------------------------------------

struct Route {
  bool found = false;
  // The links walked back from the end, each as (present node, predecessor).
  std::vector<std::pair<uint16, uint16>> hops;
  uint32 total = 0;
};
// The shortest route by link metrics from start to end through routers
// only (leaves only as end points); ties by distance, then address.
Route find_route(const GraphModel& model, uint16 start, uint16 end);

}  // namespace TrellanGraph
