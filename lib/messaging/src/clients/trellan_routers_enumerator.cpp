#include "qel/messaging/clients/trellan_routers_enumerator.h"

#include <stdexcept>
#include <string>

namespace Mirex::Orvane {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

const char* const TrellanRoutersEnumerator::names_after_version = "1.3.4.7";

namespace {

class event_base : public Qel::Event {
public:
  event_base(uint32 type, TrellanRoutersEnumerator* enumerator_, TrellanRoutersEnumeratorClient* client_)
      : Qel::Event(type, enumerator_), enumerator(enumerator_), client(client_) {}
  virtual void deliver() = 0;
  TrellanRoutersEnumerator* const enumerator;
  TrellanRoutersEnumeratorClient* const client;
};

class event_started : public event_base {
public:
  static const uint32 event_id;
  event_started(TrellanRoutersEnumerator* e, TrellanRoutersEnumeratorClient* c) : event_base(event_id, e, c) {}
  void deliver() override { client->on_started(enumerator); }
};

class event_failure : public event_base {
public:
  static const uint32 event_id;
  event_failure(TrellanRoutersEnumerator* e, TrellanRoutersEnumeratorClient* c, uint32 code_)
      : event_base(event_id, e, c), code(code_) {}
  void deliver() override { client->on_failure(enumerator, code); }
  const uint32 code;
};

class event_change : public event_base {
public:
  static const uint32 event_id;
  event_change(TrellanRoutersEnumerator* e, TrellanRoutersEnumeratorClient* c, uint32 change_, const StrUni& name_)
      : event_base(event_id, e, c), change(change_), name(name_) {}
  void deliver() override {
    if (change == 1)
      client->on_router_added(enumerator, name);
    else
      client->on_router_deleted(enumerator, name);
  }
  const uint32 change;
  const StrUni name;
};

const uint32 event_started::event_id =
    Qel::Event::register_type("Mirex::Orvane::TrellanRoutersEnumerator::event_started");
const uint32 event_failure::event_id =
    Qel::Event::register_type("Mirex::Orvane::TrellanRoutersEnumerator::event_failure");
const uint32 event_change::event_id =
    Qel::Event::register_type("Mirex::Orvane::TrellanRoutersEnumerator::event_change");

StrUni address_name(uint16 address) { return StrUni(std::to_string(address).c_str()); }

}  // namespace

TrellanRoutersEnumerator::~TrellanRoutersEnumerator() { RequestClient::finish(); }

void TrellanRoutersEnumerator::on_ready() {
  job_state_ = state_active;
  const bool by_name = Qel::VersionNumber(names_after_version) < server_version_;
  Message command(session_no_, by_name ? type_names_start : type_routers_start);
  command.write_uint4(next_transaction());
  send(command);
}

void TrellanRoutersEnumerator::on_message(Router* router, Message& message) {
  if (job_state_ != state_active) {
    ClientBase::on_message(router, message);
    return;
  }
  // Missing fields read as zeros.
  uint32 transaction = 0, value = 0;
  switch (message.get_message_type()) {
    case type_routers_start_ack: {
      uint32 count = 0;
      message.read_uint4(transaction);
      if (!message.read_uint4(value) || value != 1) {
        post_failure(enum_failure_unknown);
        return;
      }
      message.read_uint4(count);
      if (count > max_routers) count = max_routers;
      for (uint32 i = 0; i < count; ++i) {
        uint16 address = 0;
        message.read_uint2(address);
        post_change(1, address_name(address));
      }
      post_started();
      return;
    }
    case type_routers_notification: {
      uint16 address = 0;
      message.read_uint4(transaction);
      message.read_uint4(value);
      message.read_uint2(address);
      post_change(value, address_name(address));
      return;
    }
    case type_names_start_ack:
      post_started();
      return;
    case type_names_notification: {
      std::u16string name;
      message.read_uint4(transaction);
      message.read_uint4(value);
      message.read_wstr(name);
      post_change(value, StrUni(std::u16string_view(name)));
      return;
    }
    case type_routers_stopped:
    case type_names_stopped:
      post_failure(enum_failure_session_failed);
      return;
    default:
      ClientBase::on_message(router, message);
  }
}

void TrellanRoutersEnumerator::on_failure(uint32 code) {
  switch (code) {
    case failure_invalid_logon:
      post_failure(enum_failure_invalid_logon);
      break;
    case failure_session_failed:
      post_failure(enum_failure_session_failed);
      break;
    case failure_unsupported:
      post_failure(enum_failure_unsupported);
      break;
    case failure_security:
      post_failure(enum_failure_security);
      break;
    default:
      post_failure(enum_failure_unknown);
  }
}

void TrellanRoutersEnumerator::on_session_failure() { post_failure(enum_failure_session_failed); }

void TrellanRoutersEnumerator::post_change(uint32 change, const StrUni& name) {
  (new event_change(this, client_, change, name))->post(true);
}

void TrellanRoutersEnumerator::post_started() { (new event_started(this, client_))->post(true); }

void TrellanRoutersEnumerator::post_failure(uint32 code) { (new event_failure(this, client_, code))->post(true); }

void TrellanRoutersEnumerator::receive(Qel::SharedPtr<Qel::Event>& event) {
  auto* posted = dynamic_cast<event_base*>(event.get_rep());
  if (posted == nullptr) return;
  if (posted->client != client_ || !Qel::InstanceValidator::is_valid<TrellanRoutersEnumeratorClient>(posted->client)) {
    finish();
    return;
  }
  if (posted->get_type() == event_failure::event_id) finish();
  posted->deliver();
}

}  // namespace Mirex::Orvane
