// Text helpers shared by the XML, JSON and HTML code.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <optional>
#include <streambuf>
#include <ostream>
#include <string>
#include <string_view>

#include "qel/xml/base_types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qel::XmlDetail {

// Appends UTF-8 bytes to a wide string (pure ASCII runs are copied directly).
// A caller that knows the bytes up to readable_end may be read (past the
// length) lets short runs be taken in one step.
inline void append_utf8(StrUni& out, const char* bytes, uint32_t length, const char* readable_end = nullptr);
inline void append_utf8(StrUni& out, std::string_view bytes) {
  append_utf8(out, bytes.data(), uint32_t(bytes.size()));
}
// append_utf8 for what its short path does not take.
void append_utf8_run(StrUni& out, const char* bytes, uint32_t length);
// Sets the length of a text whose units the caller has written in its
// storage (the terminating unit is written behind them, without a virtual
// call: a StrUni's on_changed does just that).
struct UnitsWritten : StrUni {
  static void set(StrUni& text, uint32_t length) noexcept {
    void (TermStr<char16_t>::*set_length)(uint32) noexcept = &UnitsWritten::set_terminated_length;
    (text.*set_length)(length);
  }
};
// Replaces the units of `out` by those of `from`. Any storage of a text
// holds at least its inline count of units, so a shorter text is copied as
// one block of that size.
inline void assign_text(StrUni& out, const StrUni& from) {
  constexpr uint32_t inline_units = DynBuff<char16_t>::inline_count;
  const uint32_t n = from.length();
  if (n >= inline_units || &out == &from) {
    out = from;
    return;
  }
  std::memcpy(out.storage(), from.storage(), sizeof(char16_t) * inline_units);
  UnitsWritten::set(out, n);
}
[[gnu::always_inline]] inline void append_utf8(StrUni& out, const char* bytes, uint32_t length,
                                               const char* readable_end) {
  if (length == 0) return;
#if defined(__SSE2__)
  // A short run (the usual name, value or number): its eight bytes at once,
  // when they may be read and the eight units may be written (units past
  // the run are overwritten later). ASCII gives one unit per byte.
  const uint32_t before = out.length();
  if (length < 8 && readable_end != nullptr && readable_end - bytes >= 8 &&
      uint64_t(out.capacity()) >= uint64_t(before) + 9) {
    uint64_t eight_bytes;
    std::memcpy(&eight_bytes, bytes, 8);
    const uint64_t run = eight_bytes & ((uint64_t(1) << (8 * length)) - 1);
    if ((run & 0x8080808080808080ull) == 0) {
      const __m128i v = _mm_cvtsi64_si128(int64_t(run));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out.storage() + before), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
      UnitsWritten::set(out, before + length);
      return;
    }
  }
#else
  (void)readable_end;
#endif
  append_utf8_run(out, bytes, length);
}

// Lends an empty text with inline storage `capacity` units of storage that
// outlive it (see DynBuff::use_lent_storage).
void lend_storage(StrUni& text, char16_t* storage, uint32_t capacity) noexcept;
StrUni from_utf8(std::string_view bytes);
StrAsc to_utf8(const StrUni& text);
void write_utf8(std::ostream& out, const StrUni& text);
std::u16string to_u16(const StrUni& text);

// The bytes a stream buffer holds ready to be read, so that readers can scan
// runs of text in place instead of taking one character at a time.
class GetArea : private std::streambuf {
public:
  static const char* begin(std::streambuf* sb) { return (sb->*(&GetArea::eback))(); }
  static const char* next(std::streambuf* sb) { return (sb->*(&GetArea::gptr))(); }
  static const char* end(std::streambuf* sb) { return (sb->*(&GetArea::egptr))(); }
  // Consumes n bytes of the area.
  static void advance(std::streambuf* sb, std::size_t n) {
    void (std::streambuf::*bump)(int) = &GetArea::gbump;
    while (n > 0) {
      const int step = n > 0x40000000 ? 0x40000000 : int(n);
      (sb->*bump)(step);
      n -= std::size_t(step);
    }
  }
};

// The line breaks in a run of bytes: how many, and the last one (null when
// none), so that a reader can count lines and columns over the run at once.
struct LineBreaks {
  uint32_t count = 0;
  const char* last = nullptr;
};
LineBreaks find_line_breaks(const char* p, const char* q);

// Whitespace of the XML and JSON readers: space, tab, LF, VT, FF, CR.
constexpr bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Upper-case comparison of wide names, the rule of element and attribute names.
bool names_equal(const StrUni& a, const StrUni& b);

// Number text in the classic locale.
std::string format_general(double value, int significant_digits);
std::string format_specials(double value, bool quoted);  // "NAN", "INF", "-INF"

// Reads an integer as a stream extraction would: leading whitespace, an
// optional sign, decimal digits; text after the number is ignored. Values out
// of [min, max] and negative values for unsigned types fail.
std::optional<int64_t> read_integer(std::u16string_view text, int64_t min, int64_t max);
std::optional<uint64_t> read_unsigned(std::u16string_view text, uint64_t max);
// Reads a floating-point number as a stream extraction would.
std::optional<double> read_double(std::u16string_view text);
// The library's text-to-double conversion: an empty text gives 0, words nan,
// inf and -inf are understood; other failures throw std::invalid_argument.
double text_to_double(std::u16string_view text);

// read_integer or read_unsigned with the range of T.
template <typename T> std::optional<T> read_number(std::u16string_view text) {
  if constexpr (std::is_signed_v<T>) {
    auto v = read_integer(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (!v) return std::nullopt;
    return T(*v);
  } else {
    auto v = read_unsigned(text, std::numeric_limits<T>::max());
    if (!v) return std::nullopt;
    return T(*v);
  }
}

}  // namespace Qel::XmlDetail
