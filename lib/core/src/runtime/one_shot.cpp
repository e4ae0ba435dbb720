#include "qel/core/one_shot.h"

#include "qel/core/process.h"

#include <exception>
#include <vector>

namespace {
constexpr uint32 handshake_ms = 100;
constexpr uint32 longest_sleep_ms = 60000;
constexpr uint32 short_wait_ms = 10;
}  // namespace

const uint32 OneShotHelpers::event_thread_fired::event_id =
    Qel::Event::register_type("OneShot::event_thread_fired");

OneShotClient::~OneShotClient() {
  if (Qel::InstanceValidator::is_valid<OneShot>(one_shot_)) one_shot_->remove_client(this);
}

OneShot::OneShot()
    : min_wait_(0),
      stop_(false),
      new_timer_(false),
      wake_(nullptr, false, false),
      stopped_(nullptr, false, false),
      worker_failed_(false),
      last_id_(0) {
  start();
}

OneShot::~OneShot() {
  stop_ = true;
  wake_.set();
  if (!worker_failed_) stopped_.wait();
  wait_for_end();
  timers_.clear();
}

uint32 OneShot::arm(OneShotClient* client, uint32 interval_ms) {
  uint32 id = last_id_;
  do {
    id = id == 0xFFFFFFFFu ? 1 : id + 1;
  } while (timers_.count(id) != 0);
  last_id_ = id;
  client->one_shot_ = this;
  timers_[id] = Timer{client, interval_ms, Qel::get_tick_count(), id};
  if (!new_timer_.exchange(true)) wake_.set();
  return id;
}

void OneShot::disarm(uint32& timer_id) {
  timers_.erase(timer_id);
  timer_id = 0;
}

void OneShot::reset(uint32 timer_id) {
  auto found = timers_.find(timer_id);
  if (found != timers_.end()) found->second.start_tick = Qel::get_tick_count();
}

uint32 OneShot::elapsed(uint32 timer_id) const {
  auto found = timers_.find(timer_id);
  if (found == timers_.end()) return 0xFFFFFFFFu;
  return Qel::elapsed_ticks(found->second.start_tick);
}

bool OneShot::is_running() const {
  return !worker_failed_ && is_thread_running() && min_wait_ <= longest_sleep_ms;
}

void OneShot::remove_client(OneShotClient* client) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second.client == client)
      it = timers_.erase(it);
    else
      ++it;
  }
}

void OneShot::execute() {
  try {
    while (!stop_) {
      if (worker_failed_) return;
      wake_.wait(handshake_ms);
      if (stop_) break;
      const uint32 wait = min_wait_;
      if (!new_timer_ && wait > short_wait_ms) wake_.wait(wait);
      if (stop_) break;
      (new OneShotHelpers::event_thread_fired(this))->post(true);
    }
  } catch (const std::exception&) {
    worker_failed_ = true;
    if (stop_) stopped_.set();
    return;
  }
  stopped_.set();
}

void OneShot::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (event->get_type() != OneShotHelpers::event_thread_fired::event_id) return;
  fire();
}

void OneShot::fire() {
  uint32 wait = longest_sleep_ms;
  new_timer_ = false;
  std::vector<Timer> expired;
  const uint32 now = Qel::get_tick_count();
  for (auto it = timers_.begin(); it != timers_.end();) {
    const uint32 elapsed = Qel::elapsed_ticks(it->second.start_tick, now);
    if (elapsed < it->second.interval) {
      const uint32 remaining = it->second.interval - elapsed;
      if (remaining < wait) wait = remaining;
      ++it;
    } else {
      expired.push_back(it->second);
      it = timers_.erase(it);
    }
  }
  min_wait_ = wait;
  wake_.set();
  for (const Timer& timer : expired) {
    if (Qel::InstanceValidator::is_valid<OneShotClient>(timer.client))
      timer.client->onOneShotFired(timer.id);
  }
}
