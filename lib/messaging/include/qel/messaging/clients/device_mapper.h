// Keeps a client-side copy of the communications server's network map: one
// Device per device of the map, keyed by object identifier, with its name,
// level, parent and children. After every network-map notification it works
// out what changed and reports it as a bracket of events: change start,
// renames and additions, deletions, parent changes, change complete.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"
#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/clients/request_client.h"

#include <list>
#include <map>

namespace Mirex::Orvane {

class DeviceMapper;

namespace DeviceMapperHelpers {

class Device {
public:
  Device(uint32 object_id, uint32 device_type) : object_id_(object_id), device_type_(device_type) {}
  virtual ~Device() = default;
  virtual void set_name(const StrUni& name) { name_ = name; }
  virtual void set_level(uint32 level) { level_ = level; }
  virtual void set_parent_id(uint32 parent_id) { parent_id_ = parent_id; }
  virtual void clear_children() { children_.clear(); }
  virtual void add_child(uint32 object_id) { children_.push_back(object_id); }

  uint32 get_object_id() const { return object_id_; }
  uint32 get_device_type() const { return device_type_; }
  const StrUni& get_name() const { return name_; }
  uint32 get_level() const { return level_; }
  uint32 get_parent_id() const { return parent_id_; }
  const std::list<uint32>& get_children() const { return children_; }
  uint32 get_version() const { return version_; }
  void set_version(uint32 version) { version_ = version; }

private:
  uint32 object_id_;
  uint32 device_type_;
  StrUni name_;
  uint32 level_ = 0;
  uint32 parent_id_ = 0;
  std::list<uint32> children_;
  uint32 version_ = 0;
};

}  // namespace DeviceMapperHelpers

class DeviceMapperClient : public Qel::InstanceValidator {
public:
  using device_handle = Qel::SharedPtr<DeviceMapperHelpers::Device>;
  ~DeviceMapperClient() override = default;
  virtual void on_change_start(DeviceMapper* mapper) {}
  virtual void on_change_complete(DeviceMapper* mapper) {}
  virtual void on_device_added(DeviceMapper* mapper, device_handle& device) {}
  virtual void on_device_deleted(DeviceMapper* mapper, device_handle& device) {}
  virtual void on_device_renamed(DeviceMapper* mapper, device_handle& device, const StrUni& old_name) {}
  virtual void on_device_parent_change(DeviceMapper* mapper, device_handle& device, uint32 old_parent_id) {}
  virtual void on_failure(DeviceMapper* mapper, uint32 code) = 0;
};

namespace DeviceMapperHelpers {

using device_handle = Qel::SharedPtr<Device>;

class event_base : public Qel::Event {
public:
  event_base(uint32 type, DeviceMapper* mapper, DeviceMapperClient* client);
  virtual void deliver() = 0;
  DeviceMapper* const mapper;
  DeviceMapperClient* const client;
};

class event_change_start : public event_base {
public:
  static const uint32 event_id;
  event_change_start(DeviceMapper* mapper, DeviceMapperClient* client) : event_base(event_id, mapper, client) {}
  void deliver() override;
};

class event_change_complete : public event_base {
public:
  static const uint32 event_id;
  event_change_complete(DeviceMapper* mapper, DeviceMapperClient* client) : event_base(event_id, mapper, client) {}
  void deliver() override;
};

class event_device_added : public event_base {
public:
  static const uint32 event_id;
  event_device_added(DeviceMapper* mapper, DeviceMapperClient* client, const device_handle& device)
      : event_base(event_id, mapper, client), device(device) {}
  void deliver() override;
  device_handle device;
};

class event_device_deleted : public event_base {
public:
  static const uint32 event_id;
  event_device_deleted(DeviceMapper* mapper, DeviceMapperClient* client, const device_handle& device)
      : event_base(event_id, mapper, client), device(device) {}
  void deliver() override;
  device_handle device;
};

class event_device_renamed : public event_base {
public:
  static const uint32 event_id;
  event_device_renamed(DeviceMapper* mapper, DeviceMapperClient* client, const device_handle& device,
                       const StrUni& old_name)
      : event_base(event_id, mapper, client), device(device), old_name(old_name) {}
  void deliver() override;
  device_handle device;
  const StrUni old_name;
};

class event_device_parent_change : public event_base {
public:
  static const uint32 event_id;
  event_device_parent_change(DeviceMapper* mapper, DeviceMapperClient* client, const device_handle& device,
                             uint32 old_parent_id)
      : event_base(event_id, mapper, client), device(device), old_parent_id(old_parent_id) {}
  void deliver() override;
  device_handle device;
  const uint32 old_parent_id;
};

class event_failure : public event_base {
public:
  static const uint32 event_id;
  event_failure(DeviceMapper* mapper, DeviceMapperClient* client, uint32 code)
      : event_base(event_id, mapper, client), code(code) {}
  void deliver() override;
  const uint32 code;
};

}  // namespace DeviceMapperHelpers

class DeviceMapper : public RequestClient<ClientBase, DeviceMapperClient> {
public:
  using Device = DeviceMapperHelpers::Device;
  using device_handle = Qel::SharedPtr<Device>;
  enum mapper_state : uint32 { state_mapper_standby = 0, state_starting = 1, state_active = 2 };
  enum : uint32 { type_enumerate_network_map = 104, type_network_map_notification = 105 };
  // More records than a notification can carry.
  static constexpr uint32 max_device_records = 65536;

  DeviceMapper() = default;
  ~DeviceMapper() override;

  bool find_device(const StrUni& name, device_handle& out) const;
  bool find_device(uint32 object_id, device_handle& out) const;

  uint32 get_mapper_state() const { return job_state_; }
  const std::list<device_handle>& get_devices() const { return devices_; }

  static void format_failure(std::ostream& out, uint32 code);

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  const char* invalid_client_text() const override { return "Invalid client pointer specified"; }
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_ready() override;
  void on_failure(uint32 code) override;
  void on_session_failure() override;
  virtual device_handle make_device(uint32 object_id, uint32 device_type);

private:
  void on_notification(Qel::Messaging::Message& message);

  std::list<device_handle> devices_;
  std::map<uint32, device_handle> table_;
};

}  // namespace Mirex::Orvane
