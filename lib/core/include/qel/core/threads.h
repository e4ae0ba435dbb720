// Worker threads and the condition on which threads sleep and wake each other.
#pragma once

#include "qel/core/types.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Qel {
namespace Win32 {

// An event object: set, reset, wait. With automatic reset one successful
// wait consumes the signal.
class Condition {
public:
  static constexpr uint32 infinite = 0xFFFFFFFFu;

  // The name is accepted for compatibility; conditions are process-local.
  Condition(const char* name = nullptr, bool initially_set = false, bool manual_reset = true);
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;
  virtual ~Condition() = default;

  void set();
  void reset();
  // True when signalled within the time-out (milliseconds).
  bool wait(uint32 timeout_ms = infinite);

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_;
  const bool manual_reset_;
};

// A thread whose body is execute(). start returns once the body is about to
// run; a standard exception escaping the body is traced and ends the thread.
class Win32Thread {
public:
  Win32Thread();
  Win32Thread(const Win32Thread&) = delete;
  Win32Thread& operator=(const Win32Thread&) = delete;
  virtual ~Win32Thread();

  virtual void start();
  // Waits until the body has returned; at once when it is not running.
  virtual void wait_for_end();
  virtual void on_hook() {}

  bool is_thread_running() const;
  uint64 get_thread_id() const;

protected:
  virtual void execute() = 0;

private:
  void entry();

  mutable std::mutex state_lock_;
  uint64 thread_id_;
  bool running_;
  Condition started_;
  Condition ended_;
  std::thread thread_;
};

}  // namespace Win32

class Thread : public Win32::Win32Thread {};

}  // namespace Qel
