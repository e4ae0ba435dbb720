// Growable arrays and the library's text and byte strings.
//
// DynBuff<T> keeps up to 16 elements inline and grows on the heap (at least
// doubling). TermStr<T> keeps a NUL behind the last element. StrAsc holds
// 8-bit text (UTF-8 by convention), StrUni UTF-16 text in char16_t units,
// StrBin bytes. Equality and ordering of StrAsc and StrUni ignore case.
#pragma once

#include "qel/core/types.h"
#include "qel/platform/codepage.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iosfwd>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Qel {

// The allocation failure of the growable buffers ("bad allocation").
class BadAllocation : public std::bad_alloc {
public:
  const char* what() const noexcept override { return "bad allocation"; }
};

// Case-blind comparison of UTF-8 and UTF-16 text: the one rule of the tools
// (and of StrAsc and StrUni), independent of the locale; see
// qel/platform/codepage.h. A tool never folds case itself.
using qel::platform::codepage::compare_ignoring_case;
using qel::platform::codepage::contains_ignoring_case;
using qel::platform::codepage::ends_with_ignoring_case;
using qel::platform::codepage::fold_case;
using qel::platform::codepage::same_ignoring_case;
using qel::platform::codepage::starts_with_ignoring_case;

}  // namespace Qel

template <class T>
class DynBuff {
public:
  static constexpr uint32 inline_count = 16;

  DynBuff() noexcept { reset_inline(); }
  DynBuff(const T* data, uint32 count) {
    reset_inline();
    if (data != nullptr && count != 0) append(data, count);
  }
  DynBuff(const DynBuff& other) {
    reset_inline();
    if (other.length_ != 0) append(other.storage_, other.length_);
  }
  DynBuff(DynBuff&& other) noexcept {
    reset_inline();
    take(other);
  }
  virtual ~DynBuff() { release(); }

  DynBuff& operator=(const DynBuff& other) {
    if (this != &other) assign_elements(other.storage_, other.length_);
    return *this;
  }
  DynBuff& operator=(DynBuff&& other) noexcept {
    if (this != &other) {
      release();
      reset_inline();
      take(other);
      on_changed();
    }
    return *this;
  }

  // Makes room for n more elements behind the last one plus the extra slots.
  void reserve(uint32 n) {
    if (n == 0) return;
    const uint64 extra = extra_slots();
    if (uint64(room()) >= uint64(length_) + n + extra) return;
    uint64 growth = room();
    if (uint64(n) + extra > growth) growth = uint64(n) + extra;
    const uint64 new_capacity = uint64(room()) + growth;
    if (new_capacity * sizeof(T) > 0xFFFFFFFFull) throw Qel::BadAllocation();
    T* fresh = new (std::nothrow) T[std::size_t(new_capacity)];
    if (fresh == nullptr) throw Qel::BadAllocation();
    copy_elements(fresh, storage_, length_);
    release();
    storage_ = fresh;
    capacity_ = uint32(new_capacity);
    on_changed();
  }

  DynBuff& append(const T* data, uint32 count) {
    if (count == 0 || data == nullptr) return *this;
    if (aliases(data)) {
      // The source lies in our own storage, which reserve may move.
      const std::size_t offset = std::size_t(data - storage_);
      reserve(count);
      data = storage_ + offset;
    } else {
      reserve(count);
    }
    copy_elements(storage_ + length_, data, count);
    length_ += count;
    on_changed();
    return *this;
  }
  DynBuff& append(T element) {
    if (uint64(length_) + 1 + extra_slots() > room()) reserve(1);
    storage_[length_++] = element;
    on_changed();
    return *this;
  }

  // Replaces the contents by count elements of data.
  void assign_elements(const T* data, uint32 count) {
    if (data != nullptr && data == storage_ && count == length_) return;
    if (data == nullptr || count == 0) {
      length_ = 0;
      on_changed();
      return;
    }
    if (aliases(data)) {
      const std::size_t offset = std::size_t(data - storage_);
      copy_elements(storage_, storage_ + offset, count);
    } else {
      if (uint64(room()) < uint64(count) + extra_slots()) {
        length_ = 0;
        reserve(count);
      }
      copy_elements(storage_, data, count);
    }
    length_ = count;
    on_changed();
  }

