// A node of a Trellan network: learns its neighbours by hello exchanges and
// every other router's neighbours by neighbour lists, computes a route to
// each destination, queues and routes messages, answers the node-level
// TrelCtrl commands, keeps the node's transactions and grants the network to
// one of them at a time (the transaction focus), reports delivery failures
// and decodes encrypted messages. Single-threaded: everything runs on the
// thread that owns the router, timers through the shared OneShot service.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/core/one_shot.h"
#include "qel/trellan/port.h"

#include <list>
#include <map>
#include <optional>
#include <ostream>
#include <unordered_map>
#include <vector>

namespace Qel::Trellan {

class TrellanTran;

namespace RouterHelpers {

struct neighbour_type {
  neighbour_type(PortBase* port, uint8 hop_metric, uint16 address);
  bool is_router = false;
  uint8 hop_metric = 0;
  PortBase* port = nullptr;
  uint16 address = 0;
  uint32 last_heard = 0;
  uint16 verify_interval = 0;  // seconds, from its hello
  uint8 hello_count = 1;       // 0 verified
  uint32 hello_base = 0;
  uint32 hello_delay = 0;
  bool unconfirmed = true;
};

struct router_type {
  explicit router_type(uint16 address, uint8 list_version = 0) : address(address), list_version(list_version) {}
  uint16 address;
  uint8 list_version;
  bool send_change = false;
  bool send_full_list = true;
  bool get_list = true;
  bool visited = false;
  uint16 previous_hop = 0;
  uint32 cost = 0xFFFFFFFFu;
  uint32 last_exchange = 0;
  bool responsive = true;
};

}  // namespace RouterHelpers

class Router : public OneShotClient {
public:
  using neighbour_handle = Qel::SharedPtr<RouterHelpers::neighbour_type>;
  using router_handle = Qel::SharedPtr<RouterHelpers::router_type>;
  using message_handle = Qel::SharedPtr<Message>;
  using tran_handle = Qel::SharedPtr<TrellanTran>;

  struct route_type {
    uint16 destination = 0;
    uint16 neighbour = 0;
    PortBase* port = nullptr;
    uint32 resistance = 0;
  };
  struct link_type {
    uint16 address1;
    uint16 address2;
    uint8 hop_metric;
  };

  enum : uint8 {
    failure_unrecognised = 0,
    failure_unreachable = 1,
    failure_unreachable_protocol = 2,
    failure_timed_out = 3,
    failure_unsupported_type = 4,
    failure_malformed = 5,
    failure_static_route = 6,
    failure_encryption_unsupported_key = 12,
    failure_encryption_required = 13,
  };
  enum : uint8 { max_hop_count = 15 };
  static constexpr uint32 maintenance_interval_ms = 1000;
  static constexpr uint32 debug_report_interval_ms = 600000;
  static constexpr uint32 max_queue_age_ms = 1200000;

  explicit Router(const Qel::SharedPtr<OneShot>& timer);
  ~Router() override;
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // Tables, ports and life cycle.
  void onOneShotFired(uint32 timer_id) override;
  virtual void shut_down();
  virtual void set_this_node_address(uint16 address);
  uint16 get_this_node_address() const { return this_node_address_; }
  void add_port(PortBase* port);
  void remove_port(PortBase* port);
  void replace_port(PortBase* new_port, PortBase* old_port);
  void add_static_route(uint16 destination, PortBase* port, uint16 neighbour);
  void remove_static_route(uint16 destination);
  void set_leaf_node(bool leaf);
  bool is_leaf_node() const { return leaf_node_; }
  bool is_shutting_down() const { return shutting_down_; }
  const Qel::SharedPtr<OneShot>& get_timer() const { return timer_; }

  // Messages from ports.
  virtual void on_port_message(PortBase* port, const message_handle& message);
  virtual void on_port_delivery_failure(PortBase* port, uint16 neighbour);
  virtual void on_transaction_closed(TrellanTran* transaction) {}

