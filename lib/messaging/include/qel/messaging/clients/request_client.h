// The skeleton every client with one job shares, over the base that gives it
// its session (ClientBase, DeviceBase or TnRouterBase): the pointer to its
// client (the callback interface), a job state whose 0 is standby and 1
// starting, the two start forms (a router of its own, or the logged-on
// session of another client), finish, and the hand-over of a posted report
// to the client. A command is then a small class: send its request when the
// session is ready, read its reply, post the outcome.
//
//   class Lister : public RequestClient<TnRouterBase, ListerClient> {
//     void on_router_ready() override;   // send
//     void on_message(...) override;     // read the reply, post
//     void receive(...) override;        // deliver_report(...)
//   };
#pragma once

#include "qel/core/events.h"
#include "qel/core/instance_validator.h"
#include "qel/core/shared_ptr.h"
#include "qel/messaging/clients/client_base.h"

#include <stdexcept>
#include <type_traits>

namespace Mirex {

template <class Base, class Client>
class RequestClient : public Base, public Qel::EventReceiver {
public:
  // Both throw ClientBase::exc_invalid_state unless the client and its base
  // stand by, and std::invalid_argument for a client that is not live (or
  // what the command's own check_start throws); after a start that throws
  // both are back in standby.
  void start(Client* client, Qel::SharedPtr<Qel::Messaging::Router> router) {
    check_start(client);
    begin(client, [&] { Base::start(router); });
  }
  void start(Client* client, ClientBase* other_client) {
    check_start(client);
    begin(client, [&] {
      if constexpr (std::is_same_v<Base, ClientBase>)
        ClientBase::start(other_client, false);
      else
        Base::start(other_client);
    });
  }

  // Clears the client and the job state, then closes the session.
  void finish() override {
    client_ = nullptr;
    job_state_ = 0;
    Base::finish();
  }

protected:
  enum : uint32 { job_standby = 0, job_starting = 1 };

  // The checks before a start; a command with more to check (a setting to
  // write) overrides it and calls check_standby and check_client itself.
  virtual void check_start(Client* client) {
    check_standby();
    check_client(client);
  }
  void check_standby() const {
    if (job_state_ != job_standby || this->state_ != ClientBase::state_standby) throw ClientBase::exc_invalid_state();
  }
  void check_client(Client* client) const {
    if (!Qel::InstanceValidator::is_valid<Client>(client)) throw std::invalid_argument(invalid_client_text());
  }
  // The text of the std::invalid_argument for a client that is not live.
  virtual const char* invalid_client_text() const { return "Invalid client pointer"; }

  // Hands a report the client posted to itself over: a final one ends the
  // job first; the client hears it only while it is live.
  template <class Report, class Deliver>
  void deliver_report(const Report& report, bool final, Deliver&& deliver) {
    if (final) finish();
    if (Qel::InstanceValidator::is_valid<Client>(report.client)) deliver();
  }

  Client* client_ = nullptr;
  uint32 job_state_ = job_standby;

private:
  template <class BaseStart>
  void begin(Client* client, BaseStart&& base_start) {
    client_ = client;
    job_state_ = job_starting;
    try {
      base_start();
    } catch (...) {
      job_state_ = job_standby;
      client_ = nullptr;
      throw;
    }
  }
};

}  // namespace Mirex