  // Empties the buffer and writes value count times.
  void fill(const T& value, uint32 count) {
    const T copy = value;
    length_ = 0;
    on_changed();
    if (uint64(room()) < uint64(count) + extra_slots()) reserve(count + 1);
    for (uint32 i = 0; i < count; ++i) storage_[i] = copy;
    length_ = count;
    on_changed();
  }
  void fill(const T* value, uint32 count) { fill(*value, count); }
  // Lets a literal such as 0 pick the element form rather than the pointer form.
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, T>)
  void fill(I value, uint32 count) {
    fill(static_cast<T>(value), count);
  }

  // Removes count elements at start; a count past the end stops at the end.
  void cut(uint32 start, uint32 count = 0xFFFFFFFFu) {
    if (start >= length_ || count == 0) return;
    if (count > length_ - start) count = length_ - start;
    copy_elements(storage_ + start, storage_ + start + count, length_ - start - count);
    length_ -= count;
    on_changed();
  }

  void clear() {
    length_ = 0;
    on_changed();
  }

  // Reverses the elements in place.
  void reverse() {
    for (uint32 i = 0, j = length_; i + 1 < j; ++i, --j) {
      T t = storage_[i];
      storage_[i] = storage_[j - 1];
      storage_[j - 1] = t;
    }
    on_changed();
  }

  uint32 length() const noexcept { return length_; }
  bool empty() const noexcept { return length_ == 0; }
  uint32 capacity() const noexcept { return room(); }
  const T* storage() const noexcept { return storage_; }
  T* storage() noexcept { return storage_; }
  const T* begin() const noexcept { return storage_; }
  const T* end() const noexcept { return storage_ + length_; }

  // dest receives up to count elements from start.
  void sub(DynBuff& dest, uint32 start, uint32 count) const {
    dest.clear();
    if (start >= length_) return;
    if (count > length_ - start) count = length_ - start;
    if (&dest == this) {
      DynBuff temp(storage_ + start, count);
      dest.append(temp.storage_, temp.length_);
    } else {
      dest.append(storage_ + start, count);
    }
  }

  // Inserts count elements at position; a position past the end throws.
  void insert(const T* data, uint32 count, uint32 position) {
    if (position > length_) throw Qel::BadAllocation();
    if (position == length_) {
      append(data, count);
      return;
    }
    if (count == 0 || data == nullptr) return;
    if (aliases(data)) {
      DynBuff temp(data, count);
      insert(temp.storage_, count, position);
      return;
    }
    reserve(count);
    copy_elements(storage_ + position + count, storage_ + position, length_ - position);
    copy_elements(storage_ + position, data, count);
    length_ += count;
    on_changed();
  }

  T& operator[](uint32 index) {
    if (index >= length_) throw std::out_of_range("subscript out of range");
    return storage_[index];
  }
  const T& operator[](uint32 index) const {
    if (index >= length_) throw std::out_of_range("subscript out of range");
    return storage_[index];
  }

protected:
  virtual void on_changed() {}
  virtual uint32 extra_slots() const { return 0; }
  virtual void copy_elements(T* dest, const T* source, uint32 count) {
    if (count != 0) std::memmove(dest, source, std::size_t(count) * sizeof(T));
  }

  // Makes an empty object with inline storage keep its elements in storage
  // of `capacity` elements (more than the inline storage) that the caller
  // lends it for the object's whole life: the object writes there until it
  // needs more room and never frees it; a move copies the elements out.
  // Wide elements only.
  void use_lent_storage(T* storage, uint32 capacity) noexcept {
    static_assert(sizeof(T) >= 2, "only storage of wide elements can be lent");
    storage_ = storage;
    capacity_ = capacity | lent_storage;
    on_changed();
  }

  // Sets the length directly (the caller has written the elements).
  void set_length(uint32 n) {
    length_ = n;
    on_changed();
  }
  // set_length without on_changed, for a class that does itself what its
  // on_changed would do (a call the compiler can see through).
  void set_length_only(uint32 n) noexcept { length_ = n; }

private:
  void reset_inline() noexcept {
    length_ = 0;
    capacity_ = inline_count;
    storage_ = inline_;
    for (uint32 i = 0; i < inline_count; ++i) inline_[i] = T();
  }
  void release() noexcept {
    if (storage_ != inline_ && (capacity_ & lent_storage) == 0) delete[] storage_;
  }
  bool aliases(const T* p) const noexcept {
    return p >= storage_ && p < storage_ + room();
  }
  void take(DynBuff& other) noexcept {
    if ((other.capacity_ & lent_storage) != 0) {
      // lent storage stays with the object it was lent to: the elements are
      // copied out of it
      const uint32 capacity = other.room();
      T* fresh = new (std::nothrow) T[capacity];
      if (fresh == nullptr) std::terminate();
      std::memcpy(fresh, other.storage_, sizeof(T) * std::size_t(capacity));
      storage_ = fresh;
      capacity_ = capacity;
      length_ = other.length_;
    } else if (other.storage_ != other.inline_) {
      storage_ = other.storage_;
      capacity_ = other.capacity_;
      length_ = other.length_;
    } else {
      std::memcpy(inline_, other.inline_, sizeof(inline_));
      length_ = other.length_;
    }
    other.reset_inline();
  }

  // The highest bit of the capacity of wide elements marks storage lent to
  // the object (see use_lent_storage), which it does not free.
  static constexpr uint32 lent_storage = sizeof(T) >= 2 ? 0x80000000u : 0u;
  uint32 room() const noexcept { return capacity_ & ~lent_storage; }

  uint32 length_;
  uint32 capacity_;
  T* storage_;
  T inline_[inline_count];
};

