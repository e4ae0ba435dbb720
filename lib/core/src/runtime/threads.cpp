#include "qel/core/threads.h"

#include "qel/core/exceptions.h"
#include "qel/core/report.h"
#include "qel/core/shared_ptr.h"

#include <chrono>
#include <exception>
#include <functional>
#include <system_error>
#include <typeinfo>

namespace Qel::Win32 {

Condition::Condition(const char*, bool initially_set, bool manual_reset)
    : signalled_(initially_set), manual_reset_(manual_reset) {}

void Condition::set() {
  std::lock_guard<std::mutex> guard(mutex_);
  signalled_ = true;
  changed_.notify_all();
}

void Condition::reset() {
  std::lock_guard<std::mutex> guard(mutex_);
  signalled_ = false;
}

bool Condition::wait(uint32 timeout_ms) {
  std::unique_lock<std::mutex> guard(mutex_);
  if (timeout_ms == infinite) {
    changed_.wait(guard, [this] { return signalled_; });
  } else if (!changed_.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                [this] { return signalled_; })) {
    return false;
  }
  if (!manual_reset_) signalled_ = false;
  return true;
}

Win32Thread::Win32Thread() : thread_id_(0), running_(false) {}

Win32Thread::~Win32Thread() { Win32Thread::wait_for_end(); }

void Win32Thread::start() {
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    if (running_) return;
  }
  if (thread_.joinable()) thread_.join();  // an earlier run that has ended
  started_.reset();
  ended_.reset();
  try {
    thread_ = std::thread(&Win32Thread::entry, this);
  } catch (const std::system_error& error) {
    std::string text = Detail::type_display_name(typeid(*this), true);
    text += message_separator;
    text += "thread start failed";
    throw OsException(uint32(error.code().value()), text.c_str());
  }
  started_.wait();
}

void Win32Thread::entry() {
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    thread_id_ = uint64(std::hash<std::thread::id>()(std::this_thread::get_id()));
    if (thread_id_ == 0) thread_id_ = 1;
    running_ = true;
  }
  started_.set();
  try {
    execute();
  } catch (const std::exception& error) {
    trace("Uncaught thread exception: %s", error.what());
  }
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    thread_id_ = 0;
    running_ = false;
  }
  ended_.set();
}

void Win32Thread::wait_for_end() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) return;  // never from the body
  ended_.wait();
  thread_.join();
}

bool Win32Thread::is_thread_running() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return running_;
}

uint64 Win32Thread::get_thread_id() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return thread_id_;
}

}  // namespace Qel::Win32
