// Asks one of the server's Trellan routers for the links between the nodes
// it knows: every current link is reported as added, then the start, then
// links added, changed and deleted until it is finished or the server stops.
#pragma once

#include "qel/messaging/clients/router_base.h"
#include "qel/messaging/clients/request_client.h"

namespace Mirex::TnRouter {

class LinksEnumerator;

class LinksEnumeratorClient : public Qel::InstanceValidator {
public:
  ~LinksEnumeratorClient() override = default;
  virtual void on_started(LinksEnumerator* enumerator) {}
  virtual void on_failure(LinksEnumerator* enumerator, uint32 code) = 0;
  virtual void on_link_added(LinksEnumerator* enumerator, uint16 address1, uint32 device1, bool router1,
                             uint16 address2, uint32 device2, bool router2, uint32 response_time) {}
  virtual void on_link_deleted(LinksEnumerator* enumerator, uint16 address1, uint32 device1, uint16 address2,
                               uint32 device2) {}
  virtual void on_link_changed(LinksEnumerator* enumerator, uint16 address1, uint32 device1, bool router1,
                               uint16 address2, uint32 device2, bool router2, uint32 response_time) {}
};

namespace LinksEnumeratorHelpers {

struct link_type {
  uint16 address1 = 0;
  uint32 device1 = 0;
  bool router1 = false;
  uint16 address2 = 0;
  uint32 device2 = 0;
  bool router2 = false;
  uint32 response_time = 0;
};

class event_base : public Qel::Event {
public:
  event_base(uint32 type, LinksEnumerator* enumerator, LinksEnumeratorClient* client);
  virtual void deliver() = 0;
  LinksEnumerator* const enumerator;
  LinksEnumeratorClient* const client;
};

class event_start : public event_base {
public:
  static const uint32 event_id;
  event_start(LinksEnumerator* e, LinksEnumeratorClient* c) : event_base(event_id, e, c) {}
  void deliver() override;
};

class event_failure : public event_base {
public:
  static const uint32 event_id;
  event_failure(LinksEnumerator* e, LinksEnumeratorClient* c, uint32 code_) : event_base(event_id, e, c), code(code_) {}
  void deliver() override;
  const uint32 code;
};

class event_link_not : public event_base {
public:
  static const uint32 event_id;
  event_link_not(LinksEnumerator* e, LinksEnumeratorClient* c, uint16 change_, const link_type& link_)
      : event_base(event_id, e, c), change(change_), link(link_) {}
  void deliver() override;
  const uint16 change;
  const link_type link;
};

}  // namespace LinksEnumeratorHelpers

class LinksEnumerator : public RequestClient<TnRouterBase, LinksEnumeratorClient> {
public:
  enum enumerator_state : uint32 { state_enumerator_standby = 0, state_starting = 1, state_enumerating = 2 };
  enum : uint32 { type_links_start = 507, type_links_start_ack = 508, type_link_notification = 509, type_links_stopped = 511 };
  // More links than one acknowledgement can carry.
  static constexpr uint32 max_links = 65536;

  LinksEnumerator() = default;
  ~LinksEnumerator() override;

  uint32 get_enumerator_state() const { return job_state_; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_router_ready() override;
  void on_router_failure(uint32 code) override;
};

}  // namespace Mirex::TnRouter
