// Clients that work on one of the server's Trellan routers: they log on like
// every client and then open a second session on the router through their
// server session. (Device clients: device_base.h.)
#pragma once

#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/gui_post.h"

namespace Mirex {

namespace TnRouter {

class TnRouterBase : public ClientBase {
public:
  enum router_state : uint32 { router_standby = 0, router_starting = 1, router_opening = 2, router_ready = 3 };
  enum : uint32 {
    type_open_router = 182,
    type_open_router_ack = 183,
    type_open_named_router = 197,
    type_open_named_router_ack = 198,
    type_router_access_level = 520,
    type_router_address = 521,
  };
  // Failure codes: 0 unknown, 1 logon refused, 2 session failed, 3 router
  // not found, 4 unsupported transaction, 5 not enough access.

  TnRouterBase() = default;
  ~TnRouterBase() override;

  void on_session_broken(Qel::Messaging::Router* router, uint32 session_no, uint32 reason,
                         const char* reason_text) override;
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void start(Qel::SharedPtr<Qel::Messaging::Router> router) override;
  void start(ClientBase* other_client, bool relogon) override { ClientBase::start(other_client, relogon); }
  void finish() override;
  void on_ready() override;
  void on_failure(uint32 code) override;
  void on_session_failure() override { on_router_failure(2); }
  virtual void start(ClientBase* other_client);
  virtual void on_router_ready() = 0;
  virtual void on_router_failure(uint32 code) = 0;
  virtual void on_router_address(uint16) {}

  void set_router_name(const std::u16string& name);
  const std::u16string& get_router_name() const { return router_name_; }
  uint32 get_router_state() const { return router_state_; }
  uint32 get_router_session_no() const { return router_session_no_; }
  uint32 get_router_access_level() const { return router_access_level_; }
  uint16 get_router_address() const { return router_address_; }

protected:
  std::u16string router_name_;
  uint32 router_access_level_ = 5000;
  uint32 router_session_no_ = 0;
  uint32 router_state_ = router_standby;
  uint16 router_address_ = 0;

private:
  void check_start();
};

class RouterResetter;

class RouterResetterClient : public Qel::InstanceValidator {
public:
  virtual void on_complete(RouterResetter* resetter, uint32 outcome) = 0;
};

// Asks the server's Trellan router to reset the routes of one node (or of
// every node, address 4095).
class RouterResetter : public TnRouterBase {
public:
  enum : uint32 { type_reset = 512, type_reset_ack = 513 };
  enum resetter_state : uint32 { standby = 0, started = 1, command_sent = 2 };

  ~RouterResetter() override;
  void set_address(uint16 address);
  void set_reset_flag(bool flag);
  void start(RouterResetterClient* client, Qel::SharedPtr<Qel::Messaging::Router> router);
  void start(RouterResetterClient* client, ClientBase* other_client);
  void finish() override;
  uint32 get_resetter_state() const { return resetter_state_; }

  void on_router_ready() override;
  void on_router_failure(uint32 code) override;
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;

private:
  void check_start(RouterResetterClient* client);
  void post_complete(uint32 outcome);

  uint16 address_ = 4095;
  bool reset_flag_ = true;
  RouterResetterClient* client_ = nullptr;
  uint32 resetter_state_ = standby;
  Qel::Messaging::LifeToken life_;
};

}  // namespace TnRouter

// Maps a failure code of the client base onto the codes of the router and
// device bases.
uint32 map_base_failure(uint32 code);

}  // namespace Mirex
