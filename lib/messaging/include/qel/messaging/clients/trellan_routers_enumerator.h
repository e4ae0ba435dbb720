// Lists the Trellan routers that the communications server runs and keeps
// its client told of routers added and removed. Newer servers are asked for
// router names; older ones for router addresses, which are passed on as
// decimal text, so the client always sees a router as a name.
#pragma once

#include "qel/core/strings.h"
#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/clients/request_client.h"

namespace Mirex::Orvane {

class TrellanRoutersEnumerator;

class TrellanRoutersEnumeratorClient : public Qel::InstanceValidator {
public:
  ~TrellanRoutersEnumeratorClient() override = default;
  virtual void on_router_added(TrellanRoutersEnumerator* enumerator, const StrUni& router_name) {}
  virtual void on_router_deleted(TrellanRoutersEnumerator* enumerator, const StrUni& router_name) {}
  virtual void on_started(TrellanRoutersEnumerator* enumerator) {}
  virtual void on_failure(TrellanRoutersEnumerator* enumerator, uint32 code) = 0;
};

class TrellanRoutersEnumerator : public RequestClient<ClientBase, TrellanRoutersEnumeratorClient> {
public:
  enum enumerator_state : uint32 { state_enumerator_standby = 0, state_starting = 1, state_active = 2 };
  enum enumerator_failure : uint32 {
    enum_failure_unknown = 0,
    enum_failure_session_failed = 1,
    enum_failure_invalid_logon = 2,
    enum_failure_unsupported = 3,
    enum_failure_security = 4,
  };
  enum : uint32 {
    type_routers_start = 177,
    type_routers_start_ack = 178,
    type_routers_notification = 179,
    type_routers_stopped = 181,
    type_names_start = 192,
    type_names_start_ack = 193,
    type_names_notification = 194,
    type_names_stopped = 196,
  };
  // Servers above this interface version list routers by name.
  static const char* const names_after_version;
  // More routers than one acknowledgement can carry.
  static constexpr uint32 max_routers = 65536;

  TrellanRoutersEnumerator() = default;
  ~TrellanRoutersEnumerator() override;

  uint32 get_enumerator_state() const { return job_state_; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_ready() override;
  void on_failure(uint32 code) override;
  void on_session_failure() override;

private:
  void post_change(uint32 change, const StrUni& name);
  void post_started();
  void post_failure(uint32 code);
};

}  // namespace Mirex::Orvane
