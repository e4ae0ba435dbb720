#include "qel/messaging/clients/pinger.h"

namespace Mirex::TnRouter {

using Qel::Messaging::Message;
using Qel::Messaging::Router;
using Qel::Trellan::TrelCtrlMessage;

namespace PingerHelpers {

const uint32 event_complete::event_id = Qel::Event::register_type("Mirex::TnRouter::Pinger::event_complete");

event_complete::event_complete(Pinger* pinger, PingerClient* client_, uint32 run_, uint32 outcome_,
                               uint32 round_trip_, uint16 packet_size_)
    : Qel::Event(event_id, pinger),
      client(client_),
      run(run_),
      outcome(outcome_),
      round_trip(round_trip_),
      packet_size(packet_size_) {}

}  // namespace PingerHelpers

using PingerHelpers::event_complete;

Pinger::~Pinger() { Pinger::finish(); }

void Pinger::set_address(uint16 address) {
  check_standby();
  address_ = address;
}

void Pinger::set_packet_size(uint16 size) {
  check_standby();
  packet_size_ = size;
}

void Pinger::set_relay_address(uint16 address) {
  check_standby();
  relay_address_ = address;
}

void Pinger::prepare_relay() {
  Qel::SharedPtr<TrelCtrlMessage> command(new TrelCtrlMessage);
  command->set_message_type(TrelCtrlMessage::type_remote_echo);
  command->destination = relay_address_;
  command->priority = 2;
  command->write_uint2(address_);
  command->write_uint2(packet_size_);
  relay_sender_.bind(new TrelctrlMessageSender);
  relay_sender_->command = command;
  relay_sender_->retries = 0;
  relay_sender_->set_router_name(router_name_);
  relay_sender_->set_logon_name(logon_name_);
  relay_sender_->set_logon_password(password_);
  relay_sender_->set_application_name(application_name_);
}

void Pinger::start(PingerClient* client, Qel::SharedPtr<Router>& router) {
  check_client(client);
  if (relay_address_ == 0) return start_request(client, router);
  prepare_relay();
  relay_sender_->start(static_cast<TrelctrlMessageSenderClient*>(this), router);
  ++run_;
  client_ = client;
  request_state_ = state_request_sent;
}

void Pinger::start(PingerClient* client, ClientBase* other_client) {
  check_client(client);
  if (relay_address_ == 0) return start_request(client, other_client);
  prepare_relay();
  relay_sender_->start(static_cast<TrelctrlMessageSenderClient*>(this), other_client);
  ++run_;
  client_ = client;
  request_state_ = state_request_sent;
}

void Pinger::finish() {
  if (relay_sender_) relay_sender_->finish();
  RouterRequestBase<PingerClient>::finish();
}

void Pinger::on_router_ready() {
  Message ping(router_session_no_, type_ping);
  ping.write_uint4(next_transaction());
  ping.write_uint2(address_);
  ping.write_uint2(packet_size_);
  send(ping);
  request_state_ = state_request_sent;
}

void Pinger::on_message(Router* router, Message& message) {
  if (request_state_ == state_request_sent && relay_address_ == 0 && message.get_message_type() == type_ping_ack) {
    on_ping_ack(message);
    return;
  }
  TnRouterBase::on_message(router, message);
}

// An acknowledgement that cannot be read whole is an unrecognized failure.
void Pinger::on_ping_ack(Message& message) {
  static const Qel::VersionNumber size_version("1.3.4.3");
  uint32 transaction = 0, outcome = 0;
  uint16 packet_size = 0;
  int64 sent = 0, received = 0, remote = 0;
  bool whole = message.read_uint4(transaction) && message.read_uint4(outcome);
  if (whole && !(server_version_ < size_version)) whole = message.read_uint2(packet_size);
  whole = whole && message.read_int8(sent) && message.read_int8(received);
  if (whole && outcome == 1) whole = message.read_int8(remote);
  if (!whole) return post_complete(outcome_unknown, 0, 0);
  // Wrapping difference: hostile stamps must not overflow.
  const uint32 round_trip = uint32(int64(uint64(received) - uint64(sent)) / 1000000);
  const uint32 mapped = outcome == 1   ? outcome_success
                        : outcome == 3 ? outcome_comm_failed
                        : outcome == 5 ? outcome_invalid_address
                        : outcome == 6 ? outcome_corrupt_echo
                                       : outcome_unknown;
  post_complete(mapped, round_trip, packet_size);
}

void Pinger::on_complete(TrelctrlMessageSender* sender, uint32 outcome, Qel::SharedPtr<TrelCtrlMessage>& reply,
                         uint32) {
  if (sender != relay_sender_.get_rep() || request_state_ != state_request_sent) return;
  if (outcome != TrelctrlMessageSender::outcome_success) {
    static const uint32 outcomes[] = {outcome_comm_failed,    outcome_comm_failed,    outcome_comm_failed,
                                      outcome_invalid_logon,  outcome_invalid_router, outcome_security,
                                      outcome_session_failed, outcome_unreachable,    outcome_comm_failed,
                                      outcome_comm_failed,    outcome_unsupported,    outcome_unsupported};
    return post_complete(outcome < std::size(outcomes) ? outcomes[outcome] : outcome_comm_failed, 0, 0);
  }
  // The remote-echo response: result byte, then the round trip on success.
  Message body(*reply, false);
  body.set_read_position(reply->get_header_length());
  uint8 result = 0;
  uint32 round_trip = 0;
  if (!body.read_byte(result)) return post_complete(outcome_unknown, 0, 0);
  if (result == 0) {
    if (!body.read_uint4(round_trip)) return post_complete(outcome_unknown, 0, 0);
    return post_complete(outcome_success, round_trip, packet_size_);
  }
  post_complete(result == 1 ? outcome_unreachable : outcome_comm_failed, 0, 0);
}

void Pinger::on_router_failure(uint32 code) {
  static const uint32 outcomes[] = {outcome_unknown,        outcome_invalid_logon, outcome_session_failed,
                                    outcome_invalid_router, outcome_unsupported,   outcome_security};
  post_complete(map_code(outcomes, code), 0, 0);
}

void Pinger::post_complete(uint32 outcome, uint32 round_trip, uint16 packet_size) {
  post_event(new event_complete(this, client_, run_, outcome, round_trip, packet_size));
}

void Pinger::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* complete = dynamic_cast<event_complete*>(event.get_rep());
  if (complete == nullptr) return;
  finish();
  if (take_final(complete->run, complete->client))
    complete->client->on_complete(this, complete->outcome, complete->round_trip, complete->packet_size);
}

}  // namespace Mirex::TnRouter
