#include "trellangraph/graph_model.h"

#include "trellangraph/texts.h"

#include <algorithm>

namespace TrellanGraph {

namespace {

std::string graph_text(uint32 id) { return my_canvas_strings()[id].to_string(); }

}  // namespace

std::string station_name(const TrackerNode& node) {
  if (!node.device) return {};
  StrAsc name;
  node.device->get_name().to_utf8(name);
  return name.to_string();
}

std::string node_label(const TrackerNode& node) {
  std::string label = " [" + std::to_string(node.address) + "] ";
  if (node.device) label += station_name(node) + " ";
  return label;
}

std::string server_node_label(uint16 address) { return " [" + std::to_string(address) + "]  "; }

GraphModel::GraphModel(GraphModelView& view) : view_(view) {}

GraphModel::~GraphModel() {
  if (sweep_timer_ != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(sweep_timer_);
}

GraphNode* GraphModel::find(uint16 address) {
  const auto found = index_.find(address);
  return found == index_.end() ? nullptr : found->second;
}

const GraphNode* GraphModel::find_node(uint16 address) const {
  const auto found = index_.find(address);
  return found == index_.end() ? nullptr : found->second;
}

const GraphLink* GraphModel::find_link(uint16 a, uint16 b) const {
  for (const auto& link : links_)
    if ((link.start == a || link.end == a) && link.other_end(a) == b) return &link;
  return nullptr;
}

void GraphModel::set_link_label(uint16 a, uint16 b, uint32 metric) {
  for (auto& link : links_)
    if ((link.start == a || link.end == a) && link.other_end(a) == b) {
      link.metric = metric;
      return;
    }
}

bool GraphModel::has_link(uint16 address) const {
  return std::any_of(links_.begin(), links_.end(),
                     [&](const GraphLink& l) { return l.start == address || l.end == address; });
}

bool GraphModel::can_be_removed(uint16 address) const {
  return !view_.node_dialog_shown(address) && !has_link(address);
}

GraphNode& GraphModel::add_node(const TrackerNode& record, const std::string& label, bool green) {
  pending_.erase(record.address);
  nodes_.push_back({record, label});
  index_[record.address] = &nodes_.back();
  view_.node_shape_added(nodes_.back(), green);
  view_.notify_nodes(label, record.address, true);
  return nodes_.back();
}

std::string GraphModel::end_text(const TrackerNode& node) const {
  return std::to_string(node.address) + "(" + graph_text(node.is_router ? 19 : 20);
}

std::string GraphModel::link_ends_text(const TrackerNode& a, const TrackerNode& b) const {
  const TrackerNode& low = a.address <= b.address ? a : b;
  const TrackerNode& high = a.address <= b.address ? b : a;
  return end_text(low) + graph_text(15) + end_text(high);
}

// ---- tracker events --------------------------------------------------------

void GraphModel::on_node_added(const TrackerNode& node) {
  if (!node.is_this_router || find(node.address) != nullptr) return;
  add_node(node, server_node_label(node.address), true);
}

void GraphModel::on_node_changed(const TrackerNode& node) {
  GraphNode* drawn = find(node.address);
  if (drawn == nullptr) return;
  drawn->record.is_router = node.is_router;
  drawn->record.is_this_router = node.is_this_router;
  drawn->record.device = node.device;
  drawn->label = node_label(drawn->record);
  view_.node_shape_changed(*drawn);
  view_.notify_nodes(drawn->label, node.address, true);
  view_.request_layout();
}

void GraphModel::forget_route_node(uint16 address) {
  if (address == 0) return;
  if (address == route_end) {
    view_.clear_route_highlight();
    route_end = route_start;
    route_start = 0;
  } else if (address == route_start) {
    view_.clear_route_highlight();
    route_start = 0;
  }
}

void GraphModel::on_node_deleted(const TrackerNode& node) {
  if (!node.is_this_router) return;
  for (auto it = links_.begin(); it != links_.end();) {
    if (it->start != node.address && it->end != node.address) {
      ++it;
      continue;
    }
    const GraphLink gone = *it;
    it = links_.erase(it);
    view_.add_log_message(graph_text(14) + std::to_string(std::min(gone.start, gone.end)) + graph_text(15) +
                          std::to_string(std::max(gone.start, gone.end)));
    view_.link_shape_removed(gone);
  }
  if (find(node.address) != nullptr) {
    forget_route_node(node.address);
    view_.notify_nodes(std::string(), node.address, false);
    remove_node(node.address);
  }
  route_shown = false;
  view_.request_layout();
  view_.repaint();
}

void GraphModel::on_link_added(const TrackerNode& a, const TrackerNode& b, uint32 metric, bool is_static) {
  view_.add_log_message(graph_text(is_static ? 16 : 17) + graph_text(18) + link_ends_text(a, b) + graph_text(21) +
                        std::to_string(metric) + graph_text(24));
  for (const TrackerNode* end : {&a, &b}) {
    pending_.erase(end->address);
    if (find(end->address) == nullptr) add_node(*end, node_label(*end), false);
  }
  links_.push_back({a.address, b.address, metric, is_static});
  view_.link_shape_added(links_.back());
  route_shown = false;
  view_.request_layout();
  view_.repaint();
}

void GraphModel::on_link_deleted(const TrackerNode& a, const TrackerNode& b) {
  bool removed = false;
  for (auto it = links_.begin(); it != links_.end();) {
    if ((it->start == a.address || it->end == a.address) && it->other_end(a.address) == b.address) {
      const GraphLink gone = *it;
      it = links_.erase(it);
      view_.link_shape_removed(gone);
      removed = true;
    } else {
      ++it;
    }
  }
  for (const TrackerNode* end : {&a, &b}) {
    const GraphNode* node = find(end->address);
    if (node == nullptr || has_link(end->address) || node->record.is_this_router) continue;
    forget_route_node(end->address);
    view_.notify_nodes(std::string(), end->address, false);
    remove_node(end->address);
  }
  route_shown = false;
  view_.request_layout();
  view_.repaint();
  if (removed)
    view_.add_log_message(graph_text(14) + std::to_string(std::min(a.address, b.address)) + graph_text(15) +
                          std::to_string(std::max(a.address, b.address)));
}

void GraphModel::on_link_changed(const TrackerNode& a, const TrackerNode& b, uint32 metric, bool is_static) {
  std::string line = graph_text(23) + link_ends_text(a, b) + graph_text(22);
  for (const TrackerNode* end : {&a, &b})
    if (GraphNode* node = find(end->address)) node->record.is_router = end->is_router;
  GraphLink* link = nullptr;
  for (auto& l : links_)
    if ((l.start == a.address || l.end == a.address) && l.other_end(a.address) == b.address) {
      link = &l;
      break;
    }
  if (link != nullptr) {
    line += std::to_string(link->metric) + graph_text(15);
    link->metric = metric;
    link->is_static = is_static;
    view_.link_shape_changed(*link);
  } else {
    on_link_added(a, b, metric, is_static);
  }
  line += std::to_string(metric) + graph_text(24);
  view_.add_log_message(line);
  route_shown = view_.compute_route();
  view_.repaint();
}

// ---- removal ---------------------------------------------------------------

void GraphModel::erase_node(uint16 address) {
  pending_.erase(address);
  index_.erase(address);
  nodes_.remove_if([&](const GraphNode& n) { return n.record.address == address; });
  view_.node_shape_removed(address);
}

bool GraphModel::remove_node(uint16 address) {
  if (find(address) == nullptr) return false;
  if (can_be_removed(address)) {
    erase_node(address);
    return true;
  }
  pending_.insert(address);
  arm_sweep();
  return false;
}

void GraphModel::remove_link(uint16 a, uint16 b) {
  for (auto it = links_.begin(); it != links_.end(); ++it)
    if ((it->start == a || it->end == a) && it->other_end(a) == b) {
      const GraphLink gone = *it;
      links_.erase(it);
      view_.link_shape_removed(gone);
      return;
    }
}

void GraphModel::arm_sweep() {
  if (sweep_timer_ != 0) return;
  sweep_timer_ = qel::platform::main_loop().schedule(sweep_ms, [this] {
    sweep_timer_ = 0;
    sweep();
  });
}

void GraphModel::sweep() {
  for (const auto& node : nodes_) {
    const uint16 address = node.record.address;
    if (pending_.count(address) != 0 && can_be_removed(address)) {
      erase_node(address);
      view_.repaint();
      break;
    }
  }
  if (!pending_.empty()) arm_sweep();
}

void GraphModel::clear() {
  if (sweep_timer_ != 0) qel::platform::main_loop().cancel(sweep_timer_);
  sweep_timer_ = 0;
  pending_.clear();
  route_start = route_end = 0;
  route_shown = false;
  while (!links_.empty()) {
    const GraphLink gone = links_.front();
    links_.pop_front();
    view_.link_shape_removed(gone);
  }
  while (!nodes_.empty()) {
    const uint16 address = nodes_.front().record.address;
    index_.erase(address);
    nodes_.pop_front();
    view_.node_shape_removed(address);
  }
}

}  // namespace TrellanGraph
