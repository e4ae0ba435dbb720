#include "qel/messaging/clients/network_tracker.h"

#include "guarded_start.h"
#include "qel/platform/mainloop.h"

#include <stdexcept>
#include <string>

namespace Mirex::TnRouter {

using Qel::Messaging::Router;

namespace {

// Events to the tracker's client. Node events carry a copy of the node
// (the device shared), link events copies of both ends.
class event_base : public Qel::Event {
public:
  event_base(uint32 type, NetworkTracker* tracker_, NetworkTrackerClient* client_)
      : Qel::Event(type, tracker_), tracker(tracker_), client(client_) {}
  virtual void deliver() = 0;
  NetworkTracker* const tracker;
  NetworkTrackerClient* const client;
};

class event_started : public event_base {
public:
  static const uint32 event_id;
  event_started(NetworkTracker* t, NetworkTrackerClient* c) : event_base(event_id, t, c) {}
  void deliver() override { client->on_started(tracker); }
};

class event_failure : public event_base {
public:
  static const uint32 event_id;
  event_failure(NetworkTracker* t, NetworkTrackerClient* c, uint32 code_) : event_base(event_id, t, c), code(code_) {}
  void deliver() override { client->on_failure(tracker, code); }
  const uint32 code;
};

class event_node : public event_base {
public:
  event_node(uint32 type, NetworkTracker* t, NetworkTrackerClient* c, const NetworkTrackerNode& node_)
      : event_base(type, t, c), node(node_) {}
  const NetworkTrackerNode node;
};

class event_node_added : public event_node {
public:
  static const uint32 event_id;
  event_node_added(NetworkTracker* t, NetworkTrackerClient* c, const NetworkTrackerNode& n) : event_node(event_id, t, c, n) {}
  void deliver() override { client->on_node_added(tracker, node); }
};

class event_node_deleted : public event_node {
public:
  static const uint32 event_id;
  event_node_deleted(NetworkTracker* t, NetworkTrackerClient* c, const NetworkTrackerNode& n) : event_node(event_id, t, c, n) {}
  void deliver() override { client->on_node_deleted(tracker, node); }
};

class event_node_changed : public event_node {
public:
  static const uint32 event_id;
  event_node_changed(NetworkTracker* t, NetworkTrackerClient* c, const NetworkTrackerNode& n) : event_node(event_id, t, c, n) {}
  void deliver() override { client->on_node_changed(tracker, node); }
};

class event_link : public event_base {
public:
  event_link(uint32 type, NetworkTracker* t, NetworkTrackerClient* c, const NetworkTrackerNode& n1,
             const NetworkTrackerNode& n2, uint32 response_time_ = 0, bool is_static_ = false)
      : event_base(type, t, c), node1(n1), node2(n2), response_time(response_time_), is_static(is_static_) {}
  const NetworkTrackerNode node1;
  const NetworkTrackerNode node2;
  const uint32 response_time;
  const bool is_static;
};

class event_link_added : public event_link {
public:
  static const uint32 event_id;
  using event_link::event_link;
  void deliver() override { client->on_link_added(tracker, node1, node2, response_time, is_static); }
};

class event_link_deleted : public event_link {
public:
  static const uint32 event_id;
  using event_link::event_link;
  void deliver() override { client->on_link_deleted(tracker, node1, node2); }
};

class event_link_changed : public event_link {
public:
  static const uint32 event_id;
  using event_link::event_link;
  void deliver() override { client->on_link_changed(tracker, node1, node2, response_time, is_static); }
};

const uint32 event_started::event_id = Qel::Event::register_type("Mirex::TnRouter::NetworkTracker:event_started");
const uint32 event_failure::event_id = Qel::Event::register_type("Mirex::TnRouter::NetworkTracker:event_failure");
const uint32 event_node_added::event_id = Qel::Event::register_type("Mirex::TnRouter::NetworkTracker::event_node_added");
const uint32 event_node_deleted::event_id = Qel::Event::register_type("Mirex::TnRouter::NetworkTracker:event_node_deleted");
const uint32 event_node_changed::event_id = Qel::Event::register_type("Mirex::TnRouter::NetworkTracker:event_node_changed");
const uint32 event_link_added::event_id = Qel::Event::register_type("Mirex::TnRouter::NetworkTracker:event_link_added");
const uint32 event_link_deleted::event_id = Qel::Event::register_type("Mirex::TnRouter::NetworkTracker:event_link_deleted");
const uint32 event_link_changed::event_id = Qel::Event::register_type("Mirex::TnRouter::NetworkTracker:event_link_changed");

// Makes setting 55 (the device's Trellan address) only.
class setting_factory_type : public Device::DeviceSettingFactory {
public:
  std::unique_ptr<Setting> make_setting(uint32 identifier) const override {
    if (identifier != NetworkTracker::node_address_setting) return nullptr;
    return Device::DeviceSettingFactory::make_setting(identifier);
  }
};

// The server's device types of Trellan loggers and the Trellan router.
bool is_trellan_device_type(uint32 type) { return type >= 40 && type <= 45; }

std::u16string to_u16(const StrUni& s) { return std::u16string(s.c_str(), s.length()); }

}  // namespace

NetworkTracker::~NetworkTracker() { NetworkTracker::finish(); }

void NetworkTracker::check_start(NetworkTrackerClient* client) {
  Detail::ClientSlot<NetworkTrackerClient>(client_, tracker_state_)
      .check_start(state_, client, "Invalid client pointer");
}

void NetworkTracker::start(NetworkTrackerClient* client, Qel::SharedPtr<Router>& router) {
  check_start(client);
  failure_reported_ = false;
  Detail::ClientSlot<NetworkTrackerClient>(client_, tracker_state_).start(client, state_starting, [&] {
    TnRouterBase::start(router);
  });
}

void NetworkTracker::start(NetworkTrackerClient* client, ClientBase* other_client) {
  check_start(client);
  failure_reported_ = false;
  Detail::ClientSlot<NetworkTrackerClient>(client_, tracker_state_).start(client, state_starting, [&] {
    TnRouterBase::start(other_client);
  });
}

void NetworkTracker::finish() {
  tracker_state_ = state_tracker_standby;
  client_ = nullptr;
  links_.clear();
  link_index_.clear();
  link_ends_.clear();
  nodes_.clear();
  links_enumerator_.clear();
  nodes_lister_.clear();
  device_mapper_.clear();
  settings_enumerators_.clear();
  disarm_timer();
  // The router and server sessions stay open until destruction.
}

bool NetworkTracker::get_node(uint16 address, node_type& out) const {
  auto it = nodes_.find(address);
  if (it == nodes_.end()) return false;
  out = it->second;
  return true;
}

void NetworkTracker::post_failure(uint32 code) { (new event_failure(this, client_, code))->post(true); }

// Nodes ----------------------------------------------------------------------

void NetworkTracker::add_node(uint16 address, bool is_router, uint32 device_id, const StrUni* name) {
  node_type node;
  node.address = address;
  node.is_router = is_router;
  node.is_this_router = address == router_address_;
  if (device_mapper_) {
    if (device_id != 0)
      device_mapper_->find_device(device_id, node.device);
    else if (name != nullptr)
      device_mapper_->find_device(*name, node.device);
  }
  nodes_[address] = node;
  if (node.device && settings_enumerators_.count(node.device->get_object_id()) == 0)
    start_settings_enumerator(node.device, true);
  if (tracker_state_ == state_tracking) (new event_node_added(this, client_, node))->post(true);
}

void NetworkTracker::update_node(uint16 address, bool is_router, uint32 device_id) {
  auto it = nodes_.find(address);
  if (it == nodes_.end()) {
    add_node(address, is_router, device_id, nullptr);
    return;
  }
  node_type& node = it->second;
  if (node.is_router == is_router && node.device && node.device->get_object_id() == device_id) return;
  device_handle device;
  if (device_mapper_) device_mapper_->find_device(device_id, device);
  if (device.get_rep() != node.device.get_rep() || node.is_router != is_router) {
    node.is_router = is_router;
    node.device = device;
    if (tracker_state_ == state_tracking) (new event_node_changed(this, client_, node))->post(true);
  }
}

void NetworkTracker::remove_node(uint16 address) {
  if (address == router_address_) return;
  auto it = nodes_.find(address);
  if (it == nodes_.end()) return;
  if (link_ends_.count(address) != 0) {
    for (auto link = links_.begin(); link != links_.end();) {
      if (link->address1 != address && link->address2 != address) {
        ++link;
        continue;
      }
      const uint16 other = link->address1 == address ? link->address2 : link->address1;
      auto other_node = nodes_.find(other);
      if (other_node != nodes_.end())
        (new event_link_deleted(event_link_deleted::event_id, this, client_, it->second, other_node->second))->post(true);
      link = erase_link(link);
    }
  }
  const node_type node = it->second;
  if (node.device) {
    bool shared = false;
    for (auto& [a, other] : nodes_)
      if (a != address && other.device.get_rep() == node.device.get_rep()) shared = true;
    if (!shared) erase_settings_enumerators(node.device->get_object_id());
  }
  (new event_node_deleted(this, client_, node))->post(true);
  nodes_.erase(address);
}

void NetworkTracker::list_nodes() {
  spent_lister_.clear();
  spent_enumerator_.clear();
  nodes_lister_ = Qel::SharedPtr<NodesLister>(new NodesLister);
  nodes_lister_->set_router_name(router_name_);
  nodes_lister_->start(this, static_cast<ClientBase*>(this));
}

void NetworkTracker::start_settings_enumerator(const device_handle& device, bool with_factory) {
  Qel::SharedPtr<Device::SettingsEnumerator> enumerator(new Device::SettingsEnumerator);
  settings_enumerators_[device->get_object_id()] = enumerator;
  if (with_factory) enumerator->set_setting_factory(new setting_factory_type);
  enumerator->set_device_name(to_u16(device->get_name()));
  enumerator->start(this, static_cast<ClientBase*>(this));
}

void NetworkTracker::erase_settings_enumerators(uint32 object_id) { settings_enumerators_.erase(object_id); }

// Links ----------------------------------------------------------------------

NetworkTracker::link_iterator NetworkTracker::find_link(uint16 a, uint16 b) {
  auto it = link_index_.find(key(a, b));
  return it == link_index_.end() ? links_.end() : it->second;
}

void NetworkTracker::append_link(const link_type& link) {
  auto at = links_.insert(links_.end(), link);
  link_index_[key(link.address1, link.address2)] = at;
  ++link_ends_[link.address1];
  ++link_ends_[link.address2];
}

NetworkTracker::link_iterator NetworkTracker::erase_link(link_iterator at) {
  link_index_.erase(key(at->address1, at->address2));
  for (uint16 end : {at->address1, at->address2}) {
    auto count = link_ends_.find(end);
    if (count != link_ends_.end() && --count->second == 0) link_ends_.erase(count);
  }
  return links_.erase(at);
}

bool NetworkTracker::is_link_end(uint16 address) const { return link_ends_.count(address) != 0; }

// Timer ----------------------------------------------------------------------

void NetworkTracker::arm_timer() {
  disarm_timer();
  if (!qel::platform::has_main_loop()) return;
  timer_id_ = ++last_timer_id_ == 0 ? ++last_timer_id_ : last_timer_id_;
  const uint32 id = timer_id_;
  loop_timer_ = qel::platform::main_loop().schedule(list_interval_ms, [this, id] {
    loop_timer_ = 0;
    onOneShotFired(id);
  });
}

void NetworkTracker::disarm_timer() {
  if (loop_timer_ != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(loop_timer_);
  loop_timer_ = 0;
  timer_id_ = 0;
}

void NetworkTracker::onOneShotFired(uint32 timer_id) {
  if (timer_id == 0 || timer_id != timer_id_) return;
  arm_timer();
  list_nodes();
}

// Router session -------------------------------------------------------------

void NetworkTracker::on_router_ready() {
  tracker_state_ = state_gathering;
  device_mapper_ = Qel::SharedPtr<Orvane::DeviceMapper>(new Orvane::DeviceMapper);
  device_mapper_->start(this, static_cast<ClientBase*>(this));
}

void NetworkTracker::on_router_failure(uint32 code) {
  static const uint32 codes[] = {failure_unknown,          failure_invalid_logon, failure_session,
                                 failure_invalid_router,   failure_unsupported,   failure_security_blocked};
  post_failure(code < std::size(codes) ? codes[code] : failure_unknown);
}

// Device map -----------------------------------------------------------------

void NetworkTracker::on_change_complete(Orvane::DeviceMapper*) {
  if (tracker_state_ == state_gathering) list_nodes();
}

void NetworkTracker::on_device_added(Orvane::DeviceMapper*, device_handle& device) {
  if (tracker_state_ == state_tracking && is_trellan_device_type(device->get_device_type())) list_nodes();
}

void NetworkTracker::on_device_deleted(Orvane::DeviceMapper*, device_handle& device) {
  if (tracker_state_ != state_tracking) return;
  for (auto& [address, node] : nodes_)
    if (node.device.get_rep() == device.get_rep()) {
      remove_node(address);
      list_nodes();
      return;
    }
}

void NetworkTracker::on_device_parent_change(Orvane::DeviceMapper*, device_handle& device, uint32) {
  if (tracker_state_ != state_tracking) return;
  for (auto& [address, node] : nodes_) {
    if (node.device.get_rep() != device.get_rep()) continue;
    for (auto& link : links_) {
      if (link.address1 != address && link.address2 != address) continue;
      if (link.is_static) {
        remove_node(address);
        list_nodes();
        return;
      }
      break;
    }
  }
}

void NetworkTracker::on_device_renamed(Orvane::DeviceMapper*, device_handle& device, const StrUni&) {
  if (tracker_state_ != state_tracking) return;
  erase_settings_enumerators(device->get_object_id());
  for (auto& [address, node] : nodes_)
    if (node.device.get_rep() == device.get_rep()) {
      start_settings_enumerator(device, false);
      (new event_node_changed(this, client_, node))->post(true);
      return;
    }
}

void NetworkTracker::on_failure(Orvane::DeviceMapper*, uint32 code) {
  static const uint32 codes[] = {failure_unknown, failure_invalid_logon, failure_auxiliary_session,
                                 failure_unsupported, failure_security_blocked};
  post_failure(code < std::size(codes) ? codes[code] : failure_unknown);
}

// Node list ------------------------------------------------------------------

void NetworkTracker::on_complete(NodesLister*, uint32 outcome, const std::list<NodesListerNode>& list) {
  if (outcome != NodesLister::outcome_success) {
    static const uint32 codes[] = {failure_unknown,          failure_unknown,          failure_invalid_logon,
                                   failure_invalid_router,   failure_security_blocked, failure_unsupported};
    post_failure(outcome < std::size(codes) ? codes[outcome] : failure_unknown);
    retire_lister();
    return;
  }
  if (tracker_state_ == state_gathering && !links_enumerator_) {
    links_enumerator_ = Qel::SharedPtr<LinksEnumerator>(new LinksEnumerator);
    links_enumerator_->set_router_name(router_name_);
    links_enumerator_->start(this, static_cast<ClientBase*>(this));
  }
  if (nodes_.count(router_address_) == 0) add_node(router_address_, true, 0, nullptr);

  std::map<uint16, bool> seen;
  for (const auto& record : list) {
    auto it = nodes_.find(record.address);
    if (it == nodes_.end()) {
      add_node(record.address, false, 0, &record.name);
    } else if (device_mapper_) {
      device_handle device;
      if (device_mapper_->find_device(record.name, device))
        update_node(record.address, it->second.is_router, device->get_object_id());
    }
    seen[record.address] = true;
  }
  std::list<uint16> gone;
  for (auto& [address, node] : nodes_)
    if (address != router_address_ && seen.count(address) == 0) gone.push_back(address);
  for (uint16 address : gone) remove_node(address);

  // Static links: a named node and the node through which the router reaches
  // it, for nodes that no link touches yet; added only while tracking.
  std::list<link_type> candidates;
  for (const auto& record : list) {
    if (record.name.length() == 0 || is_link_end(record.address)) continue;
    const uint16 from = record.via_address == record.address ? router_address_ : record.via_address;
    candidates.push_back({from, record.address, record.response_time, true});
  }
  for (const auto& candidate : candidates) {
    if (tracker_state_ != state_tracking) continue;
    auto n1 = nodes_.find(candidate.address1);
    auto n2 = nodes_.find(candidate.address2);
    if (n1 == nodes_.end() || n2 == nodes_.end() || find_link(candidate.address1, candidate.address2) != links_.end())
      continue;
    append_link(candidate);
    (new event_link_added(event_link_added::event_id, this, client_, n1->second, n2->second, candidate.response_time,
                          true))
        ->post(true);
  }
  retire_lister();
}

// The lister calls from inside itself: it is kept until the next listing.
void NetworkTracker::retire_lister() {
  spent_lister_ = nodes_lister_;
  nodes_lister_.clear();
}

// Links ------------------------------------------------------------------------

void NetworkTracker::on_link_changed(LinksEnumerator*, uint16 address1, uint32 device1, bool router1,
                                     uint16 address2, uint32 device2, bool router2, uint32 response_time) {
  update_node(address1, router1, device1);
  update_node(address2, router2, device2);
  const bool tracking = tracker_state_ == state_tracking;
  auto link = find_link(address1, address2);
  if (link == links_.end()) {
    append_link({address1, address2, response_time, false});
    if (tracking)
      (new event_link_added(event_link_added::event_id, this, client_, nodes_[address1], nodes_[address2],
                            response_time, false))
          ->post(true);
    return;
  }
  if (!link->is_static && link->response_time == response_time) return;
  link->is_static = false;
  link->response_time = response_time;
  if (tracking)
    (new event_link_changed(event_link_changed::event_id, this, client_, nodes_[address1], nodes_[address2],
                            response_time, false))
        ->post(true);
}

void NetworkTracker::on_link_added(LinksEnumerator* enumerator, uint16 address1, uint32 device1, bool router1,
                                   uint16 address2, uint32 device2, bool router2, uint32 response_time) {
  on_link_changed(enumerator, address1, device1, router1, address2, device2, router2, response_time);
  // A static link that now has a dynamic way round it goes.
  const std::list<link_type> copy = links_;
  for (const auto& entry : copy) {
    if (!entry.is_static) continue;
    const bool touches1 = entry.address1 == address1 || entry.address1 == address2;
    const bool touches2 = entry.address2 == address1 || entry.address2 == address2;
    if (!touches1 && !touches2) continue;
    const uint16 other = touches1 ? entry.address2 : entry.address1;
    bool dynamic_at_other = false;
    for (const auto& current : links_)
      if (!current.is_static && (current.address1 == other || current.address2 == other)) dynamic_at_other = true;
    if (dynamic_at_other) on_link_deleted(enumerator, entry.address1, 0, entry.address2, 0);
  }
}

void NetworkTracker::on_link_deleted(LinksEnumerator*, uint16 address1, uint32, uint16 address2, uint32) {
  auto link = find_link(address1, address2);
  if (link == links_.end()) return;
  erase_link(link);
  auto n1 = nodes_.find(address1);
  auto n2 = nodes_.find(address2);
  if (n1 != nodes_.end() && n2 != nodes_.end())
    (new event_link_deleted(event_link_deleted::event_id, this, client_, n1->second, n2->second))->post(true);
  list_nodes();
}

void NetworkTracker::on_started(LinksEnumerator*) {
  if (tracker_state_ != state_gathering) return;
  tracker_state_ = state_tracking;
  for (auto& [address, node] : nodes_) (new event_node_added(this, client_, node))->post(true);
  for (auto& link : links_) {
    auto n1 = nodes_.find(link.address1);
    auto n2 = nodes_.find(link.address2);
    if (n1 != nodes_.end() && n2 != nodes_.end())
      (new event_link_added(event_link_added::event_id, this, client_, n1->second, n2->second, link.response_time,
                            link.is_static))
          ->post(true);
  }
  (new event_started(this, client_))->post(true);
  arm_timer();
}

void NetworkTracker::on_failure(LinksEnumerator*, uint32 code) {
  static const uint32 codes[] = {failure_unknown,          failure_auxiliary_session, failure_invalid_logon,
                                 failure_security_blocked, failure_invalid_router,    failure_auxiliary_session,
                                 failure_unsupported};
  post_failure(code < std::size(codes) ? codes[code] : failure_unknown);
}

// Device settings --------------------------------------------------------------

void NetworkTracker::on_setting_changed(Device::SettingsEnumerator*, Qel::SharedPtr<Setting>& setting) {
  if (setting && setting->get_identifier() == node_address_setting) list_nodes();
}

void NetworkTracker::on_failure(Device::SettingsEnumerator* enumerator, uint32 code) {
  for (auto it = settings_enumerators_.begin(); it != settings_enumerators_.end(); ++it)
    if (it->second.get_rep() == enumerator) {
      spent_enumerator_ = it->second;  // it calls from inside itself
      settings_enumerators_.erase(it);
      break;
    }
  if (code == 1 || code == 4) return;
  post_failure(code == 2 ? failure_invalid_logon : code == 3 ? failure_security_blocked : failure_unknown);
}

// Events -------------------------------------------------------------------------

void NetworkTracker::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* posted = dynamic_cast<event_base*>(event.get_rep());
  if (posted == nullptr) return;
  NetworkTrackerClient* const current = client_;
  const bool failure = posted->get_type() == event_failure::event_id;
  if (failure) finish();
  // The router base finishes the tracker itself right after posting its
  // failure (an unknown router, a closed router session); that failure
  // still reaches the client that started the tracker.
  // Only the first failure is reported.
  const bool addressed = posted->client == current || (failure && current == nullptr && !failure_reported_);
  if (!addressed || !Qel::InstanceValidator::is_valid<NetworkTrackerClient>(posted->client)) return;
  if (failure) failure_reported_ = true;
  posted->deliver();
}

}  // namespace Mirex::TnRouter
