#include "qel/messaging/clients/server_time_estimator.h"

#include "qel/platform/mainloop.h"

#include <stdexcept>

namespace Mirex::Orvane {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace {
uint32 tick_now() { return qel::platform::has_main_loop() ? qel::platform::main_loop().tick_ms() : 0; }
}  // namespace

ServerTimeEstimator::~ServerTimeEstimator() { ServerTimeEstimator::finish(); }

void ServerTimeEstimator::set_refresh_interval(uint32 milliseconds) {
  if (estimator_state_ != standby) throw exc_invalid_state();
  refresh_interval_ = milliseconds;
}

void ServerTimeEstimator::check_start(ServerTimeEstimatorClient* client) {
  if (estimator_state_ != standby || state_ != state_standby) throw exc_invalid_state();
  if (!Qel::InstanceValidator::is_valid<ServerTimeEstimatorClient>(client))
    throw std::invalid_argument("Invalid client specified");
}

void ServerTimeEstimator::start(ServerTimeEstimatorClient* client, Qel::SharedPtr<Router> router) {
  check_start(client);
  estimator_state_ = started;
  client_ = client;
  try {
    ClientBase::start(router);
  } catch (...) {
    estimator_state_ = standby;
    client_ = nullptr;
    throw;
  }
}

void ServerTimeEstimator::start(ServerTimeEstimatorClient* client, ClientBase* other_client, bool relogon) {
  check_start(client);
  estimator_state_ = started;
  client_ = client;
  try {
    ClientBase::start(other_client, relogon);
  } catch (...) {
    estimator_state_ = standby;
    client_ = nullptr;
    throw;
  }
}

void ServerTimeEstimator::finish() {
  estimator_state_ = standby;
  client_ = nullptr;
  ClientBase::finish();
}

void ServerTimeEstimator::request_clock() {
  Message request(session_no_, type_get_clock);
  request.write_uint4(next_transaction());
  send(request);
}

Qel::LgrDate ServerTimeEstimator::get_estimate() {
  if (estimator_state_ != ready) throw exc_invalid_state();
  const uint32 now = tick_now();
  const uint32 elapsed = now - reply_tick_;  // wraps with the 32-bit tick
  if (elapsed >= refresh_interval_) request_clock();
  return Qel::LgrDate(server_time_.get_nanoseconds() + int64_t(elapsed) * 1000000);
}

void ServerTimeEstimator::on_ready() {
  Message get(session_no_, type_get_settings);
  send(get);
  estimator_state_ = waiting;
}

void ServerTimeEstimator::on_message(Router* router, Message& message) {
  const uint32 type = message.get_message_type();
  const bool active = estimator_state_ == waiting || estimator_state_ == ready;
  if (active && type == type_settings_notification) {
    uint32 count = 0;
    if (!message.read_uint4(count)) return;
    for (uint32 i = 0; i < count; ++i) {
      uint32 id = 0, length = 0;
      if (!message.read_uint4(id) || !message.read_uint4(length) || !message.try_skip(length)) break;
      if (id == setting_system_clock) request_clock();
    }
    return;
  }
  if (active && type == type_get_clock_ack) {
    uint32 transaction = 0;
    int64_t time = 0;
    if (!message.read_uint4(transaction) || !message.read_int8(time)) return;
    server_time_ = Qel::LgrDate(time);
    reply_tick_ = tick_now();
    if (estimator_state_ == waiting) {
      ServerTimeEstimatorClient* client = client_;
      life_.post([this, client] {
        if (Qel::InstanceValidator::is_valid<ServerTimeEstimatorClient>(client))
          client->on_started(this);
        else
          finish();
      });
      estimator_state_ = ready;
    }
    return;
  }
  ClientBase::on_message(router, message);
}

void ServerTimeEstimator::on_failure(uint32 code) { post_failure(code <= failure_security ? code : failure_unknown); }

void ServerTimeEstimator::post_failure(uint32 code) {
  ServerTimeEstimatorClient* client = client_;
  life_.post([this, client, code] {
    finish();
    if (Qel::InstanceValidator::is_valid<ServerTimeEstimatorClient>(client)) client->on_failure(this, code);
  });
}

}  // namespace Mirex::Orvane