// A DynBuff that keeps a NUL element behind the last one.
template <class T>
class TermStr : public DynBuff<T> {
public:
  TermStr() noexcept = default;
  TermStr(const T* data, uint32 count) {
    if (data != nullptr && count != 0) this->append(data, count);
  }
  TermStr(const TermStr& other) : DynBuff<T>() {
    const uint32 n = other.length();
    if (n == 0) return;
    if (n < DynBuff<T>::inline_count) {
      // A short text fits the inline storage with its terminator. Any
      // storage holds at least inline_count elements (a heap one at least
      // twice that), so the whole block can be copied in one go.
      std::memcpy(this->storage(), other.storage(), sizeof(T) * DynBuff<T>::inline_count);
      this->set_length(n);
      return;
    }
    this->append(other.storage(), n);
  }
  TermStr(TermStr&& other) noexcept : DynBuff<T>(std::move(other)) {
    this->storage()[this->length()] = T();
  }
  TermStr& operator=(const TermStr& other) {
    DynBuff<T>::operator=(other);
    return *this;
  }
  TermStr& operator=(TermStr&& other) noexcept {
    DynBuff<T>::operator=(std::move(other));
    return *this;
  }

  // The elements as a NUL-terminated text (never null).
  const T* c_str() const noexcept { return this->storage(); }

protected:
  void on_changed() override { this->storage()[this->length()] = T(); }
  uint32 extra_slots() const override { return 1; }
  // set_length for an object whose on_changed is the one above (no class
  // derived from TermStr replaces it): the terminator is written here, with
  // no virtual call.
  void set_terminated_length(uint32 n) noexcept {
    this->set_length_only(n);
    this->storage()[n] = T();
  }
};

class StrUni;

// 8-bit text, UTF-8 by convention.
class StrAsc : public TermStr<char> {
public:
  static constexpr uint32 npos_all = 0xFFFFFFFFu;

  StrAsc() noexcept = default;
  StrAsc(const char* text) { append(text); }
  StrAsc(const char* data, uint32 count) : TermStr<char>(data, count) {}
  explicit StrAsc(std::string_view text) : TermStr<char>(text.data(), uint32(text.size())) {}
  explicit StrAsc(const std::string& text) : TermStr<char>(text.data(), uint32(text.size())) {}
  StrAsc(const StrAsc&) = default;
  StrAsc(StrAsc&&) noexcept = default;
  StrAsc& operator=(const StrAsc&) = default;
  StrAsc& operator=(StrAsc&&) noexcept = default;
  StrAsc& operator=(const char* text);
  StrAsc& operator=(const std::string& text);

  // Copies at most count characters, stopping early at a zero.
  void assign(const char* text, uint32 count);

  using TermStr<char>::append;
  StrAsc& append(const char* text);
  StrAsc& append(const StrAsc& other) {
    TermStr<char>::append(other.storage(), other.length());
    return *this;
  }
  StrAsc& append(std::string_view text) {
    TermStr<char>::append(text.data(), uint32(text.size()));
    return *this;
  }
  StrAsc& append(char c) {
    TermStr<char>::append(c);
    return *this;
  }
  StrAsc& operator+=(char c) { return append(c); }
  StrAsc& operator+=(const char* text) { return append(text); }
  StrAsc& operator+=(const StrAsc& other) { return append(other); }

  // -1, 0 or 1; ignoring case compares by Qel::compare_ignoring_case.
  int compare(const char* text, uint32 length, bool case_sensitive) const;
  int compare(const StrAsc& other, bool case_sensitive = false) const {
    return compare(other.storage(), other.length(), case_sensitive);
  }
  int compare(const char* text, bool case_sensitive = false) const;

