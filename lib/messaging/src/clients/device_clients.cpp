#include "qel/messaging/clients/device_clients.h"

#include "set_settings_codec.h"
#include "qel/messaging/clients/router_request_base.h"

#include <stdexcept>

namespace Mirex {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace {
// Identifier and length: the smallest settings-list entry.
constexpr uint32 entry_header_size = 8;
}  // namespace

bool read_settings_list(Message& message, const SettingFactory& factory, SettingHandler& handler,
                        uint32 message_type) {
  uint32 count = 0;
  if (!message.read_uint4(count)) return false;
  const uint32 list_start = message.get_read_position();
  if (count > message.bytes_left() / entry_header_size) return false;
  // The whole list is walked first, so that a list that runs past the
  // message's end is dropped before anything is reported.
  for (uint32 i = 0; i < count; ++i) {
    uint32 identifier = 0, length = 0;
    if (!message.read_uint4(identifier) || !message.read_uint4(length) || length > message.bytes_left())
      return false;
    message.skip(length);
  }
  message.set_read_position(list_start);
  for (uint32 i = 0; i < count; ++i) {
    uint32 identifier = 0, length = 0;
    message.read_uint4(identifier);
    message.read_uint4(length);
    const uint32 start = message.get_read_position();
    std::unique_ptr<Setting> made = factory.make_setting(identifier);
    bool whole = false;
    if (made) whole = made->read(message) && message.get_read_position() == start + length;
    message.set_read_position(start + length);
    if (!whole) continue;
    Qel::SharedPtr<Setting> setting(made.release());
    handler.on_setting(setting, message_type);
  }
  return true;
}

namespace Device {

using TnRouter::post_event;

// ---- settings enumerator ------------------------------------------------------

namespace SettingsEnumeratorHelpers {

class event_base : public Qel::Event {
public:
  event_base(uint32 type, SettingsEnumerator* e, SettingsEnumeratorClient* c)
      : Qel::Event(type, e), enumerator(e), client(c) {}
  virtual void deliver() = 0;
  SettingsEnumerator* const enumerator;
  SettingsEnumeratorClient* const client;
};

class event_started : public event_base {
public:
  static const uint32 event_id;
  event_started(SettingsEnumerator* e, SettingsEnumeratorClient* c) : event_base(event_id, e, c) {}
  void deliver() override { client->on_started(enumerator); }
};

class event_failure : public event_base {
public:
  static const uint32 event_id;
  event_failure(SettingsEnumerator* e, SettingsEnumeratorClient* c, uint32 code_)
      : event_base(event_id, e, c), code(code_) {}
  void deliver() override { client->on_failure(enumerator, code); }
  const uint32 code;
};

class event_setting_changed : public event_base {
public:
  static const uint32 event_id;
  event_setting_changed(SettingsEnumerator* e, SettingsEnumeratorClient* c, Qel::SharedPtr<Setting>& s)
      : event_base(event_id, e, c), setting(s) {}
  void deliver() override { client->on_setting_changed(enumerator, setting); }
  Qel::SharedPtr<Setting> setting;
};

class event_setting_overridden : public event_base {
public:
  static const uint32 event_id;
  event_setting_overridden(SettingsEnumerator* e, SettingsEnumeratorClient* c, Qel::SharedPtr<Setting>& s)
      : event_base(event_id, e, c), setting(s) {}
  void deliver() override { client->on_setting_overridden(enumerator, setting); }
  Qel::SharedPtr<Setting> setting;
};

class event_override_stopped : public event_base {
public:
  static const uint32 event_id;
  event_override_stopped(SettingsEnumerator* e, SettingsEnumeratorClient* c) : event_base(event_id, e, c) {}
  void deliver() override { client->on_override_stopped(enumerator); }
};

const uint32 event_started::event_id =
    Qel::Event::register_type("Mirex::Device::SettingsEnumerator::event_started");
const uint32 event_failure::event_id =
    Qel::Event::register_type("Mirex::Device::SettingsEnumerator::event_failure");
const uint32 event_setting_changed::event_id =
    Qel::Event::register_type("Mirex::Device::SettingsEnumerator::event_setting_changed");
const uint32 event_setting_overridden::event_id =
    Qel::Event::register_type("Mirex::Device::SettingsEnumerator::event_setting_overridden");
const uint32 event_override_stopped::event_id =
    Qel::Event::register_type("Mirex::Device::SettingsEnumerator::event_override_stopped");

}  // namespace SettingsEnumeratorHelpers

namespace SE = SettingsEnumeratorHelpers;

SettingsEnumerator::SettingsEnumerator() : factory_(new DeviceSettingFactory) {}

SettingsEnumerator::~SettingsEnumerator() { SettingsEnumerator::finish(); }

void SettingsEnumerator::set_setting_factory(DeviceSettingFactory* factory) {
  if (job_state_ != state_enumerator_standby || state_ != state_standby) {
    delete factory;
    throw exc_invalid_state();
  }
  factory_ = Qel::SharedPtr<DeviceSettingFactory>(factory);
}

bool SettingsEnumerator::setting_has_status(uint32 identifier) const {
  if (job_state_ != state_waiting && job_state_ != state_started) throw exc_invalid_state();
  return status_.count(identifier) != 0;
}

void SettingsEnumerator::finish() {
  status_.clear();
  RequestClient::finish();
}

void SettingsEnumerator::on_device_ready() {
  job_state_ = state_waiting;
  if (get_server_version() < Qel::VersionNumber("1.2.1")) {
    Message command(device_session_no_, type_enum_start_old);
    send(command);
    return;
  }
  Message command(device_session_no_, type_enum_start);
  command.write_uint4(next_transaction());
  command.write_byte(255);  // send overrides
  command.write_byte(255);  // send status
  send(command);
}

void SettingsEnumerator::post_started_once() {
  if (job_state_ != state_waiting) return;
  post_event(new SE::event_started(this, client_));
  job_state_ = state_started;
}

void SettingsEnumerator::on_message(Router* router, Message& message) {
  if (job_state_ != state_waiting && job_state_ != state_started) {
    DeviceBase::on_message(router, message);
    return;
  }
  uint32 transaction = 0;
  switch (message.get_message_type()) {
    // The first list starts the enumeration also when it cannot be read:
    // the server has answered the subscription.
    case type_enum_settings_old:
      read_settings_list(message, *factory_, *this, type_enum_settings_old);
      post_started_once();
      return;
    case type_enum_notification:
      if (message.read_uint4(transaction)) read_settings_list(message, *factory_, *this, type_enum_notification);
      post_started_once();
      return;
    case type_enum_override:
      if (message.read_uint4(transaction)) read_settings_list(message, *factory_, *this, type_enum_override);
      return;
    case type_enum_override_stop:
      post_event(new SE::event_override_stopped(this, client_));
      return;
    case type_enum_stopped:
      post_event(new SE::event_failure(this, client_, 1));
      return;
    case type_enum_status: {
      uint32 count = 0;
      if (!message.read_uint4(transaction) || !message.read_uint4(count) || count > message.bytes_left() / 8)
        return;  // a status list that cannot be read whole is dropped
      for (uint32 i = 0; i < count; ++i) {
        uint32 identifier = 0, status = 0;
        message.read_uint4(identifier);
        message.read_uint4(status);
        if (status == 1)
          status_.erase(identifier);
        else
          status_[identifier] = true;
      }
      return;
    }
    default:
      DeviceBase::on_message(router, message);
  }
}

void SettingsEnumerator::on_setting(Qel::SharedPtr<Setting>& setting, uint32 message_type) {
  if (message_type == type_enum_override)
    post_event(new SE::event_setting_overridden(this, client_, setting));
  else
    post_event(new SE::event_setting_changed(this, client_, setting));
}

void SettingsEnumerator::on_device_failure(uint32 code) {
  // Device base codes: 1 logon, 2 session, 3 not defined, 4 unsupported, 5 access.
  static const uint32 codes[] = {0, 2, 1, 4, 0, 3};
  post_event(new SE::event_failure(this, client_, TnRouter::map_code(codes, code)));
}

void SettingsEnumerator::on_device_session_failure() { post_event(new SE::event_failure(this, client_, 1)); }

void SettingsEnumerator::format_failure(std::ostream& out, uint32 code) {
  static const uint32 base_codes[] = {failure_unknown, failure_session_failed, failure_invalid_logon,
                                      failure_security};
  if (code == 4)
    DeviceBase::format_failure(out, 3);
  else
    ClientBase::format_failure(out, code < 4 ? base_codes[code] : failure_unknown);
}

void SettingsEnumerator::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* posted = dynamic_cast<SE::event_base*>(event.get_rep());
  if (posted == nullptr) return;
  if (posted->get_type() == SE::event_failure::event_id) finish();
  if (!Qel::InstanceValidator::is_valid<SettingsEnumeratorClient>(posted->client)) {
    finish();
    return;
  }
  posted->deliver();
}

// ---- setting setter -------------------------------------------------------------

namespace SettingSetterHelpers {

class event_complete : public Qel::Event {
public:
  static const uint32 event_id;
  event_complete(SettingSetter* setter, SettingSetterClient* client_, uint32 outcome_)
      : Qel::Event(event_id, setter), client(client_), outcome(outcome_) {}
  SettingSetterClient* const client;
  const uint32 outcome;
};

const uint32 event_complete::event_id = Qel::Event::register_type("Mirex::Device::SettingSetter::event_complete");

}  // namespace SettingSetterHelpers

SettingSetter::~SettingSetter() { RequestClient::finish(); }

void SettingSetter::set_setting(Qel::SharedPtr<Setting> setting) {
  if (job_state_ != state_setter_standby || state_ != state_standby) throw exc_invalid_state();
  setting_ = setting;
}

void SettingSetter::check_start(SettingSetterClient* client) {
  check_standby();
  if (!setting_) throw std::invalid_argument("Invalid setting handle");
  check_client(client);
}

void SettingSetter::on_device_ready() {
  Message command(device_session_no_, type_set_settings);
  command.write_uint4(next_transaction());
  Detail::write_one_setting(command, *setting_);
  send(command);
  job_state_ = state_request_sent;
}

void SettingSetter::on_message(Router* router, Message& message) {
  if (job_state_ != state_request_sent || message.get_message_type() != type_set_settings_ack) {
    DeviceBase::on_message(router, message);
    return;
  }
  static constexpr uint32 outcomes[] = {1, 7, 8, 9, 10, 0};
  post_complete(outcomes[Detail::read_setting_outcome(message, *setting_)]);
}

void SettingSetter::on_device_failure(uint32 code) {
  static const uint32 codes[] = {0, 2, 4, 3, 6, 5};
  post_complete(TnRouter::map_code(codes, code));
}

void SettingSetter::on_device_session_failure() { post_complete(4); }

void SettingSetter::post_complete(uint32 outcome) {
  post_event(new SettingSetterHelpers::event_complete(this, client_, outcome));
}

void SettingSetter::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* complete = dynamic_cast<SettingSetterHelpers::event_complete*>(event.get_rep());
  if (complete == nullptr) return;
  deliver_report(*complete, true, [&] { complete->client->on_complete(this, complete->outcome); });
}

