// A recursive lock object and its scoped lock.
#pragma once

#include <mutex>

namespace Qel::Win32 {

// A critical section: the owning thread may enter it again.
class Win32CriticalSection {
public:
  Win32CriticalSection() = default;
  Win32CriticalSection(const Win32CriticalSection&) = delete;
  Win32CriticalSection& operator=(const Win32CriticalSection&) = delete;
  virtual ~Win32CriticalSection() = default;

  void enter() { mutex_.lock(); }
  void leave() { mutex_.unlock(); }
  bool try_enter() { return mutex_.try_lock(); }
  // Names that let std::lock_guard and std::unique_lock hold it.
  void lock() { enter(); }
  void unlock() { leave(); }
  bool try_lock() { return try_enter(); }

private:
  std::recursive_mutex mutex_;
};

// Enters a critical section for its life (or until unlock).
class CriticalSectionLock {
public:
  explicit CriticalSectionLock(Win32CriticalSection& section, void* data = nullptr)
      : held_(false), data_(data), section_(&section) {
    section_->enter();
    held_ = true;
  }
  explicit CriticalSectionLock(Win32CriticalSection* section, void* data = nullptr)
      : CriticalSectionLock(*section, data) {}
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
  ~CriticalSectionLock() { unlock(); }

  void unlock() {
    if (held_) {
      held_ = false;
      section_->leave();
    }
  }
  bool is_held() const { return held_; }
  void* data() const { return data_; }

private:
  bool held_;
  void* data_;
  Win32CriticalSection* section_;
};

}  // namespace Qel::Win32
