#include "codec.h"

#include "qel/platform/codepage.h"
#include "qel/platform/os.h"

namespace qel::mirex {

std::uint32_t load_be32(const std::uint8_t* p) { return qel::platform::read_be32(p); }

void store_be32(std::uint8_t* p, std::uint32_t v) { qel::platform::write_be32(p, v); }

std::u16string utf8_to_utf16(const std::string& s) { return qel::platform::codepage::utf8_to_utf16(s); }

std::string utf16_to_utf8(const std::u16string& s) { return qel::platform::codepage::utf16_to_utf8(s); }

bool is_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();)
        if (!qel::platform::codepage::decode_utf8(s, i)) return false;
    return true;
}

Writer& Writer::u8(std::uint8_t v) {
    buf_.push_back(v);
    return *this;
}

Writer& Writer::u16(std::uint16_t v) {
    std::uint8_t b[2];
    qel::platform::write_be16(b, v);
    buf_.insert(buf_.end(), b, b + 2);
    return *this;
}

Writer& Writer::u32(std::uint32_t v) {
    std::uint8_t b[4];
    store_be32(b, v);
    buf_.insert(buf_.end(), b, b + 4);
    return *this;
}

Writer& Writer::u32_host(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.push_back(std::uint8_t(v >> (8 * i)));
    return *this;
}

Writer& Writer::i64(std::int64_t v) {
    std::uint8_t b[8];
    qel::platform::write_be64(b, static_cast<std::uint64_t>(v));
    buf_.insert(buf_.end(), b, b + 8);
    return *this;
}

Writer& Writer::boolean(bool v) { return u8(v ? 255 : 0); }

Writer& Writer::wstr(const std::string& utf8) {
    std::u16string w = utf8_to_utf16(utf8);
    u32(std::uint32_t(w.size()));
    for (char16_t c : w) u16(std::uint16_t(c));
    return *this;
}

Writer& Writer::astr(const std::string& utf8) {
    u32(std::uint32_t(utf8.size()));
    buf_.insert(buf_.end(), utf8.begin(), utf8.end());
    return *this;
}

Writer& Writer::raw(const std::uint8_t* p, std::size_t n) {
    buf_.insert(buf_.end(), p, p + n);
    return *this;
}

Writer& Writer::counted(const Bytes& b) {
    u32(std::uint32_t(b.size()));
    return raw(b);
}

void Writer::patch_u32(std::size_t offset, std::uint32_t v) { store_be32(buf_.data() + offset, v); }

void Reader::need(std::size_t n) const {
    if (n > n_ - pos_) throw Malformed("message body too short");
}

std::uint8_t Reader::u8() {
    need(1);
    return p_[pos_++];
}

std::uint16_t Reader::u16() {
    need(2);
    std::uint16_t v = qel::platform::read_be16(p_ + pos_);
    pos_ += 2;
    return v;
}

std::uint32_t Reader::u32() {
    need(4);
    std::uint32_t v = load_be32(p_ + pos_);
    pos_ += 4;
    return v;
}

std::int64_t Reader::i64() {
    need(8);
    std::uint64_t v = qel::platform::read_be64(p_ + pos_);
    pos_ += 8;
    return static_cast<std::int64_t>(v);
}

bool Reader::boolean() { return u8() != 0; }

std::string Reader::wstr() {
    std::uint32_t count = u32();
    if (count > left() / 2) throw Malformed("string count beyond the body");
    std::u16string w;
    w.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) w[i] = char16_t(u16());
    return utf16_to_utf8(w);
}

std::string Reader::astr() {
    std::uint32_t count = u32();
    need(count);
    std::string s(reinterpret_cast<const char*>(p_ + pos_), count);
    pos_ += count;
    return s;
}

Bytes Reader::raw(std::size_t n) {
    need(n);
    Bytes b(p_ + pos_, p_ + pos_ + n);
    pos_ += n;
    return b;
}

Bytes Reader::counted() {
    std::uint32_t count = u32();
    return raw(count);
}

void Reader::skip(std::size_t n) {
    need(n);
    pos_ += n;
}

}  // namespace qel::mirex