// ---- Trellan neighbour finder ------------------------------------------------------

namespace TrellanNeighbourFinderHelpers {

class event_base : public Qel::Event {
public:
  event_base(uint32 type, TrellanNeighbourFinder* f, TrellanNeighbourFinderClient* c)
      : Qel::Event(type, f), finder(f), client(c) {}
  virtual void deliver() = 0;
  TrellanNeighbourFinder* const finder;
  TrellanNeighbourFinderClient* const client;
};

class event_started : public event_base {
public:
  static const uint32 event_id;
  event_started(TrellanNeighbourFinder* f, TrellanNeighbourFinderClient* c) : event_base(event_id, f, c) {}
  void deliver() override { client->on_started(finder); }
};

class event_failure : public event_base {
public:
  static const uint32 event_id;
  event_failure(TrellanNeighbourFinder* f, TrellanNeighbourFinderClient* c, uint32 code_)
      : event_base(event_id, f, c), code(code_) {}
  void deliver() override { client->on_failure(finder, code); }
  const uint32 code;
};

const uint32 event_started::event_id =
    Qel::Event::register_type("Mirex::Device::TrellanNeighbourFinder::event_started");
const uint32 event_failure::event_id =
    Qel::Event::register_type("Mirex::Device::TrellanNeighbourFinder::event_failure");

}  // namespace TrellanNeighbourFinderHelpers

