// The graph the canvas shows, fed by the network tracker's events: which
// nodes and links are drawn, their labels, the log line of every change,
// the two route nodes, and the rule that a node goes only when no dialog of
// it is shown and no link ends at it (otherwise a 5 s sweep tries again).
// Plain C++: the canvas mirrors every change into its shapes through
// GraphModelView.
#pragma once

#include "qel/messaging/clients/network_tracker.h"
#include "qel/platform/mainloop.h"

#include <list>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace TrellanGraph {

using TrackerNode = Mirex::TnRouter::NetworkTrackerNode;

// The station name of a node's network-map device (UTF-8), empty without one.
std::string station_name(const TrackerNode& node);
// The label of a node drawn for a link or changed: " [12] Tower " or " [12] ".
std::string node_label(const TrackerNode& node);
// The label of the server's own node when the tracker first reports it: " [12]  ".
std::string server_node_label(uint16 address);

struct GraphNode {
  TrackerNode record;
  std::string label;  // UTF-8
};

struct GraphLink {
  uint16 start = 0;  // in the tracker's order
  uint16 end = 0;
  uint32 metric = 0;  // response time in ms
  bool is_static = false;
  // The end address seen from `address`; 0 when it is neither end.
  uint16 other_end(uint16 address) const {
    if (address == start) return end;
    if (address == end) return start;
    return 0;
  }
};

// What the canvas does for the model. Every call comes after the model has
// changed.
class GraphModelView {
public:
  virtual ~GraphModelView() = default;
  // green: the server's own node drawn at its first report (green fill).
  virtual void node_shape_added(const GraphNode& node, bool green) = 0;
  virtual void node_shape_changed(const GraphNode& node) = 0;
  virtual void node_shape_removed(uint16 address) = 0;
  virtual void link_shape_added(const GraphLink& link) = 0;
  virtual void link_shape_changed(const GraphLink& link) = 0;
  virtual void link_shape_removed(const GraphLink& link) = 0;
  // Whether a dialog of the node is shown (then it is not removed).
  virtual bool node_dialog_shown(uint16 address) { return false; }
  virtual void add_log_message(const std::string& text) = 0;
  // A node's label and presence, passed on to every node (their ping dialogs).
  virtual void notify_nodes(const std::string& label, uint16 address, bool present) {}
  virtual void request_layout() {}
  virtual void clear_route_highlight() {}
  // Recomputes the route between the two route nodes; true when one is shown.
  virtual bool compute_route() { return false; }
  virtual void repaint() {}
};

class GraphModel {
public:
  static constexpr uint32 sweep_ms = 5000;

  explicit GraphModel(GraphModelView& view);
  ~GraphModel();
  GraphModel(const GraphModel&) = delete;
  GraphModel& operator=(const GraphModel&) = delete;

  // Tracker events.
  void on_node_added(const TrackerNode& node);
  void on_node_changed(const TrackerNode& node);
  void on_node_deleted(const TrackerNode& node);
  void on_link_added(const TrackerNode& a, const TrackerNode& b, uint32 metric, bool is_static);
  void on_link_deleted(const TrackerNode& a, const TrackerNode& b);
  void on_link_changed(const TrackerNode& a, const TrackerNode& b, uint32 metric, bool is_static);

  // Forgets both route nodes and every node and link (the view is told of
  // each removal); a pending sweep is dropped.
  void clear();
  // Removes the node now when it can be removed, else keeps it for the sweep.
  // Returns whether it was removed.
  bool remove_node(uint16 address);
  bool can_be_removed(uint16 address) const;
  // Removes the link at once (its ends stay).
  void remove_link(uint16 a, uint16 b);
  // One sweep: removes the first kept node that can go now (in drawing order).
  void sweep();

  const GraphNode* find_node(uint16 address) const;
  // The first link whose far end seen from `a` is `b`.
  const GraphLink* find_link(uint16 a, uint16 b) const;
  void set_link_label(uint16 a, uint16 b, uint32 metric);
  const std::list<GraphNode>& nodes() const { return nodes_; }
  const std::list<GraphLink>& links() const { return links_; }
  bool is_sweep_armed() const { return sweep_timer_ != 0; }
  const std::set<uint16>& pending_removals() const { return pending_; }

  // The route display's two nodes (0 = none) and whether a route is shown.
  uint16 route_start = 0;
  uint16 route_end = 0;
  bool route_shown = false;

private:
  GraphNode* find(uint16 address);
  GraphNode& add_node(const TrackerNode& record, const std::string& label, bool green);
  bool has_link(uint16 address) const;
  void forget_route_node(uint16 address);
  void erase_node(uint16 address);
  std::string end_text(const TrackerNode& node) const;
  std::string link_ends_text(const TrackerNode& a, const TrackerNode& b) const;
  void arm_sweep();

  GraphModelView& view_;
  std::list<GraphNode> nodes_;
  // The drawn nodes by address (a link's ends are found without a walk).
  std::unordered_map<uint16, GraphNode*> index_;
  std::list<GraphLink> links_;
  std::set<uint16> pending_;
  qel::platform::TimerId sweep_timer_ = 0;
};

}  // namespace TrellanGraph
