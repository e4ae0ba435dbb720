#include "qel/messaging/clients/device_comm_resource.h"

#include "guarded_start.h"

#include "qel/core/version_number.h"
#include "qel/messaging/clients/router_request_base.h"

#include <ostream>
#include <stdexcept>

namespace Mirex::Device {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

// ---- connection manager -------------------------------------------------------

namespace ConnectionManagerHelpers {

class event_on_started : public Qel::Event {
public:
  static const uint32 event_id;
  event_on_started(ConnectionManager* m, ConnectionManagerClient* c) : Qel::Event(event_id, m), client(c) {}
  ConnectionManagerClient* const client;
};

class event_on_state_change : public Qel::Event {
public:
  static const uint32 event_id;
  event_on_state_change(ConnectionManager* m, bool s, ConnectionManagerClient* c)
      : Qel::Event(event_id, m), state(s), client(c) {}
  const bool state;
  ConnectionManagerClient* const client;
};

class event_on_failure : public Qel::Event {
public:
  static const uint32 event_id;
  event_on_failure(ConnectionManager* m, uint32 f, ConnectionManagerClient* c, std::u16string t)
      : Qel::Event(event_id, m), failure(f), client(c), text(std::move(t)) {}
  const uint32 failure;
  ConnectionManagerClient* const client;
  const std::u16string text;
};

// The names as the protocol's other programs register them ("Mangager").
const uint32 event_on_started::event_id =
    Qel::Event::register_type("Mirex::Device::ConnectionMangagerHelpers::event_on_started");
const uint32 event_on_state_change::event_id =
    Qel::Event::register_type("Mirex::Device::ConnectionMangagerHelpers::event_on_state_change");
const uint32 event_on_failure::event_id =
    Qel::Event::register_type("Mirex::Device::ConnectionMangagerHelpers::event_on_failure");

}  // namespace ConnectionManagerHelpers

namespace CMH = ConnectionManagerHelpers;

ConnectionManager::~ConnectionManager() { ConnectionManager::finish(); }

void ConnectionManager::check_setting() const {
  if (manager_state_ != manager_standby || state_ != state_standby) throw exc_invalid_state();
}

void ConnectionManager::set_priority(uint32 priority) {
  check_setting();
  priority_ = priority;
}

void ConnectionManager::set_keep_open(bool keep_open) {
  check_setting();
  keep_open_ = keep_open;
}

void ConnectionManager::set_force_open(bool force_open) {
  check_setting();
  force_open_ = force_open;
}

void ConnectionManager::start(ConnectionManagerClient* client, ClientBase* other_client) {
  check_setting();
  if (!Qel::InstanceValidator::is_valid<ConnectionManagerClient>(client))
    throw std::invalid_argument("Invalid client pointer");
  Mirex::Detail::guarded_start(client_, manager_state_, client, manager_started,
                               [&] { DeviceBase::start(other_client); });
}

void ConnectionManager::finish() {
  manager_state_ = manager_standby;
  client_ = nullptr;
  DeviceBase::finish();
}

void ConnectionManager::on_device_ready() {
  if (!router_) throw Qel::SharedPtrException<Router>();
  Message command(device_session_no_, type_start);
  command.write_uint4(next_transaction());
  command.write_uint4(priority_);
  command.write_byte(keep_open_ ? 0xFF : 0x00);
  command.write_byte(force_open_ ? 0xFF : 0x00);
  send(command);
  manager_state_ = manager_requested;
}

void ConnectionManager::post_failure(uint32 code, const std::u16string& text) {
  TnRouter::post_event(new CMH::event_on_failure(this, code, client_, text));
}

void ConnectionManager::on_message(Router* router, Message& message) {
  const uint32 type = message.get_message_type();
  if (manager_state_ != manager_requested || (type != type_status && type != type_start_ack)) {
    DeviceBase::on_message(router, message);
    return;
  }
  uint32 transaction = 0;
  if (type == type_status) {
    bool first = false, state = false;
    if (!message.read_uint4(transaction) || !message.read_bool(first) || !message.read_bool(state)) {
      post_failure(0);
      return;
    }
    TnRouter::post_event(new CMH::event_on_state_change(this, state, client_));
    if (first) post_failure(6);
    return;
  }
  uint32 outcome = 0;
  if (!message.read_uint4(transaction) || !message.read_uint4(outcome)) {
    post_failure(0);
    return;
  }
  switch (outcome) {
    case 1:
      TnRouter::post_event(new CMH::event_on_started(this, client_));
      return;
    case 2:
      post_failure(1);
      return;
    case 3:
      post_failure(7);
      return;
    case 4: {
      std::u16string text;
      if (!message.read_wstr(text)) text.clear();
      post_failure(8, text);
      return;
    }
    default:
      post_failure(0);
  }
}

void ConnectionManager::on_device_failure(uint32 code) {
  static const uint32 codes[] = {0, 3, 2, 5};
  post_failure(code < std::size(codes) ? codes[code] : 0);
}

void ConnectionManager::on_device_session_failure() { post_failure(2); }

void ConnectionManager::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (!event) throw Qel::SharedPtrException<Qel::Event>();
  const uint32 type = event->get_type();
  if (type == CMH::event_on_failure::event_id) {
    auto* failure = static_cast<CMH::event_on_failure*>(event.get());
    if (failure->client != client_) return;
    finish();
    if (Qel::InstanceValidator::is_valid<ConnectionManagerClient>(failure->client))
      failure->client->on_failure(this, failure->failure, failure->text);
  } else if (type == CMH::event_on_started::event_id) {
    auto* started = static_cast<CMH::event_on_started*>(event.get());
    if (started->client == client_ && Qel::InstanceValidator::is_valid<ConnectionManagerClient>(started->client))
      started->client->on_started(this);
  } else if (type == CMH::event_on_state_change::event_id) {
    auto* change = static_cast<CMH::event_on_state_change*>(event.get());
    if (change->client == client_ && Qel::InstanceValidator::is_valid<ConnectionManagerClient>(change->client))
      change->client->on_state_change(this, change->state);
  }
}

