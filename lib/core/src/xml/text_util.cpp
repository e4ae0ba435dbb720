#include "text_util.h"
#include "qel/core/strings.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <stdexcept>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qel::XmlDetail {

namespace {

// Widens bytes to UTF-16 units; returns false when one of them is not ASCII
// (the units written are then of no use).
bool widen_ascii(char16_t* out, const char* bytes, uint32_t n) {
  uint32_t k = 0;
  uint32_t high = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    high |= uint32_t(_mm_movemask_epi8(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(v, zero));
  }
  // the rest as one or two blocks of eight that may overlap what is done
  auto eight = [&](uint32_t at) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at));
    high |= uint32_t(_mm_movemask_epi8(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(v, zero));
  };
  if (k < n && n >= 8) {
    if (n - k > 8) eight(k);
    eight(n - 8);
    k = n;
  }
  high = high != 0 ? 0x80 : 0;  // as the byte loop below marks them
#endif
  for (; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(bytes[k]);
    high |= b;
    out[k] = b;
  }
  return (high & 0x80) == 0;
}

}  // namespace

namespace {

struct LentStorage : StrUni {
  static void lend(StrUni& text, char16_t* storage, uint32_t capacity) noexcept {
    void (DynBuff<char16_t>::*use)(char16_t*, uint32) noexcept = &LentStorage::use_lent_storage;
    (text.*use)(storage, capacity);
  }
};

}  // namespace

void append_utf8_run(StrUni& out, const char* bytes, uint32_t length) {
  // ASCII (the usual case) gives one unit per byte, widened straight into
  // the text's storage; anything else is decoded as a whole.
  const uint32_t before = out.length();
  // (the text keeps one unit behind its last for the terminator)
  if (uint64_t(out.capacity()) < uint64_t(before) + length + 1) out.reserve(length);
  if (widen_ascii(out.storage() + before, bytes, length)) {
    UnitsWritten::set(out, before + length);
    return;
  }
  UnitsWritten::set(out, before);  // puts the terminating unit back
  out.append_utf8(bytes, length);
}

void lend_storage(StrUni& text, char16_t* storage, uint32_t capacity) noexcept {
  LentStorage::lend(text, storage, capacity);
}

LineBreaks find_line_breaks(const char* p, const char* q) {
  LineBreaks found;
#if defined(__SSE2__)
  // sixteen bytes at a time: the lines of a document are short, so one call
  // of memchr for each would cost more than the counting
  const __m128i breaks = _mm_set1_epi8('\n');
  for (; q - p >= 32; p += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const uint32_t at = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, breaks))) |
                        (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, breaks))) << 16);
    if (at != 0) {
      found.count += uint32_t(__builtin_popcount(at));
      found.last = p + (31 - __builtin_clz(at));
    }
  }
#endif
  for (const char* s = p; s < q; ++s) {
    s = static_cast<const char*>(std::memchr(s, '\n', size_t(q - s)));
    if (s == nullptr) break;
    ++found.count;
    found.last = s;
  }
  return found;
}

StrUni from_utf8(std::string_view bytes) {
  StrUni rtn;
  append_utf8(rtn, bytes);
  return rtn;
}

StrAsc to_utf8(const StrUni& text) {
  StrAsc rtn;
  text.to_utf8(rtn);
  return rtn;
}

void write_utf8(std::ostream& out, const StrUni& text) {
  const char16_t* p = text.storage();
  uint32_t n = text.length();
  uint32_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  if (i == n) {
    char buf[256];
    uint32_t done = 0;
    while (done < n) {
      uint32_t k = std::min<uint32_t>(256, n - done);
      for (uint32_t j = 0; j < k; ++j) buf[j] = static_cast<char>(p[done + j]);
      out.write(buf, k);
      done += k;
    }
    return;
  }
  StrAsc utf8 = to_utf8(text);
  out.write(utf8.storage(), utf8.length());
}

std::u16string to_u16(const StrUni& text) {
  return std::u16string(text.storage(), text.length());
}

bool names_equal(const StrUni& a, const StrUni& b) { return a == b; }

std::string format_specials(double value, bool quoted) {
  std::string word = std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  return quoted ? "\"" + word + "\"" : word;
}

std::string format_general(double value, int significant_digits) {
  if (!std::isfinite(value)) return format_specials(value, false);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::general,
                           significant_digits);
  return std::string(buf, res.ptr);
}

namespace {

size_t skip_space(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] < 0x80 && is_space(text[i])) ++i;
  return i;
}

}  // namespace

std::optional<int64_t> read_integer(std::u16string_view text, int64_t min, int64_t max) {
  size_t i = skip_space(text);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  size_t start = i;
  const uint64_t cap = uint64_t(1) << 63;
  uint64_t value = 0;
  bool overflow = false;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    uint64_t digit = text[i] - u'0';
    if (value > (cap - digit) / 10) overflow = true;
    else value = value * 10 + digit;
    ++i;
  }
  if (i == start || overflow) return std::nullopt;
  int64_t result;
  if (negative) result = value == cap ? std::numeric_limits<int64_t>::min() : -int64_t(value);
  else if (value == cap) return std::nullopt;
  else result = int64_t(value);
  if (result < min || result > max) return std::nullopt;
  return result;
}

std::optional<uint64_t> read_unsigned(std::u16string_view text, uint64_t max) {
  size_t i = skip_space(text);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  size_t start = i;
  uint64_t value = 0;
  bool overflow = false;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    uint64_t digit = text[i] - u'0';
    if (value > (max - digit) / 10) overflow = true;
    else value = value * 10 + digit;
    ++i;
  }
  if (i == start || overflow) return std::nullopt;
  // a minus sign would wrap the value round: refused
  if (negative && value != 0) return std::nullopt;
  return value;
}

std::optional<double> read_double(std::u16string_view text) {
  size_t i = skip_space(text);
  std::string ascii;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  // digits, point, exponent: the characters a number can hold
  bool digits = false;
  while (i < text.size()) {
    char16_t c = text[i];
    if (c >= u'0' && c <= u'9') digits = true;
    else if (!(c == u'.' || c == u'e' || c == u'E' ||
               ((c == u'+' || c == u'-') && !ascii.empty() &&
                (ascii.back() == 'e' || ascii.back() == 'E'))))
      break;
    ascii += char(c);
    ++i;
  }
  if (!digits) return std::nullopt;
  double value = 0;
  const char* b = ascii.data();
  const char* e = b + ascii.size();
  auto res = std::from_chars(b, e, value, std::chars_format::general);
  if (res.ec == std::errc::invalid_argument) return std::nullopt;
  if (res.ec == std::errc::result_out_of_range) return std::nullopt;
  return value;
}

double text_to_double(std::u16string_view text) {
  if (text.empty()) return 0;
  if (auto v = read_double(text)) return *v;
  const std::string utf8 = qel::platform::codepage::utf16_to_utf8(text);
  if (Qel::contains_ignoring_case(utf8, "-inf")) return -std::numeric_limits<double>::infinity();
  if (Qel::contains_ignoring_case(utf8, "inf")) return std::numeric_limits<double>::infinity();
  if (Qel::contains_ignoring_case(utf8, "nan")) return std::numeric_limits<double>::quiet_NaN();
  throw std::invalid_argument("invalid floating point conversion");
}

}  // namespace Qel::XmlDetail
