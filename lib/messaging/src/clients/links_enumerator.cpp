#include "qel/messaging/clients/links_enumerator.h"

#include <stdexcept>

namespace Mirex::TnRouter {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace LinksEnumeratorHelpers {

const uint32 event_start::event_id = Qel::Event::register_type("Mirex::TnRouter::LinksEnumerator::event_start");
const uint32 event_failure::event_id = Qel::Event::register_type("Mirex::TnRouter::LinksEnumerator::event_failure");
const uint32 event_link_not::event_id = Qel::Event::register_type("Mirex::TnRouter::LinksEnumerator::event_link_not");

event_base::event_base(uint32 type, LinksEnumerator* enumerator_, LinksEnumeratorClient* client_)
    : Qel::Event(type, enumerator_), enumerator(enumerator_), client(client_) {}

void event_start::deliver() { client->on_started(enumerator); }
void event_failure::deliver() { client->on_failure(enumerator, code); }

void event_link_not::deliver() {
  const link_type& l = link;
  switch (change) {
    case 1:
      client->on_link_added(enumerator, l.address1, l.device1, l.router1, l.address2, l.device2, l.router2,
                            l.response_time);
      break;
    case 2:
      client->on_link_deleted(enumerator, l.address1, l.device1, l.address2, l.device2);
      break;
    case 3:
      client->on_link_changed(enumerator, l.address1, l.device1, l.router1, l.address2, l.device2, l.router2,
                              l.response_time);
      break;
    default:
      break;
  }
}

}  // namespace LinksEnumeratorHelpers

using namespace LinksEnumeratorHelpers;

namespace {

// Missing fields read as zeros.
link_type read_link(Message& message) {
  link_type l;
  message.read_uint2(l.address1);
  message.read_uint4(l.device1);
  message.read_bool(l.router1);
  message.read_uint2(l.address2);
  message.read_uint4(l.device2);
  message.read_bool(l.router2);
  message.read_uint4(l.response_time);
  return l;
}

}  // namespace

LinksEnumerator::~LinksEnumerator() { RequestClient::finish(); }

void LinksEnumerator::on_router_ready() {
  Message command(router_session_no_, type_links_start);
  command.write_uint4(next_transaction());
  send(command);
  job_state_ = state_enumerating;
}

void LinksEnumerator::on_message(Router* router, Message& message) {
  if (job_state_ != state_enumerating) {
    TnRouterBase::on_message(router, message);
    return;
  }
  uint32 transaction = 0;
  switch (message.get_message_type()) {
    case type_links_start_ack: {
      uint32 count = 0;
      message.read_uint4(transaction);
      message.read_uint4(count);
      if (count > max_links) count = max_links;
      for (uint32 i = 0; i < count; ++i) (new event_link_not(this, client_, 1, read_link(message)))->post(true);
      (new event_start(this, client_))->post(true);
      return;
    }
    case type_link_notification: {
      uint16 change = 0;
      message.read_uint4(transaction);
      message.read_uint2(change);
      (new event_link_not(this, client_, change, read_link(message)))->post(true);
      return;
    }
    case type_links_stopped:
      (new event_failure(this, client_, 0))->post(true);
      return;
    default:
      TnRouterBase::on_message(router, message);
  }
}

void LinksEnumerator::on_router_failure(uint32 code) {
  // Router base codes: 1 logon, 2 session, 3 router not found, 4 unsupported,
  // 5 not enough access.
  static const uint32 codes[] = {0, 2, 5, 4, 6, 3};
  (new event_failure(this, client_, code < std::size(codes) ? codes[code] : 0))->post(true);
}

void LinksEnumerator::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* posted = dynamic_cast<event_base*>(event.get_rep());
  if (posted != nullptr && posted->get_type() == event_failure::event_id) finish();
  if (posted == nullptr || !Qel::InstanceValidator::is_valid<LinksEnumeratorClient>(posted->client)) {
    finish();
    return;
  }
  posted->deliver();
}

}  // namespace Mirex::TnRouter
