// String output streams and in-place memory input streams.
#pragma once

#include "qel/core/strings.h"

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

namespace Qel {

// Appends the characters to the text (wide characters above U+FFFF become
// surrogate pairs).
void append_chars(StrAsc& text, const char* s, uint32 count);
void append_chars(StrUni& text, const wchar_t* s, uint32 count);

// A stream buffer that appends everything written to its text.
template <class Text, class C>
class BasicOStrStreamBuffer : public std::basic_streambuf<C> {
  using Base = std::basic_streambuf<C>;

public:
  Text text;

protected:
  typename Base::int_type overflow(typename Base::int_type c) override {
    using traits = typename Base::traits_type;
    if (traits::eq_int_type(c, traits::eof())) return traits::not_eof(c);
    const C ch = traits::to_char_type(c);
    append_chars(text, &ch, 1);
    return c;
  }
  std::streamsize xsputn(const C* s, std::streamsize count) override {
    if (count > 0) append_chars(text, s, uint32(count));
    return count;
  }
};

template <class Text, class C>
class BasicOStrStream : public std::basic_ostream<C> {
public:
  BasicOStrStream() : std::basic_ostream<C>(nullptr) { this->init(&buffer_); }
  explicit BasicOStrStream(const Text& initial) : BasicOStrStream() { buffer_.text = initial; }
  BasicOStrStream(const BasicOStrStream&) = delete;
  BasicOStrStream& operator=(const BasicOStrStream&) = delete;

  // The text written so far; str(text) replaces it (the formatting state stays).
  const Text& str() const { return buffer_.text; }
  void str(const Text& text) { buffer_.text = text; }

private:
  BasicOStrStreamBuffer<Text, C> buffer_;
};

using OStrAscStreamBuffer = BasicOStrStreamBuffer<StrAsc, char>;
using OStrUniStreamBuffer = BasicOStrStreamBuffer<StrUni, wchar_t>;

// A narrow output stream into a StrAsc.
class OStrAscStream : public BasicOStrStream<StrAsc, char> {
public:
  using BasicOStrStream::BasicOStrStream;
  std::string std_str() const { return str().to_string(); }
};

// A wide output stream into a StrUni.
class OStrUniStream : public BasicOStrStream<StrUni, wchar_t> {
public:
  using BasicOStrStream::BasicOStrStream;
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
