// The device-session clients that hold a station's communication resource:
// the communication-resource client, which
// holds a station's communication resource for as long as it runs (message
// 356 from server interface 1.3.1 on, else the connection-management
// transaction), and the connection-manager client it runs on older servers
// (273, 274, 278). Both report to their client only through posted events
// and finish themselves before they report a failure.
// Mirex::Device::CommResourceManager here works on a device session; the
// router session's Mirex::TnRouter::CommResourceManager is in
// router_comm_resource.h.
#pragma once

#include "qel/core/events.h"
#include "qel/core/string_context.h"
#include "qel/messaging/clients/device_base.h"

#include <iosfwd>
#include <string>

namespace Mirex::Device {

class ConnectionManager;

class ConnectionManagerClient : public Qel::InstanceValidator {
public:
  ~ConnectionManagerClient() override = default;
  virtual void on_started(ConnectionManager* manager) {}
  virtual void on_state_change(ConnectionManager* manager, bool state) {}
  virtual void on_failure(ConnectionManager* manager, uint32 failure, const std::u16string& text) = 0;
};

// Failure codes: 0 an unknown outcome or device failure, 1 outcome 2, 2 a
// session lost, 3 logon refused, 5 device not defined, 6 a status with its
// first flag, 7 outcome 3, 8 outcome 4 (with the server's text).
class ConnectionManager : public DeviceBase, public Qel::EventReceiver {
public:
  enum manager_state : uint32 { manager_standby = 0, manager_started = 1, manager_requested = 2 };
  enum : uint32 { type_start = 273, type_status = 274, type_stop = 275, type_start_ack = 278 };

  ConnectionManager() = default;
  ~ConnectionManager() override;

  void set_priority(uint32 priority);
  void set_keep_open(bool keep_open);
  void set_force_open(bool force_open);
  void start(ConnectionManagerClient* client, ClientBase* other_client);
  void finish() override;

  uint32 get_manager_state() const { return manager_state_; }
  uint32 get_priority() const { return priority_; }
  bool get_keep_open() const { return keep_open_; }
  bool get_force_open() const { return force_open_; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_device_ready() override;
  void on_device_failure(uint32 code) override;
  void on_device_session_failure() override;

private:
  void check_setting() const;
  void post_failure(uint32 code, const std::u16string& text = {});

  uint32 priority_ = 0;
  bool force_open_ = true;
  bool keep_open_ = true;
  uint32 manager_state_ = manager_standby;
  ConnectionManagerClient* client_ = nullptr;
};

class CommResourceManager;

class CommResourceManagerClient : public Qel::InstanceValidator {
public:
  ~CommResourceManagerClient() override = default;
  virtual void on_started(CommResourceManager* manager) {}
  virtual void on_failure(CommResourceManager* manager, uint32 failure) = 0;
};

// Failure codes: 0 anything else, 1 session lost, 2 logon refused, 3 not
// enough access, 4 device not defined, 5 device shut down, 6 communication
// disabled, 7 transaction not supported, 8 device unreachable, 9 maximum
// time on-line (never produced here).
class CommResourceManager : public DeviceBase, public ConnectionManagerClient, public Qel::EventReceiver {
public:
  enum resource_state : uint32 { resource_standby = 0, resource_started = 1, resource_requested = 2 };
  enum : uint32 { type_start = 356, type_start_ack = 357, type_stopped = 359 };

  CommResourceManager() = default;
  ~CommResourceManager() override;

  void start(CommResourceManagerClient* client, Qel::SharedPtr<Qel::Messaging::Router>& router);
  void finish() override;

  uint32 get_resource_state() const { return resource_state_; }
  const Qel::SharedPtr<ConnectionManager>& get_connection_manager() const { return connection_manager_; }

  static void format_failure(std::ostream& out, uint32 code);
  // The texts of the failures the server names (codes 5 to 9), kept in
  // Setwright's string files.
  static const Qel::LocalStringLoader& failure_strings();

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

  // As the connection manager's client.
  void on_started(ConnectionManager* manager) override;
  void on_state_change(ConnectionManager* manager, bool state) override {}
  void on_failure(ConnectionManager* manager, uint32 failure, const std::u16string& text) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_device_ready() override;
  void on_device_failure(uint32 code) override;
  void on_device_session_failure() override;

private:
  void post_outcome(bool started, uint32 code);

  uint32 priority_ = 0;
  CommResourceManagerClient* client_ = nullptr;
  uint32 resource_state_ = resource_standby;
  Qel::SharedPtr<ConnectionManager> connection_manager_;
};

}  // namespace Mirex::Device