  // Neighbours and hello.
  virtual void on_neighbour_heard(PortBase* port, uint16 address, bool beacon);
  virtual void on_neighbour_lost(PortBase* port, uint16 address);
  virtual void on_neighbour_hello(PortBase* port, uint16 address, bool is_router, uint8 hop_metric,
                                  uint16 verify_interval);
  virtual void on_neighbour_list(uint16 router_address, Message& message, uint8 kind);
  virtual void log_debug(const StrAsc& source, const StrAsc& text) {}
  virtual void log_comms(int severity, const StrAsc& text) {}
  virtual void check_allowed_neighbours(PortBase* port);
  virtual void verify_port_neighbours(PortBase* port);

  // Ciphers.
  virtual void set_cipher(uint16 address, const Qel::SharedPtr<CipherBase>& cipher);
  virtual void remove_cipher(uint16 address);
  virtual bool must_encrypt(const Message& message);
  virtual uint32 get_max_body_len(uint16 address);

  // Transaction report hooks.
  virtual int64 begin_report(const StrAsc& description, int32 priority, const StrAsc& text) { return -1; }
  virtual void report_status(int64 handle, const StrAsc& text) {}
  virtual void report_sent(int64 handle, const LgrDate& time) {}
  virtual void report_received(int64 handle, const LgrDate& time) {}
  virtual void report_watchdog(int64 handle, uint32 milliseconds) {}
  virtual void end_report(int64 handle) {}

  // Dispatch.
  virtual bool on_message(const message_handle& message);
  virtual bool on_trelctrl_message(const message_handle& message);
  virtual bool on_blp5_message(const message_handle& message);
  virtual bool on_encrypted_message(const message_handle& message);
  virtual void on_delivery_failure(uint32 code, Message& message);
  virtual void on_hello_cmd(const message_handle& message);
  virtual void on_send_neighbours_cmd(const message_handle& message);
  virtual void on_get_neighbours_cmd(const message_handle& message);
  virtual void on_echo_cmd(const message_handle& message);
  virtual void on_reset_routes_cmd(const message_handle& message);
  virtual void on_goodbye_cmd(const message_handle& message);
  virtual void on_hello_request_cmd(const message_handle& message);
  virtual void on_remote_echo_cmd(const message_handle& message);
  virtual void on_get_port_names_cmd(const message_handle& message);
  virtual void on_send_hello_request_cmd(const message_handle& message);
  virtual void on_message_sent(const message_handle& message);
  virtual void on_link_change(uint16 address1, uint16 address2, uint8 hop_metric, int change);
  virtual void on_message_not_handled(const message_handle& message);
  virtual void log_debug_report();

  // Routers, links and routes.
  bool can_route(uint16 address) const;
  std::optional<route_type> find_route(uint16 address) const;
  uint32 get_round_trip_time(uint16 address) const;
  bool route_port_is_active(uint16 address) const;
  bool route_port_is_dialed(uint16 address) const;
  void notify_route_port(uint16 address);
  void send_reset_routes(uint16 destination, bool reset_all);
  void on_neighbour_change(uint16 address, int kind);
  void update_router(uint16 address, int op);
  void update_link(uint16 a, uint16 b, uint8 hop_metric, int change, bool rebuild);
  void rebuild_routes();
  bool compute_route(uint16 destination);
  void check_neighbours();

  // Message routing.
  bool route_message(const message_handle& message);
  bool send_message(const message_handle& message);
  void forward_message(const message_handle& message);
  void send_delivery_failure(Message& message, uint8 code);
  void on_delivery_failure_message(const message_handle& message);
  bool get_next_message(PortBase* port, uint16 neighbour, message_handle& out);
  bool withdraw_message(const message_handle& message);
  uint32 count_waiting_messages(PortBase* port, uint16 neighbour) const;
  int32 get_highest_priority(PortBase* port) const;
  bool port_has_work(PortBase* port) const;

  // Transactions and focus.
  uint8 new_transaction_number(uint16 destination);
  uint8 open_transaction(const tran_handle& transaction);
  bool find_transaction(tran_handle& out, uint16 destination, uint8 number) const;
  void close_transaction(uint16 destination, uint8 number);
  uint8 reassign_transaction_id(uint16 destination, uint8 number);
  void request_transaction_focus(uint16 destination, uint8 number);
  void release_transaction_focus(uint16 destination, uint8 number);
  void end_transaction(uint16 destination, uint8 number);
  void drop_transactions(uint16 destination);
  void start_next_focus();