// ---- communication-resource client ------------------------------------------

namespace CommResourceManagerHelpers {

class event_base : public Qel::Event {
public:
  event_base(uint32 type, CommResourceManager* m, CommResourceManagerClient* c)
      : Qel::Event(type, m), client(c), manager(m) {}
  CommResourceManagerClient* const client;
  CommResourceManager* const manager;
};

class event_started : public event_base {
public:
  static const uint32 event_id;
  event_started(CommResourceManager* m, CommResourceManagerClient* c) : event_base(event_id, m, c) {}
};

class event_failure : public event_base {
public:
  static const uint32 event_id;
  event_failure(CommResourceManager* m, CommResourceManagerClient* c, uint32 f)
      : event_base(event_id, m, c), failure(f) {}
  const uint32 failure;
};

const uint32 event_started::event_id = Qel::Event::register_type("Mirex::Device::CommResourceManager::event_started");
const uint32 event_failure::event_id = Qel::Event::register_type("Mirex::Device::CommResourceManager::event_failure");

}  // namespace CommResourceManagerHelpers

namespace CRH = CommResourceManagerHelpers;

CommResourceManager::~CommResourceManager() { CommResourceManager::finish(); }

void CommResourceManager::start(CommResourceManagerClient* client, Qel::SharedPtr<Router>& router) {
  if (resource_state_ != resource_standby || state_ != state_standby) throw exc_invalid_state();
  if (!Qel::InstanceValidator::is_valid<CommResourceManagerClient>(client))
    throw std::invalid_argument("Invalid client pointer");
  Mirex::Detail::guarded_start(client_, resource_state_, client, resource_started, [&] { DeviceBase::start(router); });
}

