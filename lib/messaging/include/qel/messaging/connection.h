// The transport under a session router: carries whole messages to and from
// the server and keeps an idle link alive with heartbeats (session 0,
// type 1) sent after 60 s in which nothing was sent.
#pragma once

#include "qel/core/instance_validator.h"
#include "qel/core/types.h"
#include "qel/messaging/message.h"

#include <string>

namespace Qel::Messaging {

class Router;

class Connection : public InstanceValidator {
public:
  static constexpr uint32 heartbeat_interval_ms = 60000;
  static constexpr uint32 heartbeat_type = 1;

  // Arms the heartbeat timer on the process's main loop, when there is one.
  Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() override;

  // The heartbeat timer fired.
  virtual void onOneShotFired(uint64 timer_id);
  // The router is about to open its first session.
  virtual void on_first_session() {}
  // The router closed its last session.
  virtual void on_last_session_closed() {}
  virtual void send(Message& message) = 0;
  virtual std::string get_peer_address() const { return {}; }
  // False only for a loopback peer ("127.0.0.1" or "[::1]", any port).
  virtual bool is_remote() const;

  // Restarts the 60 s count; the transport calls it after each send burst.
  void reset_watchdog();

  Router* get_router() const { return router_; }
  void set_router(Router* router) { router_ = router; }

protected:
  // For the transports: hands on a received message / reports the end of
  // the link (0 closed or socket error, 1 heartbeat failure, 2 handling
  // failed), when the router is still live.
  void deliver(Message& message);
  void report_failure(uint32 cause);

private:
  void arm();
  void disarm();

  Router* router_ = nullptr;
  uint64 heartbeat_timer_ = 0;
};

}  // namespace Qel::Messaging