  bool operator==(const StrAsc& other) const {
    return length() == other.length() && compare(other, false) == 0;
  }
  bool operator==(const char* text) const { return compare(text, false) == 0; }
  bool operator!=(const StrAsc& other) const { return !(*this == other); }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator<(const StrAsc& other) const { return compare(other, false) < 0; }
  bool operator>(const StrAsc& other) const { return compare(other, false) > 0; }

  // Position of the first occurrence at or after start; length() when none.
  uint32 find(const char* text, uint32 count, uint32 start = 0, bool case_sensitive = true) const;
  uint32 find(const char* text, uint32 start = 0, bool case_sensitive = true) const {
    return find(text, uint32(std::strlen(text)), start, case_sensitive);
  }
  uint32 find(char c, uint32 start = 0) const { return find(&c, 1, start, true); }
  // Position of the last occurrence ending at or before start.
  uint32 rfind(const char* text, uint32 count, uint32 start = 0xFFFFFFFFu,
               bool case_sensitive = true) const;
  uint32 rfind(char c, uint32 start = 0xFFFFFFFFu) const { return rfind(&c, 1, start, true); }
  // Replaces at most max_count occurrences (-1: all); returns the number replaced.
  int replace(const char* search, const char* replacement, uint32 start = 0,
              int32 max_count = -1, bool case_sensitive = true);

  char last() const noexcept { return empty() ? 0 : storage()[length() - 1]; }
  StrAsc& append_hex(const void* bytes, uint32 count, bool separate = false);
  StrAsc& append_list_item(const StrAsc& item);
  // Appends the UTF-8 form of one code point (a question mark above 0x10FFFF).
  StrAsc& append_code_point(uint32 code_point);

  void read_line(std::istream& in);
  int read_line(std::FILE* file);

  StrAsc sub_str(uint32 start, uint32 count = 0xFFFFFFFFu) const {
    StrAsc result;
    sub(result, start, count);
    return result;
  }
  std::string_view view() const noexcept { return {storage(), length()}; }
  std::string to_string() const { return std::string(storage(), length()); }
};

StrAsc operator+(const StrAsc& a, const StrAsc& b);
std::ostream& operator<<(std::ostream& out, const StrAsc& text);
std::istream& operator>>(std::istream& in, StrAsc& text);
// Writes the text decoded from UTF-8 (code-page fallback) to a wide stream.
std::wostream& operator<<(std::wostream& out, const StrAsc& text);

// UTF-16 text.
class StrUni : public TermStr<char16_t> {
public:
  StrUni() noexcept = default;
  StrUni(const char16_t* text);
  StrUni(const char16_t* text, uint32 count);
  StrUni(const StrAsc& text, bool utf8 = true);
  StrUni(const char* text, bool utf8 = true);
  explicit StrUni(std::u16string_view text) : TermStr<char16_t>(text.data(), uint32(text.size())) {}
  // Wide characters above U+FFFF become surrogate pairs.
  explicit StrUni(const wchar_t* text) { append_wide(text); }
  StrUni(const StrUni&) = default;
  StrUni(StrUni&&) noexcept = default;
  StrUni& operator=(const StrUni&) = default;
  StrUni& operator=(StrUni&&) noexcept = default;
  StrUni& operator=(const StrAsc& text);
  StrUni& operator=(const char* text);
  StrUni& operator=(const char16_t* text);

  using TermStr<char16_t>::append;
  StrUni& append(char16_t c) {
    TermStr<char16_t>::append(c);
    return *this;
  }
  StrUni& append(const char16_t* text);
  StrUni& append_wide(const wchar_t* text);
  StrUni& append_wide(const wchar_t* text, uint32 count);
  StrUni& append(const StrUni& other) {
    TermStr<char16_t>::append(other.storage(), other.length());
    return *this;
  }
  StrUni& operator+=(char16_t c) { return append(c); }
  StrUni& operator+=(const char16_t* text) { return append(text); }
  StrUni& operator+=(const StrUni& other) { return append(other); }

  // Decodes UTF-8; a text that is not UTF-8 is read in the ANSI code page.
  StrUni& append_utf8(const char* bytes, uint32 count);
  StrUni& append_utf8(const StrAsc& text) { return append_utf8(text.storage(), text.length()); }
  // Converts from the system ANSI code page.
  StrUni& append_multi_byte(const char* bytes, uint32 count);
  // out is replaced by the UTF-8 form. A surrogate pair becomes one
  // four-byte sequence, so that files and the toolkit read the character as
  // UTF-8; a lone surrogate keeps its three-byte form. append_utf8 reads
  // both back to the same units.
  StrAsc& to_utf8(StrAsc& out) const;
  StrAsc to_utf8() const {
    StrAsc out;
    return to_utf8(out);
  }
  // out is replaced by the ANSI code-page form; unconvertible elements are skipped.
  StrAsc& to_multi_byte(StrAsc& out) const;

