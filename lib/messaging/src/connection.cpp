#include "qel/messaging/connection.h"

#include "qel/messaging/router.h"
#include "qel/platform/mainloop.h"

#include "qel/core/strings.h"

namespace Qel::Messaging {

Connection::Connection() { arm(); }

Connection::~Connection() { disarm(); }

void Connection::arm() {
  if (!qel::platform::has_main_loop()) return;
  auto& loop = qel::platform::main_loop();
  if (!loop.on_main_thread()) return;
  uint64* slot = &heartbeat_timer_;
  heartbeat_timer_ = loop.schedule(heartbeat_interval_ms, [this, slot] {
    const uint64 id = *slot;
    *slot = 0;
    onOneShotFired(id);
  });
}

void Connection::disarm() {
  if (heartbeat_timer_ != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(heartbeat_timer_);
  heartbeat_timer_ = 0;
}

void Connection::onOneShotFired(uint64) {
  Message heartbeat(0, heartbeat_type);
  send(heartbeat);
  // send normally re-arms through reset_watchdog; make sure one is armed.
  if (heartbeat_timer_ == 0) arm();
}

void Connection::reset_watchdog() {
  disarm();
  arm();
}

bool Connection::is_remote() const {
  std::string address = get_peer_address();
  const auto colon = address.rfind(':');
  if (colon != std::string::npos) address.resize(colon);
  return !Qel::same_ignoring_case(address, "127.0.0.1") && !Qel::same_ignoring_case(address, "[::1]");
}

void Connection::deliver(Message& message) {
  if (InstanceValidator::is_valid<Router>(router_)) router_->on_message_received(message);
}

void Connection::report_failure(uint32 cause) {
  if (InstanceValidator::is_valid<Router>(router_)) router_->on_connection_failure(cause);
}

}  // namespace Qel::Messaging
