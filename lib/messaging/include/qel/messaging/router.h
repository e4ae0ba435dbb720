// The session router: numbered sessions over one connection, each owned by
// a node. Received messages are taken to the GUI thread and routed by
// session number; messages for unknown sessions are answered with a
// rejection; nodes hear when their sessions end.
#pragma once

#include "qel/core/instance_validator.h"
#include "qel/core/types.h"
#include "qel/messaging/connection.h"
#include "qel/messaging/gui_post.h"
#include "qel/messaging/message.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Qel::Messaging {

class Router;

class Node : public InstanceValidator {
public:
  ~Node() override = default;
  virtual void on_session_broken(Router* router, uint32 session_no, uint32 reason, const char* reason_text) = 0;
  // The read position is at the start of the body.
  virtual void on_message(Router* router, Message& message) = 0;
};

class Router : public InstanceValidator {
public:
  enum : uint32 {
    type_session_close = 2,
    type_session_closed = 3,
    type_message_rejected = 4,
  };
  enum : uint32 { cause_closed = 0, cause_heartbeat = 1, cause_handling = 2 };

  struct route_type {
    Node* node;
    uint32 session_no;
  };

  // Takes ownership of the connection.
  explicit Router(Connection* connection);
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;
  ~Router() override;

  virtual void send(Message& message);
  // Transport side, any thread. A message received on the GUI thread is
  // delivered at once when none of this router's messages or failures is
  // still queued; otherwise both queue work for the GUI thread, in order.
  virtual void on_message_received(Message& message);
  virtual void on_connection_failure(uint32 cause);
  // A new session number for the node, or 0.
  virtual uint32 open_session(Node* node);
  virtual void close_session(uint32 session_no);

  bool is_session_open(uint32 session_no) const { return routes_.count(session_no) != 0; }
  std::string get_peer_address() const;
  bool is_remote() const;
  Connection* get_connection() const;
  uint32 session_count() const { return uint32(routes_.size()); }

  // The GUI-thread halves of the two transport calls.
  void deliver_message(Message& message);
  void break_all_sessions(uint32 cause);

private:
  bool connection_live() const;
  // Runs the task on the GUI thread through the main loop, counted in
  // queued_ until it ran.
  void queue(std::function<void()> task);

  std::map<uint32, std::shared_ptr<route_type>> routes_;
  Connection* connection_ = nullptr;
  uint32 last_session_no_ = 0;
  // Messages and failures posted and not yet handled.
  std::atomic<uint32> queued_{0};
  LifeToken life_;
};

}  // namespace Qel::Messaging
