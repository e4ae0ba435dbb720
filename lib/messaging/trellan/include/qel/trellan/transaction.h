// One exchange between this Trellan node and one destination: the base the
// router numbers, schedules and hands responses and failures to, and the
// router's own transactions (hello, neighbour lists, echo, terminate).
#pragma once

#include "qel/trellan/router.h"

#include <ostream>

namespace Qel::Trellan {

class TrellanTran : public OneShotClient {
public:
  TrellanTran(Router* router, const Qel::SharedPtr<OneShot>& timer, int32 priority, uint16 destination);
  ~TrellanTran() override;

  void onOneShotFired(uint32 timer_id) override;
  virtual void on_failure(uint32 code);
  virtual void on_sending_message(const Qel::SharedPtr<Message>& message);
  virtual void on_trelctrl_message(const Qel::SharedPtr<Message>& message);
  virtual void on_blp5_message(const Qel::SharedPtr<Message>& message);
  virtual void set_round_trip_time(uint32 milliseconds);
  virtual void cancel_watchdog();
  virtual void release_messages();
  virtual void on_opened() {}
  virtual void on_focus_start() {}
  virtual void request_focus();
  virtual void format(std::ostream& out) const = 0;
  virtual void release_focus();
  virtual void detach_router() { router_ = nullptr; }
  virtual bool is_active() const;
  virtual bool keeps_link() const { return false; }
  virtual bool depends_on(const TrellanTran* transaction) const { return false; }
  virtual bool is_neighbour_exchange() const { return false; }
  virtual void close();

  void set_transaction_number(uint8 number);
  void send_message(const Qel::SharedPtr<Message>& message, int32 expect_more);
  void send_trelctrl(const Qel::SharedPtr<Message>& message);
  void send_blp5(const Qel::SharedPtr<Message>& message) { send_trelctrl(message); }
  uint32 watchdog_interval() const;

  Router* get_router() const { return router_; }
  uint16 get_destination() const { return destination_; }
  uint8 get_transaction_number() const { return transaction_number_; }
  int32 get_priority() const { return priority_; }
  int64 get_report_handle() const { return report_handle_; }
  bool is_closing() const { return closing_timer_ != 0; }
  uint32 get_last_sent() const { return last_sent_; }
  bool get_hello_done() const { return hello_done_; }
  void set_hello_done(bool done) { hello_done_ = done; }
  bool is_awaiting_response() const { return awaiting_response_; }
  bool watchdog_armed() const { return watchdog_ != 0; }
  const std::list<Qel::SharedPtr<Message>>& get_queued_messages() const { return queued_; }
  std::string format_text() const;

protected:
  void log(const char* source, const std::string& text) const;
  void status(const char* text);

