// The tool's side of the main program's local IPC link: registers under the
// application name, learns the communications server's address and
// operation mode, answers window and close requests and exchanges
// forwarded requests with the other registered programs.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/messaging/router.h"

#include <exception>
#include <memory>
#include <string>

namespace Qel {

class ToolbarCommunicator;

namespace ForwardedToolbarMessage {

class ForwardedMessage {
public:
  virtual ~ForwardedMessage() = default;
  virtual uint32 get_type() const = 0;
};

class ZephrumConnectMessage : public ForwardedMessage {
public:
  ZephrumConnectMessage(uint32 number, std::string text) : number(number), text(std::move(text)) {}
  uint32 get_type() const override { return 3; }
  uint32 number;
  std::string text;
};

class MonvaraFileOpenMessage : public ForwardedMessage {
public:
  explicit MonvaraFileOpenMessage(std::string file_name) : file_name(std::move(file_name)) {}
  uint32 get_type() const override { return 4; }
  std::string file_name;
};

}  // namespace ForwardedToolbarMessage

class ToolbarCommunicatorClient : public InstanceValidator {
public:
  virtual void on_started(ToolbarCommunicator*) {}
  virtual bool on_hide(ToolbarCommunicator* link) = 0;
  virtual bool on_show(ToolbarCommunicator* link) = 0;
  virtual bool on_restore(ToolbarCommunicator* link) = 0;
  // True: the program will close.
  virtual bool on_close(ToolbarCommunicator* link) = 0;
  // True: send the refusal now; false: send_close_answer comes later.
  virtual bool on_close_refused(ToolbarCommunicator*) { return true; }
  virtual void on_working_directory(ToolbarCommunicator*, const std::string&) {}
  virtual void on_forwarded_message(ToolbarCommunicator*,
                                    std::unique_ptr<ForwardedToolbarMessage::ForwardedMessage>) {}
  // 1 session broken, 2 registration refused.
  virtual void on_failure(ToolbarCommunicator*, uint32) {}
};

class exc_invalid_state : public std::exception {
public:
  const char* what() const noexcept override { return "ToolbarCommunicatorClient::Invalid state for attempted operation"; }
};

class ToolbarCommunicator : public Messaging::Node {
public:
  enum state_type : int32 { standby = 0, registering = 1, ready = 2 };
  enum : uint32 {
    type_register = 1501,
    type_register_ack = 1502,
    type_window_request = 1503,
    type_window_answer = 1504,
    type_close_request = 1505,
    type_close_answer = 1506,
    type_forward = 1515,
    type_forwarded = 1516,
    type_forwarded_ack = 1518,
    type_cancel_close_timeout = 1521,
  };

  ToolbarCommunicator() = default;
  ~ToolbarCommunicator() override;

  void set_application_name(const std::string& name);
  void start(ToolbarCommunicatorClient* client, SharedPtr<Messaging::Router> router);
  void stop();
  void send_close_answer();
  void forward_message(const std::string& target, const ForwardedToolbarMessage::ForwardedMessage& request);

  int32 get_state() const { return state_; }
  uint16 get_server_port() const;
  // The server's host from the registration acknowledgement ("" when the
  // acknowledgement did not name one).
  const std::string& get_server_host() const;
  bool get_first_mode_flag() const;
  bool get_second_mode_flag() const;

  void on_session_broken(Messaging::Router* router, uint32 session_no, uint32 reason, const char* text) override;
  void on_message(Messaging::Router* router, Messaging::Message& message) override;

private:
  void check_ready() const;
  void on_registered(Messaging::Message& message);
  void on_window_request(Messaging::Router* router, Messaging::Message& message);
  void on_close_request(Messaging::Router* router);
  void on_forwarded(Messaging::Router* router, Messaging::Message& message);

  uint32 session_no_ = 0;
  uint32 transaction_ = 0;
  SharedPtr<Messaging::Router> router_;
  std::string application_name_;
  ToolbarCommunicatorClient* client_ = nullptr;
  int32 state_ = standby;
  uint16 server_port_ = 6789;
  std::string server_host_;
  bool first_flag_ = true;
  bool second_flag_ = true;
  bool close_answer_pending_ = false;
};

}  // namespace Qel
