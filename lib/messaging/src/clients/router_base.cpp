#include "qel/messaging/clients/router_base.h"
#include "qel/messaging/clients/device_base.h"

#include "qel/core/string_context.h"

#include <ostream>
#include <stdexcept>

namespace Mirex {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

uint32 map_base_failure(uint32 code) {
  switch (code) {
    case ClientBase::failure_invalid_logon: return 1;
    case ClientBase::failure_session_failed: return 2;
    case ClientBase::failure_unsupported: return 4;
    case ClientBase::failure_security: return 5;
    default: return 0;
  }
}

namespace TnRouter {

TnRouterBase::~TnRouterBase() { TnRouterBase::finish(); }

void TnRouterBase::set_router_name(const std::u16string& name) {
  if (router_state_ != router_standby) throw exc_invalid_state();
  router_name_ = name;
}

void TnRouterBase::check_start() {
  if (router_state_ != router_standby || state_ != state_standby) throw exc_invalid_state();
  if (router_name_.empty()) throw std::invalid_argument("Trellan Router name not specified");
}

void TnRouterBase::start(Qel::SharedPtr<Router> router) {
  check_start();
  router_state_ = router_starting;
  try {
    ClientBase::start(router);
  } catch (...) {
    router_state_ = router_standby;
    throw;
  }
}

void TnRouterBase::start(ClientBase* other_client) {
  check_start();
  router_state_ = router_starting;
  try {
    ClientBase::start(other_client, false);
  } catch (...) {
    router_state_ = router_standby;
    throw;
  }
}

void TnRouterBase::finish() {
  if (router_session_no_ != 0 && router_) router_->close_session(router_session_no_);
  router_session_no_ = 0;
  router_address_ = 0;
  router_state_ = router_standby;
  ClientBase::finish();
}

void TnRouterBase::on_ready() {
  router_state_ = router_opening;
  if (!router_) throw Qel::SharedPtrException<Router>();
  router_session_no_ = router_->open_session(this);
  static const Qel::VersionNumber named_version("1.3.4.7");
  if (server_version_ > named_version) {
    Message open(session_no_, type_open_named_router);
    open.write_uint4(next_transaction());
    open.write_wstr(router_name_);
    open.write_uint4(router_session_no_);
    send(open);
  } else {
    uint32 address = 0;
    for (char16_t c : router_name_) {
      if (c < u'0' || c > u'9') break;
      address = address * 10 + uint32(c - u'0');
    }
    Message open(session_no_, type_open_router);
    open.write_uint4(next_transaction());
    open.write_uint2(uint16(address));
    open.write_uint4(router_session_no_);
    send(open);
  }
}

void TnRouterBase::on_failure(uint32 code) { on_router_failure(map_base_failure(code)); }

void TnRouterBase::on_message(Router* router, Message& message) {
  const uint32 type = message.get_message_type();
  if (router_state_ == router_opening && (type == type_open_router_ack || type == type_open_named_router_ack)) {
    uint32 transaction = 0, outcome = 0;
    message.read_uint4(transaction);
    message.read_uint4(outcome);
    if (outcome == 1) {
      router_state_ = router_ready;
      on_router_ready();
    } else {
      on_router_failure(outcome == 2 ? 3 : 0);
      finish();
    }
    return;
  }
  if (type == type_router_address) {
    uint16 address = 0;
    if (message.read_uint2(address)) {
      router_address_ = address;
      if (router_state_ == router_ready) on_router_address(address);
    }
    return;
  }
  if (type == type_router_access_level) {
    message.read_uint4(router_access_level_);
    return;
  }
  ClientBase::on_message(router, message);
}

void TnRouterBase::on_session_broken(Router* router, uint32 session_no, uint32 reason, const char* text) {
  if (router_session_no_ != 0 && session_no == router_session_no_) {
    router_session_no_ = 0;
    if (router_state_ == router_opening) {
      // Ended before the reply came: a failed session, reported once; the
      // reply that may follow finds the client finished.
      on_router_failure(2);
      finish();
      return;
    }
    on_router_failure(2);
    return;
  }
  ClientBase::on_session_broken(router, session_no, reason, text);
}

// ---- router resetter -------------------------------------------------------

RouterResetter::~RouterResetter() { RouterResetter::finish(); }

void RouterResetter::set_address(uint16 address) {
  if (resetter_state_ != standby) throw exc_invalid_state();
  address_ = address;
}

void RouterResetter::set_reset_flag(bool flag) {
  if (resetter_state_ != standby) throw exc_invalid_state();
  reset_flag_ = flag;
}

void RouterResetter::check_start(RouterResetterClient* client) {
  if (resetter_state_ != standby) throw exc_invalid_state();
  if (!Qel::InstanceValidator::is_valid<RouterResetterClient>(client))
    throw std::invalid_argument("Invalid client pointer");
}

void RouterResetter::start(RouterResetterClient* client, Qel::SharedPtr<Router> router) {
  check_start(client);
  client_ = client;
  resetter_state_ = started;
  try {
    TnRouterBase::start(router);
  } catch (...) {
    client_ = nullptr;
    resetter_state_ = standby;
    throw;
  }
}

void RouterResetter::start(RouterResetterClient* client, ClientBase* other_client) {
  check_start(client);
  client_ = client;
  resetter_state_ = started;
  try {
    TnRouterBase::start(other_client);
  } catch (...) {
    client_ = nullptr;
    resetter_state_ = standby;
    throw;
  }
}

void RouterResetter::finish() {
  client_ = nullptr;
  resetter_state_ = standby;
  TnRouterBase::finish();
}

void RouterResetter::on_router_ready() {
  Message reset(router_session_no_, type_reset);
  reset.write_uint4(next_transaction());
  reset.write_uint2(address_);
  reset.write_byte(reset_flag_ ? 255 : 0);
  send(reset);
  resetter_state_ = command_sent;
}

void RouterResetter::on_message(Router* router, Message& message) {
  if (resetter_state_ == command_sent && message.get_message_type() == type_reset_ack) {
    uint32 transaction = 0, outcome = 0;
    message.read_uint4(transaction);
    message.read_uint4(outcome);
    post_complete(outcome == 1 ? 1 : outcome == 2 ? 8 : outcome == 3 ? 6 : 0);
    return;
  }
  TnRouterBase::on_message(router, message);
}

void RouterResetter::on_router_failure(uint32 code) {
  static const uint32 outcomes[] = {0, 2, 5, 3, 7, 4};
  post_complete(code < 6 ? outcomes[code] : 0);
}

void RouterResetter::post_complete(uint32 outcome) {
  RouterResetterClient* client = client_;
  life_.post([this, client, outcome] {
    RouterResetterClient* current = client_;
    finish();
    if (current == client && Qel::InstanceValidator::is_valid<RouterResetterClient>(client))
      client->on_complete(this, outcome);
  });
}

}  // namespace TnRouter

// ---- device base -----------------------------------------------------------

namespace Device {

DeviceBase::~DeviceBase() { DeviceBase::finish(); }

void DeviceBase::set_device_name(const std::u16string& name) {
  if (state_ != state_standby) throw exc_invalid_state();
  device_name_ = name;
}

void DeviceBase::check_start() {
  if (state_ != state_standby) throw exc_invalid_state();
  if (device_name_.empty()) throw std::invalid_argument("Invalid device name");
}

void DeviceBase::start(Qel::SharedPtr<Router> router) {
  check_start();
  ClientBase::start(router);
}

void DeviceBase::start(ClientBase* other_client) {
  check_start();
  ClientBase::start(other_client, false);
}

void DeviceBase::finish() {
  if (device_session_no_ != 0 && router_) router_->close_session(device_session_no_);
  device_session_no_ = 0;
  ClientBase::finish();
}

void DeviceBase::on_ready() {
  if (!router_) throw Qel::SharedPtrException<Router>();
  device_session_no_ = router_->open_session(this);
  Message open(session_no_, type_open_device);
  open.write_wstr(device_name_);
  open.write_uint4(device_session_no_);
  send(open);
  on_device_ready();
}

void DeviceBase::on_failure(uint32 code) { on_device_failure(map_base_failure(code)); }

void DeviceBase::on_message(Router* router, Message& message) {
  if (message.get_message_type() == type_device_access_level) {
    message.read_uint4(device_access_level_);
    return;
  }
  ClientBase::on_message(router, message);
}

void DeviceBase::on_session_broken(Router* router, uint32 session_no, uint32 reason, const char* text) {
  if (device_session_no_ != 0 && session_no == device_session_no_) {
    device_session_no_ = 0;
    if (reason == 1)
      on_device_failure(3);
    else
      on_device_session_failure();
    return;
  }
  ClientBase::on_session_broken(router, session_no, reason, text);
}

namespace {
const Qel::LocalStringLoader& device_strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {1, "Specified device is not defined", "", false},
      {0, nullptr, nullptr, false},
  };
  static const Qel::LocalStringLoader loader("mirextools", "1.23", "Mirex::Device::DeviceBase", table);
  return loader;
}

// Registered at start-up, so that every string file written lists these texts.
const Qel::StringContextAtStart device_strings_at_start(device_strings);
}  // namespace

void DeviceBase::format_failure(std::ostream& out, uint32 code) {
  static const uint32 base_codes[] = {0, 1, 2, 0, 3, 4};
  if (code == 3)
    out << device_strings()[1];
  else if (code <= 5)
    ClientBase::format_failure(out, base_codes[code]);
}

}  // namespace Device

}  // namespace Mirex
