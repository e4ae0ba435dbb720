// Base of every client of the communications server: owns one server
// session on a router, either opened and logged on (query server, then the
// plain or the challenge logon by server version) or cloned from a client
// that is already logged on. Work starts in on_ready; every failure reaches
// the subclass once through on_failure.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/core/version_number.h"
#include "qel/messaging/router.h"

#include <exception>
#include <iosfwd>
#include <string>

namespace Mirex {

class ClientBase : public Qel::Messaging::Node {
public:
  class exc_invalid_state : public std::exception {
  public:
    const char* what() const noexcept override { return "Invalid state for attempted operation"; }
  };

  enum state_type : uint32 { state_standby = 0, state_logging_on = 1, state_ready = 2 };
  enum failure_type : uint32 {
    failure_unknown = 0,
    failure_invalid_logon = 1,
    failure_session_failed = 2,
    failure_unsupported = 3,
    failure_security = 4,
  };
  enum message_type : uint32 {
    type_query_server = 5,
    type_query_server_ack = 6,
    type_logon = 124,
    type_logon_ack = 125,
    type_clone_session = 127,
    type_access_level = 189,
    type_challenge_start = 927,
    type_challenge = 928,
    type_challenge_response = 929,
    type_challenge_ack = 930,
  };

  ClientBase();
  ClientBase(const ClientBase&) = delete;
  ClientBase& operator=(const ClientBase&) = delete;
  ~ClientBase() override;

  void on_session_broken(Qel::Messaging::Router* router, uint32 session_no, uint32 reason,
                         const char* reason_text) override;
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  virtual void start(ClientBase* other_client, bool relogon);
  virtual void start(Qel::SharedPtr<Qel::Messaging::Router> router);
  virtual bool optional_query() { return false; }
  virtual void finish();
  virtual void on_ready() = 0;
  virtual void on_failure(uint32 code) = 0;
  virtual void on_session_failure() { on_failure(failure_session_failed); }

  void set_logon_name(const std::u16string& name);
  void set_logon_password(const std::u16string& password);
  void set_application_name(const std::u16string& name);

  static void format_failure(std::ostream& out, uint32 code);

  uint32 get_state() const { return state_; }
  bool is_ready() const { return state_ == state_ready; }
  uint32 get_session_no() const { return session_no_; }
  uint32 get_access_level() const { return access_level_; }
  const Qel::VersionNumber& get_server_version() const { return server_version_; }
  const std::u16string& get_server_name() const { return server_name_; }
  Qel::SharedPtr<Qel::Messaging::Router>& get_router() { return router_; }

  // The digest of the challenge logon: MD5 over the nonce, the challenge
  // and the password as UTF-16 units, most significant byte first.
  static void logon_digest(const uint8 nonce[4], const uint8 challenge[4], const std::u16string& password,
                           uint8 digest[16]);
  // Four bytes from the operating system's random source.
  using NonceSource = void (*)(uint8 nonce[4]);
  static void set_nonce_source(NonceSource source);  // tests; null restores

protected:
  uint32 next_transaction() { return ++transaction_; }
  void send(Qel::Messaging::Message& message);
  // Closes the session and returns to standby without telling anyone.
  void abandon();

  std::u16string logon_name_;
  std::u16string password_;
  std::u16string application_name_;
  uint32 access_level_ = 5000;
  Qel::SharedPtr<Qel::Messaging::Router> router_;
  uint32 session_no_ = 0;
  uint32 transaction_ = 0;
  uint32 state_ = state_standby;
  Qel::VersionNumber server_version_;
  std::u16string server_name_;

private:
  void log_on();
  void on_challenge(Qel::Messaging::Message& message);
  void fail_logon();

  bool challenge_answered_ = false;
};

}  // namespace Mirex
