// Byte packets: a growable run of bytes with a fixed-length header at its
// front and a read position, over storage that copies of a packet share.
// The swap flag of the number readers and writers reverses the byte order:
// numbers are held in the host's (little-endian) order, so swap true puts
// them on the wire most significant byte first.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/core/shared_ptr.h"
#include "qel/core/types.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace Qel {

// Reverses a run of bytes in place.
void reverse_bytes(void* buffer, uint32 length);

class Stream {
public:
  class ReadException : public std::exception {
  public:
    const char* what() const noexcept override { return "Stream read exception"; }
  };
  class WriteException : public std::exception {
  public:
    const char* what() const noexcept override { return "Stream write exception"; }
  };

  virtual ~Stream() = default;
  virtual uint32 bytes_stored() const = 0;
  virtual uint32 bytes_left() const = 0;
  virtual void read(void* destination, uint32 count, bool swap) = 0;
  virtual void write(const void* source, uint32 count, bool swap) = 0;
};

class Packet : public Stream {
public:
  // Storage of a packet. The base refuses every access.
  class IMessage {
  public:
    virtual ~IMessage() = default;
    virtual void read(void* destination, uint32 count, uint32 offset, bool swap) const;
    virtual void append(const void* source, uint32 count, bool swap);
    virtual void overwrite(const void* source, uint32 count, uint32 offset, bool swap);
    virtual void fill(uint32 n);
    virtual uint32 length() const = 0;
    virtual const uint8* data() const = 0;
    virtual void truncate(uint32 n);
    virtual void reserve(uint32) {}
  };

  // Owns its bytes.
  class OwnerStream : public IMessage {
  public:
    explicit OwnerStream(uint32 capacity = 0);
    OwnerStream(const void* bytes, uint32 length);
    void read(void* destination, uint32 count, uint32 offset, bool swap) const override;
    void append(const void* source, uint32 count, bool swap) override;
    void overwrite(const void* source, uint32 count, uint32 offset, bool swap) override;
    void fill(uint32 n) override;
    uint32 length() const override { return uint32(bytes_.size()); }
    const uint8* data() const override { return bytes_.data(); }
    void truncate(uint32 n) override;
    void reserve(uint32 n) override;

  private:
    std::vector<uint8> bytes_;
  };

  // Reads bytes that the caller owns and keeps alive; never writes.
  class RenterStream : public IMessage {
  public:
    RenterStream(const void* bytes, uint32 length)
        : bytes_(static_cast<const uint8*>(bytes)), length_(length) {}
    void read(void* destination, uint32 count, uint32 offset, bool swap) const override;
    uint32 length() const override { return length_; }
    const uint8* data() const override { return bytes_; }
    void truncate(uint32 n) override;

  private:
    const uint8* bytes_;
    uint32 length_;
  };

  // n zero bytes, all of them header.
  explicit Packet(uint32 n);
  // Empty storage with room for capacity bytes; the caller appends the header.
  Packet(uint32 capacity, uint32 header_length);
  Packet(const void* bytes, uint32 length, uint32 header_length, bool copy);
  // header_length 0 keeps the other's.
  Packet(const Packet& other, uint32 header_length, bool copy);
  Packet(const Packet& other) = default;  // shares the storage
  Packet& operator=(const Packet& other) = default;
  ~Packet() override = default;

  uint32 bytes_stored() const override { return storage().length(); }
  uint32 bytes_left() const override;
  void read(void* destination, uint32 count, bool swap) override;
  void write(const void* source, uint32 count, bool swap) override;

  uint32 get_header_length() const { return header_length_; }
  uint32 get_read_position() const { return read_position_; }
  void set_read_position(uint32 position) { read_position_ = position; }
  const uint8* get_data() const { return storage().data(); }
  std::vector<uint8> to_bytes() const;

  void write_byte(uint8 v) { write(&v, 1, false); }
  void write_bool(bool v) { write_byte(v ? 1 : 0); }
  void write_int2(int16 v, bool swap = true) { write(&v, 2, swap); }
  void write_uint2(uint16 v, bool swap = true) { write(&v, 2, swap); }
  void write_int4(int32 v, bool swap = true) { write(&v, 4, swap); }
  void write_uint4(uint32 v, bool swap = true) { write(&v, 4, swap); }
  void write_float(float v, bool swap = true) { write(&v, 4, swap); }
  void write_int8(int64 v, bool swap = true) { write(&v, 8, swap); }
  void write_double(double v, bool swap = true) { write(&v, 8, swap); }
  void write_bytes(const void* source, uint32 count, bool swap = false) { write(source, count, swap); }
  void write_asciiz(const char* text);
  void write_nsec(const LgrDate& date, bool swap = true);
  void write_sec(const LgrDate& date, bool swap = true);
  void write_usec(const LgrDate& date);
  void write_from_file(std::FILE* file, uint32 count);

  void replace_byte(uint8 v, uint32 offset) { storage().overwrite(&v, 1, offset, false); }
  void replace_int2(int16 v, uint32 offset, bool swap = true) { storage().overwrite(&v, 2, offset, swap); }
  void replace_uint2(uint16 v, uint32 offset, bool swap = true) { storage().overwrite(&v, 2, offset, swap); }
  void replace_int4(int32 v, uint32 offset, bool swap = true) { storage().overwrite(&v, 4, offset, swap); }
  void replace_uint4(uint32 v, uint32 offset, bool swap = true) { storage().overwrite(&v, 4, offset, swap); }
  void replace_float(float v, uint32 offset, bool swap = true) { storage().overwrite(&v, 4, offset, swap); }
  void replace_int8(int64 v, uint32 offset, bool swap = true) { storage().overwrite(&v, 8, offset, swap); }

  uint8 read_byte();
  bool read_bool() { return read_byte() != 0; }
  int16 read_int2(bool swap = true);
  uint16 read_uint2(bool swap = true);
  int32 read_int4(bool swap = true);
  uint32 read_uint4(bool swap = true);
  float read_float(bool swap = true);
  int64 read_int8(bool swap = true);
  double read_double(bool swap = true);
  void read_bytes(void* destination, uint32 count, bool swap = false) { read(destination, count, swap); }
  // Replaces the buffer with the next count bytes.
  void read_bytes(std::vector<uint8>& buffer, uint32 count, bool reverse);
  // Moves the next count bytes to the end of another packet.
  void read_into(Packet& destination, uint32 count);
  void read_array(void* destination, uint32 element_size, uint32 count, bool swap);
  void read_asciiz(std::string& text);
  // Stores at most size - 1 bytes and the terminator, then skips the rest.
  void read_asciiz(char* buffer, uint32 size);
  LgrDate read_nsec(bool swap = true);
  LgrDate read_sec(bool swap = true);
  LgrDate read_usec();

protected:
  IMessage& storage() const;

  uint32 header_length_;
  uint32 read_position_;
  SharedPtr<IMessage> storage_;
};

}  // namespace Qel

using Qel::Packet;
using Qel::Stream;
