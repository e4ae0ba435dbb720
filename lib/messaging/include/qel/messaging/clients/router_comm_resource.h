// Keeps the server's link to one Trellan node open: asks the server's
// Trellan router to hold the node's communication resource and reports when
// the hold starts and when the server ends it. The hold lasts until finish
// (which closes the router session); no stop command is sent.
// Mirex::TnRouter::CommResourceManager, the router session's manager; a
// station's own, Mirex::Device::CommResourceManager, is in
// device_comm_resource.h.
#pragma once

#include "qel/messaging/clients/router_request_base.h"

namespace Mirex::TnRouter {

class CommResourceManager;

class CommResourceManagerClient : public Qel::InstanceValidator {
public:
  ~CommResourceManagerClient() override = default;
  virtual void on_started(CommResourceManager* manager) {}
  // Codes: 0 unrecognized failure, 1 session lost, 2 invalid logon, 3 not
  // enough access, 4 router not found, 5 unsupported transaction, 6 and 7
  // the server stopped the hold (its reasons 3 and 4).
  virtual void on_failure(CommResourceManager* manager, uint32 code) = 0;
};

class CommResourceManager : public RouterRequestBase<CommResourceManagerClient> {
public:
  enum : uint32 { type_start = 516, type_start_ack = 517, type_stopped = 519 };
  enum failure_code : uint32 {
    failure_unknown = 0,
    failure_session_lost = 1,
    failure_invalid_logon = 2,
    failure_security = 3,
    failure_invalid_router = 4,
    failure_unsupported = 5,
    failure_stopped_3 = 6,
    failure_stopped_4 = 7,
  };

  ~CommResourceManager() override;

  void set_address(uint16 address);
  void set_option(uint32 priority);
  uint16 get_address() const { return address_; }
  uint32 get_option() const { return priority_; }

  void start(CommResourceManagerClient* client, Qel::SharedPtr<Qel::Messaging::Router>& router);
  void start(CommResourceManagerClient* client, ClientBase* other_client);

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_router_ready() override;
  void on_router_failure(uint32 code) override;

private:
  void post_failed(uint32 code);

  uint16 address_ = 0;
  uint32 priority_ = 1;
};

namespace CommResourceManagerHelpers {

class event_base : public Qel::Event {
public:
  event_base(uint32 type, CommResourceManager* manager, CommResourceManagerClient* client, uint32 run);
  virtual void deliver() = 0;
  CommResourceManager* const manager;
  CommResourceManagerClient* const client;
  const uint32 run;
};

class event_started : public event_base {
public:
  static const uint32 event_id;
  event_started(CommResourceManager* m, CommResourceManagerClient* c, uint32 r) : event_base(event_id, m, c, r) {}
  void deliver() override;
};

class event_failed : public event_base {
public:
  static const uint32 event_id;
  event_failed(CommResourceManager* m, CommResourceManagerClient* c, uint32 r, uint32 code_)
      : event_base(event_id, m, c, r), code(code_) {}
  void deliver() override;
  const uint32 code;
};

}  // namespace CommResourceManagerHelpers

}  // namespace Mirex::TnRouter
