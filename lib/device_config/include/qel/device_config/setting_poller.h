// Reads the current values of chosen settings again, outside the settings
// manager's load and commit cycle, and a single control command to a device.
#pragma once

#include "qel/device_config/message.h"
#include "qel/device_config/session.h"
#include "qel/device_config/setting.h"

#include <cstdint>
#include <deque>
#include <iosfwd>

namespace Qel::Devorra {

class SettingPoller : public TransactionClient {
public:
  SettingPoller() = default;
  ~SettingPoller() override = default;

  void on_message(MessageHandle& command, MessageHandle& reply) override;
  void on_failure(MessageHandle& command, uint32_t reason) override;
  // Ignored while a poll runs.
  virtual void start(const SessionHandle& session, uint16_t security_code);
  // 1 every setting read; 2 link failure, refusal or unreadable reply.
  // Called once per started poll, after the session was released.
  virtual void on_poll_complete(int32_t outcome) = 0;

  void add_setting(const Qel::SharedPtr<Setting>& setting);
  void clear_settings();
  bool is_running() const { return bool(session); }

private:
  struct Pending {
    Qel::SharedPtr<Setting> setting;
    MessageHandle buffer;
  };
  void send_next();
  void on_settings_reply(MessageHandle& reply);
  void on_fragment_reply(MessageHandle& reply);
  void finish(int32_t outcome);

  SessionHandle session;
  std::deque<Qel::SharedPtr<Setting>> settings;
  std::deque<Pending> pending;
  uint16_t security_code = 0;
};

void format_poll_outcome(std::ostream& out, int32_t outcome);

class ControlTran : public TransactionClient {
public:
  explicit ControlTran(uint8_t control_code) : control_code(control_code) {}
  ~ControlTran() override = default;

  void on_message(MessageHandle& command, MessageHandle& reply) override;
  void on_failure(MessageHandle& command, uint32_t reason) override;
  // Sends message 19 once; ignored while a command runs.
  virtual void start(const SessionHandle& session, uint16_t security_code);
  // 1 to 10 the device's outcome; 0 anything else; -1, -2 session failures.
  virtual void on_control_complete(int32_t outcome) = 0;

  uint8_t get_control_code() const { return control_code; }

private:
  void finish(int32_t outcome);

  SessionHandle session;
  uint8_t control_code;
  uint16_t security_code = 0;
};

}  // namespace Qel::Devorra