  // Read-only views of the tables (for views, logs and tests).
  const std::map<uint16, neighbour_handle>& get_neighbours() const { return neighbours_; }
  const std::map<uint16, router_handle>& get_routers() const { return routers_; }
  const std::list<link_type>& get_links() const { return links_; }
  const std::map<uint16, route_type>& get_routes() const { return routes_; }
  const std::list<message_handle>& get_unrouted_messages() const { return unrouted_; }
  const std::map<uint32, tran_handle>& get_transactions() const { return transactions_; }
  const std::vector<PortBase*>& get_ports() const { return ports_; }
  const tran_handle& get_control_transaction() const { return control_; }
  const tran_handle& get_current_focus() const { return current_focus_; }
  const std::list<tran_handle>& get_focus_requests() const { return focus_requests_; }
  uint8 get_neighbour_list_version() const { return neighbour_list_version_; }
  uint8 get_last_transaction_number() const { return last_transaction_number_; }
  void set_last_transaction_number(uint8 number) { last_transaction_number_ = number; }
  int get_last_neighbour_change_kind() const { return last_change_kind_; }
  const neighbour_handle& get_last_neighbour_change() const { return last_change_; }

  static uint32 key_of(uint8 number, uint16 destination) { return uint32(number) << 24 | destination; }
  static uint32 link_resistance(uint8 hop_metric);
  static const char* failure_text(uint32 code, int32 protocol);

private:
  struct next_hop {
    PortBase* port = nullptr;
    uint16 neighbour = 0;
  };
  std::optional<next_hop> next_hop_of(const Message& message) const;
  const route_type* route_of(uint16 address) const;
  void insert_unrouted(const message_handle& message);
  std::list<message_handle>::iterator erase_unrouted(std::list<message_handle>::iterator it);
  bool message_fails_for(const Message& message, PortBase* port, uint16 neighbour) const;
  void review_unrouted_messages();
  void check_focus();
  void fail_all_transactions(bool end_reports);
  // Makes a hello or list exchange the control transaction and opens it.
  void open_control(const tran_handle& transaction);
  neighbour_handle find_neighbour(uint16 address) const;
  uint32 verification_interval(const RouterHelpers::neighbour_type& neighbour) const;
  bool is_due_for_hello(const RouterHelpers::neighbour_type& neighbour) const;
  void hello_step_candidate(neighbour_handle& candidate);
  void router_exchange_step();
  void erase_router(uint16 address);
  void add_router(const router_handle& record);
  void build_graph();
  void send_answer(const message_handle& command, uint8 type, const std::vector<uint8>& body,
                   bool direct_in_leaf_mode);
  message_handle encrypt(const message_handle& plain, const Qel::SharedPtr<CipherBase>& cipher);
  Qel::SharedPtr<CipherBase> cipher_for(uint16 address) const;
  void write_transaction_text(std::ostream& out, TrellanTran& transaction) const;

  std::map<uint16, route_type> routes_;
  std::map<uint16, route_type> static_routes_;
  std::vector<PortBase*> ports_;
  uint16 this_node_address_ = 0;
  std::list<message_handle> unrouted_;
  uint32 link_must_be_open_count_ = 0;  // of the unrouted messages
  uint8 last_transaction_number_ = 0;
  std::map<uint32, tran_handle> transactions_;
  std::map<uint16, neighbour_handle> neighbours_;
  tran_handle control_;
  Qel::SharedPtr<OneShot> timer_;
  std::map<uint16, router_handle> routers_;
  std::list<link_type> links_;
  uint8 neighbour_list_version_ = 255;
  int last_change_kind_ = 0;
  neighbour_handle last_change_;
  std::list<tran_handle> focus_requests_;
  tran_handle current_focus_;
  uint32 maintenance_timer_ = 0;
  bool shutting_down_ = false;
  bool leaf_node_ = false;
  bool handling_delivery_failure_ = false;
  uint32 last_debug_report_ = 0;
  std::map<uint16, Qel::SharedPtr<CipherBase>> ciphers_;

  // Adjacency of the link graph for the route search, rebuilt when links or
  // router records change.
  bool graph_dirty_ = true;
  std::unordered_map<uint16, std::vector<std::pair<uint16, uint32>>> graph_;
};

}  // namespace Qel::Trellan
