// The router's tables and life cycle, its neighbours and hello planning, and
// the routers, links and routes it learns from neighbour lists.
#include "qel/trellan/router.h"

#include "qel/core/process.h"
#include "qel/platform/crt.h"
#include "qel/trellan/transaction.h"

#include <algorithm>
#include <queue>
#include <set>

namespace Qel::Trellan {

namespace RouterHelpers {
neighbour_type::neighbour_type(PortBase* port, uint8 hop_metric, uint16 address)
    : hop_metric(hop_metric),
      port(port),
      address(address),
      last_heard(get_tick_count()),
      hello_base(last_heard) {}
}  // namespace RouterHelpers

using RouterHelpers::neighbour_type;
using RouterHelpers::router_type;

Router::Router(const Qel::SharedPtr<OneShot>& timer) {
  last_transaction_number_ = uint8(qel::platform::crt::rand() % 255);
  if (!timer) throw Qel::SharedPtrException<OneShot>();
  timer_ = timer;
  maintenance_timer_ = timer_->arm(this, maintenance_interval_ms);
}

Router::~Router() {
  shut_down();
  focus_requests_.clear();
  current_focus_ = nullptr;
  control_ = nullptr;
  unrouted_.clear();
  neighbours_.clear();
  routers_.clear();
  ciphers_.clear();
}

void Router::onOneShotFired(uint32 timer_id) {
  if (timer_id != maintenance_timer_ || shutting_down_) return;
  check_focus();
  review_unrouted_messages();
  maintenance_timer_ = 0;
  try {
    check_neighbours();
  } catch (const std::exception& e) {
    // Every transaction number to a router may be in use; try again later.
    log_debug("Qel::Trellan::Router::onOneShotFired", e.what());
  }
  if (last_debug_report_ == 0 || elapsed_ticks(last_debug_report_) > debug_report_interval_ms) {
    last_debug_report_ = get_tick_count();
    if (last_debug_report_ == 0) last_debug_report_ = 1;
    log_debug_report();
  }
  if (!shutting_down_) maintenance_timer_ = timer_->arm(this, maintenance_interval_ms);
}

void Router::shut_down() {
  if (shutting_down_) return;
  shutting_down_ = true;
  for (auto& [key, transaction] : transactions_) {
    if (transaction->get_report_handle() >= 0) end_report(transaction->get_report_handle());
    transaction->detach_router();
  }
  transactions_.clear();
  if (control_) control_->detach_router();
  if (current_focus_) current_focus_->detach_router();
  for (auto& waiting : focus_requests_) waiting->detach_router();
  if (maintenance_timer_ != 0) timer_->disarm(maintenance_timer_);
}

void Router::fail_all_transactions(bool end_reports) {
  // Each transaction hears of the failure once, though it may be the control
  // transaction or the focus holder as well as in the table.
  std::set<TrellanTran*> failed;
  if (control_) {
    tran_handle control = control_;
    control_ = nullptr;
    failed.insert(control.get());
    control->on_failure(failure_unreachable);
  }
  if (current_focus_) {
    tran_handle focus = current_focus_;
    current_focus_ = nullptr;
    if (failed.insert(focus.get()).second) focus->on_failure(failure_unreachable);
    if (end_reports && focus->get_report_handle() != -1) end_report(focus->get_report_handle());
  }
  focus_requests_.clear();
  while (!transactions_.empty()) {
    tran_handle first = transactions_.begin()->second;
    transactions_.erase(transactions_.begin());
    if (first->get_report_handle() != -1) end_report(first->get_report_handle());
    if (failed.insert(first.get()).second) first->on_failure(failure_unreachable);
  }
}

void Router::open_control(const tran_handle& transaction) {
  control_ = transaction;
  try {
    open_transaction(transaction);
  } catch (...) {
    control_ = nullptr;
    throw;
  }
}

void Router::set_this_node_address(uint16 address) {
  if (address == this_node_address_) return;
  if (this_node_address_ != 0) {
    message_handle goodbye(new TrelCtrlMessage);
    static_cast<TrelCtrlMessage&>(*goodbye).set_message_type(TrelCtrlMessage::type_goodbye);
    goodbye->priority = 3;
    goodbye->source = this_node_address_;
    goodbye->physical_source = this_node_address_;
    goodbye->destination = Message::broadcast_address;
    for (PortBase* port : std::vector<PortBase*>(ports_))
      if (port->link_is_active()) port->transmit_message(goodbye);
  }
  this_node_address_ = address;
  const auto copy = neighbours_;
  for (const auto& [a, neighbour] : copy) on_neighbour_lost(neighbour->port, a);
  fail_all_transactions(true);
  ++neighbour_list_version_;
  if (address != 0) update_router(address, 1);
}

void Router::set_leaf_node(bool leaf) {
  if (leaf == leaf_node_) return;
  const auto copy = neighbours_;
  for (const auto& [a, neighbour] : copy) {
    on_neighbour_lost(neighbour->port, a);
    neighbours_.erase(a);
  }
  ++neighbour_list_version_;
  leaf_node_ = leaf;
}

void Router::add_port(PortBase* port) {
  for (PortBase* p : ports_)
    if (p == port) return;
  ports_.push_back(port);
}

void Router::remove_port(PortBase* port) {
  auto found = std::find(ports_.begin(), ports_.end(), port);
  if (found == ports_.end()) return;
  for (auto it = static_routes_.begin(); it != static_routes_.end();)
    it = it->second.port == port ? static_routes_.erase(it) : std::next(it);
  std::vector<uint16> on_port;
  for (const auto& [a, neighbour] : neighbours_)
    if (neighbour->port == port) on_port.push_back(a);
  for (uint16 a : on_port) {
    on_neighbour_change(a, 2);
    neighbours_.erase(a);
  }
  ports_.erase(std::find(ports_.begin(), ports_.end(), port));
  rebuild_routes();
}

void Router::replace_port(PortBase* new_port, PortBase* old_port) {
  for (auto& message : unrouted_)
    if (message->use_port && message->port == old_port) message->port = new_port;
}

void Router::add_static_route(uint16 destination, PortBase* port, uint16 neighbour) {
  if (static_routes_.count(destination) != 0) return;
  static_routes_[destination] = route_type{destination, neighbour, port, port->get_worst_case_response()};
}

void Router::remove_static_route(uint16 destination) { static_routes_.erase(destination); }

// ---- Neighbours and hello

Router::neighbour_handle Router::find_neighbour(uint16 address) const {
  auto found = neighbours_.find(address);
  return found == neighbours_.end() ? neighbour_handle() : found->second;
}

uint32 Router::verification_interval(const neighbour_type& neighbour) const {
  const uint64 own = 2500ull * (neighbour.verify_interval == 0 ? 65535u : neighbour.verify_interval);
  const uint16 port_interval = neighbour.port->get_verify_interval();
  const uint64 port = 3000ull * (port_interval == 0 ? 65535u : port_interval);
  return uint32(std::min(own, port));
}

bool Router::is_due_for_hello(const neighbour_type& neighbour) const {
  return neighbour.hello_count != 0 && elapsed_ticks(neighbour.hello_base) >= neighbour.hello_delay &&
         !neighbour.port->suppresses_hello();
}

void Router::on_neighbour_heard(PortBase* port, uint16 address, bool beacon) {
  if (shutting_down_ || !port->is_neighbour_allowed(address)) return;
  neighbour_handle record = find_neighbour(address);
  if (record && record->port != port) {
    on_neighbour_lost(port, address);
    record = nullptr;
  }
  if (record) {
    bool beacon_test = true;
    if (beacon) {
      const uint16 beacon_interval = port->get_beacon_interval();
      beacon_test = 2500ull * (record->verify_interval == 0 ? 65535u : record->verify_interval) >=
                    1000ull * (beacon_interval == 0 ? 65535u : beacon_interval);
    }
    if ((!beacon || beacon_test) && !record->unconfirmed) {
      record->hello_count = 0;
      record->last_heard = get_tick_count();
    }
    record->hello_delay = 0;
    return;
  }
  record = new neighbour_type(port, port->get_hop_metric().get_code(), address);
  neighbours_[address] = record;
  if (beacon) {
    // A port that gives no response time bound gives no delay.
    const uint32 worst = port->get_worst_case_response();
    record->hello_delay = worst == 0 ? 0 : uint32(qel::platform::crt::rand()) % worst;
  }
}

void Router::on_neighbour_lost(PortBase*, uint16 address) {
  if (shutting_down_) return;
  neighbour_handle record = find_neighbour(address);
  if (!record) return;
  update_router(address, 2);
  if (!record->unconfirmed) on_neighbour_change(address, 2);
  neighbours_.erase(address);
}

void Router::on_neighbour_hello(PortBase* port, uint16 address, bool is_router, uint8 hop_metric,
                                uint16 verify_interval) {
  const uint8 port_metric = port->get_hop_metric().get_code();
  const uint8 metric = port_metric > hop_metric ? port_metric : hop_metric;
  int kind = 0;
  neighbour_handle record = find_neighbour(address);
  if (!record) {
    record = new neighbour_type(port, metric, address);
    record->verify_interval = verify_interval;
    record->unconfirmed = false;
    neighbours_[address] = record;
    kind = 1;
  } else {
    if (is_router != record->is_router) {
      if (is_router) {
        update_router(address, 1);
      } else {
        update_router(address, 2);
        rebuild_routes();
      }
      record->is_router = is_router;
      kind = 3;
    }
    if (metric != record->hop_metric) {
      record->hop_metric = metric;
      kind = 3;
    }
    record->verify_interval = verify_interval;
    if (record->unconfirmed) {
      record->hello_count = 0;
      record->unconfirmed = false;
      kind = 1;
    }
  }
  auto r = routers_.find(address);
  if (r != routers_.end()) r->second->responsive = true;
  if (kind != 0) on_neighbour_change(address, kind);
}

void Router::check_allowed_neighbours(PortBase* port) {
  std::vector<neighbour_handle> refused;
  for (const auto& [a, neighbour] : neighbours_)
    if (neighbour->port == port && !port->is_neighbour_allowed(a)) refused.push_back(neighbour);
  for (auto it = static_routes_.begin(); it != static_routes_.end();)
    it = (it->second.port == port && !port->is_neighbour_allowed(it->second.neighbour)) ? static_routes_.erase(it)
                                                                                        : std::next(it);
  for (const auto& neighbour : refused) on_neighbour_lost(neighbour->port, neighbour->address);
}

void Router::verify_port_neighbours(PortBase* port) {
  for (auto& [a, neighbour] : neighbours_) {
    if (neighbour->port != port) continue;
    neighbour->hello_count = 1;
    neighbour->hello_base = 0;
    neighbour->hello_delay = 0;
  }
}

void Router::check_neighbours() {
  if (control_ || shutting_down_) return;
  neighbour_handle candidate;
  for (auto& [a, neighbour] : neighbours_) {
    if (neighbour->hello_count == 0 && elapsed_ticks(neighbour->last_heard) > verification_interval(*neighbour) &&
        !neighbour->port->suppresses_hello())
      neighbour->hello_count = 1;
    if (is_due_for_hello(*neighbour) && (!candidate || neighbour->hello_count < candidate->hello_count))
      candidate = neighbour;
  }
  if (candidate) {
    open_control(tran_handle(new RouterHelpers::HelloTran(this, timer_, candidate, false, nullptr)));
    return;
  }
  if (!leaf_node_) router_exchange_step();
}

void Router::router_exchange_step() {
  router_handle candidate;
  for (auto& [a, record] : routers_) {
    if (a == this_node_address_) {
      record->send_full_list = record->send_change = record->get_list = false;
      continue;
    }
    if (!record->responsive || !(record->send_change || record->send_full_list || record->get_list)) continue;
    if (record->last_exchange != 0 && elapsed_ticks(record->last_exchange) < 60000) continue;
    if (!candidate || record->last_exchange == 0) {
      candidate = record;
    } else if (candidate->last_exchange != 0 &&
               elapsed_ticks(record->last_exchange) > elapsed_ticks(candidate->last_exchange)) {
      candidate = record;
    }
  }
  if (!candidate) return;
  tran_handle exchange;
  if (candidate->send_full_list || candidate->send_change)
    exchange = new RouterHelpers::SendNeighboursTran(this, timer_, candidate);
  else
    exchange = new RouterHelpers::GetNeighboursTran(this, timer_, candidate);
  open_control(exchange);
}

void Router::on_goodbye_cmd(const message_handle& message) {
  const uint16 address = message->physical_source;
  neighbour_handle record = find_neighbour(address);
  if (!record) return;
  if (Qel::InstanceValidator::is_valid<PortBase>(record->port)) record->port->on_neighbour_goodbye(address);
  on_neighbour_lost(message->port, address);
}

void Router::on_hello_request_cmd(const message_handle& message) {
  PortBase* port = message->port;
  const uint16 address = message->physical_source;
  if (port == nullptr || !port->is_neighbour_allowed(message->source)) return;
  neighbour_handle record = find_neighbour(address);
  if (record && record->port != port) {
    on_neighbour_lost(record->port, address);
    record = nullptr;
  }
  if (record) {
    if (record->hello_count == 0) record->hello_count = 1;
  } else {
    neighbours_[address] = neighbour_handle(new neighbour_type(port, port->get_hop_metric().get_code(), address));
  }
  check_neighbours();
}

void Router::on_hello_cmd(const message_handle& message) {
  PortBase* port = message->port;
  if (port == nullptr || !port->is_neighbour_allowed(message->source)) return;
  try {
    const bool is_router = message->read_byte() != 0;
    const uint8 metric = message->read_byte();
    const uint16 verify = message->read_uint2();
    on_neighbour_hello(port, message->physical_source, is_router, metric, verify);
    message_handle answer(new TrelCtrlMessage);
    auto& control = static_cast<TrelCtrlMessage&>(*answer);
    control.set_message_type(TrelCtrlMessage::type_hello + TrelCtrlMessage::type_response);
    control.set_transaction(static_cast<TrelCtrlMessage&>(*message).get_transaction());
    answer->priority = message->priority;
    answer->destination = message->source;
    answer->port = port;
    answer->physical_destination = message->physical_source;
    answer->use_port = true;
    answer->write_byte(leaf_node_ ? 0 : 1);
    answer->write_byte(port->get_hop_metric().get_code());
    answer->write_uint2(port->get_verify_interval());
    send_message(answer);
  } catch (const std::exception& e) {
    log_debug("Qel::Trellan::Router::on_hello_cmd", e.what());
  }
}

// ---- Routers, links and routes

uint32 Router::link_resistance(uint8 hop_metric) { return HopMetric(hop_metric).get_response_time_msec(); }

void Router::add_router(const router_handle& record) {
  routers_[record->address] = record;
  graph_dirty_ = true;
}

void Router::erase_router(uint16 address) {
  if (routers_.erase(address) != 0) graph_dirty_ = true;
}

void Router::on_neighbour_change(uint16 address, int kind) {
  neighbour_handle record = find_neighbour(address);
  if (!record || kind == 0) return;
  last_change_kind_ = kind;
  last_change_ = record;
  for (auto& [a, r] : routers_) {
    if (r->send_change)
      r->send_full_list = true;
    else
      r->send_change = true;
  }
  update_link(this_node_address_, address, record->hop_metric, kind, true);
  ++neighbour_list_version_;
}

void Router::update_link(uint16 a, uint16 b, uint8 hop_metric, int change, bool rebuild) {
  int result = 0;
  if (change == 1 || change == 3) {
    auto found = links_.begin();
    for (; found != links_.end(); ++found)
      if ((found->address1 == a && found->address2 == b) || (found->address1 == b && found->address2 == a)) break;
    if (found != links_.end()) {
      if (found->hop_metric != hop_metric) {
        found->hop_metric = hop_metric;
        result = 3;
      }
    } else {
      links_.push_back(link_type{a, b, hop_metric});
      result = 1;
    }
  } else if (change == 2) {
    for (auto it = links_.begin(); it != links_.end();) {
      if ((it->address1 == a && it->address2 == b) || (it->address1 == b && it->address2 == a)) {
        it = links_.erase(it);
        result = 2;
      } else {
        ++it;
      }
    }
    if (a == this_node_address_) neighbours_.erase(b);
    if (b == this_node_address_) neighbours_.erase(a);
  }
  if (result != 0) graph_dirty_ = true;
  if (rebuild && result != 0) rebuild_routes();
  if (result != 0) on_link_change(a, b, hop_metric, result);
}

void Router::on_link_change(uint16 a, uint16 b, uint8, int change) {
  if (change == 1 || change == 2) {
    log_comms(3, StrAsc(((change == 1 ? std::string("link added") : std::string("link lost")) + "\",\"" +
                         std::to_string(a) + "\",\"" + std::to_string(b))
                            .c_str()));
  }
  if (change != 2) return;
  for (uint16 end : {a, b}) {
    if (routers_.count(end) == 0) continue;
    bool linked = false;
    for (const auto& link : links_) {
      if ((link.address1 == end && link.address2 != 0) || (link.address2 == end && link.address1 != 0)) {
        linked = true;
        break;
      }
    }
    if (!linked) erase_router(end);
  }
}

void Router::update_router(uint16 address, int op) {
  if (op == 1 && !leaf_node_) {
    if (routers_.count(address) == 0) add_router(router_handle(new router_type(address)));
  } else if (op == 2) {
    erase_router(address);
  }
}

void Router::build_graph() {
  graph_.clear();
  for (const auto& link : links_) {
    const uint32 r = link_resistance(link.hop_metric);
    if (link.address2 != 0 && routers_.count(link.address2) != 0) graph_[link.address1].emplace_back(link.address2, r);
    if (link.address1 != 0 && routers_.count(link.address1) != 0) graph_[link.address2].emplace_back(link.address1, r);
  }
  graph_dirty_ = false;
}

void Router::rebuild_routes() {
  routes_.clear();
  if (routers_.count(this_node_address_) == 0) add_router(router_handle(new router_type(this_node_address_)));
  for (auto it = links_.begin(); it != links_.end();) {
    const link_type link = *it;
    if (compute_route(link.address1) && compute_route(link.address2)) {
      ++it;
      continue;
    }
    it = links_.erase(it);
    graph_dirty_ = true;
    on_link_change(link.address1, link.address2, 0, 2);
  }
}

bool Router::compute_route(uint16 destination) {
  if (routes_.count(destination) != 0 || destination == this_node_address_) return true;
  if (this_node_address_ == 0) return false;
  if (graph_dirty_) build_graph();
  for (auto& [a, record] : routers_) {
    record->visited = false;
    record->previous_hop = 0;
    record->cost = 0xFFFFFFFFu;
  }
  // Lowest cost first, then lowest address: the order of the linear search.
  using entry = std::pair<uint32, uint16>;
  std::priority_queue<entry, std::vector<entry>, std::greater<entry>> frontier;
  uint16 current = destination;
  uint32 current_cost = 0;
  auto dest_record = routers_.find(destination);
  if (dest_record != routers_.end()) dest_record->second->visited = true;
  router_type* self = nullptr;
  for (;;) {
    auto edges = graph_.find(current);
    if (edges != graph_.end()) {
      for (const auto& [other, r] : edges->second) {
        router_type& record = *routers_.find(other)->second;
        if (r + current_cost < record.cost) {
          record.cost = r + current_cost;
          record.previous_hop = current;
          if (!record.visited) frontier.emplace(record.cost, other);
        }
      }
    }
    router_type* selected = nullptr;
    while (!frontier.empty()) {
      const auto [cost, address] = frontier.top();
      frontier.pop();
      router_type& record = *routers_.find(address)->second;
      if (record.visited || record.cost != cost) continue;
      selected = &record;
      break;
    }
    if (selected == nullptr) return false;
    selected->visited = true;
    current = selected->address;
    current_cost = selected->cost;
    if (current == this_node_address_) {
      self = selected;
      break;
    }
  }
  neighbour_handle first = find_neighbour(self->previous_hop);
  if (!first) return false;
  routes_[destination] = route_type{destination, first->address, first->port, self->cost};
  return true;
}

const Router::route_type* Router::route_of(uint16 address) const {
  auto found = routes_.find(address);
  if (found != routes_.end()) return &found->second;
  found = static_routes_.find(address);
  if (found != static_routes_.end()) return &found->second;
  return nullptr;
}

std::optional<Router::route_type> Router::find_route(uint16 address) const {
  const route_type* route = route_of(address);
  if (route == nullptr) return std::nullopt;
  return *route;
}

bool Router::can_route(uint16 address) const {
  if (shutting_down_) return false;
  if (address == this_node_address_ || address == Message::broadcast_address) return true;
  return route_of(address) != nullptr;
}

uint32 Router::get_round_trip_time(uint16 address) const {
  if (shutting_down_) return 0;
  if (const route_type* route = route_of(address)) return route->resistance;
  neighbour_handle record = find_neighbour(address);
  if (record && Qel::InstanceValidator::is_valid<PortBase>(record->port))
    return record->port->get_worst_case_response();
  return 0;
}

bool Router::route_port_is_active(uint16 address) const {
  const route_type* route = route_of(address);
  return route != nullptr && route->port->link_is_active();
}

bool Router::route_port_is_dialed(uint16 address) const {
  const route_type* route = route_of(address);
  return route == nullptr || route->port->is_dialed_link();
}

void Router::notify_route_port(uint16 address) {
  if (const route_type* route = route_of(address)) route->port->on_route_used(this_node_address_, address);
}

void Router::on_neighbour_list(uint16 sender, Message& message, uint8 kind) {
  if (leaf_node_) return;
  const uint8 version = message.read_byte();
  auto found = routers_.find(sender);
  if (found != routers_.end()) {
    router_type& record = *found->second;
    // The comparison does not wrap: 255 -> 0 asks for the full list.
    if (record.list_version != version && int(version) != int(record.list_version) + 1) record.get_list = true;
    record.list_version = version;
    record.responsive = true;
  } else {
    add_router(router_handle(new router_type(sender, version)));
  }
  std::set<uint16> others;
  if (kind == 0) {
    for (const auto& link : links_) {
      if (link.address1 == sender) others.insert(link.address2);
      if (link.address2 == sender) others.insert(link.address1);
    }
    routers_[sender]->get_list = false;
  }
  const bool sender_is_neighbour = neighbours_.count(sender) != 0;
  while (message.bytes_left() >= 2) {
    const NeighbourEntry entry = NeighbourEntry::from_word(message.read_uint2());
    const uint16 a = entry.address;
    if (a == this_node_address_ && !sender_is_neighbour) continue;
    others.erase(a);
    if (kind == 2) {
      update_link(a, sender, entry.metric, 2, false);
      continue;
    }
    if (kind != 0 && kind != 1) continue;
    if (entry.is_router && routers_.count(a) == 0) add_router(router_handle(new router_type(a)));
    if (!entry.is_router && routers_.count(a) != 0) erase_router(a);
    if (kind == 0) {
      if (sender != this_node_address_ && a != this_node_address_) update_link(sender, a, entry.metric, 1, false);
    } else {
      bool exists = false;
      for (const auto& link : links_)
        if ((link.address1 == a && link.address2 == sender) || (link.address1 == sender && link.address2 == a)) {
          exists = true;
          break;
        }
      if (exists) {
        if (sender != this_node_address_ && a != this_node_address_) update_link(sender, a, entry.metric, 3, false);
      } else {
        update_link(sender, a, entry.metric, 1, false);
      }
    }
  }
  for (uint16 x : others) {
    if (x == this_node_address_ && sender_is_neighbour) {
      log_comms(2, StrAsc(("Neighbour list from neighbour router, " + std::to_string(sender) + ", is incomplete").c_str()));
    } else {
      update_link(sender, x, 0, 2, false);
    }
  }
  rebuild_routes();
}

void Router::on_send_neighbours_cmd(const message_handle& message) {
  const uint8 kind = message->read_byte();
  on_neighbour_list(message->source, *message, kind);
  send_answer(message, TrelCtrlMessage::type_send_neighbours + TrelCtrlMessage::type_response, {}, false);
}

void Router::on_get_neighbours_cmd(const message_handle& message) {
  std::vector<uint8> body{neighbour_list_version_};
  for (const auto& [a, neighbour] : neighbours_) {
    if (neighbour->unconfirmed) continue;
    const uint16 word = NeighbourEntry{neighbour->is_router, neighbour->hop_metric, a}.to_word();
    body.push_back(uint8(word >> 8));
    body.push_back(uint8(word));
  }
  send_answer(message, TrelCtrlMessage::type_get_neighbours + TrelCtrlMessage::type_response, body, false);
}

void Router::on_reset_routes_cmd(const message_handle& message) {
  const bool soft = message->bytes_left() >= 1 && message->read_byte() != 0;
  if (soft) {
    for (auto& [a, neighbour] : neighbours_)
      if (neighbour->hello_count == 0) neighbour->hello_count = 1;
    for (auto& [a, record] : routers_) record->get_list = record->send_full_list = true;
    check_neighbours();
    return;
  }
  const auto copy = neighbours_;
  for (const auto& [a, neighbour] : copy) on_neighbour_lost(neighbour->port, a);
  ++neighbour_list_version_;
  log_debug("Qel::Trellan::Router::on_reset_routes_cmd", "Cancelling all transactions");
  fail_all_transactions(false);
  unrouted_.clear();
  link_must_be_open_count_ = 0;
}

void Router::send_reset_routes(uint16 destination, bool reset_all) {
  message_handle command(new TrelCtrlMessage);
  static_cast<TrelCtrlMessage&>(*command).set_message_type(TrelCtrlMessage::type_reset_routes);
  command->destination = destination;
  command->expect_more = 0;
  command->source = this_node_address_;
  command->write_byte(reset_all ? 0 : 1);
  route_message(command);
}

}  // namespace Qel::Trellan
