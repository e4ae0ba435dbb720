// Follows one of the server's Trellan routers and keeps a live picture of its
// network: the nodes (address, router or leaf, the tracked router itself,
// the network-map device at the node) and the links between them (response
// time, static or dynamic). It merges four sources, each a client started
// on a clone of its own server session: the network map (DeviceMapper), the
// router's node list (a fresh NodesLister after every relevant change and
// every 3000 ms while tracking), the router's links (one LinksEnumerator)
// and setting 55 of every attached device (one SettingsEnumerator each).
//
// Events, in the order a client sees them: nothing while the first picture
// is gathered (except removals); then on_node_added for every node in
// ascending address, on_link_added for every link, on_started; from then on
// each change as it happens. A node leaves after its links (on_link_deleted
// for each, then on_node_deleted). A failure of the tracker or of any of its
// clients finishes the tracker before on_failure is called.
#pragma once

#include "qel/core/events.h"
#include "qel/core/one_shot.h"
#include "qel/core/shared_ptr.h"
#include "qel/messaging/clients/device_clients.h"
#include "qel/messaging/clients/device_mapper.h"
#include "qel/messaging/clients/links_enumerator.h"
#include "qel/messaging/clients/nodes_lister.h"

#include <list>
#include <map>
#include <utility>

namespace Mirex::TnRouter {

class NetworkTracker;

// One node of the tracked network, passed to the client by reference (events
// carry copies; the device is shared with the tracker's device mapper and
// empty when no network-map device is attached).
struct NetworkTrackerNode {
  uint16 address = 0;
  bool is_router = false;       // a Trellan router; leaves are false
  bool is_this_router = false;  // the tracked router's own node
  Qel::SharedPtr<Orvane::DeviceMapperHelpers::Device> device;
};

// Failure codes: 0 unknown (also the links enumeration stopped by the
// server), 1 the session of an auxiliary client failed, 2 invalid logon, 3
// server security blocked, 4 invalid router, 5 session failed, 6
// unsupported transaction.
class NetworkTrackerClient : public Qel::InstanceValidator {
public:
  using node_type = NetworkTrackerNode;
  ~NetworkTrackerClient() override = default;
  virtual void on_started(NetworkTracker* tracker) {}
  virtual void on_failure(NetworkTracker* tracker, uint32 code) = 0;
  virtual void on_node_added(NetworkTracker* tracker, const node_type& node) {}
  virtual void on_node_deleted(NetworkTracker* tracker, const node_type& node) {}
  virtual void on_node_changed(NetworkTracker* tracker, const node_type& node) {}
  virtual void on_link_added(NetworkTracker* tracker, const node_type& node1, const node_type& node2,
                             uint32 response_time, bool is_static) {}
  virtual void on_link_deleted(NetworkTracker* tracker, const node_type& node1, const node_type& node2) {}
  virtual void on_link_changed(NetworkTracker* tracker, const node_type& node1, const node_type& node2,
                               uint32 response_time, bool is_static) {}
};

class NetworkTracker : public TnRouterBase,
                       public LinksEnumeratorClient,
                       public NodesListerClient,
                       public Orvane::DeviceMapperClient,
                       public Device::SettingsEnumeratorClient,
                       public Qel::EventReceiver,
                       public OneShotClient {
public:
  using node_type = NetworkTrackerNode;
  using device_handle = Orvane::DeviceMapperClient::device_handle;
  enum tracker_state : uint32 { state_tracker_standby = 0, state_starting = 1, state_gathering = 2, state_tracking = 3 };
  enum tracker_failure : uint32 {
    failure_unknown = 0,
    failure_auxiliary_session = 1,
    failure_invalid_logon = 2,
    failure_security_blocked = 3,
    failure_invalid_router = 4,
    failure_session = 5,
    failure_unsupported = 6,
  };
  static constexpr uint32 list_interval_ms = 3000;
  static constexpr uint32 node_address_setting = 55;  // trellanNodeIdentifier

  struct link_type {
    uint16 address1 = 0;
    uint16 address2 = 0;
    uint32 response_time = 0;
    bool is_static = false;
  };

  NetworkTracker() = default;
  ~NetworkTracker() override;

  // Throw exc_invalid_state unless standby, std::invalid_argument "Invalid
  // client pointer" for a dead client, and "Trellan Router name not
  // specified" without set_router_name.
  void start(NetworkTrackerClient* client, Qel::SharedPtr<Qel::Messaging::Router>& router);
  void start(NetworkTrackerClient* client, ClientBase* other_client);
  // Stops following: tables emptied, auxiliary clients and the timer gone.
  // The tracker's own sessions stay open until it is destroyed, so a
  // finished tracker cannot be started again.
  void finish() override;

  bool get_node(uint16 address, node_type& out) const;
  uint32 get_tracker_state() const { return tracker_state_; }
  const std::map<uint16, node_type>& get_nodes() const { return nodes_; }
  const std::list<link_type>& get_links() const { return links_; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;
  void onOneShotFired(uint32 timer_id) override;

  // The auxiliary clients report here.
  using TnRouterBase::on_failure;
  using Device::SettingsEnumeratorClient::on_started;
  void on_complete(NodesLister* lister, uint32 outcome, const std::list<NodesListerNode>& nodes) override;
  void on_started(LinksEnumerator* enumerator) override;
  void on_failure(LinksEnumerator* enumerator, uint32 code) override;
  void on_link_added(LinksEnumerator* enumerator, uint16 address1, uint32 device1, bool router1, uint16 address2,
                     uint32 device2, bool router2, uint32 response_time) override;
  void on_link_deleted(LinksEnumerator* enumerator, uint16 address1, uint32 device1, uint16 address2,
                       uint32 device2) override;
  void on_link_changed(LinksEnumerator* enumerator, uint16 address1, uint32 device1, bool router1, uint16 address2,
                       uint32 device2, bool router2, uint32 response_time) override;
  void on_change_complete(Orvane::DeviceMapper* mapper) override;
  void on_device_added(Orvane::DeviceMapper* mapper, device_handle& device) override;
  void on_device_deleted(Orvane::DeviceMapper* mapper, device_handle& device) override;
  void on_device_renamed(Orvane::DeviceMapper* mapper, device_handle& device, const StrUni& old_name) override;
  void on_device_parent_change(Orvane::DeviceMapper* mapper, device_handle& device, uint32 old_parent_id) override;
  void on_failure(Orvane::DeviceMapper* mapper, uint32 code) override;
  void on_setting_changed(Device::SettingsEnumerator* enumerator, Qel::SharedPtr<Setting>& setting) override;
  void on_failure(Device::SettingsEnumerator* enumerator, uint32 code) override;

protected:
  void on_router_ready() override;
  void on_router_failure(uint32 code) override;

private:
  using link_iterator = std::list<link_type>::iterator;
  static std::pair<uint16, uint16> key(uint16 a, uint16 b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

  void check_start(NetworkTrackerClient* client);
  void post_failure(uint32 code);
  void add_node(uint16 address, bool is_router, uint32 device_id, const StrUni* name);
  void update_node(uint16 address, bool is_router, uint32 device_id);
  void remove_node(uint16 address);
  void list_nodes();
  void retire_lister();
  void start_settings_enumerator(const device_handle& device, bool with_factory);
  void erase_settings_enumerators(uint32 object_id);
  link_iterator find_link(uint16 a, uint16 b);
  void append_link(const link_type& link);
  link_iterator erase_link(link_iterator at);
  bool is_link_end(uint16 address) const;
  void arm_timer();
  void disarm_timer();

  std::map<uint16, node_type> nodes_;
  std::list<link_type> links_;
  // Look-ups into the link table: each pair (lower address first) and how
  // many links each address ends.
  std::map<std::pair<uint16, uint16>, link_iterator> link_index_;
  std::map<uint16, uint32> link_ends_;
  NetworkTrackerClient* client_ = nullptr;
  uint32 tracker_state_ = state_tracker_standby;
  Qel::SharedPtr<LinksEnumerator> links_enumerator_;
  Qel::SharedPtr<NodesLister> nodes_lister_;
  Qel::SharedPtr<Orvane::DeviceMapper> device_mapper_;
  std::map<uint32, Qel::SharedPtr<Device::SettingsEnumerator>> settings_enumerators_;
  // Released after they have called back for the last time.
  Qel::SharedPtr<NodesLister> spent_lister_;
  Qel::SharedPtr<Device::SettingsEnumerator> spent_enumerator_;
  // The 3000 ms timer runs on the main loop (its clock can be injected).
  uint32 timer_id_ = 0;
  uint64 loop_timer_ = 0;
  uint32 last_timer_id_ = 0;
  bool failure_reported_ = false;
};

}  // namespace Mirex::TnRouter
