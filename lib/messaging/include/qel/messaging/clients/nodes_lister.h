// Asks one of the server's Trellan routers once for the nodes it reaches and
// hands the whole list to its client in one call, then finishes itself.
#pragma once

#include "qel/core/strings.h"
#include "qel/messaging/clients/router_base.h"
#include "qel/messaging/clients/request_client.h"

#include <list>

namespace Mirex::TnRouter {

class NodesLister;

struct NodesListerNode {
  uint16 address = 0;
  uint16 via_address = 0;  // equal to address for a neighbour of the router
  uint32 response_time = 0;  // milliseconds
  StrUni name;
};

class NodesListerClient : public Qel::InstanceValidator {
public:
  ~NodesListerClient() override = default;
  virtual void on_complete(NodesLister* lister, uint32 outcome, const std::list<NodesListerNode>& nodes) = 0;
};

class NodesLister : public RequestClient<TnRouterBase, NodesListerClient> {
public:
  using node_type = NodesListerNode;
  enum lister_state : uint32 { state_lister_standby = 0, state_starting = 1, state_listing = 2 };
  enum lister_outcome : uint32 {
    outcome_unknown = 0,
    outcome_success = 1,
    outcome_invalid_logon = 2,
    outcome_invalid_router = 3,
    outcome_security_blocked = 4,
    outcome_unsupported = 5,
    outcome_session_failed = 6,
  };
  enum : uint32 { type_list_nodes = 501, type_list_nodes_ack = 502 };
  // More nodes than one Trellan network can hold.
  static constexpr uint32 max_nodes = 65536;

  NodesLister() = default;
  ~NodesLister() override;

  uint32 get_lister_state() const { return job_state_; }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_router_ready() override;
  void on_router_failure(uint32 code) override;
};

namespace NodesListerHelpers {

class event_complete : public Qel::Event {
public:
  static const uint32 event_id;
  event_complete(NodesLister* lister, NodesListerClient* client, uint32 outcome, std::list<NodesListerNode> nodes);
  NodesListerClient* const client;
  const uint32 outcome;
  const std::list<NodesListerNode> nodes;
};

}  // namespace NodesListerHelpers

}  // namespace Mirex::TnRouter
