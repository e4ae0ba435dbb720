// Big-endian body codec of the server protocol: writer and bounds-checked
// reader. A reader that runs past the end of a body throws Malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel::mirex {

using Bytes = std::vector<std::uint8_t>;

struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// UTF-8 <-> UTF-16 conversions; invalid input becomes U+FFFD.
std::u16string utf8_to_utf16(const std::string& s);
std::string utf16_to_utf8(const std::u16string& s);
// True when the bytes are whole UTF-8, the only text the server keeps: the
// state file is JSON, which holds no other.
bool is_utf8(const std::string& s);

class Writer {
public:
    Writer& u8(std::uint8_t v);
    Writer& u16(std::uint16_t v);
    Writer& u32(std::uint32_t v);
    Writer& u32_host(std::uint32_t v);  // little-endian
    Writer& i64(std::int64_t v);
    Writer& boolean(bool v);                // 255 / 0
    Writer& wstr(const std::string& utf8);  // count of UTF-16 units, UTF-16BE
    Writer& astr(const std::string& utf8);  // count of bytes, bytes
    Writer& raw(const std::uint8_t* p, std::size_t n);
    Writer& raw(const Bytes& b) { return raw(b.data(), b.size()); }
    Writer& counted(const Bytes& b);  // u32 length, bytes
    Writer& reserve(std::size_t n) {
        buf_.reserve(n);
        return *this;
    }
    const Bytes& bytes() const { return buf_; }
    Bytes take() { return std::move(buf_); }
    std::size_t size() const { return buf_.size(); }
    void patch_u32(std::size_t offset, std::uint32_t v);

private:
    Bytes buf_;
};

class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    explicit Reader(const Bytes& b) : p_(b.data()), n_(b.size()) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int64_t i64();
    bool boolean();
    std::string wstr();
    std::string astr();
    Bytes raw(std::size_t n);
    Bytes counted();
    void skip(std::size_t n);
    std::size_t left() const { return n_ - pos_; }
    bool at_end() const { return pos_ == n_; }
    std::size_t pos() const { return pos_; }

private:
    void need(std::size_t n) const;
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// The frame words of the link layer, big-endian (the platform's helpers).
std::uint32_t load_be32(const std::uint8_t* p);
void store_be32(std::uint8_t* p, std::uint32_t v);

}  // namespace qel::mirex
