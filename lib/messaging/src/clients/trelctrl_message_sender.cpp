#include "qel/messaging/clients/trelctrl_message_sender.h"

namespace Mirex::TnRouter {

using Qel::Messaging::Message;
using Qel::Messaging::Router;
using Qel::Trellan::TrelCtrlMessage;
using Reply = Qel::SharedPtr<TrelCtrlMessage>;

namespace TrelctrlMessageSenderHelpers {

const uint32 event_complete::event_id =
    Qel::Event::register_type("Mirex::TnRouter::TrelctrlMessageSender::event_complete");

event_complete::event_complete(TrelctrlMessageSender* sender, TrelctrlMessageSenderClient* client_, uint32 run_,
                               uint32 outcome_, const Reply& reply_, uint32 value_)
    : Qel::Event(event_id, sender), client(client_), run(run_), outcome(outcome_), reply(reply_), value(value_) {}

}  // namespace TrelctrlMessageSenderHelpers

using TrelctrlMessageSenderHelpers::event_complete;

TrelctrlMessageSender::~TrelctrlMessageSender() { TrelctrlMessageSender::finish(); }

void TrelctrlMessageSender::start(TrelctrlMessageSenderClient* client, Qel::SharedPtr<Router>& router) {
  check_client(client);
  if (!command) throw std::invalid_argument("invalid command pointer");
  start_request(client, router);
}

void TrelctrlMessageSender::start(TrelctrlMessageSenderClient* client, ClientBase* other_client) {
  check_client(client);
  if (!command) throw std::invalid_argument("Invalid command pointer");
  start_request(client, other_client);
}

void TrelctrlMessageSender::on_router_ready() {
  const uint32 header = command->get_header_length();
  command->set_read_position(header);
  const uint32 stored = command->bytes_stored();
  const uint32 body_length = stored > header ? stored - header : 0;
  Message m(router_session_no_, type_send);
  m.write_uint4(next_transaction());
  m.write_byte(command->get_message_type());
  m.write_byte(uint8(command->priority));
  m.write_byte(expects_response ? 255 : 0);
  m.write_uint2(command->destination);
  m.write_uint4(response_time);
  m.write_uint4(retries);
  m.write_uint4(body_length);
  m.write_bytes(command->get_data() + header, body_length);
  send(m);
  request_state_ = state_request_sent;
}

void TrelctrlMessageSender::on_message(Router* router, Message& message) {
  if (request_state_ == state_request_sent && message.get_message_type() == type_send_ack) {
    on_reply(message);
    return;
  }
  TnRouterBase::on_message(router, message);
}

// A reply that cannot be read whole is an unrecognized failure, never data.
void TrelctrlMessageSender::on_reply(Message& message) {
  uint32 transaction = 0, outcome = 0;
  if (!message.read_uint4(transaction) || !message.read_uint4(outcome)) return post_complete(outcome_unknown, Reply(), 0);
  if (outcome != 1) {
    static const uint32 outcomes[] = {outcome_unknown,  outcome_unknown,  outcome_server_2,
                                      outcome_unreachable, outcome_server_4, outcome_server_5,
                                      outcome_unsupported_command};
    return post_complete(map_code(outcomes, outcome), Reply(), 0);
  }
  uint8 type = 0, tran = 0;
  uint32 length = 0, value = 0;
  if (!message.read_byte(type) || !message.read_byte(tran) || !message.read_uint4(length) ||
      length > message.bytes_left())
    return post_complete(outcome_unknown, Reply(), 0);
  Reply reply(new TrelCtrlMessage);
  reply->set_message_type(type);
  reply->set_transaction(tran);
  reply->source = command->destination;
  reply->destination = get_router_address();
  reply->priority = command->priority;
  message.read_into(*reply, length);
  if (!message.read_uint4(value)) return post_complete(outcome_unknown, Reply(), 0);
  post_complete(outcome_success, reply, value);
}

void TrelctrlMessageSender::on_router_failure(uint32 code) {
  static const uint32 outcomes[] = {outcome_unknown,        outcome_invalid_logon, outcome_session_lost,
                                    outcome_invalid_router, outcome_unsupported,   outcome_security};
  post_complete(map_code(outcomes, code), Reply(), 0);
}

void TrelctrlMessageSender::post_complete(uint32 outcome, const Reply& reply, uint32 value) {
  post_event(new event_complete(this, client_, run_, outcome, reply, value));
}

void TrelctrlMessageSender::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* complete = dynamic_cast<event_complete*>(event.get_rep());
  if (complete == nullptr) return;
  finish();
  if (take_final(complete->run, complete->client))
    complete->client->on_complete(this, complete->outcome, complete->reply, complete->value);
}

}  // namespace Mirex::TnRouter
