// What the node list beside the graph shows: one row per node with its
// label and the key of its device picture, in the canvas's order or sorted
// by label. The list window fills its rows from these.
#pragma once

#include "qel/core/types.h"

#include <string>
#include <vector>

namespace TrellanGraph {

// The picture keys of the node list, in the order the pictures are loaded
// (device type codes of the network map; -1 the computer, 0 the empty picture).
inline constexpr int32 node_picture_keys[] = {44, 40, 43, 42, 52, 41, 63, 54, 60, 64, -1, 45, 0};
bool has_node_picture(int32 device_type);

// One node as the list sees it.
struct NodeListInput {
  uint16 address = 0;
  bool is_server = false;   // the tracked router's own node
  bool has_device = false;  // a network-map entry
  std::string name;         // the entry's station name, UTF-8
  int32 device_type = 0;
};

struct NodeListRow {
  std::string label;
  int32 picture = 0;  // one of node_picture_keys
  uint16 address = 0;
};

// " [12] Tower " in the canvas's order, or "Tower  [12] " (name first) ordered
// by label when sorting by name: labels compared with ASCII letters folded
// to lower case, equal labels kept in the canvas's order.
std::vector<NodeListRow> make_node_list(const std::vector<NodeListInput>& nodes, bool sort_by_name);

}  // namespace TrellanGraph
