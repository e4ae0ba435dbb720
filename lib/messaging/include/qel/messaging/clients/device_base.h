// Clients that work on one device of the server's network map: they log on
// like every client and then open a second session on the device through
// their server session.
#pragma once

#include <ostream>
#include <string>

#include "qel/messaging/clients/client_base.h"

namespace Mirex {

namespace Device {

class DeviceBase : public ClientBase {
public:
  enum : uint32 { type_open_device = 114, type_device_access_level = 392 };
  // Failure codes as the router base: 3 is "device not defined".

  DeviceBase() = default;
  ~DeviceBase() override;

  void on_session_broken(Qel::Messaging::Router* router, uint32 session_no, uint32 reason,
                         const char* reason_text) override;
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void start(Qel::SharedPtr<Qel::Messaging::Router> router) override;
  void start(ClientBase* other_client, bool relogon) override { ClientBase::start(other_client, relogon); }
  void finish() override;
  void on_ready() override;
  void on_failure(uint32 code) override;
  void on_session_failure() override {}
  virtual void start(ClientBase* other_client);
  virtual void on_device_ready() = 0;
  virtual void on_device_failure(uint32 code) = 0;
  virtual void on_device_session_failure() { on_device_failure(2); }

  void set_device_name(const std::u16string& name);
  const std::u16string& get_device_name() const { return device_name_; }
  uint32 get_device_session_no() const { return device_session_no_; }
  uint32 get_device_access_level() const { return device_access_level_; }

  static void format_failure(std::ostream& out, uint32 code);

protected:
  std::u16string device_name_;
  uint32 device_access_level_ = 5000;
  uint32 device_session_no_ = 0;

private:
  void check_start();
};

}  // namespace Device

}  // namespace Mirex