  Router* router_;
  Qel::SharedPtr<OneShot> timer_;
  uint16 destination_;
  uint8 transaction_number_ = 0;
  int32 priority_;
  uint32 last_sent_ = 0;
  uint32 round_trip_time_ = 0;
  uint32 watchdog_ = 0;
  bool awaiting_response_ = false;
  std::list<Qel::SharedPtr<Message>> queued_;
  uint32 closing_timer_ = 0;
  uint32 unroutable_timer_ = 0;
  bool hello_done_ = false;
  int64 report_handle_ = -1;
};

namespace RouterHelpers {

// Verifies one neighbour, for itself or on behalf of a transaction whose
// next hop it is.
class HelloTran : public TrellanTran {
public:
  HelloTran(Router* router, const Qel::SharedPtr<OneShot>& timer, const Router::neighbour_handle& neighbour,
            bool on_behalf, TrellanTran* parent);
  void format(std::ostream& out) const override;
  void on_opened() override;
  void on_focus_start() override;
  void on_trelctrl_message(const Qel::SharedPtr<Message>& message) override;
  void on_failure(uint32 code) override;
  bool depends_on(const TrellanTran* transaction) const override { return transaction == parent_; }
  bool is_neighbour_exchange() const override { return true; }
  const Router::neighbour_handle& get_neighbour() const { return neighbour_; }

private:
  bool port_alive() const;
  Router::neighbour_handle neighbour_;
  bool on_behalf_;
  TrellanTran* parent_;
};

// Fetches another router's whole neighbour list.
class GetNeighboursTran : public TrellanTran {
public:
  GetNeighboursTran(Router* router, const Qel::SharedPtr<OneShot>& timer, const Router::router_handle& record);
  void format(std::ostream& out) const override;
  void on_opened() override;
  void on_focus_start() override;
  void on_trelctrl_message(const Qel::SharedPtr<Message>& message) override;
  void on_failure(uint32 code) override;
  bool is_neighbour_exchange() const override { return true; }

protected:
  bool route_usable() const;
  // Sends the command when the route can be used, else closes.
  void start_exchange(uint8 type, bool report_skipped);
  Router::router_handle record_;
};

// Pushes this node's neighbour list, or its last change, to another router.
class SendNeighboursTran : public GetNeighboursTran {
public:
  SendNeighboursTran(Router* router, const Qel::SharedPtr<OneShot>& timer, const Router::router_handle& record);
  void format(std::ostream& out) const override;
  void on_opened() override;
  void on_focus_start() override;
  void on_sending_message(const Qel::SharedPtr<Message>& message) override;
  void on_trelctrl_message(const Qel::SharedPtr<Message>& message) override;
};

// Ends the session with a destination once its last transaction closed.
class TerminateTran : public TrellanTran {
public:
  TerminateTran(Router* router, const Qel::SharedPtr<OneShot>& timer, uint16 destination);
  ~TerminateTran() override;
  void onOneShotFired(uint32 timer_id) override;
  void on_failure(uint32 code) override;
  void on_opened() override;
  void on_focus_start() override;
  void format(std::ostream& out) const override;
  bool keeps_link() const override { return true; }
  bool depends_on(const TrellanTran*) const override { return false; }
  bool is_neighbour_exchange() const override { return true; }

private:
  uint32 life_timer_ = 0;
};

}  // namespace RouterHelpers

class TranEcho;

class TranEchoClient : public Qel::InstanceValidator {
public:
  virtual void on_complete(TranEcho* transaction, uint32 outcome) = 0;
};

// The echo (ping) of another node, also run for a remote node that asked.
class TranEcho : public TrellanTran {
public:
  enum : uint32 {
    outcome_success = 0,
    outcome_failed = 1,
    outcome_unreachable = 4,
    outcome_unsupported = 5,
    outcome_corrupt = 6,
  };
  TranEcho(Router* router, const Qel::SharedPtr<OneShot>& timer, int32 priority, uint16 destination,
           TranEchoClient* client, uint16 packet_size, uint16 report_to, uint16 report_transaction,
           uint16 reply_physical, PortBase* reply_port);
  void format(std::ostream& out) const override;
  void on_opened() override;
  void on_focus_start() override;
  void on_sending_message(const Qel::SharedPtr<Message>& message) override;
  void on_trelctrl_message(const Qel::SharedPtr<Message>& message) override;
  void on_failure(uint32 code) override;
  virtual void on_complete(uint32 outcome);

  uint16 get_echo_length() const { return echo_length_; }
  const LgrDate& get_time_sent() const { return time_sent_; }
  const LgrDate& get_time_received() const { return time_received_; }
  const LgrDate& get_remote_time() const { return remote_time_; }

private:
  uint16 packet_size_;
  LgrDate time_sent_;
  LgrDate time_received_;
  LgrDate remote_time_;
  TranEchoClient* client_;
  uint16 echo_length_ = 0;
  uint16 report_to_;
  uint16 report_transaction_;
  uint16 reply_physical_;
  PortBase* reply_port_;
};

}  // namespace Qel::Trellan
