#include "qel/messaging/toolbar_communicator.h"

#include <stdexcept>

namespace Qel {

using Messaging::Message;
using Messaging::Router;

namespace {
// Reads that never throw: a missing field reads as 0, false or "".
uint32 take_u32(Message& m) {
  uint32 v = 0;
  if (!m.read_uint4(v)) v = 0;
  return v;
}
std::string take_str(Message& m) {
  std::string v;
  m.read_str(v);
  return v;
}
}  // namespace

ToolbarCommunicator::~ToolbarCommunicator() { stop(); }

void ToolbarCommunicator::set_application_name(const std::string& name) {
  if (state_ != standby) throw exc_invalid_state();
  application_name_ = name;
}

void ToolbarCommunicator::start(ToolbarCommunicatorClient* client, SharedPtr<Router> router) {
  if (state_ != standby) throw exc_invalid_state();
  if (!InstanceValidator::is_valid<ToolbarCommunicatorClient>(client))
    throw std::invalid_argument("ToolbarCommunicatorClient::Invalid client pointer");
  if (!router) throw SharedPtrException<Router>();
  client_ = client;
  router_ = router;
  session_no_ = router_->open_session(this);
  Message registration(session_no_, type_register);
  registration.write_str(application_name_);
  router_->send(registration);
  state_ = registering;
}

void ToolbarCommunicator::stop() {
  if (state_ == standby) return;
  if (router_ && session_no_ != 0 && router_->is_session_open(session_no_)) router_->close_session(session_no_);
  session_no_ = 0;
  state_ = standby;
}

void ToolbarCommunicator::send_close_answer() {
  if (!close_answer_pending_) return;
  close_answer_pending_ = false;
  if (!router_) return;
  Message answer(session_no_, type_close_answer);
  answer.write_uint4(0);
  router_->send(answer);
}

void ToolbarCommunicator::forward_message(const std::string& target,
                                          const ForwardedToolbarMessage::ForwardedMessage& request) {
  check_ready();
  Message forward(session_no_, type_forward);
  forward.write_str(target);
  forward.write_uint4(++transaction_);
  forward.write_uint4(request.get_type());
  if (auto* connect = dynamic_cast<const ForwardedToolbarMessage::ZephrumConnectMessage*>(&request)) {
    // Written the way the receiving side of this request reads it.
    forward.write_uint4(connect->number);
    forward.write_str(connect->text);
  } else if (auto* open = dynamic_cast<const ForwardedToolbarMessage::MonvaraFileOpenMessage*>(&request)) {
    forward.write_str(open->file_name);
  }
  router_->send(forward);
}

void ToolbarCommunicator::check_ready() const {
  if (state_ != ready) throw exc_invalid_state();
}

uint16 ToolbarCommunicator::get_server_port() const {
  check_ready();
  return server_port_;
}

const std::string& ToolbarCommunicator::get_server_host() const {
  check_ready();
  return server_host_;
}

bool ToolbarCommunicator::get_first_mode_flag() const {
  check_ready();
  return first_flag_;
}

bool ToolbarCommunicator::get_second_mode_flag() const {
  check_ready();
  return second_flag_;
}

void ToolbarCommunicator::on_session_broken(Router*, uint32, uint32, const char*) {
  if (InstanceValidator::is_valid<ToolbarCommunicatorClient>(client_)) client_->on_failure(this, 1);
  session_no_ = 0;
  stop();
}

void ToolbarCommunicator::on_message(Router* router, Message& message) {
  if (!InstanceValidator::is_valid<ToolbarCommunicatorClient>(client_)) {
    stop();
    return;
  }
  switch (message.get_message_type()) {
    case type_register_ack: on_registered(message); break;
    case type_window_request: on_window_request(router, message); break;
    case type_close_request: on_close_request(router); break;
    case type_forwarded: on_forwarded(router, message); break;
    default: break;
  }
}

void ToolbarCommunicator::on_registered(Message& message) {
  bool accepted = false;
  if (!message.read_bool(accepted)) accepted = false;
  if (!accepted) {
    client_->on_failure(this, 2);
    return;
  }
  client_->on_working_directory(this, take_str(message));
  server_port_ = 6789;
  server_host_.clear();
  first_flag_ = second_flag_ = true;
  if (message.bytes_left() > 0) {
    server_host_ = take_str(message);
    server_port_ = uint16(take_u32(message));
    // The account fields are skipped unread into anything kept: the
    // password never outlives this message.
    for (int i = 0; i < 2; ++i) {
      uint32 units = 0;
      if (message.read_uint4(units)) message.try_skip(uint32(std::min<uint64>(uint64(units) * 2, message.bytes_left())));
    }
    const uint32 mode = take_u32(message);
    first_flag_ = mode == 2 || mode == 3;
    second_flag_ = mode == 1 || mode == 2;
  }
  state_ = ready;
  client_->on_started(this);
}

void ToolbarCommunicator::on_window_request(Router* router, Message& message) {
  const uint32 code = take_u32(message);
  bool result = false;
  if (code == 0) result = client_->on_hide(this);
  else if (code == 1) result = client_->on_restore(this);
  else if (code == 2) result = client_->on_show(this);
  Message answer(message.get_session_no(), type_window_answer);
  answer.write_byte(result ? 255 : 0);
  if (InstanceValidator::is_valid<Router>(router)) router->send(answer);
}

void ToolbarCommunicator::on_close_request(Router* router) {
  Message cancel(session_no_, type_cancel_close_timeout);
  router->send(cancel);
  const bool closing = client_->on_close(this);
  if (!InstanceValidator::is_valid<ToolbarCommunicatorClient>(client_)) {
    stop();
    return;
  }
  if (!InstanceValidator::is_valid<Router>(router)) return;
  if (!closing && !client_->on_close_refused(this)) {
    close_answer_pending_ = true;
    return;
  }
  Message answer(session_no_, type_close_answer);
  answer.write_uint4(closing ? 0 : 1);
  router->send(answer);
}

void ToolbarCommunicator::on_forwarded(Router* router, Message& message) {
  take_str(message);  // the source program
  const uint32 transaction = take_u32(message);
  const uint32 type = take_u32(message);
  std::unique_ptr<ForwardedToolbarMessage::ForwardedMessage> request;
  if (type == 3) {
    const uint32 number = take_u32(message);
    request = std::make_unique<ForwardedToolbarMessage::ZephrumConnectMessage>(number, take_str(message));
  } else if (type == 4) {
    request = std::make_unique<ForwardedToolbarMessage::MonvaraFileOpenMessage>(take_str(message));
  } else {
    return;
  }
  client_->on_forwarded_message(this, std::move(request));
  if (!InstanceValidator::is_valid<ToolbarCommunicator>(this) || state_ == standby) return;
  if (!InstanceValidator::is_valid<Router>(router)) return;
  Message ack(session_no_, type_forwarded_ack);
  ack.write_uint4(transaction);
  router->send(ack);
}

}  // namespace Qel
