#include "trellangraph/node_list.h"

#include <algorithm>

namespace TrellanGraph {

bool has_node_picture(int32 device_type) {
  return std::find(std::begin(node_picture_keys), std::end(node_picture_keys), device_type) !=
         std::end(node_picture_keys);
}

namespace {
char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool label_less(const NodeListRow& a, const NodeListRow& b) {
  return std::lexicographical_compare(a.label.begin(), a.label.end(), b.label.begin(), b.label.end(),
                                      [](char x, char y) { return (unsigned char)fold(x) < (unsigned char)fold(y); });
}
}  // namespace

std::vector<NodeListRow> make_node_list(const std::vector<NodeListInput>& nodes, bool sort_by_name) {
  std::vector<NodeListRow> rows;
  rows.reserve(nodes.size());
  for (const NodeListInput& node : nodes) {
    NodeListRow row;
    row.address = node.address;
    const std::string address = " [" + std::to_string(node.address) + "] ";
    if (sort_by_name) {
      if (node.has_device && !node.name.empty()) row.label = node.name + " ";
      row.label += address;
    } else {
      row.label = address;
      if (node.has_device) row.label += node.name + " ";
    }
    if (node.has_device)
      row.picture = has_node_picture(node.device_type) ? node.device_type : 0;
    else
      row.picture = node.is_server ? -1 : 0;
    rows.push_back(std::move(row));
  }
  if (sort_by_name) std::stable_sort(rows.begin(), rows.end(), label_less);
  return rows;
}

}  // namespace TrellanGraph
