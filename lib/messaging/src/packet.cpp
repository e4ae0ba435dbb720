#include "qel/messaging/packet.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Qel {

void reverse_bytes(void* buffer, uint32 length) {
  auto* p = static_cast<uint8*>(buffer);
  std::reverse(p, p + length);
}

namespace {

void copy_out(const uint8* from, void* destination, uint32 count, bool swap) {
  if (count == 0) return;
  std::memcpy(destination, from, count);
  if (swap) reverse_bytes(destination, count);
}

bool past(uint32 offset, uint32 count, uint32 length) {
  return uint64(offset) + count > length;
}

}  // namespace

// ---- storage -------------------------------------------------------------

void Packet::IMessage::read(void*, uint32, uint32, bool) const { throw ReadException(); }
void Packet::IMessage::append(const void*, uint32, bool) { throw WriteException(); }
void Packet::IMessage::overwrite(const void*, uint32, uint32, bool) { throw WriteException(); }
void Packet::IMessage::fill(uint32) { throw WriteException(); }
void Packet::IMessage::truncate(uint32) { throw WriteException(); }

Packet::OwnerStream::OwnerStream(uint32 capacity) { bytes_.reserve(capacity); }

Packet::OwnerStream::OwnerStream(const void* bytes, uint32 length) {
  const auto* p = static_cast<const uint8*>(bytes);
  bytes_.assign(p, p + length);
}

void Packet::OwnerStream::read(void* destination, uint32 count, uint32 offset, bool swap) const {
  if (past(offset, count, length())) throw ReadException();
  copy_out(bytes_.data() + offset, destination, count, swap);
}

void Packet::OwnerStream::append(const void* source, uint32 count, bool swap) {
  const auto* p = static_cast<const uint8*>(source);
  try {
    if (swap)
      bytes_.insert(bytes_.end(), std::reverse_iterator<const uint8*>(p + count),
                    std::reverse_iterator<const uint8*>(p));
    else
      bytes_.insert(bytes_.end(), p, p + count);
  } catch (const std::bad_alloc&) {
    throw WriteException();
  } catch (const std::length_error&) {
    throw WriteException();
  }
}

void Packet::OwnerStream::overwrite(const void* source, uint32 count, uint32 offset, bool swap) {
  if (past(offset, count, length())) throw WriteException();
  std::memcpy(bytes_.data() + offset, source, count);
  if (swap) reverse_bytes(bytes_.data() + offset, count);
}

void Packet::OwnerStream::fill(uint32 n) {
  try {
    bytes_.assign(n, 0);
  } catch (const std::bad_alloc&) {
    throw WriteException();
  }
}

void Packet::OwnerStream::truncate(uint32 n) {
  if (n < bytes_.size()) bytes_.resize(n);
}

void Packet::OwnerStream::reserve(uint32 n) {
  try {
    bytes_.reserve(bytes_.size() + n);
  } catch (const std::exception&) {
    throw WriteException();
  }
}

void Packet::RenterStream::read(void* destination, uint32 count, uint32 offset, bool swap) const {
  if (past(offset, count, length_)) throw ReadException();
  copy_out(bytes_ + offset, destination, count, swap);
}

void Packet::RenterStream::truncate(uint32 n) {
  if (n < length_) length_ = n;
}

// ---- packet --------------------------------------------------------------

Packet::Packet(uint32 n) : header_length_(n), read_position_(n), storage_(new OwnerStream(n)) {
  storage_->fill(n);
}

Packet::Packet(uint32 capacity, uint32 header_length)
    : header_length_(header_length), read_position_(header_length), storage_(new OwnerStream(capacity)) {}

Packet::Packet(const void* bytes, uint32 length, uint32 header_length, bool copy)
    : header_length_(header_length), read_position_(header_length) {
  if (length < header_length) throw WriteException();
  if (copy)
    storage_.bind(new OwnerStream(bytes, length));
  else
    storage_.bind(new RenterStream(bytes, length));
}

Packet::Packet(const Packet& other, uint32 header_length, bool copy)
    : header_length_(header_length == 0 ? other.header_length_ : header_length),
      read_position_(std::max(other.read_position_, header_length_)) {
  if (copy)
    storage_.bind(new OwnerStream(other.get_data(), other.bytes_stored()));
  else
    storage_ = other.storage_;
}

Packet::IMessage& Packet::storage() const { return *storage_; }

uint32 Packet::bytes_left() const {
  const uint32 n = bytes_stored();
  return n > read_position_ ? n - read_position_ : 0;
}

void Packet::read(void* destination, uint32 count, bool swap) {
  storage().read(destination, count, read_position_, swap);
  read_position_ += count;
}

