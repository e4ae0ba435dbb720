// Clients that act on one device of the server's network map through a
// device session: the settings enumerator (every setting, then each change,
// override and override end), the device setting setter, and the Trellan
// neighbour finder of a port device. Each reports by posting events to
// itself that reach its client on the GUI thread.
// (The server's own settings are written by Mirex::Orvane::SettingSetter in
// server_setting_setter.h.)
#pragma once

#include "qel/core/events.h"
#include "qel/core/shared_ptr.h"
#include "qel/messaging/clients/device_base.h"
#include "qel/messaging/clients/request_client.h"
#include "qel/messaging/settings/setting.h"
#include "qel/messaging/settings/setting_factory.h"

#include <map>

namespace Mirex {

// Receives each setting a settings list decodes.
class SettingHandler {
public:
  virtual ~SettingHandler() = default;
  virtual void on_setting(Qel::SharedPtr<Setting>& setting, uint32 message_type) = 0;
};

// Reads a settings list (count, then identifier, length and value per
// entry) at the message's read position and hands each setting to the
// handler. The whole list is checked first: a count beyond what the bytes
// can hold or an entry running past the end drops the list (false, nothing
// handed over). Each value is read inside its own length; an entry the
// factory does not know, whose read fails or that does not fill its length
// exactly is skipped, and the next entry is read at start + length.
bool read_settings_list(Qel::Messaging::Message& message, const SettingFactory& factory, SettingHandler& handler,
                        uint32 message_type);

namespace Device {

class SettingsEnumerator;

class SettingsEnumeratorClient : public Qel::InstanceValidator {
public:
  ~SettingsEnumeratorClient() override = default;
  virtual void on_started(SettingsEnumerator* enumerator) {}
  virtual void on_failure(SettingsEnumerator* enumerator, uint32 code) = 0;
  virtual void on_setting_changed(SettingsEnumerator* enumerator, Qel::SharedPtr<Setting>& setting) {}
  virtual void on_setting_overridden(SettingsEnumerator* enumerator, Qel::SharedPtr<Setting>& setting) {}
  virtual void on_override_stopped(SettingsEnumerator* enumerator) {}
};

// Failure codes: 0 unrecognized, 1 session lost or subscription stopped by
// the server, 2 invalid logon, 3 not enough access, 4 device not defined.
class SettingsEnumerator : public RequestClient<DeviceBase, SettingsEnumeratorClient>, public SettingHandler {
public:
  enum enumerator_state : uint32 { state_enumerator_standby = 0, state_starting = 1, state_waiting = 2, state_started = 3 };
  enum : uint32 {
    type_enum_start_old = 201,
    type_enum_settings_old = 202,
    type_enum_start = 304,
    type_enum_notification = 305,
    type_enum_override = 306,
    type_enum_override_stop = 307,
    type_enum_stopped = 309,
    type_enum_status = 1007,
  };

  SettingsEnumerator();
  ~SettingsEnumerator() override;

  void set_setting_factory(DeviceSettingFactory* factory);
  bool setting_has_status(uint32 identifier) const;
  void finish() override;

  uint32 get_enumerator_state() const { return job_state_; }
  static void format_failure(std::ostream& out, uint32 code);

  void receive(Qel::SharedPtr<Qel::Event>& event) override;
  void on_setting(Qel::SharedPtr<Setting>& setting, uint32 message_type) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_device_ready() override;
  void on_device_failure(uint32 code) override;
  void on_device_session_failure() override;

private:
  void post_started_once();

  Qel::SharedPtr<DeviceSettingFactory> factory_;
  std::map<uint32, bool> status_;
};

class SettingSetter;

class SettingSetterClient : public Qel::InstanceValidator {
public:
  ~SettingSetterClient() override = default;
  virtual void on_complete(SettingSetter* setter, uint32 outcome) = 0;
};

// Writes one device setting. Outcomes: 0 unrecognized, 1 success, 2 invalid
// logon, 3 device not defined, 4 session lost, 5 not enough access, 6
// unsupported transaction, 7 unsupported setting, 8 invalid value, 9 read
// only, 10 network locked.
class SettingSetter : public RequestClient<DeviceBase, SettingSetterClient> {
public:
  enum setter_state : uint32 { state_setter_standby = 0, state_starting = 1, state_request_sent = 2 };
  enum : uint32 { type_set_settings = 203, type_set_settings_ack = 231 };

  SettingSetter() = default;
  ~SettingSetter() override;

  void set_setting(Qel::SharedPtr<Setting> setting);

  uint32 get_setter_state() const { return job_state_; }
  Qel::SharedPtr<Setting>& get_setting() { return setting_; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_device_ready() override;
  void on_device_failure(uint32 code) override;
  void on_device_session_failure() override;
  void check_start(SettingSetterClient* client) override;

private:
  void post_complete(uint32 outcome);

  Qel::SharedPtr<Setting> setting_;
};

class TrellanNeighbourFinder;

class TrellanNeighbourFinderClient : public Qel::InstanceValidator {
public:
  ~TrellanNeighbourFinderClient() override = default;
  virtual void on_started(TrellanNeighbourFinder* finder) {}
  virtual void on_failure(TrellanNeighbourFinder* finder, uint32 code) = 0;
};

// Has the server search for Trellan neighbours on a port device. Codes: 0
// unrecognized, 1 connection to the server failed, 2 invalid logon, 4
// invalid device name, 5 communication disabled, 6 link failed, 7 other
// transaction pending.
class TrellanNeighbourFinder : public RequestClient<DeviceBase, TrellanNeighbourFinderClient> {
public:
  enum finder_state : uint32 { state_finder_standby = 0, state_starting = 1, state_request_sent = 2 };
  enum : uint32 { type_find_start = 1012, type_find_start_ack = 1013, type_find_stopped = 1015 };

  TrellanNeighbourFinder() = default;
  ~TrellanNeighbourFinder() override;

  uint32 get_finder_state() const { return job_state_; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_device_ready() override;
  void on_device_failure(uint32 code) override;
  void on_device_session_failure() override;
  const char* invalid_client_text() const override { return "invalid client pointer"; }
};

}  // namespace Device
}  // namespace Mirex
