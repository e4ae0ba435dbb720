#include "qel/core/signature.h"
#include "qel/core/streams.h"

namespace Qel {

void append_chars(StrAsc& text, const char* s, uint32 count) { text.append(s, count); }
void append_chars(StrUni& text, const wchar_t* s, uint32 count) { text.append_wide(s, count); }

void append_wide(StrUni& out, const wchar_t* text, uint32 count) { out.append_wide(text, count); }

std::wstring to_wstring(const char16_t* units, uint32 count) {
  std::wstring out;
  out.reserve(count);
  for (uint32 i = 0; i < count; ++i) {
    const char16_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out.push_back(wchar_t(0x10000 + ((uint32(c) - 0xD800) << 10) + (uint32(units[i + 1]) - 0xDC00)));
      ++i;
    } else {
      out.push_back(wchar_t(c));
    }
  }
  return out;
}

IBuffStreamw::IBuffStreamw(const char16_t* block, uint32 length)
    : std::wistream(nullptr),
      owned_(block == nullptr ? std::wstring() : to_wstring(block, length)),
      buffer_(owned_.data(), uint32(owned_.size())) {
  init(&buffer_);
}

// ------------------------------------------------------------ signatures

namespace {

inline uint8 rotate_left(uint8 b) { return uint8((b << 1) | (b >> 7)); }

}  // namespace

uint16 calc_signature(const void* data, uint32 length, uint16 seed) {
  const auto* bytes = static_cast<const uint8*>(data);
  uint16 sig = seed;
  for (uint32 i = 0; i < length; ++i) {
    const uint8 r = rotate_left(uint8(sig & 0xFF));
    const uint8 fresh = uint8(bytes[i] + r + (sig >> 8));
    sig = uint16((sig << 8) | fresh);
  }
  return sig;
}

uint16 calc_sig_nullifier(uint16 s) {
  const uint8 first = uint8(0 - ((s >> 8) + rotate_left(uint8(s & 0xFF))));
  const uint16 s1 = calc_signature(&first, 1, s);
  const uint8 second = uint8(0 - ((s1 >> 8) + rotate_left(uint8(s1 & 0xFF))));
  return uint16(first * 256 + second);
}

uint16 calc_file_signature(std::FILE* file, int64 length, uint16 seed) {
  uint16 sig = seed;
  uint8 piece[512];
  int64 done = 0;
  while (done < length) {
    const int64 left = length - done;
    const std::size_t want = left < int64(sizeof(piece)) ? std::size_t(left) : sizeof(piece);
    const std::size_t got = std::fread(piece, 1, want, file);
    if (got == 0) break;
    sig = calc_signature(piece, uint32(got), sig);
    done += int64(got);
  }
  return sig;
}

uint16 sum_low_7_bits(const uint8* data, uint32 length) {
  uint32 sum = 0;
  for (uint32 i = 0; i < length; ++i) sum += data[i] & 0x7Fu;
  return uint16(sum & 0x1FFF);
}

}  // namespace Qel
