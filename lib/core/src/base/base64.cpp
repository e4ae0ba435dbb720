#include "qel/core/base64.h"

#include "qel/core/exceptions.h"

#include <ostream>
#include <string>

namespace Qel {

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Calls emit(char) for each output character and line_end() after every
// 16th group when line breaks are asked for.
template <class Emit, class LineEnd>
void encode(const uint8* b, uint32 length, bool line_breaks, Emit emit, LineEnd line_end) {
  uint32 groups = 0;
  for (uint32 i = 0; i < length; i += 3) {
    const uint32 left = length - i;
    const uint32 v = (uint32(b[i]) << 16) | (left > 1 ? uint32(b[i + 1]) << 8 : 0) | (left > 2 ? b[i + 2] : 0);
    emit(alphabet[(v >> 18) & 0x3F]);
    emit(alphabet[(v >> 12) & 0x3F]);
    emit(left > 1 ? alphabet[(v >> 6) & 0x3F] : '=');
    emit(left > 2 ? alphabet[v & 0x3F] : '=');
    if (line_breaks && ++groups % 16 == 0) line_end();
  }
}

int value_of(uint32 c) {
  if (c >= 'A' && c <= 'Z') return int(c - 'A');
  if (c >= 'a' && c <= 'z') return int(c - 'a' + 26);
  if (c >= '0' && c <= '9') return int(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool is_space(uint32 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

template <class C>
bool decode(StrBin& out, const C* text, uint32 length) {
  out.clear();
  if (text == nullptr) return true;
  out.reserve(length);
  uint32 group[4];
  uint32 count = 0;
  uint32 pads = 0;
  for (uint32 i = 0; i < length; ++i) {
    const auto c = static_cast<uint32>(text[i]);
    if (is_space(c)) continue;
    if (c == '=') {
      // Padding may only fill the third and fourth places of a group.
      if (count + pads < 2) return false;
      ++pads;
      if (count + pads > 4) return false;
      continue;
    }
    const int v = value_of(c);
    if (v < 0 || pads != 0) return false;
    group[count++] = uint32(v);
    if (count == 4) {
      out.append(uint8((group[0] << 2) | (group[1] >> 4)));
      out.append(uint8((group[1] << 4) | (group[2] >> 2)));
      out.append(uint8((group[2] << 6) | group[3]));
      count = 0;
    }
  }
  if (pads != 0 && count + pads != 4) return false;
  if (count == 1) return false;
  if (count >= 2) out.append(uint8((group[0] << 2) | (group[1] >> 4)));
  if (count == 3) out.append(uint8((group[1] << 4) | (group[2] >> 2)));
  return true;
}

template <class C>
void decode_or_throw(StrBin& out, const C* text, uint32 length) {
  if (!decode(out, text, length)) {
    out.clear();
    throw MsgExcept("Invalid Base64 text");
  }
}

}  // namespace

void encode_base64(std::ostream& out, const void* bytes, uint32 length, bool line_breaks) {
  encode(static_cast<const uint8*>(bytes), length, line_breaks, [&out](char c) { out.put(c); },
         [&out] { out << "\r\n"; });
}

void encode_base64(std::wostream& out, const void* bytes, uint32 length, bool line_breaks) {
  encode(static_cast<const uint8*>(bytes), length, line_breaks, [&out](char c) { out.put(wchar_t(c)); },
         [&out] { out.put(L'\n'); });
}

void encode_base64(StrAsc& out, const void* bytes, uint32 length) {
  out.clear();
  out.reserve(4 * length / 3 + 1);
  encode(static_cast<const uint8*>(bytes), length, false, [&out](char c) { out.append(c); }, [] {});
}

void decode_base64(StrBin& out, const char* text, uint32 length) { decode_or_throw(out, text, length); }
void decode_base64(StrBin& out, const wchar_t* text, uint32 length) { decode_or_throw(out, text, length); }
void decode_base64(StrBin& out, const char16_t* text, uint32 length) { decode_or_throw(out, text, length); }

StrBin decode_base64(const StrAsc& text) {
  StrBin out;
  decode_base64(out, text.storage(), text.length());
  return out;
}

bool try_decode_base64(StrBin& out, const char* text, uint32 length) {
  if (decode(out, text, length)) return true;
  out.clear();
  return false;
}

}  // namespace Qel
