#include "qel/messaging/clients/nodes_lister.h"

#include <stdexcept>

namespace Mirex::TnRouter {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace NodesListerHelpers {

const uint32 event_complete::event_id = Qel::Event::register_type("Mirex::TnRouter::NodesLister::event_complete");

event_complete::event_complete(NodesLister* lister, NodesListerClient* client_, uint32 outcome_,
                               std::list<NodesListerNode> nodes_)
    : Qel::Event(event_id, lister), client(client_), outcome(outcome_), nodes(std::move(nodes_)) {}

}  // namespace NodesListerHelpers

using NodesListerHelpers::event_complete;

NodesLister::~NodesLister() { RequestClient::finish(); }

void NodesLister::on_router_ready() {
  Message command(router_session_no_, type_list_nodes);
  command.write_uint4(next_transaction());
  send(command);
  job_state_ = state_listing;
}

void NodesLister::on_message(Router* router, Message& message) {
  if (job_state_ != state_listing || message.get_message_type() != type_list_nodes_ack) {
    TnRouterBase::on_message(router, message);
    return;
  }
  // Missing fields read as zeros.
  uint32 transaction = 0, count = 0;
  message.read_uint4(transaction);
  message.read_uint4(count);
  if (count > max_nodes) count = max_nodes;
  std::list<node_type> nodes;
  for (uint32 i = 0; i < count; ++i) {
    node_type node;
    std::u16string name;
    message.read_uint2(node.address);
    message.read_uint2(node.via_address);
    message.read_uint4(node.response_time);
    message.read_wstr(name);
    node.name = StrUni(std::u16string_view(name));
    nodes.push_back(std::move(node));
  }
  (new event_complete(this, client_, outcome_success, std::move(nodes)))->post(true);
}

void NodesLister::on_router_failure(uint32 code) {
  static const uint32 outcomes[] = {outcome_unknown,        outcome_invalid_logon, outcome_session_failed,
                                    outcome_invalid_router, outcome_unsupported,   outcome_security_blocked};
  const uint32 outcome = code < std::size(outcomes) ? outcomes[code] : outcome_unknown;
  (new event_complete(this, client_, outcome, {}))->post(true);
}

void NodesLister::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* complete = dynamic_cast<event_complete*>(event.get_rep());
  if (complete == nullptr) return;
  deliver_report(*complete, true, [&] { complete->client->on_complete(this, complete->outcome, complete->nodes); });
}

}  // namespace Mirex::TnRouter
