// Reference-counted pointers.
//
// SharedPtr<T> keeps the object, a heap count and a heap critical section
// that guards the count; copies share all three, and the last holder deletes
// the object. UnlockedSharedPtr<T> is the same without the lock, for data
// that stays on one thread. Dereferencing an empty pointer throws
// SharedPtrException<T>.
#pragma once

#include "qel/core/critical_section.h"
#include "qel/core/types.h"

#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Qel {

namespace Detail {
// The readable name of a type ("class Qel::Foo" for a class).
std::string type_display_name(const std::type_info& type, bool is_class);
}  // namespace Detail

template <class T>
class SharedPtrException : public std::exception {
public:
  SharedPtrException() {
    std::string text = "attempt to reference null pointer of type ";
    text += Detail::type_display_name(typeid(T), std::is_class_v<T>);
    length_ = uint32(text.size() < 255 ? text.size() : 255);
    std::memcpy(buffer_, text.data(), length_);
    buffer_[length_] = 0;
  }
  const char* what() const noexcept override { return buffer_; }

private:
  char buffer_[256];
  uint32 length_;
};

namespace Detail {

// A lock type that does nothing, for the unlocked pointer.
struct NoLock {
  void enter() {}
  void leave() {}
};

template <class T, class Lock>
class CountedPtr {
  template <class, class>
  friend class CountedPtr;

public:
  using element_type = T;

  CountedPtr() : object_(nullptr), count_(new int32(1)), lock_(new Lock) {}
  CountedPtr(T* raw) : object_(raw), count_(nullptr), lock_(nullptr) {
    try {
      count_ = new int32(1);
      lock_ = new Lock;
    } catch (...) {
      delete count_;
      delete raw;
      throw;
    }
  }
  CountedPtr(std::nullptr_t) : CountedPtr() {}
  CountedPtr(const CountedPtr& other) { share_from(other); }

  // Shares an object of a related class; a non-null object that is not a T
  // throws std::bad_cast.
  template <class U>
  CountedPtr(const CountedPtr<U, Lock>& other) {
    other.lock_->enter();
    T* converted = convert(other.object_);
    if (converted == nullptr && other.object_ != nullptr) {
      other.lock_->leave();
      throw std::bad_cast();
    }
    object_ = converted;
    count_ = other.count_;
    lock_ = other.lock_;
    ++*count_;
    other.lock_->leave();
  }

  ~CountedPtr() { clear(); }

  CountedPtr& operator=(const CountedPtr& other) {
    if (object_ == other.object_) return *this;
    CountedPtr keep(other);  // other may be owned by our own object
    clear();
    share_from(keep);
    return *this;
  }
  template <class U>
  CountedPtr& operator=(const CountedPtr<U, Lock>& other) {
    CountedPtr converted(other);
    return *this = converted;
  }
  CountedPtr& operator=(T* raw) {
    bind(raw);
    return *this;
  }

  // Owns a new object; other holders of the old one keep it.
  void bind(T* raw) {
    if (raw == object_) return;
    if (lock_ == nullptr) {
      count_ = new int32(1);
      lock_ = new Lock;
      object_ = raw;
      return;
    }
    lock_->enter();
    if (--*count_ > 0) {
      lock_->leave();
      count_ = nullptr;
      lock_ = nullptr;
      object_ = raw;
      count_ = new int32(1);
      lock_ = new Lock;
      return;
    }
    T* old = object_;
    object_ = raw;
    delete old;
    *count_ = 1;
    lock_->leave();
  }

  // Gives up this holder's share; the last holder deletes the object.
  void clear() {
    if (lock_ == nullptr) return;
    Lock* lock = lock_;
    lock->enter();
    if (*count_ > 1) {
      --*count_;
      lock->leave();
    } else {
      delete object_;
      delete count_;
      lock->leave();
      delete lock;
    }
    object_ = nullptr;
    count_ = nullptr;
    lock_ = nullptr;
  }

  T* operator->() const {
    if (object_ == nullptr) throw SharedPtrException<T>();
    return object_;
  }
  T& operator*() const { return *operator->(); }
  T* get_rep() const noexcept { return object_; }
  T* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  bool operator!() const noexcept { return object_ == nullptr; }
  int32 use_count() const {
    if (lock_ == nullptr) return 0;
    lock_->enter();
    const int32 n = *count_;
    lock_->leave();
    return n;
  }

  template <class U>
  bool operator==(const CountedPtr<U, Lock>& other) const noexcept {
    return object_ == other.get_rep();
  }
  bool operator==(std::nullptr_t) const noexcept { return object_ == nullptr; }
  bool operator==(const T* raw) const noexcept { return object_ == raw; }
  template <class U>
  bool operator<(const CountedPtr<U, Lock>& other) const noexcept {
    return object_ < other.get_rep();
  }

private:
  template <class U>
  static T* convert(U* p) {
    if constexpr (std::is_convertible_v<U*, T*>) {
      return p;
    } else {
      return dynamic_cast<T*>(p);
    }
  }

  void share_from(const CountedPtr& other) {
    other.lock_->enter();
    object_ = other.object_;
    count_ = other.count_;
    lock_ = other.lock_;
    ++*count_;
    other.lock_->leave();
  }

  T* object_;
  int32* count_;
  Lock* lock_;
};

}  // namespace Detail

template <class T>
class SharedPtr : public Detail::CountedPtr<T, Win32::Win32CriticalSection> {
  using Base = Detail::CountedPtr<T, Win32::Win32CriticalSection>;

public:
  using Base::Base;
  using Base::operator=;
  SharedPtr() = default;
  SharedPtr(const SharedPtr&) = default;
  SharedPtr& operator=(const SharedPtr&) = default;
};

template <class T>
class UnlockedSharedPtr : public Detail::CountedPtr<T, Detail::NoLock> {
  using Base = Detail::CountedPtr<T, Detail::NoLock>;

public:
  using Base::Base;
  using Base::operator=;
  UnlockedSharedPtr() = default;
  UnlockedSharedPtr(const UnlockedSharedPtr&) = default;
  UnlockedSharedPtr& operator=(const UnlockedSharedPtr&) = default;
};

}  // namespace Qel
