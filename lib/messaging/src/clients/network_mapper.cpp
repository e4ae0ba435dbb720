#include "qel/messaging/clients/network_mapper.h"

#include <stdexcept>

namespace Mirex::Orvane {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace NetworkMapperHelpers {

const uint32 event_notify::event_id = Qel::Event::register_type("Mirex::Orvane::NetworkMapper::event_notify");
const uint32 event_device::event_id = Qel::Event::register_type("Mirex::Orvane::NetworkMapper::event_device");
const uint32 event_failure::event_id = Qel::Event::register_type("Mirex::Orvane::NetworkMapper::event_failure");

event_base::event_base(uint32 type, NetworkMapper* mapper_, NetworkMapperClient* client_)
    : Qel::Event(type, mapper_), mapper(mapper_), client(client_) {}

event_notify::event_notify(NetworkMapper* mapper, NetworkMapperClient* client, uint32 version_,
                           uint32 agent_transaction_, bool first_, uint32 device_count_)
    : event_base(event_id, mapper, client),
      version(version_),
      agent_transaction(agent_transaction_),
      first(first_),
      device_count(device_count_) {}

void event_notify::deliver() { client->on_notify(mapper, version, agent_transaction, first, device_count); }

event_device::event_device(NetworkMapper* mapper, NetworkMapperClient* client, uint32 device_type_,
                           uint32 object_id_, const StrUni& name_, uint32 level_, bool last_)
    : event_base(event_id, mapper, client),
      device_type(device_type_),
      object_id(object_id_),
      name(name_),
      level(level_),
      last(last_) {}

void event_device::deliver() { client->on_device(mapper, device_type, object_id, name, level, last); }

event_failure::event_failure(NetworkMapper* mapper, NetworkMapperClient* client, uint32 code_)
    : event_base(event_id, mapper, client), code(code_) {}

void event_failure::deliver() { client->on_failure(mapper, code); }

}  // namespace NetworkMapperHelpers

using namespace NetworkMapperHelpers;

NetworkMapper::~NetworkMapper() { RequestClient::finish(); }

void NetworkMapper::on_ready() {
  Message command(session_no_, type_enumerate_network_map);
  send(command);
  job_state_ = state_waiting;
}

void NetworkMapper::on_message(Router* router, Message& message) {
  const bool active = job_state_ == state_waiting || job_state_ == state_receiving;
  if (!active || message.get_message_type() != type_network_map_notification) {
    ClientBase::on_message(router, message);
    return;
  }
  // Missing fields read as zeros: every counted record still gives one event.
  uint32 version = 0, agent_transaction = 0, count = 0;
  message.read_uint4(version);
  message.read_uint4(agent_transaction);
  message.read_uint4(count);
  const bool first = job_state_ == state_waiting;
  (new event_notify(this, client_, version, agent_transaction, first, count))->post(true);
  if (first) job_state_ = state_receiving;
  // A count from outside is bounded so a bad notification cannot flood the
  // event queue; the notify event still carries the count as sent.
  const uint32 records = count < max_device_records ? count : max_device_records;
  for (uint32 i = 1; i <= records; ++i) {
    uint32 device_type = 0, object_id = 0, level = 0;
    std::u16string name;
    message.read_uint4(device_type);
    message.read_uint4(object_id);
    message.read_wstr(name);
    message.read_uint4(level);
    (new event_device(this, client_, device_type, object_id, StrUni(std::u16string_view(name)), level, i == records))
        ->post(true);
  }
}

void NetworkMapper::on_failure(uint32 code) {
  (new event_failure(this, client_, code <= failure_security ? code : failure_unknown))->post(true);
}

void NetworkMapper::on_session_failure() { (new event_failure(this, client_, failure_session_failed))->post(true); }

void NetworkMapper::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* posted = dynamic_cast<event_base*>(event.get_rep());
  if (posted == nullptr || posted->client != client_) return;
  if (posted->get_type() == event_failure::event_id) finish();
  if (Qel::InstanceValidator::is_valid<NetworkMapperClient>(posted->client))
    posted->deliver();
  else
    finish();
}

}  // namespace Mirex::Orvane
