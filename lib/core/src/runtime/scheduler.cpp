#include "qel/core/scheduler.h"

#include "qel/core/exceptions.h"

#include <vector>

namespace {
constexpr int64 nsec_per_ms = 1000000;
constexpr int64 clock_set_back_limit = int64(300) * 1000000000;
constexpr uint32 longest_wait_ms = 10000;
constexpr uint32 first_check_ms = 10;
}  // namespace

Scheduler::Scheduler(Qel::SharedPtr<OneShot> service, ClockFunction clock)
    : timer_id_(0),
      service_(service),
      last_id_(0),
      last_check_(0),
      clock_(std::move(clock)),
      last_wait_ms_(0) {
  if (!service_) service_.bind(new OneShot);
}

Scheduler::~Scheduler() {
  if (service_ && timer_id_ != 0) service_->disarm(timer_id_);
  service_.clear();
  schedules_.clear();
}

uint32 Scheduler::start(SchedulerClient* client, const Qel::LgrDate& base, uint32 interval_ms,
                        bool skip_current) {
  if (interval_ms == 0) throw Qel::MsgExcept("Schedule started with an invalid interval");
  const int64 interval = int64(interval_ms) * nsec_per_ms;
  int64 next = base.get_nanoseconds();
  const int64 current = now().get_nanoseconds();
  if (current > next) {
    const int64 k = ((current - next) / nsec_per_ms) / int64(interval_ms);
    next += k * interval;
    if (skip_current) next += interval;
  }
  uint32 id = last_id_;
  do {
    id = id == 0xFFFFFFFFu ? 1 : id + 1;
  } while (schedules_.count(id) != 0);
  last_id_ = id;
  schedules_[id] = Qel::SharedPtr<Schedule>(new Schedule{client, next, interval, base});
  if (timer_id_ != 0) service_->disarm(timer_id_);
  timer_id_ = service_->arm(this, first_check_ms);
  last_wait_ms_ = first_check_ms;
  return id;
}

void Scheduler::cancel(uint32 schedule_id) {
  schedules_.erase(schedule_id);
  check();
}

Qel::LgrDate Scheduler::next_time(uint32 schedule_id) const {
  auto found = schedules_.find(schedule_id);
  if (found == schedules_.end()) return Qel::LgrDate(0);
  return found->second->next;
}

bool Scheduler::is_running() const {
  return service_->is_running() && (schedules_.empty() || timer_id_ != 0);
}

void Scheduler::onOneShotFired(uint32 timer_id) {
  if (timer_id == timer_id_) timer_id_ = 0;
  check();
}

void Scheduler::check() {
  if (timer_id_ != 0) service_->disarm(timer_id_);
  const int64 current = now().get_nanoseconds();
  if (last_check_.get_nanoseconds() - current > clock_set_back_limit) {
    const auto snapshot = schedules_;
    for (const auto& [id, schedule] : snapshot) {
      if (!Qel::InstanceValidator::is_valid<SchedulerClient>(schedule->client)) continue;
      const int64 base = schedule->base.get_nanoseconds();
      // Rounded down, so that the boundary is the first after now also when
      // now lies before the base.
      const int64 q = Qel::floor_divide(current - base, schedule->interval).quotient;
      schedule->next = base + schedule->interval * (q + 1);
      schedule->client->onScheduleRebased(id);
    }
  }
  last_check_ = current;
  uint32 wait = longest_wait_ms;
  const auto snapshot = schedules_;
  for (const auto& [id, schedule] : snapshot) {
    int64 next = schedule->next.get_nanoseconds();
    if (current >= next) {
      next += schedule->interval * ((current - next) / schedule->interval + 1);
      schedule->next = next;
      if (Qel::InstanceValidator::is_valid<SchedulerClient>(schedule->client))
        schedule->client->onScheduleExpired(id);
      else
        schedules_.erase(id);
    }
    const int64 remaining = (next - current) / nsec_per_ms;
    if (remaining < int64(wait)) wait = uint32(remaining);
  }
  timer_id_ = service_->arm(this, wait);
  last_wait_ms_ = wait;
}
