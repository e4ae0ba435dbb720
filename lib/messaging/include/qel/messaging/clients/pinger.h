// Pings one Trellan node: through the server router's own ping, or, with a
// relay address, by asking that node to ping it (a remote-echo command
// carried by a TrelctrlMessageSender).
#pragma once

#include "qel/messaging/clients/trelctrl_message_sender.h"

namespace Mirex::TnRouter {

class Pinger;

class PingerClient : public Qel::InstanceValidator {
public:
  ~PingerClient() override = default;
  // Outcomes: 0 unrecognized failure, 1 success, 2 invalid logon, 3 router
  // not found, 4 not enough server permission, 5 server session failed, 6
  // communication failed, 7 unsupported transaction, 8 invalid node
  // address, 9 corrupt echo, 10 node unreachable.
  virtual void on_complete(Pinger* pinger, uint32 outcome, uint32 round_trip_msec, uint16 packet_size) = 0;
};

class Pinger : public RouterRequestBase<PingerClient>, public TrelctrlMessageSenderClient {
public:
  enum : uint32 { type_ping = 514, type_ping_ack = 515 };
  enum outcome_code : uint32 {
    outcome_unknown = 0,
    outcome_success = 1,
    outcome_invalid_logon = 2,
    outcome_invalid_router = 3,
    outcome_security = 4,
    outcome_session_failed = 5,
    outcome_comm_failed = 6,
    outcome_unsupported = 7,
    outcome_invalid_address = 8,
    outcome_corrupt_echo = 9,
    outcome_unreachable = 10,
  };

  ~Pinger() override;

  void set_address(uint16 address);
  void set_packet_size(uint16 size);
  void set_relay_address(uint16 address);
  uint16 get_address() const { return address_; }
  uint16 get_packet_size() const { return packet_size_; }
  uint16 get_relay_address() const { return relay_address_; }

  void start(PingerClient* client, Qel::SharedPtr<Qel::Messaging::Router>& router);
  void start(PingerClient* client, ClientBase* other_client);
  // Also stops a relayed ping still under way.
  void finish() override;

  void receive(Qel::SharedPtr<Qel::Event>& event) override;
  // The relay sender's completion.
  void on_complete(TrelctrlMessageSender* sender, uint32 outcome, Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage>& reply,
                   uint32 value) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_router_ready() override;
  void on_router_failure(uint32 code) override;

private:
  // Builds the remote-echo command and a new sender for it.
  void prepare_relay();
  void on_ping_ack(Qel::Messaging::Message& message);
  void post_complete(uint32 outcome, uint32 round_trip, uint16 packet_size);

  uint16 address_ = 0;
  uint16 packet_size_ = 1000;
  uint16 relay_address_ = 0;
  Qel::SharedPtr<TrelctrlMessageSender> relay_sender_;
};

namespace PingerHelpers {

class event_complete : public Qel::Event {
public:
  static const uint32 event_id;
  event_complete(Pinger* pinger, PingerClient* client, uint32 run, uint32 outcome, uint32 round_trip,
                 uint16 packet_size);
  PingerClient* const client;
  const uint32 run;
  const uint32 outcome;
  const uint32 round_trip;
  const uint16 packet_size;
};

}  // namespace PingerHelpers

}  // namespace Mirex::TnRouter