void CommResourceManager::finish() {
  connection_manager_.bind(nullptr);
  resource_state_ = resource_standby;
  client_ = nullptr;
  DeviceBase::finish();
}

void CommResourceManager::on_device_ready() {
  if (get_server_version() < Qel::VersionNumber("1.3.1")) {
    connection_manager_.bind(new ConnectionManager);
    connection_manager_->set_device_name(device_name_);
    connection_manager_->set_priority(priority_);
    connection_manager_->set_keep_open(true);
    connection_manager_->set_force_open(false);
    connection_manager_->start(this, this);
    return;
  }
  if (!router_) throw Qel::SharedPtrException<Router>();
  Message command(device_session_no_, type_start);
  command.write_uint4(next_transaction());
  command.write_uint4(priority_);
  resource_state_ = resource_requested;
  send(command);
}

void CommResourceManager::post_outcome(bool started, uint32 code) {
  if (started)
    TnRouter::post_event(new CRH::event_started(this, client_));
  else
    TnRouter::post_event(new CRH::event_failure(this, client_, code));
}

void CommResourceManager::on_message(Router* router, Message& message) {
  const uint32 type = message.get_message_type();
  if (resource_state_ != resource_requested || (type != type_start_ack && type != type_stopped)) {
    DeviceBase::on_message(router, message);
    return;
  }
  if (type == type_start_ack) {
    post_outcome(true, 0);
    return;
  }
  uint32 transaction = 0, reason = 0;
  if (!message.read_uint4(transaction) || !message.read_uint4(reason)) reason = 0;
  post_outcome(false, reason == 3 ? 5 : reason == 4 ? 6 : 0);
}

void CommResourceManager::on_device_failure(uint32 code) {
  static const uint32 codes[] = {0, 2, 1, 4, 7, 3};
  post_outcome(false, code < std::size(codes) ? codes[code] : 0);
}

void CommResourceManager::on_device_session_failure() { post_outcome(false, 1); }

void CommResourceManager::on_started(ConnectionManager*) { post_outcome(true, 0); }

void CommResourceManager::on_failure(ConnectionManager*, uint32 failure, const std::u16string&) {
  static const uint32 codes[] = {0, 0, 1, 2, 3, 4, 5, 7, 8};
  post_outcome(false, failure < std::size(codes) ? codes[failure] : 0);
}

void CommResourceManager::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (!event) throw Qel::SharedPtrException<Qel::Event>();
  const uint32 type = event->get_type();
  if (type != CRH::event_started::event_id && type != CRH::event_failure::event_id) return;
  auto* outcome = static_cast<CRH::event_base*>(event.get());
  const bool current =
      outcome->client == client_ && Qel::InstanceValidator::is_valid<CommResourceManagerClient>(outcome->client);
  CommResourceManagerClient* const client = outcome->client;
  if (type == CRH::event_failure::event_id) {
    finish();
    if (current) client->on_failure(this, static_cast<CRH::event_failure*>(outcome)->failure);
  } else if (current) {
    client->on_started(this);
  }
}

void CommResourceManager::format_failure(std::ostream& out, uint32 code) {
  if (code >= 5 && code <= 9) {
    out << failure_strings()[code];
    return;
  }
  static const uint32 device_codes[] = {0, 2, 1, 5, 3};
  DeviceBase::format_failure(out, code < std::size(device_codes) ? device_codes[code] : 0);
}

const Qel::LocalStringLoader& CommResourceManager::failure_strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {5, "the device has been shut down", nullptr, false},
      {6, "communication has been disabled", nullptr, false},
      {7, "this transaction is not supported for the device", nullptr, false},
      {8, "the device cannot be reached", nullptr, false},
      {9, "maximum time on-line has been exceeded", nullptr, false},
      {0, nullptr, nullptr, false}};
  // Setwright's string files carry these texts.
  static const Qel::LocalStringLoader strings("Setwright", "1.11", "Mirex::Device::CommResourceManager", table);
  return strings;
}

}  // namespace Mirex::Device
