// Calls clients back on fixed interval boundaries of wall-clock time
// (base + k * interval), re-checking at least every 10 seconds, skipping
// missed boundaries and re-basing when the clock is set back by more than
// five minutes. Runs on the GUI thread on top of a one-shot timer service.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/core/one_shot.h"
#include "qel/core/shared_ptr.h"

#include <functional>
#include <map>

class SchedulerClient : public Qel::InstanceValidator {
public:
  virtual void onScheduleExpired(uint32 schedule_id) = 0;
  virtual void onScheduleRebased(uint32) {}
};

class Scheduler : public OneShotClient {
public:
  struct Schedule {
    SchedulerClient* client;
    Qel::LgrDate next;
    int64 interval;  // nanoseconds
    Qel::LgrDate base;
  };
  using ClockFunction = std::function<Qel::LgrDate()>;

  // A null service makes the scheduler create its own. The clock defaults
  // to Qel::LgrDate::now.
  explicit Scheduler(Qel::SharedPtr<OneShot> service, ClockFunction clock = {});
  ~Scheduler() override;

  // Throws Qel::MsgExcept for an interval of 0.
  uint32 start(SchedulerClient* client, const Qel::LgrDate& base, uint32 interval_ms,
               bool skip_current = false);
  void cancel(uint32 schedule_id);
  // The zero date for an unknown id.
  Qel::LgrDate next_time(uint32 schedule_id) const;
  bool is_running() const;
  // The wait armed by the last check pass, in milliseconds.
  uint32 get_last_wait_ms() const { return last_wait_ms_; }

  void onOneShotFired(uint32 timer_id) override;

private:
  void check();
  Qel::LgrDate now() const { return clock_ ? clock_() : Qel::LgrDate::now(); }

  std::map<uint32, Qel::SharedPtr<Schedule>> schedules_;
  uint32 timer_id_;
  Qel::SharedPtr<OneShot> service_;
  uint32 last_id_;
  Qel::LgrDate last_check_;
  ClockFunction clock_;
  uint32 last_wait_ms_;
};
