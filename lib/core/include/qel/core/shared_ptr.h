// Reference-counted pointers.
//
// SharedPtr<T> keeps the object and a heap count that copies share; the
// count changes atomically, so pointers to one object may be copied and
// released on different threads, and the last holder deletes the object.
// UnlockedSharedPtr<T> keeps a plain count, for data that stays on one
// thread. Dereferencing an empty pointer throws
// SharedPtrException<T>.
#pragma once

#include "qel/core/critical_section.h"
#include "qel/core/types.h"

#include <atomic>
#include <cstring>
#include <cstddef>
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

// The count of a pointer shared between threads: one heap block whose
// changes are atomic, so copying and releasing take no lock.
struct AtomicCount {
  std::atomic<int32> value;
  // The count lies in the same block as its object (placed there by whoever
  // made the object) and goes with it instead of being deleted on its own.
  bool beside_object = false;
  explicit AtomicCount(int32 n) noexcept : value(n) {}
  AtomicCount(int32 n, bool beside) noexcept : value(n), beside_object(beside) {}
  void add() noexcept { value.fetch_add(1, std::memory_order_relaxed); }
  // Takes one holder away; returns the number of holders before.
  int32 drop() noexcept { return value.fetch_sub(1, std::memory_order_acq_rel); }
  void reset() noexcept { value.store(1, std::memory_order_relaxed); }
  int32 get() const noexcept { return value.load(std::memory_order_acquire); }
};

// The count of a pointer whose holders all live on one thread.
struct PlainCount {
  int32 value;
  bool beside_object = false;
  explicit PlainCount(int32 n) noexcept : value(n) {}
  PlainCount(int32 n, bool beside) noexcept : value(n), beside_object(beside) {}
  void add() noexcept { ++value; }
  int32 drop() noexcept { return value--; }
  void reset() noexcept { value = 1; }
  int32 get() const noexcept { return value; }
};

template <class T, class Count>
class CountedPtr {
  template <class, class>
  friend class CountedPtr;

public:
  using element_type = T;

  CountedPtr() : object_(nullptr), count_(new Count(1)) {}
  CountedPtr(T* raw) : object_(raw), count_(nullptr) {
    try {
      count_ = new Count(1);
    } catch (...) {
      delete raw;
      throw;
    }
  }
  CountedPtr(std::nullptr_t) : CountedPtr() {}
  // Owns a new object whose count its maker placed beside it, in the same
  // block (constructed with one holder and beside_object set): one block
  // instead of two. The count goes when the object is deleted.
  CountedPtr(T* raw, Count* count_beside) noexcept : object_(raw), count_(count_beside) {}
  CountedPtr(const CountedPtr& other) noexcept { share_from(other); }

  // Shares an object of a related class; a non-null object that is not a T
  // throws std::bad_cast.
  template <class U>
  CountedPtr(const CountedPtr<U, Count>& other) {
    T* converted = convert(other.object_);
    if (converted == nullptr && other.object_ != nullptr) throw std::bad_cast();
    object_ = converted;
    count_ = other.count_;
    if (count_ != nullptr) count_->add();
  }

  ~CountedPtr() { clear(); }

  CountedPtr& operator=(const CountedPtr& other) {
    if (object_ == other.object_) return *this;
    CountedPtr keep(other);  // other may be owned by our own object
    clear();
    object_ = keep.object_;
    count_ = keep.count_;
    keep.object_ = nullptr;  // the share taken by keep passes to us
    keep.count_ = nullptr;
    return *this;
  }
  template <class U>
  CountedPtr& operator=(const CountedPtr<U, Count>& other) {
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
    if (count_ == nullptr) {
      count_ = new Count(1);
      object_ = raw;
      return;
    }
    if (count_->drop() > 1) {
      // The others keep the old object and count; this pointer starts anew.
      count_ = nullptr;
      object_ = raw;
      count_ = new Count(1);
      return;
    }
    T* old = object_;
    if (count_->beside_object) {
      // the count goes with the old object
      Count* fresh = new Count(1);
      object_ = raw;
      count_ = fresh;
      delete old;
      return;
    }
    object_ = raw;
    count_->reset();
    delete old;
  }

  // Gives up this holder's share; the last holder deletes the object.
  void clear() {
    Count* count = count_;
    if (count == nullptr) return;
    T* object = object_;
    object_ = nullptr;
    count_ = nullptr;
    // A count of 1 is this holder alone: nobody else can change it, so the
    // last holder needs no atomic step.
    if (count->get() <= 1 || count->drop() <= 1) {
      if (count->beside_object) {
        delete object;  // the count goes with it
      } else {
        delete object;
        delete count;
      }
    }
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
  int32 use_count() const { return count_ == nullptr ? 0 : count_->get(); }

  template <class U>
  bool operator==(const CountedPtr<U, Count>& other) const noexcept {
    return object_ == other.get_rep();
  }
  bool operator==(std::nullptr_t) const noexcept { return object_ == nullptr; }
  bool operator==(const T* raw) const noexcept { return object_ == raw; }
  template <class U>
  bool operator<(const CountedPtr<U, Count>& other) const noexcept {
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

  void share_from(const CountedPtr& other) noexcept {
    object_ = other.object_;
    count_ = other.count_;
    if (count_ != nullptr) count_->add();
  }

  T* object_;
  Count* count_;
};

}  // namespace Detail

template <class T>
class SharedPtr : public Detail::CountedPtr<T, Detail::AtomicCount> {
  using Base = Detail::CountedPtr<T, Detail::AtomicCount>;

public:
  using Base::Base;
  using Base::operator=;
  SharedPtr() = default;
  SharedPtr(const SharedPtr&) = default;
  SharedPtr& operator=(const SharedPtr&) = default;
};

template <class T>
class UnlockedSharedPtr : public Detail::CountedPtr<T, Detail::PlainCount> {
  using Base = Detail::CountedPtr<T, Detail::PlainCount>;

public:
  using Base::Base;
  using Base::operator=;
  UnlockedSharedPtr() = default;
  UnlockedSharedPtr(const UnlockedSharedPtr&) = default;
  UnlockedSharedPtr& operator=(const UnlockedSharedPtr&) = default;
};

}  // namespace Qel
