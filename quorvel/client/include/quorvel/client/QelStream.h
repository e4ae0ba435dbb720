// The codec of every Mirex message body: a growable in-memory byte stream
// with a read/write position and typed append and read operations.
//
// Multi-byte values travel big-endian unless an operation says otherwise.
// No read raises on a short buffer: a read at or past the end delivers the
// bytes that remain and counts the missing ones as 0. Counts and lengths
// read from the stream never cause an allocation larger than the bytes that
// actually remain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

using Uint31Array = std::vector<std::uint32_t>;

class TQelStream {
public:
    TQelStream() = default;
    // A stream holding a copy of the bytes, positioned at 0.
    TQelStream(const void* data, std::size_t size);
    explicit TQelStream(std::vector<std::uint8_t> bytes);
    TQelStream(const TQelStream&) = default;
    TQelStream(TQelStream&&) noexcept = default;
    TQelStream& operator=(const TQelStream&) = default;
    TQelStream& operator=(TQelStream&&) noexcept = default;
    virtual ~TQelStream() = default;

    // ---- memory stream ----------------------------------------------------
    std::size_t Size() const { return buf_.size(); }
    // Truncates or zero-extends the buffer; the position is left as it is.
    void SetSize(std::size_t size) { buf_.resize(size); }
    std::size_t Position() const { return pos_; }
    // The position may lie beyond the end; a later write zero-fills the gap.
    void SetPosition(std::size_t pos) { pos_ = pos; }
    const std::uint8_t* Memory() const { return buf_.data(); }
    std::uint8_t* Memory() { return buf_.data(); }
    const std::vector<std::uint8_t>& Bytes() const { return buf_; }
    // Empties the buffer and sets the position to 0.
    void Clear();
    // Writes at the position (overwriting or extending) and advances it.
    void Write(const void* data, std::size_t count);
    // Copies up to `count` bytes from the position; returns how many were
    // there and advances the position by that many.
    std::size_t Read(void* data, std::size_t count);
    // Bytes between the position and the end (0 when beyond the end).
    std::size_t Remaining() const { return pos_ < buf_.size() ? buf_.size() - pos_ : 0; }

    // ---- typed append / read ----------------------------------------------
    void appendByte(std::uint8_t b);
    std::uint8_t readByte();
    void appendUint2(std::uint16_t w);
    std::uint16_t readUint2();
    void appendInt2(std::int16_t i);
    std::int16_t readInt2();
    // Big-endian when ReverseBytes is true, little-endian when false.
    void appendUInt4(std::uint32_t i, bool ReverseBytes);
    std::uint32_t readUInt4(bool ReverseBytes);
    void appendInt4(std::int32_t i, bool ReverseBytes);
    std::int32_t readInt4(bool ReverseBytes);
    // 32-bit big-endian; the value is not masked to 31 bits.
    void appendUInt31(std::uint32_t i);
    std::uint32_t readUInt31();
    void appendInt8(std::int64_t i);
    std::int64_t readInt8();
    void appendIeee4(float f);
    float readIeee4();
    // Two bytes forming the upper half of a big-endian single.
    float readIeee2();
    void appendIeee8(double f);
    double readIeee8();
    // 0 for false, 255 for true; any non-zero byte reads as true.
    void appendBool(bool b);
    bool readBool();
    void appendAscii(char c);
    char readAscii();
    void appendUnicode(char16_t c);
    char16_t readUnicode();
    // 32-bit big-endian byte count, then the UTF-8 bytes.
    void appendAsciiString(std::string_view str);
    std::string readAsciiString();
    std::string readAsciiStringLen(std::uint32_t len);
    // 32-bit big-endian count of UTF-16 code units, then each unit big-endian.
    void appendUnicodeString(std::u16string_view str);
    std::u16string readUnicodeString();
    std::u16string readUnicodeStringLen(std::uint32_t len);
    // 32-bit big-endian length, then the bytes.
    void appendByteArray(const void* buffer, std::uint32_t arrayLen);
    // Reads an array written by appendByteArray into `buffer` (bufSize bytes)
    // and returns the number of bytes placed there: 0 when the stored length
    // is 0 or negative, or runs past the end (the position then stays just
    // after the length). A stored length above bufSize fills the buffer and
    // skips the rest of the array.
    int readByteArray(void* buffer, std::size_t bufSize);
    void appendUint31Array(const Uint31Array& ia);
    Uint31Array readUint31Array();
    // Parses hexadecimal text ("01 02 FF ") into bytes and appends them.
    void appendHex(std::string_view value);
    // The whole buffer as "HH " per byte (upper-case digits).
    std::string toStr() const;
    void rewind() { pos_ = 0; }
    // -1 while unread bytes remain, 0 at the end, 1 beyond the end.
    int cmpEnd() const;

private:
    void putBE(std::uint64_t v, int bytes);
    void putLE(std::uint64_t v, int bytes);
    std::uint64_t getBE(int bytes);
    std::uint64_t getLE(int bytes);

    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0;
};

// Reading helpers the replies of every server client share.

// A count of entries of at least minEntry bytes each (minEntry > 0): false
// when the body ends before the count or the rest of the body cannot hold
// that many entries, so nothing is allocated for a count from outside that
// the message does not carry.
bool ReadBoundedCount(TQelStream& m, std::size_t minEntry, std::uint32_t& count);
// A count cut to the entries of at least minEntry bytes the rest of the
// body can hold.
std::uint32_t ReadClampedCount(TQelStream& m, std::size_t minEntry);
// Leaves what a reply carries beyond what its reader takes unread for good.
void SkipRest(TQelStream* m);
// A UnicodeString field as UTF-8.
std::string ReadUtf8Text(TQelStream& m);

}  // namespace quorvel
