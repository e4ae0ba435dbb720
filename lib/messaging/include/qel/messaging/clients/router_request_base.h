// The shape the single-request router clients share: a callback interface
// pointer, a state (standby, starting, request sent) and the two start
// forms (a router of its own, or the logged-on session of another client).
// The request goes out when the router session is ready; the outcome comes
// back by an event the client posts to itself.
#pragma once

#include "qel/core/events.h"
#include "qel/messaging/clients/router_base.h"

#include <stdexcept>

namespace Mirex::TnRouter {

template <class Client>
class RouterRequestBase : public TnRouterBase, public Qel::EventReceiver {
public:
  enum request_state : uint32 { state_request_standby = 0, state_starting = 1, state_request_sent = 2 };

  ~RouterRequestBase() override { RouterRequestBase::finish(); }

  // Clears the client and the state, then closes the router session.
  void finish() override {
    client_ = nullptr;
    request_state_ = state_request_standby;
    TnRouterBase::finish();
  }

  uint32 get_request_state() const { return request_state_; }
  Client* get_client() const { return client_; }

protected:
  void check_standby() const {
    if (request_state_ != state_request_standby) throw exc_invalid_state();
  }
  void check_client(Client* client) const {
    check_standby();
    if (state_ != state_standby) throw exc_invalid_state();
    if (!Qel::InstanceValidator::is_valid<Client>(client)) throw std::invalid_argument("Invalid client pointer");
  }
  // Stores the client and starts; both return to standby when the start throws.
  template <class Source>
  void start_request(Client* client, Source&& source) {
    ++run_;
    client_ = client;
    request_state_ = state_starting;
    try {
      TnRouterBase::start(source);
    } catch (...) {
      client_ = nullptr;
      request_state_ = state_request_standby;
      throw;
    }
  }
  bool client_is_live(Client* client) const { return Qel::InstanceValidator::is_valid<Client>(client); }
  // True for an event of the current run whose client is still live. A run
  // is one start; finishing (also the router base's own finish after a
  // failed open) does not end it, a new start does, so that a failure
  // reaches the client that asked while an earlier run's events are dropped.
  bool is_current(uint32 run, Client* client) const {
    return run == run_ && run != ended_run_ && client_is_live(client);
  }
  // The same for the event that ends a run: true once per run, so that a
  // failure reported twice (the router session and then the server session
  // ending) reaches the client once.
  bool take_final(uint32 run, Client* client) {
    if (!is_current(run, client)) return false;
    ended_run_ = run;
    return true;
  }

  uint32 run_ = 0;
  uint32 ended_run_ = 0xFFFFFFFFu;
  Client* client_ = nullptr;
  uint32 request_state_ = state_request_standby;
};

// Posts an event; a dispatcher that refuses it drops it.
inline void post_event(Qel::Event* event) {
  try {
    event->post(true);
  } catch (const Qel::Event::BadPost&) {
  }
}

// The code a table gives for a router failure, 0 past its end.
template <std::size_t N>
uint32 map_code(const uint32 (&table)[N], uint32 code) {
  return code < N ? table[code] : 0;
}

}  // namespace Mirex::TnRouter
