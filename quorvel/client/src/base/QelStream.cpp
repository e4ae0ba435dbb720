#include "quorvel/client/QelStream.h"

#include "qel/platform/codepage.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quorvel {

TQelStream::TQelStream(const void* data, std::size_t size)
    : buf_(static_cast<const std::uint8_t*>(data),
           static_cast<const std::uint8_t*>(data) + size) {}

TQelStream::TQelStream(std::vector<std::uint8_t> bytes) : buf_(std::move(bytes)) {}

void TQelStream::Clear() {
    buf_.clear();
    pos_ = 0;
}

void TQelStream::Write(const void* data, std::size_t count) {
    if (count == 0) return;
    if (pos_ + count > buf_.size()) buf_.resize(pos_ + count);
    std::memcpy(buf_.data() + pos_, data, count);
    pos_ += count;
}

std::size_t TQelStream::Read(void* data, std::size_t count) {
    std::size_t n = std::min(count, Remaining());
    if (n > 0) std::memcpy(data, buf_.data() + pos_, n);
    pos_ += n;
    return n;
}

void TQelStream::putBE(std::uint64_t v, int bytes) {
    std::uint8_t b[8];
    for (int i = 0; i < bytes; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
    Write(b, static_cast<std::size_t>(bytes));
}

void TQelStream::putLE(std::uint64_t v, int bytes) {
    std::uint8_t b[8];
    for (int i = 0; i < bytes; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    Write(b, static_cast<std::size_t>(bytes));
}

// Missing bytes at the end of the stream count as 0.
std::uint64_t TQelStream::getBE(int bytes) {
    std::uint8_t b[8] = {};
    Read(b, static_cast<std::size_t>(bytes));
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[i];
    return v;
}

std::uint64_t TQelStream::getLE(int bytes) {
    std::uint8_t b[8] = {};
    Read(b, static_cast<std::size_t>(bytes));
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

void TQelStream::appendByte(std::uint8_t b) { Write(&b, 1); }
std::uint8_t TQelStream::readByte() { return static_cast<std::uint8_t>(getBE(1)); }

void TQelStream::appendUint2(std::uint16_t w) { putBE(w, 2); }
std::uint16_t TQelStream::readUint2() { return static_cast<std::uint16_t>(getBE(2)); }

void TQelStream::appendInt2(std::int16_t i) { putBE(static_cast<std::uint16_t>(i), 2); }
std::int16_t TQelStream::readInt2() { return static_cast<std::int16_t>(getBE(2)); }

void TQelStream::appendUInt4(std::uint32_t i, bool ReverseBytes) {
    if (ReverseBytes) putBE(i, 4);
    else putLE(i, 4);
}
std::uint32_t TQelStream::readUInt4(bool ReverseBytes) {
    return static_cast<std::uint32_t>(ReverseBytes ? getBE(4) : getLE(4));
}

void TQelStream::appendInt4(std::int32_t i, bool ReverseBytes) {
    appendUInt4(static_cast<std::uint32_t>(i), ReverseBytes);
}
std::int32_t TQelStream::readInt4(bool ReverseBytes) {
    return static_cast<std::int32_t>(readUInt4(ReverseBytes));
}

void TQelStream::appendUInt31(std::uint32_t i) { putBE(i, 4); }
std::uint32_t TQelStream::readUInt31() { return static_cast<std::uint32_t>(getBE(4)); }

void TQelStream::appendInt8(std::int64_t i) { putBE(static_cast<std::uint64_t>(i), 8); }
std::int64_t TQelStream::readInt8() { return static_cast<std::int64_t>(getBE(8)); }

void TQelStream::appendIeee4(float f) { putBE(std::bit_cast<std::uint32_t>(f), 4); }
float TQelStream::readIeee4() { return std::bit_cast<float>(static_cast<std::uint32_t>(getBE(4))); }

float TQelStream::readIeee2() {
    return std::bit_cast<float>(static_cast<std::uint32_t>(getBE(2) << 16));
}

void TQelStream::appendIeee8(double f) { putBE(std::bit_cast<std::uint64_t>(f), 8); }
double TQelStream::readIeee8() { return std::bit_cast<double>(getBE(8)); }

void TQelStream::appendBool(bool b) { appendByte(b ? 0xFF : 0x00); }
bool TQelStream::readBool() { return readByte() != 0; }

void TQelStream::appendAscii(char c) { Write(&c, 1); }
char TQelStream::readAscii() { return static_cast<char>(readByte()); }

void TQelStream::appendUnicode(char16_t c) { putBE(c, 2); }
char16_t TQelStream::readUnicode() { return static_cast<char16_t>(getBE(2)); }

void TQelStream::appendAsciiString(std::string_view str) {
    appendUInt31(static_cast<std::uint32_t>(str.size()));
    Write(str.data(), str.size());
}

std::string TQelStream::readAsciiString() {
    std::int32_t count = static_cast<std::int32_t>(readUInt31());
    if (count <= 0) return {};
    return readAsciiStringLen(static_cast<std::uint32_t>(count));
}

std::string TQelStream::readAsciiStringLen(std::uint32_t len) {
    std::string s(std::min<std::size_t>(len, Remaining()), '\0');
    Read(s.data(), s.size());
    return s;
}

void TQelStream::appendUnicodeString(std::u16string_view str) {
    appendUInt31(static_cast<std::uint32_t>(str.size()));
    for (char16_t c : str) appendUnicode(c);
}

std::u16string TQelStream::readUnicodeString() {
    std::int32_t count = static_cast<std::int32_t>(readUInt31());
    if (count <= 0) return {};
    return readUnicodeStringLen(static_cast<std::uint32_t>(count));
}

std::u16string TQelStream::readUnicodeStringLen(std::uint32_t len) {
    // Only the code units whose bytes are (at least partly) there.
    std::size_t units = std::min<std::size_t>(len, (Remaining() + 1) / 2);
    std::u16string s(units, u'\0');
    for (auto& c : s) c = readUnicode();
    return s;
}

void TQelStream::appendByteArray(const void* buffer, std::uint32_t arrayLen) {
    appendUInt31(arrayLen);
    Write(buffer, arrayLen);
}

int TQelStream::readByteArray(void* buffer, std::size_t bufSize) {
    std::int32_t len = static_cast<std::int32_t>(readUInt31());
    if (len <= 0) return 0;
    std::size_t length = static_cast<std::size_t>(len);
    if (length > Remaining()) return 0;
    std::size_t placed = std::min(length, bufSize);
    if (placed > 0) std::memcpy(buffer, buf_.data() + pos_, placed);
    pos_ += length;
    return static_cast<int>(placed);
}

void TQelStream::appendUint31Array(const Uint31Array& ia) {
    appendUInt31(static_cast<std::uint32_t>(ia.size()));
    for (std::uint32_t v : ia) appendUInt31(v);
}

Uint31Array TQelStream::readUint31Array() {
    std::int32_t count = static_cast<std::int32_t>(readUInt31());
    if (count <= 0) return {};
    // A count beyond the remaining bytes yields only the elements that are
    // (at least partly) there, never a huge allocation.
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), (Remaining() + 3) / 4);
    Uint31Array a(n);
    for (auto& v : a) v = readUInt31();
    return a;
}

void TQelStream::appendHex(std::string_view value) {
    std::uint32_t group = 0;
    bool pending = false;
    for (char c : value) {
        // Upper-case digits only: a lower-case letter is skipped like any other.
        const int digit =
            c >= 'a' && c <= 'f' ? -1 : qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(c));
        if (digit >= 0) {
            group = group * 16 + static_cast<std::uint32_t>(digit);
            pending = true;
        } else if (c == ' ' || c == '\r' || c == '\n') {
            if (pending) appendByte(static_cast<std::uint8_t>(group & 0xFF));
            group = 0;
            pending = false;
        }
        // Anything else is skipped and neither adds to nor ends the group.
    }
}

std::string TQelStream::toStr() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(buf_.size() * 3);
    for (std::uint8_t b : buf_) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 0x0F]);
        s.push_back(' ');
    }
    return s;
}

int TQelStream::cmpEnd() const {
    if (pos_ < buf_.size()) return -1;
    return pos_ == buf_.size() ? 0 : 1;
}

bool ReadBoundedCount(TQelStream& m, std::size_t minEntry, std::uint32_t& count) {
    if (m.Remaining() < 4) return false;
    count = m.readUInt31();
    return count <= m.Remaining() / minEntry;
}

std::uint32_t ReadClampedCount(TQelStream& m, std::size_t minEntry) {
    const std::uint32_t count = m.readUInt31();
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, m.Remaining() / minEntry));
}

void SkipRest(TQelStream* m) {
    if (m) m->SetPosition(m->Size());
}

std::string ReadUtf8Text(TQelStream& m) { return qel::platform::codepage::utf16_to_utf8(m.readUnicodeString()); }

}  // namespace quorvel