void Packet::write(const void* source, uint32 count, bool swap) { storage().append(source, count, swap); }

std::vector<uint8> Packet::to_bytes() const {
  const uint8* p = get_data();
  return std::vector<uint8>(p, p + bytes_stored());
}

void Packet::write_asciiz(const char* text) { write(text, uint32(std::strlen(text)) + 1, false); }

void Packet::write_nsec(const LgrDate& date, bool swap) {
  const int64 ns = date.get_nanoseconds();
  int64 sec = ns / LgrDate::nsec_per_sec;
  int64 rem = ns % LgrDate::nsec_per_sec;
  if (rem < 0) {
    rem += LgrDate::nsec_per_sec;
    --sec;
  }
  write_int4(int32(sec), swap);
  write_int4(int32(rem), swap);
}

void Packet::write_sec(const LgrDate& date, bool swap) {
  write_uint4(uint32(date.get_nanoseconds() / LgrDate::nsec_per_sec), swap);
}

void Packet::write_usec(const LgrDate& date) {
  const uint64 units = uint64(date.get_nanoseconds() / 10000);
  uint8 bytes[6];
  for (int i = 0; i < 6; ++i) bytes[i] = uint8(units >> (8 * (5 - i)));
  write(bytes, 6, false);
}

void Packet::write_from_file(std::FILE* file, uint32 count) {
  uint8 chunk[512];
  while (count > 0) {
    const std::size_t got = std::fread(chunk, 1, std::min<uint32>(count, sizeof chunk), file);
    if (got == 0) break;
    write(chunk, uint32(got), false);
    count -= uint32(got);
  }
}

uint8 Packet::read_byte() {
  uint8 v;
  read(&v, 1, false);
  return v;
}

#define QEL_PACKET_READER(name, type)        \
  type Packet::name(bool swap) {             \
    type v;                                  \
    read(&v, sizeof v, swap);                \
    return v;                                \
  }
QEL_PACKET_READER(read_int2, int16)
QEL_PACKET_READER(read_uint2, uint16)
QEL_PACKET_READER(read_int4, int32)
QEL_PACKET_READER(read_uint4, uint32)
QEL_PACKET_READER(read_float, float)
QEL_PACKET_READER(read_int8, int64)
QEL_PACKET_READER(read_double, double)
#undef QEL_PACKET_READER

void Packet::read_bytes(std::vector<uint8>& buffer, uint32 count, bool reverse) {
  if (bytes_left() < count) throw ReadException();
  buffer.resize(count);
  read(buffer.data(), count, reverse);
}

void Packet::read_into(Packet& destination, uint32 count) {
  if (bytes_left() < count) throw ReadException();
  destination.write(get_data() + read_position_, count, false);
  read_position_ += count;
}

void Packet::read_array(void* destination, uint32 element_size, uint32 count, bool swap) {
  if (uint64(element_size) * count > bytes_left()) throw ReadException();
  auto* out = static_cast<uint8*>(destination);
  for (uint32 i = 0; i < count; ++i) read(out + uint64(i) * element_size, element_size, swap);
}

void Packet::read_asciiz(std::string& text) {
  text.clear();
  const uint32 start = read_position_;
  const uint8* p = get_data();
  const uint32 n = bytes_stored();
  uint32 i = start;
  while (i < n && p[i] != 0) ++i;
  if (i >= n) throw ReadException();
  text.assign(reinterpret_cast<const char*>(p + start), i - start);
  read_position_ = i + 1;
}

void Packet::read_asciiz(char* buffer, uint32 size) {
  if (size > 0) std::memset(buffer, 0, size);
  const uint8* p = get_data();
  const uint32 n = bytes_stored();
  uint32 i = read_position_;
  while (i < n && p[i] != 0) ++i;
  if (i >= n) throw ReadException();
  const uint32 length = i - read_position_;
  if (size > 0) std::memcpy(buffer, p + read_position_, std::min(length, size - 1));
  read_position_ = i + 1;
}

LgrDate Packet::read_nsec(bool swap) {
  const uint32 start = read_position_;
  try {
    const int64 sec = read_int4(swap);
    const int64 ns = read_int4(swap);
    return LgrDate(sec * LgrDate::nsec_per_sec + ns);
  } catch (...) {
    read_position_ = start;
    throw;
  }
}

LgrDate Packet::read_sec(bool swap) { return LgrDate(int64(read_uint4(swap)) * LgrDate::nsec_per_sec); }

LgrDate Packet::read_usec() {
  uint8 bytes[6];
  read(bytes, 6, false);
  uint64 units = 0;
  for (uint8 b : bytes) units = (units << 8) | b;
  return LgrDate(int64(units) * 10000);
}

}  // namespace Qel
