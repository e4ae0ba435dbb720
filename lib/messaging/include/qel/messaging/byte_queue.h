// A circular byte queue: the send and receive buffer of a socket
// connection. One slot always stays free, so a queue of capacity c holds at
// most c - 1 bytes before it grows.
#pragma once

#include "qel/core/types.h"

#include <vector>

namespace Qel {

class ByteQueue {
public:
  explicit ByteQueue(uint32 initial_size = 2048);

  uint32 size() const { return (write_ + capacity() - read_) % capacity(); }
  bool empty() const { return write_ == read_; }
  uint32 capacity() const { return uint32(storage_.size()); }

  // Makes room for n more bytes, doubling the storage at least.
  void reserve(uint32 n);
  void push(const void* bytes, uint32 n);
  // Removes up to n bytes from the front; returns how many.
  uint32 pop(void* destination, uint32 n);
  uint32 pop(uint32 n);
  // Copies up to n bytes that follow the first skip bytes, removing nothing.
  uint32 copy(void* destination, uint32 n, uint32 skip = 0) const;
  // Offset of the first occurrence of the pattern; size() when absent.
  uint32 find(const void* pattern, uint32 length) const;

private:
  uint8 byte_at(uint32 offset) const { return storage_[(read_ + offset) % capacity()]; }

  std::vector<uint8> storage_;
  uint32 write_ = 0;
  uint32 read_ = 0;
};

}  // namespace Qel
