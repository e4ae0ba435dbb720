// The node's transactions: numbering, the table, closing, and the
// transaction focus that lets one of them use the network at a time.
#include "qel/core/exceptions.h"
#include "log_text.h"
#include "qel/core/process.h"
#include "qel/trellan/router.h"
#include "qel/trellan/transaction.h"

#include <algorithm>

namespace Qel::Trellan {

namespace {

StrAsc describe(const TrellanTran& transaction, bool with_number) {
  std::string text = transaction.format_text();
  if (with_number) text += log_separator + std::to_string(transaction.get_transaction_number());
  return StrAsc(text.c_str());
}
}  // namespace

uint8 Router::new_transaction_number(uint16 destination) {
  const uint8 last = last_transaction_number_;
  uint32 candidate = last;
  for (int tries = 0; tries < 255; ++tries) {
    candidate = candidate >= 255 ? 1 : candidate + 1;
    if (candidate == last) break;
    if (transactions_.count(key_of(uint8(candidate), destination)) == 0) {
      last_transaction_number_ = uint8(candidate);
      return uint8(candidate);
    }
  }
  log_debug_report();
  throw Qel::MsgExcept("no available transaction numbers");
}

uint8 Router::open_transaction(const tran_handle& transaction) {
  if (shutting_down_) return 0;
  const uint8 number = new_transaction_number(transaction->get_destination());
  transactions_[key_of(number, transaction->get_destination())] = transaction;
  transaction->set_transaction_number(number);
  transaction->on_opened();
  return number;
}

bool Router::find_transaction(tran_handle& out, uint16 destination, uint8 number) const {
  auto found = transactions_.find(key_of(number, destination));
  if (found != transactions_.end() && !found->second->is_closing()) {
    out = found->second;
    return true;
  }
  out = nullptr;
  return false;
}

void Router::close_transaction(uint16 destination, uint8 number) {
  log_debug("Qel::Trellan::Router", "entering close_transaction");
  if (shutting_down_) return;
  release_transaction_focus(destination, number);
  auto found = transactions_.find(key_of(number, destination));
  if (found != transactions_.end()) {
    tran_handle transaction = found->second;
    transactions_.erase(found);
    transaction->release_messages();
    if (transaction->get_report_handle() != -1) end_report(transaction->get_report_handle());
    on_transaction_closed(transaction.get());
    if (control_.get() == transaction.get()) {
      control_ = nullptr;
      check_neighbours();
    } else if (control_ && control_->depends_on(transaction.get())) {
      close_transaction(control_->get_destination(), control_->get_transaction_number());
    }
    const route_type* route = route_of(destination);
    if (route != nullptr && !transaction->keeps_link() &&
        route->port->session_is_open(this_node_address_, destination)) {
      bool others = false;
      for (const auto& [key, t] : transactions_)
        if (t->get_destination() == destination) others = true;
      if (!others) open_transaction(tran_handle(new RouterHelpers::TerminateTran(this, timer_, destination)));
    }
  }
  log_debug("Qel::Trellan::Router", "leaving close_transaction");
}

uint8 Router::reassign_transaction_id(uint16 destination, uint8 number) {
  if (shutting_down_) return 0;
  auto found = transactions_.find(key_of(number, destination));
  if (found == transactions_.end())
    throw Qel::MsgExcept("Qel::Trellan::Router::reassign_transaction_id -- invalid id");
  tran_handle transaction = found->second;
  transactions_.erase(found);
  uint8 renumbered;
  try {
    renumbered = new_transaction_number(destination);
  } catch (...) {
    transactions_[key_of(number, destination)] = transaction;
    throw;
  }
  transaction->set_transaction_number(renumbered);
  transactions_[key_of(renumbered, destination)] = transaction;
  return renumbered;
}

void Router::request_transaction_focus(uint16 destination, uint8 number) {
  if (shutting_down_) return;
  auto found = transactions_.find(key_of(number, destination));
  if (found == transactions_.end()) {
    start_next_focus();
    return;
  }
  tran_handle transaction = found->second;
  log_debug("Request Transaction Focus", describe(*transaction, true));
  auto position = focus_requests_.end();
  while (position != focus_requests_.begin() && (*std::prev(position))->get_priority() < transaction->get_priority())
    --position;
  focus_requests_.insert(position, transaction);
  const route_type* route = route_of(destination);
  if (route != nullptr && route->port->is_dialed_link() && !route->port->link_is_active()) {
    for (auto& [a, neighbour] : neighbours_) {
      if (neighbour->port != route->port || neighbour->hello_count != 0) continue;
      neighbour->hello_count = 1;
      neighbour->hello_base = get_tick_count();
      neighbour->hello_delay = 60000;
    }
  }
  if (current_focus_) log_debug("Current Focus", describe(*current_focus_, false));
  start_next_focus();
}

void Router::release_transaction_focus(uint16 destination, uint8 number) {
  if (shutting_down_) return;
  if (current_focus_ && current_focus_->get_destination() == destination &&
      current_focus_->get_transaction_number() == number) {
    log_debug("Release Transaction Focus", describe(*current_focus_, true));
    current_focus_ = nullptr;
    if (control_ && control_->get_destination() == destination && control_->get_transaction_number() == number) {
      control_ = nullptr;
      check_neighbours();
    }
  } else {
    for (auto it = focus_requests_.begin(); it != focus_requests_.end(); ++it) {
      if ((*it)->get_destination() == destination && (*it)->get_transaction_number() == number) {
        focus_requests_.erase(it);
        break;
      }
    }
  }
  start_next_focus();
}

void Router::end_transaction(uint16 destination, uint8 number) {
  if (shutting_down_) return;
  auto found = transactions_.find(key_of(number, destination));
  if (found == transactions_.end()) return;
  tran_handle transaction = found->second;
  transaction->release_focus();
}

void Router::drop_transactions(uint16 destination) {
  if (current_focus_ && current_focus_->get_destination() == destination) {
    log_debug("Release Transaction Focus", describe(*current_focus_, true));
    current_focus_ = nullptr;
  }
  if (control_ && control_->get_destination() == destination) {
    log_debug("Release Transaction Focus", describe(*control_, true));
    control_ = nullptr;
  }
  for (auto it = focus_requests_.begin(); it != focus_requests_.end();) {
    if ((*it)->get_destination() == destination) {
      log_debug("Release Transaction Focus Request", describe(**it, true));
      it = focus_requests_.erase(it);
    } else {
      ++it;
    }
  }
  std::vector<uint32> keys;
  for (const auto& [key, transaction] : transactions_)
    if (transaction->get_destination() == destination) keys.push_back(key);
  for (uint32 key : keys) {
    tran_handle transaction = transactions_[key];
    log_debug("Close Transaction", describe(*transaction, true));
    if (transaction->get_report_handle() != -1) end_report(transaction->get_report_handle());
    transactions_.erase(key);
  }
  check_neighbours();
  start_next_focus();
}

void Router::start_next_focus() {
  if (current_focus_ || handling_delivery_failure_) return;
  tran_handle chosen;
  for (auto it = focus_requests_.begin(); it != focus_requests_.end(); ++it) {
    const tran_handle& t = *it;
    if (t->is_closing()) continue;
    const route_type* route = route_of(t->get_destination());
    if (route == nullptr || !Qel::InstanceValidator::is_valid<PortBase>(route->port)) continue;
    if (route->port->session_is_open(this_node_address_, t->get_destination()) && route->port->is_ready()) {
      chosen = t;
      break;
    }
  }
  if (!chosen) {
    while (!focus_requests_.empty() && focus_requests_.front()->is_closing()) focus_requests_.pop_front();
    if (focus_requests_.empty()) return;
    chosen = focus_requests_.front();
  }
  auto leave_queue = [&] {
    current_focus_ = chosen;
    focus_requests_.remove_if([&](const tran_handle& t) { return t.get() == chosen.get(); });
  };
  const route_type* route = route_of(chosen->get_destination());
  if (route == nullptr || control_ || chosen->is_neighbour_exchange() || chosen->keeps_link()) {
    leave_queue();
  } else {
    neighbour_handle neighbour = find_neighbour(route->neighbour);
    if (!neighbour) {
      neighbour = new RouterHelpers::neighbour_type(route->port, route->port->get_hop_metric().get_code(),
                                                    route->neighbour);
      neighbours_[route->neighbour] = neighbour;
    }
    if (neighbour->hello_count == 0 || chosen->get_hello_done()) {
      leave_queue();
    } else {
      tran_handle hello(new RouterHelpers::HelloTran(this, timer_, neighbour, true, chosen.get()));
      chosen->set_hello_done(true);
      open_control(hello);
      current_focus_ = hello;
      for (auto& [a, record] : routers_) {
        const route_type* r = route_of(a);
        if (r == nullptr || r->neighbour != neighbour->address) continue;
        record->get_list = record->send_full_list = true;
        record->responsive = false;
        record->last_exchange = 0;
      }
    }
  }
  if (current_focus_) {
    tran_handle focus = current_focus_;
    log_debug("Transaction focus start", describe(*focus, true));
    focus->on_focus_start();
  }
}

void Router::check_focus() {
  if (!current_focus_) return;
  tran_handle focus = current_focus_;
  const bool in_table = transactions_.count(key_of(focus->get_transaction_number(), focus->get_destination())) != 0;
  const bool routed = route_of(focus->get_destination()) != nullptr;
  if (focus->is_active() && in_table && (focus->is_neighbour_exchange() || routed)) return;
  log_debug("Qel::Trellan::Router::onOneShotFired", "current focus invalid");
  const bool only_route = focus->is_active() && in_table && !routed;
  current_focus_ = nullptr;
  focus->on_failure(only_route ? failure_unreachable : failure_timed_out);
}

}  // namespace Qel::Trellan