  int compare(const char16_t* text, uint32 length, bool case_sensitive) const;
  int compare(const StrUni& other, bool case_sensitive = false) const {
    return compare(other.storage(), other.length(), case_sensitive);
  }
  bool operator==(const StrUni& other) const {
    return length() == other.length() && compare(other, false) == 0;
  }
  bool operator==(const char16_t* text) const;
  bool operator!=(const StrUni& other) const { return !(*this == other); }
  bool operator!=(const char16_t* text) const { return !(*this == text); }
  bool operator==(const wchar_t* text) const { return *this == StrUni(text); }
  bool operator!=(const wchar_t* text) const { return !(*this == text); }
  bool operator<(const StrUni& other) const { return compare(other, false) < 0; }
  bool operator>(const StrUni& other) const { return compare(other, false) > 0; }
  // Same length and the same units (case-sensitive).
  bool equals(const StrUni& other) const { return compare(other, true) == 0; }

  uint32 find(const char16_t* text, uint32 count, uint32 start = 0, bool case_sensitive = true) const;
  uint32 find(const char16_t* text, uint32 start = 0, bool case_sensitive = true) const;
  uint32 find(char16_t c, uint32 start = 0) const { return find(&c, 1, start, true); }
  uint32 rfind(const char16_t* text, uint32 count, uint32 start = 0xFFFFFFFFu,
               bool case_sensitive = true) const;
  int replace_all(const char16_t* search, const char16_t* replacement, uint32 start = 0,
                  int32 max_count = -1, bool case_sensitive = true);
  int replace(const char16_t* search, const char16_t* replacement, uint32 start = 0,
              int32 max_count = -1, bool case_sensitive = true) {
    return replace_all(search, replacement, start, max_count, case_sensitive);
  }

  char16_t char_at(uint32 index) const {
    if (index >= length()) throw std::out_of_range("Invalid charAt subscript");
    return storage()[index];
  }
  char16_t last() const noexcept { return empty() ? 0 : storage()[length() - 1]; }

  StrUni sub_str(uint32 start, uint32 count = 0xFFFFFFFFu) const {
    StrUni result;
    sub(result, start, count);
    return result;
  }
  std::u16string_view view() const noexcept { return {storage(), length()}; }
  std::u16string to_u16string() const { return std::u16string(storage(), length()); }
};

StrUni operator+(const StrUni& a, const StrUni& b);
// Writes the elements up to the first zero (surrogate pairs joined).
std::wostream& operator<<(std::wostream& out, const StrUni& text);
// Writes the UTF-8 form.
std::ostream& operator<<(std::ostream& out, const StrUni& text);
std::ostream& operator<<(std::ostream& out, const char16_t* text);
std::ostream& operator<<(std::ostream& out, const wchar_t* text);
// Reads one white-space-delimited word; bytes below 0x80 become elements.
std::istream& operator>>(std::istream& in, StrUni& text);

namespace Qel {
// For two StrAsc only, so that a literal still takes the string_view form.
template <class A, class B>
requires(std::is_same_v<A, StrAsc>&& std::is_same_v<B, StrAsc>) bool same_ignoring_case(const A& a, const B& b) {
  return same_ignoring_case(a.view(), b.view());
}
}  // namespace Qel

// Bytes, with no terminator.
class StrBin : public DynBuff<uint8> {
public:
  StrBin() noexcept = default;
  StrBin(const void* bytes, uint32 count) : DynBuff<uint8>(static_cast<const uint8*>(bytes), count) {}
  StrBin(const StrBin&) = default;
  StrBin(StrBin&&) noexcept = default;
  StrBin& operator=(const StrBin&) = default;
  StrBin& operator=(StrBin&&) noexcept = default;

  void assign(const void* bytes, uint32 count) {
    assign_elements(static_cast<const uint8*>(bytes), count);
  }
  using DynBuff<uint8>::append;
  StrBin& append(const void* bytes, uint32 count) {
    DynBuff<uint8>::append(static_cast<const uint8*>(bytes), count);
    return *this;
  }
  // Position of the first occurrence at or after start; length() when none.
  uint32 find(const void* bytes, uint32 count, uint32 start = 0, bool case_sensitive = true) const;
  bool operator==(const StrBin& other) const {
    return length() == other.length() && std::memcmp(storage(), other.storage(), length()) == 0;
  }
  bool operator!=(const StrBin& other) const { return !(*this == other); }
};
