// Has the server's Trellan router send one TrelCtrl command to a node and
// hands back the node's reply, rebuilt as a TrelCtrl message from that node.
#pragma once

#include "qel/messaging/clients/router_request_base.h"
#include "qel/trellan/message.h"

namespace Mirex::TnRouter {

class TrelctrlMessageSender;

class TrelctrlMessageSenderClient : public Qel::InstanceValidator {
public:
  ~TrelctrlMessageSenderClient() override = default;
  // Outcomes: 0 unrecognized failure, 1 reply received, 2, 7, 8, 9, 10 the
  // server's outcomes 2, 3 (node unreachable), 4, 5, 6 (unsupported
  // command), 3 invalid logon, 4 router not found, 5 not enough access, 6
  // session lost, 11 unsupported transaction. The reply is empty and the
  // value 0 unless the outcome is 1.
  virtual void on_complete(TrelctrlMessageSender* sender, uint32 outcome,
                           Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage>& reply, uint32 value) = 0;
};

class TrelctrlMessageSender : public RouterRequestBase<TrelctrlMessageSenderClient> {
public:
  enum : uint32 { type_send = 522, type_send_ack = 523 };
  enum outcome_code : uint32 {
    outcome_unknown = 0,
    outcome_success = 1,
    outcome_server_2 = 2,
    outcome_invalid_logon = 3,
    outcome_invalid_router = 4,
    outcome_security = 5,
    outcome_session_lost = 6,
    outcome_unreachable = 7,
    outcome_server_4 = 8,
    outcome_server_5 = 9,
    outcome_unsupported_command = 10,
    outcome_unsupported = 11,
  };

  ~TrelctrlMessageSender() override;

  void start(TrelctrlMessageSenderClient* client, Qel::SharedPtr<Qel::Messaging::Router>& router);
  void start(TrelctrlMessageSenderClient* client, ClientBase* other_client);

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

  // Set by the owner before start.
  Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage> command;
  bool expects_response = true;
  uint32 response_time = 1000;  // milliseconds
  uint32 retries = 3;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_router_ready() override;
  void on_router_failure(uint32 code) override;

private:
  void on_reply(Qel::Messaging::Message& message);
  void post_complete(uint32 outcome, const Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage>& reply, uint32 value);
};

namespace TrelctrlMessageSenderHelpers {

class event_complete : public Qel::Event {
public:
  static const uint32 event_id;
  event_complete(TrelctrlMessageSender* sender, TrelctrlMessageSenderClient* client, uint32 run, uint32 outcome,
                 const Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage>& reply, uint32 value);
  TrelctrlMessageSenderClient* const client;
  const uint32 run;
  const uint32 outcome;
  Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage> reply;
  const uint32 value;
};

}  // namespace TrelctrlMessageSenderHelpers

}  // namespace Mirex::TnRouter
