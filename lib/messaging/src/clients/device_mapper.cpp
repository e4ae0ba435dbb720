#include "qel/messaging/clients/device_mapper.h"

#include <stdexcept>
#include <vector>

namespace Mirex::Orvane {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace DeviceMapperHelpers {

#define QEL_DEVICE_MAPPER_EVENT(name) \
  const uint32 name::event_id = Qel::Event::register_type("Mirex::Orvane::DeviceMapper::" #name)
QEL_DEVICE_MAPPER_EVENT(event_change_start);
QEL_DEVICE_MAPPER_EVENT(event_change_complete);
QEL_DEVICE_MAPPER_EVENT(event_device_added);
QEL_DEVICE_MAPPER_EVENT(event_device_deleted);
QEL_DEVICE_MAPPER_EVENT(event_device_renamed);
QEL_DEVICE_MAPPER_EVENT(event_device_parent_change);
QEL_DEVICE_MAPPER_EVENT(event_failure);
#undef QEL_DEVICE_MAPPER_EVENT

event_base::event_base(uint32 type, DeviceMapper* mapper_, DeviceMapperClient* client_)
    : Qel::Event(type, mapper_), mapper(mapper_), client(client_) {}

void event_change_start::deliver() { client->on_change_start(mapper); }
void event_change_complete::deliver() { client->on_change_complete(mapper); }
void event_device_added::deliver() { client->on_device_added(mapper, device); }
void event_device_deleted::deliver() { client->on_device_deleted(mapper, device); }
void event_device_renamed::deliver() { client->on_device_renamed(mapper, device, old_name); }
void event_device_parent_change::deliver() { client->on_device_parent_change(mapper, device, old_parent_id); }
void event_failure::deliver() { client->on_failure(mapper, code); }

}  // namespace DeviceMapperHelpers

using namespace DeviceMapperHelpers;

DeviceMapper::~DeviceMapper() { RequestClient::finish(); }

bool DeviceMapper::find_device(const StrUni& name, device_handle& out) const {
  for (auto& device : devices_)
    if (device->get_name() == name) {
      out = device;
      return true;
    }
  out.clear();
  return false;
}

bool DeviceMapper::find_device(uint32 object_id, device_handle& out) const {
  auto it = table_.find(object_id);
  if (it == table_.end()) {
    out.clear();
    return false;
  }
  out = it->second;
  return true;
}

void DeviceMapper::format_failure(std::ostream& out, uint32 code) {
  ClientBase::format_failure(out, code <= failure_security ? code : failure_unknown);
}

DeviceMapper::device_handle DeviceMapper::make_device(uint32 object_id, uint32 device_type) {
  return device_handle(new Device(object_id, device_type));
}

void DeviceMapper::on_ready() {
  Message command(session_no_, type_enumerate_network_map);
  send(command);
  job_state_ = state_active;
}

void DeviceMapper::on_message(Router* router, Message& message) {
  if (job_state_ == state_active && message.get_message_type() == type_network_map_notification)
    on_notification(message);
  else
    ClientBase::on_message(router, message);
}

void DeviceMapper::on_notification(Message& message) {
  (new event_change_start(this, client_))->post(true);
  // Missing fields keep the values read before them (zeros at first).
  uint32 version = 0, agent_transaction = 0, count = 0;
  message.read_uint4(version);
  message.read_uint4(agent_transaction);
  message.read_uint4(count);
  if (count > max_device_records) count = max_device_records;
  devices_.clear();
  uint32 device_type = 0, object_id = 0, level = 0;
  std::u16string name_units;
  for (uint32 i = 0; i < count; ++i) {
    message.read_uint4(device_type);
    message.read_uint4(object_id);
    message.read_wstr(name_units);
    message.read_uint4(level);
    const StrUni name{std::u16string_view(name_units)};
    auto it = table_.find(object_id);
    const bool is_new = it == table_.end();
    if (is_new) it = table_.emplace(object_id, make_device(object_id, device_type)).first;
    device_handle device = it->second;
    if (!(device->get_name() == name)) {
      if (!is_new) (new event_device_renamed(this, client_, device, device->get_name()))->post(true);
      device->set_name(name);
    }
    device->set_version(version);
    device->set_level(level);
    if (is_new) (new event_device_added(this, client_, device))->post(true);
    devices_.push_back(device);
  }

  for (auto it = table_.begin(); it != table_.end();) {
    if (it->second->get_version() != version) {
      (new event_device_deleted(this, client_, it->second))->post(true);
      it = table_.erase(it);
    } else {
      ++it;
    }
  }

  // Each device's parent is the nearest earlier device at a lower level; the
  // first device stands in for the parent of every top-level device,
  // including itself.
  // The devices after the first that could still be a parent, levels rising
  // from the bottom: the nearest earlier one below a level is on top once
  // those at or above it are taken off.
  const std::vector<device_handle> order(devices_.begin(), devices_.end());
  std::vector<const Device*> open;
  for (size_t i = 0; i < order.size(); ++i) {
    const device_handle& device = order[i];
    device->clear_children();
    while (!open.empty() && open.back()->get_level() >= device->get_level()) open.pop_back();
    const Device* parent = open.empty() ? order.front().get_rep() : open.back();
    if (i > 0) open.push_back(device.get_rep());
    const_cast<Device*>(parent)->add_child(device->get_object_id());
    if (device->get_parent_id() != parent->get_object_id()) {
      (new event_device_parent_change(this, client_, device, device->get_parent_id()))->post(true);
      device->set_parent_id(parent->get_object_id());
    }
  }
  (new event_change_complete(this, client_))->post(true);
}

void DeviceMapper::on_failure(uint32 code) {
  (new event_failure(this, client_, code <= failure_security ? code : failure_unknown))->post(true);
}

void DeviceMapper::on_session_failure() { (new event_failure(this, client_, failure_session_failed))->post(true); }

void DeviceMapper::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* posted = dynamic_cast<event_base*>(event.get_rep());
  if (posted == nullptr) return;
  if (posted->client != client_ || !Qel::InstanceValidator::is_valid<DeviceMapperClient>(posted->client)) {
    finish();
    return;
  }
  if (posted->get_type() == event_failure::event_id) finish();
  posted->deliver();
}

}  // namespace Mirex::Orvane
