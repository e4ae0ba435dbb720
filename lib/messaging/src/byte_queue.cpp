#include "qel/messaging/byte_queue.h"

#include <algorithm>
#include <cstring>

namespace Qel {

ByteQueue::ByteQueue(uint32 initial_size) : storage_(initial_size + 1) {}

void ByteQueue::reserve(uint32 n) {
  const uint32 held = size();
  if (uint64(held) + n < capacity()) return;
  const uint64 wanted = std::max<uint64>(2ull * capacity(), uint64(held) + n + 1);
  std::vector<uint8> grown(wanted);
  copy(grown.data(), held, 0);
  storage_.swap(grown);
  read_ = 0;
  write_ = held;
}

void ByteQueue::push(const void* bytes, uint32 n) {
  reserve(n);
  const auto* p = static_cast<const uint8*>(bytes);
  const uint32 first = std::min(n, capacity() - write_);
  std::memcpy(storage_.data() + write_, p, first);
  std::memcpy(storage_.data(), p + first, n - first);
  write_ = (write_ + n) % capacity();
}

uint32 ByteQueue::copy(void* destination, uint32 n, uint32 skip) const {
  const uint32 held = size();
  if (skip >= held) return 0;
  n = std::min(n, held - skip);
  auto* out = static_cast<uint8*>(destination);
  const uint32 start = (read_ + skip) % capacity();
  const uint32 first = std::min(n, capacity() - start);
  std::memcpy(out, storage_.data() + start, first);
  std::memcpy(out + first, storage_.data(), n - first);
  return n;
}

uint32 ByteQueue::pop(void* destination, uint32 n) {
  n = copy(destination, n, 0);
  read_ = (read_ + n) % capacity();
  return n;
}

uint32 ByteQueue::pop(uint32 n) {
  n = std::min(n, size());
  read_ = (read_ + n) % capacity();
  return n;
}

uint32 ByteQueue::find(const void* pattern, uint32 length) const {
  const uint32 held = size();
  const auto* p = static_cast<const uint8*>(pattern);
  if (length == 0 || length > held) return held;
  for (uint32 i = 0; i + length <= held; ++i) {
    uint32 j = 0;
    while (j < length && byte_at(i + j) == p[j]) ++j;
    if (j == length) return i;
  }
  return held;
}

}  // namespace Qel
