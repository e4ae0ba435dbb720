#include "qel/trellan/transaction.h"
#include "log_text.h"

#include "qel/core/process.h"
#include "qel/core/signature.h"
#include "qel/platform/crt.h"

#include <sstream>

namespace Qel::Trellan {

namespace {
constexpr uint32 closing_delay_ms = 10;
constexpr uint32 unroutable_delay_ms = 50;
constexpr uint32 control_round_trip_ms = 1000;
}  // namespace

TrellanTran::TrellanTran(Router* router, const Qel::SharedPtr<OneShot>& timer, int32 priority, uint16 destination)
    : router_(router), timer_(timer), destination_(destination), priority_(priority) {}

TrellanTran::~TrellanTran() {
  if (timer_) {
    timer_->disarm(watchdog_);
    timer_->disarm(closing_timer_);
    timer_->disarm(unroutable_timer_);
  }
  queued_.clear();
}

std::string TrellanTran::format_text() const {
  std::ostringstream out;
  format(out);
  return out.str();
}

void TrellanTran::log(const char* source, const std::string& text) const {
  if (router_ != nullptr) router_->log_debug(source, StrAsc(text));
}

void TrellanTran::status(const char* text) {
  if (router_ != nullptr && report_handle_ != -1) router_->report_status(report_handle_, text);
}

void TrellanTran::onOneShotFired(uint32 timer_id) {
  if (router_ == nullptr) return;
  const std::string text = format_text() + log_separator + std::to_string(transaction_number_);
  if (timer_id == watchdog_ && watchdog_ != 0) {
    log("TrellanTran timeout", text);
    awaiting_response_ = false;
    watchdog_ = 0;
    on_failure(Router::failure_timed_out);
  } else if (timer_id == unroutable_timer_ && unroutable_timer_ != 0) {
    log("TrellanTran unroutable", text);
    unroutable_timer_ = 0;
    on_failure(Router::failure_unreachable);
  } else if (timer_id == closing_timer_ && closing_timer_ != 0) {
    log("TrellanTran closing", text);
    // The id stays set: the transaction counts as closing until it is gone.
    router_->close_transaction(destination_, transaction_number_);
  }
}

void TrellanTran::on_failure(uint32) {
  timer_->disarm(watchdog_);
  awaiting_response_ = false;
}

void TrellanTran::on_sending_message(const Qel::SharedPtr<Message>& message) {
  if (router_ == nullptr) return;
  auto found = queued_.begin();
  while (found != queued_.end() && found->get() != message.get()) ++found;
  if (found == queued_.end()) {
    log("message not queued for this transaction", format_text());
    return;
  }
  queued_.erase(found);
  last_sent_ = get_tick_count();
  const uint32 interval = watchdog_interval();
  message->response_time = interval;
  if (awaiting_response_ && watchdog_ != 0) {
    log("reset transaction watchdog", format_text());
    timer_->reset(watchdog_);
    return;
  }
  awaiting_response_ = true;
  if (round_trip_time_ != 0) {
    watchdog_ = timer_->arm(this, interval);
    log("arm transaction watchdog",
        format_text() + log_separator + std::to_string(interval) + log_separator + std::to_string(watchdog_));
    if (report_handle_ >= 0) router_->report_watchdog(report_handle_, interval);
  }
}

void TrellanTran::on_trelctrl_message(const Qel::SharedPtr<Message>&) {
  if (watchdog_ != 0) timer_->reset(watchdog_);
}

void TrellanTran::on_blp5_message(const Qel::SharedPtr<Message>&) {
  if (watchdog_ != 0) timer_->reset(watchdog_);
}

void TrellanTran::set_round_trip_time(uint32 milliseconds) {
  timer_->disarm(watchdog_);
  round_trip_time_ = milliseconds;
  if (awaiting_response_ && milliseconds != 0) watchdog_ = timer_->arm(this, watchdog_interval());
}

void TrellanTran::cancel_watchdog() {
  if (watchdog_ != 0) {
    awaiting_response_ = false;
    timer_->disarm(watchdog_);
  }
}

void TrellanTran::release_messages() {
  while (!queued_.empty()) {
    Qel::SharedPtr<Message> message = queued_.front();
    queued_.pop_front();
    if (router_ != nullptr) router_->withdraw_message(message);
  }
}

void TrellanTran::request_focus() {
  if (router_ != nullptr) router_->request_transaction_focus(destination_, transaction_number_);
}

void TrellanTran::release_focus() {
  if (router_ == nullptr) return;
  if (watchdog_ != 0) {
    log("TrellanTran release focus", format_text() + log_separator + std::to_string(watchdog_));
    timer_->disarm(watchdog_);
  }
  router_->release_transaction_focus(destination_, transaction_number_);
  close();
}

bool TrellanTran::is_active() const { return !(awaiting_response_ && watchdog_ == 0 && closing_timer_ == 0); }

void TrellanTran::close() {
  if (closing_timer_ == 0) closing_timer_ = timer_->arm(this, closing_delay_ms);
  if (watchdog_ != 0) timer_->disarm(watchdog_);
}

void TrellanTran::set_transaction_number(uint8 number) {
  transaction_number_ = number;
  cancel_watchdog();
}

void TrellanTran::send_message(const Qel::SharedPtr<Message>& message, int32 expect_more) {
  if (router_ == nullptr) return;
  message->priority = priority_;
  message->destination = destination_;
  message->expect_more = expect_more;
  queued_.push_back(message);
  if (!router_->send_message(message) && unroutable_timer_ == 0)
    unroutable_timer_ = timer_->arm(this, unroutable_delay_ms);
}

void TrellanTran::send_trelctrl(const Qel::SharedPtr<Message>& message) {
  message->replace_byte(transaction_number_, 1);
  send_message(message, 1);
}

uint32 TrellanTran::watchdog_interval() const {
  if (round_trip_time_ == 0 || router_ == nullptr) return 0;
  uint32 t = router_->get_round_trip_time(destination_);
  t = t + t / 4 + round_trip_time_;
  if (t > 35000 && router_->route_port_is_dialed(destination_)) return 35000;
  return t;
}

namespace RouterHelpers {

// ---- HelloTran

HelloTran::HelloTran(Router* router, const Qel::SharedPtr<OneShot>& timer, const Router::neighbour_handle& neighbour,
                     bool on_behalf, TrellanTran* parent)
    : TrellanTran(router, timer, parent != nullptr ? parent->get_priority() : 3, neighbour->address),
      neighbour_(neighbour),
      on_behalf_(on_behalf),
      parent_(parent) {}

void HelloTran::format(std::ostream& out) const { out << "TrelCtrl::Hello" << log_separator << neighbour_->address; }

bool HelloTran::port_alive() const { return Qel::InstanceValidator::is_valid<PortBase>(neighbour_->port); }

void HelloTran::on_opened() {
  if (on_behalf_ || router_ == nullptr) return;
  report_handle_ = router_->begin_report(
      StrAsc(("Trellan Hello: " + std::to_string(neighbour_->address)).c_str()), priority_, "requesting focus");
  request_focus();
}

void HelloTran::on_focus_start() {
  if (router_ == nullptr) return;
  if (!port_alive()) {
    close();
    return;
  }
  PortBase* port = neighbour_->port;
  if (port->suppresses_hello() || (port->is_ready() && !port->link_is_active() && !on_behalf_)) {
    neighbour_->hello_count = 0;
    neighbour_->last_heard = get_tick_count();
    status("skipped");
    close();
    return;
  }
  Qel::SharedPtr<Message> hello(new TrelCtrlMessage);
  static_cast<TrelCtrlMessage&>(*hello).set_message_type(TrelCtrlMessage::type_hello);
  hello->physical_destination = neighbour_->address;
  hello->port = port;
  hello->use_port = true;
  hello->write_byte(router_->is_leaf_node() ? 0 : 1);
  hello->write_byte(port->get_hop_metric().get_code());
  hello->write_uint2(port->get_verify_interval());
  set_round_trip_time(control_round_trip_ms);
  status("sending command");
  send_trelctrl(hello);
}

void HelloTran::on_trelctrl_message(const Qel::SharedPtr<Message>& message) {
  if (router_ == nullptr) return;
  if (!port_alive()) {
    close();
    return;
  }
  TrelCtrlMessage response(*message);
  if (response.get_message_type() != TrelCtrlMessage::type_hello + TrelCtrlMessage::type_response) return;
  TrellanTran::on_trelctrl_message(message);
  try {
    const uint8 is_router = response.read_byte();
    const uint8 metric = response.read_byte();
    const uint16 verify = response.read_uint2();
    neighbour_->hello_count = 0;
    router_->on_neighbour_hello(neighbour_->port, neighbour_->address, is_router != 0, metric, verify);
    status("complete");
  } catch (const std::exception& e) {
    log("Qel::Trellan::RouterHelpers::HelloTran", e.what());
  }
  close();
}

void HelloTran::on_failure(uint32 code) {
  TrellanTran::on_failure(code);
  if (router_ == nullptr) return;
  ++neighbour_->hello_count;
  neighbour_->hello_delay = 1000;
  neighbour_->hello_base = get_tick_count();
  status("failed");
  if (neighbour_->hello_count >= 4 || code == Router::failure_unreachable || neighbour_->unconfirmed)
    router_->on_neighbour_lost(neighbour_->port, neighbour_->address);
  close();
}

// ---- GetNeighboursTran

GetNeighboursTran::GetNeighboursTran(Router* router, const Qel::SharedPtr<OneShot>& timer,
                                     const Router::router_handle& record)
    : TrellanTran(router, timer, 3, record->address), record_(record) {}

void GetNeighboursTran::format(std::ostream& out) const {
  out << "TrelCtrl::GetNeighbours" << log_separator << record_->address;
}

void GetNeighboursTran::on_opened() {
  if (router_ == nullptr) return;
  report_handle_ = router_->begin_report(
      StrAsc(("Trellan get neighbours: " + std::to_string(destination_)).c_str()), priority_, "requesting focus");
  request_focus();
}

bool GetNeighboursTran::route_usable() const {
  const auto route = router_->find_route(destination_);
  return route && (!route->port->is_ready() || route->port->link_is_active());
}

void GetNeighboursTran::start_exchange(uint8 type, bool report_skipped) {
  if (router_ == nullptr) return;
  if (route_usable()) {
    Qel::SharedPtr<Message> command(new TrelCtrlMessage);
    static_cast<TrelCtrlMessage&>(*command).set_message_type(type);
    set_round_trip_time(control_round_trip_ms);
    status("sending message");
    send_trelctrl(command);
  } else {
    record_->last_exchange = get_tick_count();
    if (report_skipped) status("skipped");
    close();
  }
}

void GetNeighboursTran::on_focus_start() { start_exchange(TrelCtrlMessage::type_get_neighbours, false); }

void GetNeighboursTran::on_trelctrl_message(const Qel::SharedPtr<Message>& message) {
  if (router_ == nullptr) return;
  TrellanTran::on_trelctrl_message(message);
  record_->get_list = false;
  record_->last_exchange = 0;
  router_->on_neighbour_list(record_->address, *message, 0);
  status("complete");
  close();
}

void GetNeighboursTran::on_failure(uint32 code) {
  TrellanTran::on_failure(code);
  record_->last_exchange = get_tick_count();
  status("failed");
  close();
}

// ---- SendNeighboursTran

SendNeighboursTran::SendNeighboursTran(Router* router, const Qel::SharedPtr<OneShot>& timer,
                                       const Router::router_handle& record)
    : GetNeighboursTran(router, timer, record) {}

void SendNeighboursTran::format(std::ostream& out) const {
  out << "TrelCtrl::SendNeighbours" << log_separator << record_->address;
}

void SendNeighboursTran::on_opened() {
  if (router_ == nullptr) return;
  report_handle_ = router_->begin_report(
      StrAsc(("Trellan send neighbours: " + std::to_string(destination_)).c_str()), priority_, "requesting focus");
  request_focus();
}

void SendNeighboursTran::on_focus_start() { start_exchange(TrelCtrlMessage::type_send_neighbours, true); }

void SendNeighboursTran::on_sending_message(const Qel::SharedPtr<Message>& message) {
  if (router_ != nullptr && message->bytes_stored() == 2) {
    auto entry_of = [](const RouterHelpers::neighbour_type& n) {
      return NeighbourEntry{n.is_router, n.hop_metric, n.address}.to_word();
    };
    if (record_->send_full_list) {
      message->write_byte(0);
      message->write_byte(router_->get_neighbour_list_version());
      for (const auto& [address, neighbour] : router_->get_neighbours())
        if (!neighbour->unconfirmed) message->write_uint2(entry_of(*neighbour));
    } else {
      message->write_byte(router_->get_last_neighbour_change_kind() == 2 ? 2 : 1);
      message->write_byte(router_->get_neighbour_list_version());
      if (router_->get_last_neighbour_change()) message->write_uint2(entry_of(*router_->get_last_neighbour_change()));
    }
  }
  TrellanTran::on_sending_message(message);
}

void SendNeighboursTran::on_trelctrl_message(const Qel::SharedPtr<Message>& message) {
  if (router_ == nullptr) return;
  TrellanTran::on_trelctrl_message(message);
  record_->send_change = false;
  record_->send_full_list = false;
  record_->last_exchange = 0;
  status("complete");
  close();
}

// ---- TerminateTran

TerminateTran::TerminateTran(Router* router, const Qel::SharedPtr<OneShot>& timer, uint16 destination)
    : TrellanTran(router, timer, 3, destination) {}

TerminateTran::~TerminateTran() {
  if (timer_) timer_->disarm(life_timer_);
}

void TerminateTran::onOneShotFired(uint32 timer_id) {
  if (timer_id == life_timer_ && life_timer_ != 0) {
    life_timer_ = 0;
    close();
  } else {
    TrellanTran::onOneShotFired(timer_id);
  }
}

void TerminateTran::on_failure(uint32 code) {
  TrellanTran::on_failure(code);
  close();
}

void TerminateTran::on_opened() {
  life_timer_ = timer_->arm(this, 40000);
  request_focus();
}

void TerminateTran::on_focus_start() {
  timer_->disarm(life_timer_);
  if (router_ != nullptr && router_->route_port_is_active(destination_)) {
    Qel::SharedPtr<Message> empty(new Message(0));
    empty->response_time = 10000;
    empty->link_must_be_open = true;
    TrellanTran::send_message(empty, 0);
    queued_.clear();
  }
  close();
}

void TerminateTran::format(std::ostream& out) const { out << "Terminate" << log_separator << destination_; }

}  // namespace RouterHelpers

// ---- TranEcho

TranEcho::TranEcho(Router* router, const Qel::SharedPtr<OneShot>& timer, int32 priority, uint16 destination,
                   TranEchoClient* client, uint16 packet_size, uint16 report_to, uint16 report_transaction,
                   uint16 reply_physical, PortBase* reply_port)
    : TrellanTran(router, timer, priority, destination),
      packet_size_(packet_size),
      client_(client),
      report_to_(report_to),
      report_transaction_(report_transaction),
      reply_physical_(reply_physical),
      reply_port_(reply_port) {}

void TranEcho::format(std::ostream& out) const { out << "TrelCtrl::Echo"; }

void TranEcho::on_opened() {
  if (router_ == nullptr) return;
  report_handle_ = router_->begin_report(StrAsc(("Trellan Ping: " + std::to_string(destination_)).c_str()),
                                         priority_, "requesting focus");
  request_focus();
}

void TranEcho::on_focus_start() {
  if (router_ == nullptr) return;
  if (report_to_ == 0 && !Qel::InstanceValidator::is_valid<TranEchoClient>(client_)) {
    close();
    return;
  }
  Qel::SharedPtr<Message> echo(new TrelCtrlMessage);
  static_cast<TrelCtrlMessage&>(*echo).set_message_type(TrelCtrlMessage::type_echo);
  echo->write_uint4(0);
  echo->write_uint4(0);
  uint16 s = 0xAAAA;
  while (echo->bytes_stored() + 2 < Message::max_body_len && echo->bytes_stored() + 2 < packet_size_) {
    const uint8 filler = uint8(qel::platform::crt::rand() % 255);
    echo->write_byte(filler);
    s = Qel::calc_signature(&filler, 1, s);
  }
  echo->write_uint2(Qel::calc_sig_nullifier(s));
  echo_length_ = uint16(echo->bytes_stored());
  set_round_trip_time(control_round_trip_ms);
  time_sent_ = time_received_ = LgrDate::now();
  status("sending command");
  send_trelctrl(echo);
}

void TranEcho::on_sending_message(const Qel::SharedPtr<Message>& message) {
  time_sent_ = time_received_ = LgrDate::now();
  TrellanTran::on_sending_message(message);
}

void TranEcho::on_trelctrl_message(const Qel::SharedPtr<Message>& message) {
  if (router_ == nullptr) return;
  TrellanTran::on_trelctrl_message(message);
  uint32 outcome;
  try {
    TrelCtrlMessage response(*message);
    const uint32 seconds = response.read_uint4();
    const uint32 nanoseconds = response.read_uint4();
    remote_time_ = LgrDate(int64(seconds) * LgrDate::nsec_per_sec + nanoseconds);
    time_received_ = LgrDate::now();
    uint16 s = 0xAAAA;
    while (response.bytes_left() > 0) {
      const uint8 b = response.read_byte();
      s = Qel::calc_signature(&b, 1, s);
    }
    status("complete");
    outcome = (s != 0 && s != 0xAAAA) ? outcome_corrupt : outcome_success;
  } catch (const std::exception&) {
    outcome = outcome_failed;
  }
  on_complete(outcome);
}

void TranEcho::on_failure(uint32 code) {
  TrellanTran::on_failure(code);
  time_received_ = LgrDate::now();
  status("failed");
  on_complete(code == Router::failure_unreachable        ? outcome_unreachable
              : code == Router::failure_unsupported_type ? outcome_unsupported
                                                         : outcome_failed);
}

void TranEcho::on_complete(uint32 outcome) {
  if (router_ != nullptr && report_to_ != 0) {
    Qel::SharedPtr<Message> answer(new TrelCtrlMessage);
    auto& control = static_cast<TrelCtrlMessage&>(*answer);
    control.set_message_type(TrelCtrlMessage::type_remote_echo + TrelCtrlMessage::type_response);
    control.set_transaction(uint8(report_transaction_));
    answer->destination = report_to_;
    answer->source = router_->get_this_node_address();
    answer->priority = priority_;
    if (outcome == outcome_success) {
      answer->write_byte(0);
      const int64 elapsed = (time_received_.get_nanoseconds() - time_sent_.get_nanoseconds()) / LgrDate::nsec_per_msec;
      answer->write_uint4(uint32(elapsed < 0 ? 0 : elapsed));
    } else {
      answer->write_byte(outcome == outcome_unreachable ? 1 : 2);
    }
    if (reply_physical_ != 0 && reply_port_ != nullptr) {
      answer->physical_destination = reply_physical_;
      answer->port = reply_port_;
      answer->use_port = true;
    }
    router_->send_message(answer);
  }
  if (Qel::InstanceValidator::is_valid<TranEchoClient>(client_)) client_->on_complete(this, outcome);
  close();
}

}  // namespace Qel::Trellan
