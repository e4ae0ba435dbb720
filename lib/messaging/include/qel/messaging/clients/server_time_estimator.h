// Keeps an estimate of the server's clock: asks once, then adds the PC's
// elapsed milliseconds, asking again when the answer is older than the
// refresh interval or when the server reports that its clock setting
// (server setting 9) changed.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/gui_post.h"

namespace Mirex::Orvane {

class ServerTimeEstimator;

class ServerTimeEstimatorClient : public Qel::InstanceValidator {
public:
  virtual void on_started(ServerTimeEstimator* estimator) = 0;
  virtual void on_failure(ServerTimeEstimator* estimator, uint32 code) = 0;
};

class ServerTimeEstimator : public ClientBase {
public:
  enum estimator_state : uint32 { standby = 0, started = 1, waiting = 2, ready = 3 };
  enum : uint32 {
    type_get_settings = 101,
    type_settings_notification = 102,
    type_get_clock = 144,
    type_get_clock_ack = 145,
    setting_system_clock = 9,
  };
  static constexpr uint32 default_refresh_ms = 300000;

  ServerTimeEstimator() = default;
  ~ServerTimeEstimator() override;

  void set_refresh_interval(uint32 milliseconds);
  void start(ServerTimeEstimatorClient* client, Qel::SharedPtr<Qel::Messaging::Router> router);
  void start(ServerTimeEstimatorClient* client, ClientBase* other_client, bool relogon);
  Qel::LgrDate get_estimate();
  void finish() override;
  uint32 get_estimator_state() const { return estimator_state_; }

  static void format_failure(std::ostream& out, uint32 code) { ClientBase::format_failure(out, code); }

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_ready() override;
  void on_failure(uint32 code) override;
  void on_session_failure() override { post_failure(failure_session_failed); }

private:
  void check_start(ServerTimeEstimatorClient* client);
  void request_clock();
  void post_failure(uint32 code);

  uint32 refresh_interval_ = default_refresh_ms;
  ServerTimeEstimatorClient* client_ = nullptr;
  uint32 estimator_state_ = standby;
  Qel::LgrDate server_time_;
  uint32 reply_tick_ = 0;
  Qel::Messaging::LifeToken life_;
};

}  // namespace Mirex::Orvane