namespace TF = TrellanNeighbourFinderHelpers;

TrellanNeighbourFinder::~TrellanNeighbourFinder() { RequestClient::finish(); }

void TrellanNeighbourFinder::on_device_ready() {
  Message command(device_session_no_, type_find_start);
  command.write_uint4(next_transaction());
  send(command);
  job_state_ = state_request_sent;
}

void TrellanNeighbourFinder::on_message(Router* router, Message& message) {
  if (job_state_ != state_request_sent) {
    DeviceBase::on_message(router, message);
    return;
  }
  switch (message.get_message_type()) {
    case type_find_start_ack:
      post_event(new TF::event_started(this, client_));
      return;
    case type_find_stopped: {
      uint32 transaction = 0, reason = 0;
      message.read_uint4(transaction);
      message.read_uint4(reason);
      static const uint32 codes[] = {0, 0, 0, 5, 6, 7};
      post_event(new TF::event_failure(this, client_, TnRouter::map_code(codes, reason)));
      return;
    }
    default:
      DeviceBase::on_message(router, message);
  }
}

void TrellanNeighbourFinder::on_device_failure(uint32 code) {
  static const uint32 codes[] = {0, 2, 1, 4};
  post_event(new TF::event_failure(this, client_, TnRouter::map_code(codes, code)));
}

void TrellanNeighbourFinder::on_device_session_failure() { post_event(new TF::event_failure(this, client_, 1)); }

void TrellanNeighbourFinder::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* posted = dynamic_cast<TF::event_base*>(event.get_rep());
  if (posted == nullptr) return;
  deliver_report(*posted, posted->get_type() == TF::event_failure::event_id, [&] { posted->deliver(); });
}

}  // namespace Device
}  // namespace Mirex
