// String output streams and in-place memory input streams.
#pragma once

#include "qel/core/strings.h"

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

namespace Qel {

// Appends everything written to a StrAsc.
class OStrAscStreamBuffer : public std::streambuf {
public:
  StrAsc text;

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize count) override;
};

class OStrAscStream : public std::ostream {
public:
  OStrAscStream() : std::ostream(nullptr) { init(&buffer_); }
  explicit OStrAscStream(const StrAsc& initial) : OStrAscStream() { buffer_.text = initial; }
  OStrAscStream(const OStrAscStream&) = delete;
  OStrAscStream& operator=(const OStrAscStream&) = delete;

  const StrAsc& str() const { return buffer_.text; }
  void str(const StrAsc& text) { buffer_.text = text; }
  std::string std_str() const { return buffer_.text.to_string(); }

private:
  OStrAscStreamBuffer buffer_;
};

// Appends everything written to a StrUni; characters above U+FFFF become
// surrogate pairs.
class OStrUniStreamBuffer : public std::wstreambuf {
public:
  StrUni text;

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const wchar_t* s, std::streamsize count) override;
};

class OStrUniStream : public std::wostream {
public:
  OStrUniStream() : std::wostream(nullptr) { init(&buffer_); }
  explicit OStrUniStream(const StrUni& initial) : OStrUniStream() { buffer_.text = initial; }
  OStrUniStream(const OStrUniStream&) = delete;
  OStrUniStream& operator=(const OStrUniStream&) = delete;

  const StrUni& str() const { return buffer_.text; }
  void str(const StrUni& text) { buffer_.text = text; }

private:
  OStrUniStreamBuffer buffer_;
};

// Reads a caller's block in place; the block must outlive the stream.
template <class C>
class BasicIBuffStreamBuf : public std::basic_streambuf<C> {
  using Base = std::basic_streambuf<C>;

public:
  using typename Base::off_type;
  using typename Base::pos_type;

  BasicIBuffStreamBuf(const C* block, uint32 length) { reset(block, length); }

  void reset(const C* block, uint32 length) {
    if (block == nullptr) length = 0;
    C* start = const_cast<C*>(block);
    this->setg(start, start, start + length);
  }

protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    off_type target;
    if (dir == std::ios_base::beg)
      target = offset;
    else if (dir == std::ios_base::cur)
      target = offset + (this->gptr() - this->eback());
    else
      target = offset + (this->egptr() - this->eback());
    return seekpos(pos_type(target), which);
  }

  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    const off_type target = off_type(position);
    if ((which & std::ios_base::out) != 0 || (which & std::ios_base::in) == 0 || target < 0 ||
        target > off_type(this->egptr() - this->eback()))
      return pos_type(off_type(-1));
    this->setg(this->eback(), this->eback() + target, this->egptr());
    return position;
  }
};

using IBuffStreamBuf = BasicIBuffStreamBuf<char>;
using IBuffStreamBufw = BasicIBuffStreamBuf<wchar_t>;

class IBuffStream : public std::istream {
public:
  IBuffStream(const void* block, uint32 length)
      : std::istream(nullptr), buffer_(static_cast<const char*>(block), length) {
    init(&buffer_);
  }
  IBuffStream(const IBuffStream&) = delete;
  IBuffStream& operator=(const IBuffStream&) = delete;

private:
  IBuffStreamBuf buffer_;
};

// A wide input stream over wide characters. A block of UTF-16 units is
// copied first (wide characters are wider than UTF-16 units here).
class IBuffStreamw : public std::wistream {
public:
  IBuffStreamw(const wchar_t* block, uint32 length)
      : std::wistream(nullptr), buffer_(block, length) {
    init(&buffer_);
  }
  IBuffStreamw(const char16_t* block, uint32 length);
  IBuffStreamw(const IBuffStreamw&) = delete;
  IBuffStreamw& operator=(const IBuffStreamw&) = delete;

private:
  std::wstring owned_;
  IBuffStreamBufw buffer_;
};

// Joins surrogate pairs into wide characters.
std::wstring to_wstring(const char16_t* units, uint32 count);
inline std::wstring to_wstring(const StrUni& text) { return to_wstring(text.storage(), text.length()); }
// Splits wide characters above U+FFFF into surrogate pairs.
void append_wide(StrUni& out, const wchar_t* text, uint32 count);

}  // namespace Qel

// A doubly linked list with a remembered position for indexed walks.
template <class T>
class ListOf {
public:
  ListOf() = default;
  ListOf(const ListOf& other) {
    for (Node* n = other.first_; n != nullptr; n = n->next) add(n->value);
  }
  ListOf& operator=(const ListOf& other) {
    if (this != &other) {
      clear();
      for (Node* n = other.first_; n != nullptr; n = n->next) add(n->value);
    }
    return *this;
  }
  ~ListOf() { clear(); }

  void add(const T& value) {
    Node* node = new Node{last_, nullptr, value};
    if (last_ != nullptr)
      last_->next = node;
    else
      first_ = node;
    last_ = node;
    cursor_ = node;
    cursor_index_ = count_;
    ++count_;
  }

  void seekToIndex(uint32 index);

  T& operator[](uint32 index) {
    seekToIndex(index);
    return cursor_->value;
  }

  uint32 count() const { return count_; }

  void clear() {
    Node* n = first_;
    while (n != nullptr) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    first_ = last_ = cursor_ = nullptr;
    count_ = 0;
    cursor_index_ = 0;
  }

private:
  struct Node {
    Node* previous;
    Node* next;
    T value;
  };
  Node* first_ = nullptr;
  Node* last_ = nullptr;
  Node* cursor_ = nullptr;
  uint32 count_ = 0;
  uint32 cursor_index_ = 0;
};

#include "qel/core/exceptions.h"

template <class T>
void ListOf<T>::seekToIndex(uint32 i) {
  if (i >= count_) throw Qel::MsgExcept("ListOf::seekToIndex: bounds error");
  if (cursor_ == nullptr) {
    cursor_ = first_;
    cursor_index_ = 0;
  }
  const uint32 from_first = i;
  const uint32 from_last = count_ - i - 1;
  const uint32 from_cursor = i > cursor_index_ ? i - cursor_index_ : cursor_index_ - i;
  Node* node;
  uint32 at;
  if (from_first < from_last && from_first < from_cursor) {
    node = first_;
    at = 0;
  } else if (from_last < from_first && from_last < from_cursor) {
    node = last_;
    at = count_ - 1;
  } else {
    node = cursor_;
    at = cursor_index_;
  }
  while (at < i) {
    node = node->next;
    ++at;
  }
  while (at > i) {
    node = node->previous;
    --at;
  }
  cursor_ = node;
  cursor_index_ = i;
}
