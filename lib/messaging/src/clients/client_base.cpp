#include "qel/messaging/clients/client_base.h"

#include "qel/core/string_context.h"
#include "qel/platform/os.h"

#include <mbedtls/md5.h>
#include <mbedtls/version.h>

#include <atomic>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <vector>


namespace Mirex {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace {

void os_nonce(uint8 nonce[4]) {
  if (!qel::platform::random_bytes(nonce, 4)) throw std::runtime_error("no random source");
}

std::atomic<ClientBase::NonceSource> nonce_source{nullptr};

// The failure texts, ids 1 to 5 for the codes 0 to 4.
const Qel::LocalStringLoader& failure_strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {1, "An unrecognized failure has occurred", "", false},
      {2, "Invalid logon information supplied to the server", "", false},
      {3, "Communication with the server has been lost", "", false},
      {4, "Attempted to use an unsupported transaction", "", false},
      {5, "The Orvane account does not have enough access", "", false},
      {0, nullptr, nullptr, false},
  };
  static const Qel::LocalStringLoader loader("mirextools", "1.23", "Mirex::ClientBase", table);
  return loader;
}

// Registered at start-up, so that every string file written lists these texts.
const Qel::StringContextAtStart failure_strings_at_start(failure_strings);

std::string narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

}  // namespace

ClientBase::ClientBase() = default;

ClientBase::~ClientBase() { ClientBase::finish(); }

void ClientBase::set_nonce_source(NonceSource source) { nonce_source = source; }

void ClientBase::set_logon_name(const std::u16string& name) {
  if (state_ != state_standby) throw exc_invalid_state();
  logon_name_ = name;
}

void ClientBase::set_logon_password(const std::u16string& password) {
  if (state_ != state_standby) throw exc_invalid_state();
  password_ = password;
}

void ClientBase::set_application_name(const std::u16string& name) {
  if (state_ != state_standby) throw exc_invalid_state();
  application_name_ = name;
}

void ClientBase::format_failure(std::ostream& out, uint32 code) {
  out << failure_strings()[(code <= failure_security ? code : failure_unknown) + 1];
}

void ClientBase::send(Message& message) {
  if (router_) router_->send(message);
}

void ClientBase::start(Qel::SharedPtr<Router> router) {
  if (state_ != state_standby) throw exc_invalid_state();
  if (!router || router->session_count() != 0) throw std::invalid_argument("Invalid router");
  router_ = router;
  transaction_ = 0;
  challenge_answered_ = false;
  state_ = state_logging_on;
  session_no_ = router_->open_session(this);
  Message query(session_no_, type_query_server);
  send(query);
}

void ClientBase::start(ClientBase* other, bool relogon) {
  if (state_ != state_standby) throw exc_invalid_state();
  if (!Qel::InstanceValidator::is_valid<ClientBase>(other) || other->state_ != state_ready || !other->router_)
    throw std::invalid_argument("Invalid other_client parameter");
  access_level_ = other->access_level_;
  router_ = other->router_;
  server_version_ = other->server_version_;
  server_name_ = other->server_name_;
  application_name_ = other->application_name_;
  transaction_ = 0;
  challenge_answered_ = false;
  session_no_ = router_->open_session(this);
  Message clone(other->session_no_, type_clone_session);
  clone.write_uint4(session_no_);
  send(clone);
  if (!relogon) {
    logon_name_ = other->logon_name_;
    password_ = other->password_;
  }
  if (!relogon || (logon_name_ == other->logon_name_ && password_ == other->password_)) {
    state_ = state_ready;
    on_ready();
  } else {
    state_ = state_logging_on;
    log_on();
  }
}

void ClientBase::abandon() {
  if (router_ && session_no_ != 0) router_->close_session(session_no_);
  session_no_ = 0;
  state_ = state_standby;
  router_ = Qel::SharedPtr<Router>();
}

void ClientBase::finish() {
  if (state_ == state_standby) return;
  abandon();
}

