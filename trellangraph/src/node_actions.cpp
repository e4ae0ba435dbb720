#include "trellangraph/node_actions.h"

#include "trellangraph/texts.h"

namespace TrellanGraph {

namespace {

std::string node_text(uint32 id) { return my_node_strings()[id].to_string(); }

// Outcomes 2 to 8 of a reset, a verify and a ping share texts 9 to 15.
std::string node_failure_reason(uint32 outcome) {
  if (outcome >= 2 && outcome <= 8) return node_text(outcome + 7);
  return node_text(16);
}

}  // namespace

std::string reset_outcome_line(uint32 outcome, bool reset) {
  if (outcome == 1) return node_text(reset ? 7 : 17);
  return node_text(reset ? 8 : 18) + node_failure_reason(outcome);
}

std::string ping_failure_reason(uint32 outcome) {
  if (outcome == 9) return node_text(25);
  if (outcome == 10) return node_text(38);
  return node_failure_reason(outcome);
}

std::string log_time_stamp(const Qel::LgrDate& time) {
  StrAsc stamp;
  time.format(stamp, StrAsc("%H:%M:%S.%3"));
  return stamp.to_string();
}

void PingStatistics::reply(uint32 round_trip) {
  ++received;
  if (round_trip > maximum) maximum = round_trip;
  if (round_trip < minimum) minimum = round_trip;
  total += round_trip;
}

std::string PingStatistics::block(uint16 address) const {
  const uint32 sent = received + failed;
  if (sent == 0) return {};
  const uint32 percent = static_cast<uint32>(static_cast<double>(failed) / sent * 100.0 + 0.5);
  const uint32 shown_minimum = received == 0 ? 0 : minimum;
  const uint32 average = received == 0 ? 0 : total / received;
  return node_text(27) + std::to_string(address) + ":\n" + node_text(28) + std::to_string(sent) + ",   " +
         node_text(29) + std::to_string(received) + ",   " + node_text(30) + std::to_string(failed) + " (" +
         std::to_string(percent) + node_text(31) + node_text(32) + node_text(33) + std::to_string(shown_minimum) +
         "ms,   " + node_text(34) + std::to_string(maximum) + "ms,   " + node_text(35) + std::to_string(average) +
         "ms";
}

NodeActions::NodeActions(NodeActionsHost& host, uint16 address)
    : host_(host), address_(address), pinger_(new Mirex::TnRouter::Pinger) {}

NodeActions::~NodeActions() {
  cancel_timer();
  if (pinger_) pinger_->finish();
  if (resetter_) resetter_->finish();
  if (link_holder_) link_holder_->finish();
}

void NodeActions::log(const std::string& text) { host_.add_log_message_at(Qel::LgrDate::now(), text); }

void NodeActions::post_ping_log_at(const Qel::LgrDate& time, const std::string& text) {
  const std::string stamp = host_.add_log_message_at(time, text);
  if (on_ping_log) on_ping_log(stamp, text);
}

void NodeActions::post_ping_log(const std::string& text) { post_ping_log_at(Qel::LgrDate::now(), text); }

// ---- reset and verify ------------------------------------------------------

void NodeActions::reset_node(bool reset) {
  if (resetter_) {
    log(node_text(reset ? 3 : 4));
    return;
  }
  try {
    resetter_ = Qel::SharedPtr<Mirex::TnRouter::RouterResetter>(new Mirex::TnRouter::RouterResetter);
    reset_flag_ = reset;
    resetter_->set_address(address_);
    resetter_->set_router_name(host_.get_router_name());
    resetter_->set_reset_flag(reset);
    start_resetter(*resetter_);
  } catch (const std::exception& e) {
    log(node_text(reset ? 1 : 2) + e.what());
    resetter_.clear();
  }
}

void NodeActions::on_complete(Mirex::TnRouter::RouterResetter*, uint32 outcome) {
  log(reset_outcome_line(outcome, reset_flag_));
  resetter_.clear();
}

// ---- ping series -----------------------------------------------------------

bool NodeActions::start_pinging(uint32 count, uint16 packet_size, uint32 delay_ms, bool maintain_connection,
                                uint16 relay_address) {
  if (pinging_) {
    post_ping_log(node_text(5));
    return false;
  }
  try {
    count_ = count;
    delay_ = delay_ms;
    maintain_connection_ = maintain_connection;
    pinger_->set_address(address_);
    pinger_->set_router_name(host_.get_router_name());
    pinger_->set_packet_size(packet_size);
    pinger_->set_relay_address(relay_address);
    pinging_ = true;
    if (maintain_connection)
      hold_link();
    else
      start_pinger();
  } catch (const std::exception& e) {
    post_ping_log(node_text(6) + e.what());
    finish_pinging();
  }
  return pinging_;
}

void NodeActions::start_pinger() { pinger_->start(this, host_.get_session_client()); }

void NodeActions::start_resetter(Mirex::TnRouter::RouterResetter& resetter) {
  resetter.start(this, host_.get_session_client());
}

void NodeActions::start_link_holder(Mirex::TnRouter::CommResourceManager& holder) {
  holder.start(this, host_.get_session_client());
}

void NodeActions::restart_pinger_or_finish() {
  try {
    start_pinger();
  } catch (const std::exception& e) {
    post_ping_log(node_text(26) + e.what());
    finish_pinging();
  }
}

void NodeActions::hold_link() {
  try {
    link_holder_ = std::make_unique<Mirex::TnRouter::CommResourceManager>();
    link_holder_->set_router_name(host_.get_router_name());
    link_holder_->set_address(address_);
    link_holder_->set_option(1);
    waiting_for_hold_ = true;
    start_link_holder(*link_holder_);
  } catch (const std::exception&) {
    waiting_for_hold_ = false;
    log(node_text(37));
    restart_pinger_or_finish();
  }
}

void NodeActions::release_link() {
  waiting_for_hold_ = false;
  if (!link_holder_) return;
  link_holder_->finish();
  link_holder_.reset();
}

void NodeActions::on_started(Mirex::TnRouter::CommResourceManager*) {
  log(node_text(36));
  if (!waiting_for_hold_) return;
  waiting_for_hold_ = false;
  restart_pinger_or_finish();
}

void NodeActions::on_failure(Mirex::TnRouter::CommResourceManager*, uint32) {
  log(node_text(37));
  // A hold the server ends later leaves the running pings alone.
  if (!waiting_for_hold_) return;
  waiting_for_hold_ = false;
  restart_pinger_or_finish();
}

void NodeActions::on_complete(Mirex::TnRouter::Pinger*, uint32 outcome, uint32 round_trip_msec, uint16 packet_size) {
  std::string line;
  if (outcome == 1) {
    stats_.reply(round_trip_msec);
    line = node_text(21) + std::to_string(address_) + node_text(22) + std::to_string(packet_size) + node_text(23) +
           std::to_string(round_trip_msec) + node_text(24);
  } else {
    ++stats_.failed;
    line = node_text(19) + std::to_string(address_) + node_text(20) + ping_failure_reason(outcome);
  }
  post_ping_log_at(Qel::LgrDate::now(), line);
  if (stats_.received + stats_.failed < count_) {
    cancel_timer();
    timer_ = qel::platform::main_loop().schedule(delay_, [this] {
      timer_ = 0;
      on_timer();
    });
  } else {
    finish_pinging();
  }
}

void NodeActions::on_timer() {
  if (!pinging_) return;
  pinger_->finish();
  restart_pinger_or_finish();
}

void NodeActions::cancel_timer() {
  if (timer_ != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(timer_);
  timer_ = 0;
}

void NodeActions::stop_pinging() {
  release_link();
  pinger_->finish();
  finish_pinging();
}

void NodeActions::finish_pinging() {
  const std::string block = stats_.block(address_);
  if (!block.empty()) post_ping_log(block);
  pinging_ = false;
  count_ = 0;
  delay_ = 0;
  stats_ = PingStatistics{};
  cancel_timer();
  pinger_->finish();
  release_link();
  if (on_pinging_finished) on_pinging_finished();
}

}  // namespace TrellanGraph
