// Writes one setting of the communications server itself and reports one
// outcome; a setter writes one setting per start.
// Mirex::Orvane::SettingSetter writes on the server session; a device's
// setting is written by Mirex::Device::SettingSetter in device_clients.h.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/clients/request_client.h"
#include "qel/messaging/settings/setting.h"

namespace Mirex::Orvane {

class SettingSetter;

class SettingSetterClient : public Qel::InstanceValidator {
public:
  ~SettingSetterClient() override = default;
  virtual void on_complete(SettingSetter* setter, uint32 outcome) = 0;
};

class SettingSetter : public RequestClient<ClientBase, SettingSetterClient> {
public:
  enum setter_state : uint32 { state_setter_standby = 0, state_starting = 1, state_writing = 2 };
  enum setter_outcome : uint32 {
    outcome_unknown = 0,
    outcome_success = 1,
    outcome_session_failed = 2,
    outcome_invalid_logon = 3,
    outcome_security = 4,
    outcome_unsupported = 5,
    outcome_unsupported_setting = 6,
    outcome_invalid_value = 7,
    outcome_read_only = 8,
    outcome_network_locked = 9,
  };
  enum : uint32 { type_set_settings = 103, type_set_settings_ack = 123 };

  SettingSetter() = default;
  ~SettingSetter() override;

  void set_setting(Qel::SharedPtr<Setting>& setting);

  uint32 get_setter_state() const { return job_state_; }
  Qel::SharedPtr<Setting>& get_setting() { return setting_; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_ready() override;
  void on_failure(uint32 code) override;
  void on_session_failure() override;
  void check_start(SettingSetterClient* client) override;

private:
  void post_complete(uint32 outcome);

  Qel::SharedPtr<Setting> setting_;
};

}  // namespace Mirex::Orvane