void ClientBase::fail_logon() {
  abandon();
  on_failure(failure_invalid_logon);
}

void ClientBase::log_on() {
  static const Qel::VersionNumber challenge_version("1.3.13.1");
  if (server_version_ < challenge_version) {
    Message logon(session_no_, type_logon);
    logon.write_uint4(next_transaction());
    logon.write_wstr(logon_name_);
    logon.write_wstr(password_);
    logon.write_wstr(application_name_);
    send(logon);
  } else {
    Message logon(session_no_, type_challenge_start);
    logon.write_uint4(next_transaction());
    logon.write_wstr(logon_name_);
    logon.write_wstr(application_name_);
    send(logon);
  }
}

void ClientBase::logon_digest(const uint8 nonce[4], const uint8 challenge[4], const std::u16string& password,
                              uint8 digest[16]) {
  std::vector<uint8> input(nonce, nonce + 4);
  input.insert(input.end(), challenge, challenge + 4);
  for (char16_t unit : password) {
    input.push_back(uint8(unit >> 8));
    input.push_back(uint8(unit));
  }
#if MBEDTLS_VERSION_NUMBER >= 0x03000000
  mbedtls_md5(input.data(), input.size(), digest);
#else
  mbedtls_md5_ret(input.data(), input.size(), digest);
#endif
  std::memset(input.data(), 0, input.size());
}

void ClientBase::on_challenge(Message& message) {
  // A challenge is answered once, and only while logging on: a server (or
  // anything on the link) cannot make a ready client reveal digests.
  if (state_ != state_logging_on || challenge_answered_) return;
  uint32 transaction = 0;
  uint8 challenge[4];
  std::vector<uint8> unused;
  if (!message.read_uint4(transaction) || !message.read_raw(challenge, 4) || !message.read_bytes(unused, false)) {
    fail_logon();
    return;
  }
  uint8 nonce[4];
  if (NonceSource source = nonce_source.load())
    source(nonce);
  else
    os_nonce(nonce);
  uint8 digest[16];
  logon_digest(nonce, challenge, password_, digest);
  challenge_answered_ = true;
  Message response(session_no_, type_challenge_response);
  response.write_uint4(transaction);
  response.write_wstr(logon_name_);
  response.write_bytes(nonce, 4);
  response.write_uint4(16);
  response.write_bytes(digest, 16);
  send(response);
}

void ClientBase::on_message(Router*, Message& message) {
  switch (message.get_message_type()) {
    case type_query_server_ack: {
      if (state_ != state_logging_on) return;
      std::u16string version;
      if (!message.read_wstr(server_name_) || !message.read_wstr(version))
        throw Qel::Stream::ReadException();
      server_version_.parse(narrow(version).c_str());
      log_on();
      return;
    }
    case type_challenge:
      on_challenge(message);
      return;
    case type_logon_ack:
    case type_challenge_ack: {
      if (state_ != state_logging_on) return;
      uint32 transaction;
      bool outcome = false;
      if (message.read_uint4(transaction) && message.read_bool(outcome) && outcome) {
        state_ = state_ready;
        on_ready();
      } else {
        fail_logon();
      }
      return;
    }
    case Router::type_message_rejected: {
      uint32 reason = 0;
      message.read_uint4(reason);
      on_failure(reason == 1 ? failure_unsupported : reason == 4 ? failure_security : failure_unknown);
      return;
    }
    case type_access_level:
      message.read_uint4(access_level_);
      return;
    default:
      return;
  }
}

void ClientBase::on_session_broken(Router*, uint32 session_no, uint32, const char*) {
  if (state_ == state_logging_on) {
    if (session_no == session_no_) session_no_ = 0;
    abandon();
    on_failure(failure_session_failed);
  } else if (state_ == state_ready && session_no == session_no_) {
    session_no_ = 0;
    on_session_failure();
  }
}

}  // namespace Mirex
