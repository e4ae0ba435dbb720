#include "qel/messaging/clients/server_setting_setter.h"

#include "set_settings_codec.h"

#include <stdexcept>

namespace Mirex::Orvane {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace SettingSetterHelpers {

class event_complete : public Qel::Event {
public:
  static const uint32 event_id;
  event_complete(SettingSetter* setter, SettingSetterClient* client_, uint32 outcome_)
      : Qel::Event(event_id, setter), client(client_), outcome(outcome_) {}
  SettingSetterClient* const client;
  const uint32 outcome;
};

const uint32 event_complete::event_id = Qel::Event::register_type("Mirex::Orvane::SettingSetter::event_complete");

}  // namespace SettingSetterHelpers

using SettingSetterHelpers::event_complete;

SettingSetter::~SettingSetter() {
  RequestClient::finish();
  setting_.clear();
}

void SettingSetter::set_setting(Qel::SharedPtr<Setting>& setting) {
  if (job_state_ != state_setter_standby || state_ != state_standby) throw exc_invalid_state();
  setting_ = setting;
}

void SettingSetter::check_start(SettingSetterClient* client) {
  check_standby();
  if (!setting_) throw std::invalid_argument("Invalid seting object");
  check_client(client);
}

void SettingSetter::on_ready() {
  Message command(session_no_, type_set_settings);
  command.write_uint4(next_transaction());
  Detail::write_one_setting(command, *setting_);
  send(command);
  job_state_ = state_writing;
}

void SettingSetter::on_message(Router* router, Message& message) {
  if (job_state_ != state_writing || message.get_message_type() != type_set_settings_ack) {
    ClientBase::on_message(router, message);
    return;
  }
  static constexpr uint32 outcomes[] = {outcome_success, outcome_unsupported_setting, outcome_invalid_value,
                                        outcome_read_only, outcome_network_locked, outcome_unknown};
  post_complete(outcomes[Detail::read_setting_outcome(message, *setting_)]);
}

void SettingSetter::on_failure(uint32 code) {
  switch (code) {
    case failure_invalid_logon:
      post_complete(outcome_invalid_logon);
      break;
    case failure_session_failed:
      post_complete(outcome_session_failed);
      break;
    case failure_unsupported:
      post_complete(outcome_unsupported);
      break;
    case failure_security:
      post_complete(outcome_security);
      break;
    default:
      post_complete(outcome_unknown);
  }
}

void SettingSetter::on_session_failure() { post_complete(outcome_session_failed); }

void SettingSetter::post_complete(uint32 outcome) { (new event_complete(this, client_, outcome))->post(true); }

void SettingSetter::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* complete = dynamic_cast<event_complete*>(event.get_rep());
  if (complete == nullptr) return;
  deliver_report(*complete, true, [&] { complete->client->on_complete(this, complete->outcome); });
}

}  // namespace Mirex::Orvane
