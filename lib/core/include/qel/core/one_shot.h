// The one-shot timer service: a client arms a timer and is called back once,
// on the GUI thread, when its interval has passed. One worker thread sleeps
// until the earliest timer can be due and then posts an event to the service,
// whose delivery fires the due timers. Repeat a timer by arming it again.
#pragma once

#include "qel/core/events.h"
#include "qel/core/threads.h"

#include <atomic>
#include <map>

class OneShot;

class OneShotClient : public Qel::InstanceValidator {
public:
  OneShotClient() = default;
  // Removes every timer of this client from its service.
  ~OneShotClient() override;
  virtual void onOneShotFired(uint32 timer_id) = 0;

private:
  friend class OneShot;
  OneShot* one_shot_ = nullptr;
};

namespace OneShotHelpers {
class event_thread_fired : public Qel::Event {
public:
  static const uint32 event_id;
  explicit event_thread_fired(Qel::EventReceiver* receiver) : Qel::Event(event_id, receiver) {}
};
}  // namespace OneShotHelpers

class OneShot : public Qel::EventReceiver, public Qel::Thread {
public:
  // Starts the worker; returns once it runs.
  OneShot();
  ~OneShot() override;

  // GUI thread. Returns the new timer's id (never 0).
  uint32 arm(OneShotClient* client, uint32 interval_ms);
  // Removes the timer when it exists; always sets the id to 0.
  void disarm(uint32& timer_id);
  // Restarts a pending timer's full interval from now.
  void reset(uint32 timer_id);
  // Milliseconds since the timer was armed or reset; 0xFFFFFFFF when none.
  uint32 elapsed(uint32 timer_id) const;
  bool is_running() const;

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void execute() override;

private:
  struct Timer {
    OneShotClient* client;
    uint32 interval;
    uint32 start_tick;
    uint32 id;
  };
  friend class OneShotClient;
  void remove_client(OneShotClient* client);
  void fire();

  std::map<uint32, Timer> timers_;
  std::atomic<uint32> min_wait_;
  std::atomic<bool> stop_;
  std::atomic<bool> new_timer_;
  Qel::Win32::Condition wake_;
  Qel::Win32::Condition stopped_;
  std::atomic<bool> worker_failed_;
  uint32 last_id_;
};
