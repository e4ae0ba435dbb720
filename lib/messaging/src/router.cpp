#include "qel/messaging/router.h"

#include "qel/core/report.h"
#include "qel/platform/mainloop.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace Qel::Messaging {

Router::Router(Connection* connection) {
  if (InstanceValidator::is_valid<Connection>(connection) && connection->get_router() == nullptr) {
    connection_ = connection;
    connection_->set_router(this);
  }
}

Router::~Router() {
  break_all_sessions(cause_closed);
  if (connection_live()) delete connection_;
  connection_ = nullptr;
}

bool Router::connection_live() const { return InstanceValidator::is_valid<Connection>(connection_); }

Connection* Router::get_connection() const { return connection_live() ? connection_ : nullptr; }

void Router::send(Message& message) {
  if (connection_live()) connection_->send(message);
}

void Router::on_message_received(Message& message) {
  // On the GUI thread, with nothing of this router's still queued, the
  // message is delivered in the turn that read it; from another thread, or
  // behind an earlier message or failure still queued, it is queued too, so
  // that the router's messages and failures keep their order.
  if (queued_.load(std::memory_order_acquire) == 0 && qel::platform::has_main_loop() &&
      qel::platform::main_loop().on_main_thread()) {
    deliver_message(message);
    return;
  }
  Message copy(message, false);
  queue([this, copy]() mutable { deliver_message(copy); });
}

void Router::on_connection_failure(uint32 cause) {
  queue([this, cause] { break_all_sessions(cause); });
}

void Router::queue(std::function<void()> task) {
  queued_.fetch_add(1, std::memory_order_acq_rel);
  const bool posted = life_.post([this, task = std::move(task)] {
    queued_.fetch_sub(1, std::memory_order_acq_rel);
    task();
  });
  if (!posted) queued_.fetch_sub(1, std::memory_order_acq_rel);
}

uint32 Router::open_session(Node* node) {
  if (!connection_live() || !InstanceValidator::is_valid<Node>(node)) return 0;
  uint32 number = last_session_no_ == 0xFFFFFFFFu ? 1 : last_session_no_ + 1;
  while (routes_.count(number) != 0) number = number == 0xFFFFFFFFu ? 1 : number + 1;
  last_session_no_ = number;
  if (routes_.empty()) connection_->on_first_session();
  routes_[number] = std::make_shared<route_type>(route_type{node, number});
  return number;
}

void Router::close_session(uint32 session_no) {
  auto it = routes_.find(session_no);
  if (it == routes_.end()) return;
  if (connection_live()) {
    Message close(session_no, type_session_close);
    connection_->send(close);
  }
  routes_.erase(it);
  if (routes_.empty() && connection_live()) connection_->on_last_session_closed();
}

std::string Router::get_peer_address() const {
  return connection_live() ? connection_->get_peer_address() : std::string();
}

bool Router::is_remote() const { return connection_live() && connection_->is_remote(); }

void Router::deliver_message(Message& message) {
  try {
    const uint32 session = message.get_session_no();
    const uint32 type = message.get_message_type();
    auto it = routes_.find(session);
    if (it == routes_.end()) {
      if (type == type_session_close || type == type_message_rejected) return;
      Message reject(session, type_message_rejected);
      reject.write_uint4(3);
      reject.write_uint4(message.bytes_stored());
      reject.write_bytes(message.get_data(), message.bytes_stored());
      send(reject);
      return;
    }
    std::shared_ptr<route_type> route = it->second;
    message.set_read_position(Message::header_size);
    if (type == type_session_close || type == type_session_closed) {
      uint32 reason = 0;
      const char* text = "";
      if (type == type_session_closed) {
        reason = message.Packet::read_uint4(true);
        static const char* const texts[] = {"", "Specified object does not exist", "Insufficient resources",
                                            "The server object was deleted or shut down"};
        if (reason >= 1 && reason <= 3) text = texts[reason];
      }
      routes_.erase(session);
      if (InstanceValidator::is_valid<Node>(route->node))
        route->node->on_session_broken(this, session, reason, text);
      return;
    }
    if (type == type_message_rejected) {
      const uint32 reason = message.Packet::read_uint4(true);
      if (reason == 3) {
        routes_.erase(session);
        if (InstanceValidator::is_valid<Node>(route->node))
          route->node->on_session_broken(this, session, 1, "Orphaned session");
        return;
      }
    }
    message.set_read_position(Message::header_size);
    if (InstanceValidator::is_valid<Node>(route->node))
      route->node->on_message(this, message);
    else
      routes_.erase(session);
  } catch (const std::exception& e) {
    Qel::trace("Exception thrown while handling a message: %s", e.what());
    break_all_sessions(cause_handling);
  }
}

void Router::break_all_sessions(uint32 cause) {
  std::vector<std::shared_ptr<route_type>> routes;
  routes.reserve(routes_.size());
  for (auto& [number, route] : routes_) routes.push_back(route);
  routes_.clear();
  const uint32 reason = cause == cause_heartbeat ? 5 : 4;
  const char* text = cause == cause_closed      ? "remote disconnect"
                     : cause == cause_heartbeat ? "heart beat triggered"
                                                : "unrecognised failure";
  for (auto& route : routes)
    if (InstanceValidator::is_valid<Node>(route->node))
      route->node->on_session_broken(this, route->session_no, reason, text);
}

}  // namespace Qel::Messaging
