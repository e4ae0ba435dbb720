// What each Mirex client keeps beside its base: the pointer to its client
// (the callback interface) and a state of its own whose 0 is standby. The
// checks before a start, both start forms and finish go through one
// ClientSlot over those two members, so that every client refuses, starts
// and ends the same way; the texts of a refused start stay each client's
// own.
//
//   void Lister::check_start(ListerClient* client) {
//     slot().check_start(state_, client, "Invalid client pointer");
//   }
//   void Lister::start(ListerClient* client, SharedPtr<Router>& router) {
//     check_start(client);
//     slot().start(client, state_starting, [&] { TnRouterBase::start(router); });
//   }
//   void Lister::finish() { slot().finish([this] { TnRouterBase::finish(); }); }
//
// with `Detail::ClientSlot<ListerClient> slot() { return {client_, lister_state_}; }`.
#pragma once

#include <stdexcept>
#include <utility>

#include "qel/core/instance_validator.h"
#include "qel/core/types.h"
#include "qel/messaging/clients/client_base.h"

namespace Mirex::Detail {

template <class Client>
class ClientSlot {
 public:
  ClientSlot(Client*& client, uint32& state) : client_(client), state_(state) {}

  // Throws ClientBase::exc_invalid_state unless this client and its base
  // (base_state) are both in standby.
  void check_standby(uint32 base_state) const {
    if (state_ != 0 || base_state != 0) throw ClientBase::exc_invalid_state();
  }
  // Throws std::invalid_argument(invalid_text) for a client that is not live.
  static void check_client(Client* client, const char* invalid_text) {
    if (!Qel::InstanceValidator::is_valid<Client>(client)) throw std::invalid_argument(invalid_text);
  }
  // Both checks, standby first.
  void check_start(uint32 base_state, Client* client, const char* invalid_text) const {
    check_standby(base_state);
    check_client(client, invalid_text);
  }

  // Stores the client and the starting state, then runs the base's start
  // (a router of its own or another client's session); both go back to
  // standby when that start throws.
  template <class BaseStart>
  void start(Client* client, uint32 starting, BaseStart&& base_start) {
    client_ = client;
    state_ = starting;
    try {
      base_start();
    } catch (...) {
      state_ = 0;
      client_ = nullptr;
      throw;
    }
  }

  // Clears the client and the state, then runs the base's finish.
  template <class BaseFinish>
  void finish(BaseFinish&& base_finish) {
    client_ = nullptr;
    state_ = 0;
    base_finish();
  }

 private:
  Client*& client_;
  uint32& state_;
};

// The start alone, for a client that keeps its own checks and finish.
template <class Client, class BaseStart>
void guarded_start(Client*& slot, uint32& state, Client* client, uint32 starting, BaseStart&& base_start) {
  ClientSlot<Client>(slot, state).start(client, starting, std::forward<BaseStart>(base_start));
}

}  // namespace Mirex::Detail
