#include "qel/messaging/clients/router_comm_resource.h"

namespace Mirex::TnRouter {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace CommResourceManagerHelpers {

const uint32 event_started::event_id = Qel::Event::register_type("Mirex::TnRouter::CommResourceManager::event_started");
const uint32 event_failed::event_id = Qel::Event::register_type("Mirex::TnRouter::CommResourceManager::event_failed");

event_base::event_base(uint32 type, CommResourceManager* manager_, CommResourceManagerClient* client_, uint32 run_)
    : Qel::Event(type, manager_), manager(manager_), client(client_), run(run_) {}

void event_started::deliver() { client->on_started(manager); }
void event_failed::deliver() { client->on_failure(manager, code); }

}  // namespace CommResourceManagerHelpers

using namespace CommResourceManagerHelpers;

CommResourceManager::~CommResourceManager() { CommResourceManager::finish(); }

void CommResourceManager::set_address(uint16 address) {
  check_standby();
  address_ = address;
}

void CommResourceManager::set_option(uint32 priority) {
  check_standby();
  priority_ = priority;
}

void CommResourceManager::start(CommResourceManagerClient* client, Qel::SharedPtr<Router>& router) {
  check_client(client);
  start_request(client, router);
}

void CommResourceManager::start(CommResourceManagerClient* client, ClientBase* other_client) {
  check_client(client);
  start_request(client, other_client);
}

void CommResourceManager::on_router_ready() {
  if (!client_is_live(client_)) {
    finish();
    return;
  }
  Message command(router_session_no_, type_start);
  command.write_uint4(next_transaction());
  command.write_uint2(address_);
  command.write_uint4(priority_);
  send(command);
  request_state_ = state_request_sent;
}

void CommResourceManager::on_message(Router* router, Message& message) {
  const uint32 type = message.get_message_type();
  if (request_state_ == state_request_sent && type == type_start_ack) {
    post_event(new event_started(this, client_, run_));
    return;
  }
  if (request_state_ == state_request_sent && type == type_stopped) {
    uint32 transaction = 0, reason = 0;
    message.read_uint4(transaction);
    message.read_uint4(reason);  // a short notification reads as an unrecognized reason
    post_failed(reason == 3 ? failure_stopped_3 : reason == 4 ? failure_stopped_4 : failure_unknown);
    return;
  }
  TnRouterBase::on_message(router, message);
}

void CommResourceManager::on_router_failure(uint32 code) {
  static const uint32 codes[] = {failure_unknown,        failure_invalid_logon, failure_session_lost,
                                 failure_invalid_router, failure_unsupported,   failure_security};
  post_failed(map_code(codes, code));
}

void CommResourceManager::post_failed(uint32 code) { post_event(new event_failed(this, client_, run_, code)); }

void CommResourceManager::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* posted = dynamic_cast<event_base*>(event.get_rep());
  if (posted == nullptr) return;
  if (posted->get_type() == event_failed::event_id) {
    finish();
    if (take_final(posted->run, posted->client)) posted->deliver();
  } else if (is_current(posted->run, posted->client)) {
    posted->deliver();
  }
}

}  // namespace Mirex::TnRouter
