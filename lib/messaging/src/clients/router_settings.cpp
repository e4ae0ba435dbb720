#include "qel/messaging/clients/router_settings.h"

namespace Mirex::TnRouter {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace SettingsGetterHelpers {

const uint32 event_complete::event_id = Qel::Event::register_type("Mirex::TnRouter::SettingsGetter::event_complete");

event_complete::event_complete(SettingsGetter* getter, SettingsGetterClient* client_, uint32 outcome_,
                               SettingPairs settings_)
    : Qel::Event(event_id, getter), client(client_), outcome(outcome_), settings(std::move(settings_)) {}

}  // namespace SettingsGetterHelpers

namespace SettingsSetterHelpers {

const uint32 event_complete::event_id = Qel::Event::register_type("Mirex::TnRouter::SettingsSetter::event_complete");

event_complete::event_complete(SettingsSetter* setter, SettingsSetterClient* client_, uint32 outcome_, uint32 value_)
    : Qel::Event(event_id, setter), client(client_), outcome(outcome_), value(value_) {}

}  // namespace SettingsSetterHelpers

namespace {

void write_text(Message& m, const StrAsc& text) { m.write_str(text.to_string()); }

// Each delivers its own completion: finish first, then the client when it
// is still live.
template <class Event, class Owner, class Call>
void deliver(Owner* owner, Qel::SharedPtr<Qel::Event>& event, Call&& call) {
  auto* complete = dynamic_cast<Event*>(event.get_rep());
  if (complete == nullptr) return;
  owner->finish();
  if (Qel::InstanceValidator::is_valid<std::remove_pointer_t<decltype(complete->client)>>(complete->client))
    call(*complete);
}

}  // namespace

// ---- getter ----------------------------------------------------------------

SettingsGetter::~SettingsGetter() { SettingsGetter::finish(); }

void SettingsGetter::set_address(uint16 address) {
  check_standby();
  address_ = address;
}

void SettingsGetter::add_name(const StrAsc& name) {
  check_standby();
  names_.push_back(name);
}

void SettingsGetter::clear_names() {
  check_standby();
  names_.clear();
}

void SettingsGetter::start(SettingsGetterClient* client, Qel::SharedPtr<Router>& router) {
  check_client(client);
  start_request(client, router);
}

void SettingsGetter::start(SettingsGetterClient* client, ClientBase* other_client) {
  check_client(client);
  start_request(client, other_client);
}

void SettingsGetter::on_router_ready() {
  Message command(router_session_no_, type_get);
  command.write_uint4(next_transaction());
  command.write_uint2(address_);
  command.write_uint4(uint32(names_.size()));
  for (auto& name : names_) write_text(command, name);
  send(command);
  request_state_ = state_request_sent;
}

void SettingsGetter::on_message(Router* router, Message& message) {
  if (request_state_ != state_request_sent || message.get_message_type() != type_get_ack) {
    TnRouterBase::on_message(router, message);
    return;
  }
  using SettingsGetterHelpers::event_complete;
  // The pairs are read whatever the outcome; a reply that cannot be read
  // whole (a count beyond its bytes, a cut text) is an unrecognized failure.
  uint32 transaction = 0, outcome = 0, count = 0;
  bool whole = message.read_uint4(transaction) && message.read_uint4(outcome) && message.read_uint4(count) &&
               count <= max_settings && count <= message.bytes_left() / 8;
  SettingPairs pairs;
  for (uint32 i = 0; whole && i < count; ++i) {
    std::string name, value;
    whole = message.read_str(name) && message.read_str(value);
    pairs.emplace_back(StrAsc(std::string_view(name)), StrAsc(std::string_view(value)));
  }
  if (!whole) {
    post_event(new event_complete(this, client_, 0, {}));
    return;
  }
  const uint32 mapped = outcome == 1 ? 1 : outcome == 3 ? 6 : outcome == 4 ? 7 : outcome == 5 ? 8 : 0;
  post_event(new event_complete(this, client_, mapped, std::move(pairs)));
}

void SettingsGetter::on_router_failure(uint32 code) {
  static const uint32 outcomes[] = {0, 2, 5, 3, 9, 4};
  post_event(new SettingsGetterHelpers::event_complete(this, client_, map_code(outcomes, code), {}));
}

void SettingsGetter::receive(Qel::SharedPtr<Qel::Event>& event) {
  using E = SettingsGetterHelpers::event_complete;
  deliver<E>(this, event, [this](E& e) { e.client->on_complete(this, e.outcome, e.settings); });
}

// ---- setter ----------------------------------------------------------------

SettingsSetter::~SettingsSetter() { SettingsSetter::finish(); }

void SettingsSetter::set_address(uint16 address) {
  check_standby();
  address_ = address;
}

void SettingsSetter::add_setting(const StrAsc& name, const StrAsc& value) {
  check_standby();
  StrAsc stored(value);
  if (stored.last() == '\n') stored.cut(stored.length() - 1);
  settings_.emplace_back(name, std::move(stored));
}

void SettingsSetter::clear_settings() {
  check_standby();
  settings_.clear();
}

void SettingsSetter::start(SettingsSetterClient* client, ClientBase* other_client) {
  check_client(client);
  start_request(client, other_client);
}

void SettingsSetter::start(SettingsSetterClient* client, Qel::SharedPtr<Router>& router) {
  check_client(client);
  start_request(client, router);
}

void SettingsSetter::on_router_ready() {
  Message command(router_session_no_, type_set);
  command.write_uint4(next_transaction());
  command.write_uint2(address_);
  command.write_uint4(uint32(settings_.size()));
  for (auto& [name, value] : settings_) {
    write_text(command, name);
    write_text(command, value);
  }
  send(command);
  request_state_ = state_request_sent;
}

void SettingsSetter::on_message(Router* router, Message& message) {
  if (request_state_ != state_request_sent || message.get_message_type() != type_set_ack) {
    TnRouterBase::on_message(router, message);
    return;
  }
  uint32 transaction = 0, outcome = 0, value = 0;
  const bool whole = message.read_uint4(transaction) && message.read_uint4(outcome) && message.read_uint4(value);
  static const uint32 outcomes[] = {0, 1, 7, 6, 9, 10, 11, 12, 13};
  uint32 mapped = outcome < std::size(outcomes) ? outcomes[outcome] : outcome;
  if (!whole) mapped = value = 0;
  post_event(new SettingsSetterHelpers::event_complete(this, client_, mapped, value));
}

void SettingsSetter::on_router_failure(uint32 code) {
  static const uint32 outcomes[] = {0, 2, 5, 3, 8, 4};
  post_event(new SettingsSetterHelpers::event_complete(this, client_, map_code(outcomes, code), 0));
}

void SettingsSetter::receive(Qel::SharedPtr<Qel::Event>& event) {
  using E = SettingsSetterHelpers::event_complete;
  deliver<E>(this, event, [this](E& e) { e.client->on_complete(this, e.outcome, e.value); });
}

}  // namespace Mirex::TnRouter
