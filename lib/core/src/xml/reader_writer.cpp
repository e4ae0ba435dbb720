// Reading an element tree from XML text and writing it back.
#include "qel/platform/codepage.h"

#include <array>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qel/xml/element.h"
#include "qel/core/strings.h"
#include "text_util.h"

namespace Qel::Xml {

namespace {

StrAsc parsing_message(const StrAsc& fault, int32_t line, int32_t column) {
  std::string text = "XML Parsing Error\",\"";
  text.append(fault.storage(), fault.length());
  text += "\",\"" + std::to_string(line) + "\",\"" + std::to_string(column) + "\"";
  return StrAsc(text.c_str());
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline int hex_value(char c) { return qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(c)); }

// The word of the n (2 to 4) bytes at p, each without its bit 5.
inline uint32_t folded_word(const char* p, uint32_t n) {
  uint32_t word = uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8;
  if (n > 2) word |= uint32_t(uint8_t(p[2])) << 16;
  if (n > 3) word |= uint32_t(uint8_t(p[3])) << 24;
  return word & 0xDFDFDFDFu;
}
constexpr uint32_t word_of(const char* w) {
  uint32_t v = 0;
  for (int i = 0; w[i] != 0; ++i) v |= uint32_t(uint8_t(w[i])) << (8 * i);
  return v;
}

// Decodes one reference name (the text between '&' and ';') into a code
// point. Throws for an unknown name and for values beyond Unicode.
[[gnu::noinline]] uint32_t decode_any_reference(const char* p, uint32_t n) {
  if (n > 0 && p[0] == '#') {
    uint32_t value = 0;
    bool too_big = false;
    if (n > 1 && (p[1] == 'x' || p[1] == 'X')) {
      for (uint32_t i = 2; i < n && hex_value(p[i]) >= 0; ++i) {
        value = value * 16 + uint32_t(hex_value(p[i]));
        if (value > 0x10FFFF) too_big = true, value = 0x110000;
      }
    } else {
      for (uint32_t i = 1; i < n && is_digit(p[i]); ++i) {
        value = value * 10 + uint32_t(p[i] - '0');
        if (value > 0x10FFFF) too_big = true, value = 0x110000;
      }
    }
    if (too_big) throw std::invalid_argument("invalid XML entity");
    return value;
  }
  // The names are matched without regard to case, and are ASCII capitals:
  // dropping bit 5 of a byte turns a small letter into its capital and
  // leaves a capital as it is, and no other byte becomes a capital so (case
  // folding never takes a character beyond ASCII to one within it).
  if (n >= 2 && n <= 4) {
    const uint32_t word = folded_word(p, n);
    if (n == 2 && word == word_of("LT")) return '<';
    if (n == 2 && word == word_of("GT")) return '>';
    if (n == 3 && word == word_of("AMP")) return '&';
    if (n == 4 && word == word_of("APOS")) return '\'';
    if (n == 4 && word == word_of("QUOT")) return '"';
  }
  throw std::invalid_argument("invalid XML entity");
}

// decode_any_reference, the usual &lt; &gt; and &amp; in line.
inline uint32_t decode_reference(const char* p, uint32_t n) {
  if (n == 2 || n == 3) {
    const uint32_t word = folded_word(p, n);
    if (n == 2 && word == word_of("LT")) return '<';
    if (n == 2 && word == word_of("GT")) return '>';
    if (n == 3 && word == word_of("AMP")) return '&';
  }
  return decode_any_reference(p, n);
}

void append_code_point(StrUni& out, uint32_t cp) {
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    out.append(char16_t(0xD800 | (cp >> 10)));
    out.append(char16_t(0xDC00 | (cp & 0x3FF)));
  } else {
    out.append(char16_t(cp));
  }
}

}  // namespace

ParsingError::ParsingError(const StrAsc& fault, int32_t line, int32_t column)
    : Qel::MsgExcept(parsing_message(fault, line, column).storage()), line_(line),
      column_(column) {}

namespace {

// The first c in [p, q), or null; the bytes up to readable_end (null: q)
// may be read, so that short runs are looked at sixteen bytes at once.
const char* find_byte_before(const char* p, const char* q, const char* readable_end, char c) {
#if defined(__SSE2__)
  if (readable_end != nullptr) {
    const __m128i wanted = _mm_set1_epi8(c);
    while (p < q && readable_end - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted));
      if (hits != 0) {
        const char* at = p + __builtin_ctz(unsigned(hits));
        return at < q ? at : nullptr;
      }
      p += 16;
    }
  }
#endif
  if (p >= q) return nullptr;
  return static_cast<const char*>(std::memchr(p, c, size_t(q - p)));
}

// decode_entities for text whose bytes outside references are all ASCII,
// in one pass straight into the text's storage: one unit per byte, and no
// more units for a reference than its bytes. False, with nothing appended,
// at the first byte beyond ASCII outside a reference.
// The bytes up to readable_end (null: the text's end) may be read.
bool decode_ascii_entities(StrUni& out, const char* bytes, uint32_t length, const char* readable_end) {
  const uint32_t before = out.length();
  // (the text keeps one unit behind its last for the terminator)
  if (uint64_t(out.capacity()) < uint64_t(before) + length + 1) out.reserve(length);
  char16_t* const start = out.storage() + before;
  char16_t* w = start;
#if defined(__SSE2__)
  char16_t* const room_end = out.storage() + out.capacity();
  const char* const read_end = readable_end != nullptr ? readable_end : bytes + length;
#endif
  // a reference's units: no more than its bytes
  auto put = [&w](uint32_t cp) {
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      *w++ = char16_t(0xD800 | (cp >> 10));
      *w++ = char16_t(0xDC00 | (cp & 0x3FF));
    } else {
      *w++ = char16_t(cp);
    }
  };
  uint32_t i = 0;
  try {
    while (i < length) {
#if defined(__SSE2__)
      // sixteen bytes at once where they may be read and their units
      // written (units past the run are overwritten or lie past the text):
      // the run up to the next '&' or byte beyond ASCII is widened
      if (read_end - (bytes + i) >= 16 && room_end - w >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const unsigned ampersands = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('&'))));
        const unsigned stops = unsigned(_mm_movemask_epi8(v)) | ampersands;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
        uint32_t run = stops != 0 ? uint32_t(__builtin_ctz(stops)) : 16;
        if (run > length - i) run = length - i;
        w += run;
        i += run;
        if (run == 16 || i == length) continue;
        // a reference whose ';' lies among the same sixteen bytes (and in
        // the text) is taken here; anything else below
        const unsigned semicolons = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')))) >> (run + 1);
        if (((ampersands >> run) & 1) != 0 && semicolons != 0) {
          const uint32_t end = i + 1 + uint32_t(__builtin_ctz(semicolons));
          if (end < length) {
            put(decode_reference(bytes + i + 1, end - i - 1));
            i = end + 1;  // past the ';'
            continue;
          }
        }
      }
#endif
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c >= 0x80) {
        XmlDetail::UnitsWritten::set(out, before);  // puts the terminating unit back
        return false;
      }
      if (c != '&') {
        *w++ = c;
        ++i;
        continue;
      }
      uint32_t end = i + 1;
      while (end < length && bytes[end] != ';') ++end;
      put(decode_reference(bytes + i + 1, end - i - 1));
      i = end + 1;  // past the ';'
    }
  } catch (...) {
    // what came before the reference in error stays, as a run at a time would
    // have left it
    XmlDetail::UnitsWritten::set(out, before + uint32_t(w - start));
    throw;
  }
  XmlDetail::UnitsWritten::set(out, before + uint32_t(w - start));
  return true;
}

// decode_entities, for a caller that knows the bytes up to readable_end may
// be read (see append_utf8).
void decode_entities_before(StrUni& out, const char* bytes, uint32_t length, const char* readable_end) {
  if (decode_ascii_entities(out, bytes, length, readable_end)) return;
  uint32_t run = 0;  // start of the text before the next reference
  while (run < length) {
    const char* amp = find_byte_before(bytes + run, bytes + length, readable_end, '&');
    const uint32_t at = amp != nullptr ? uint32_t(amp - bytes) : length;
    if (at > run) XmlDetail::append_utf8(out, bytes + run, at - run, readable_end);
    if (amp == nullptr) break;
    uint32_t end = at + 1;
    while (end < length && bytes[end] != ';') ++end;
    append_code_point(out, decode_reference(bytes + at + 1, end - at - 1));
    run = end + 1;  // past the ';'
  }
}

}  // namespace

void decode_entities(StrUni& out, const char* bytes, uint32_t length) {
  decode_entities_before(out, bytes, length, nullptr);
}

void decode_entities(StrAsc& out, const char* bytes, uint32_t length) {
  StrUni wide;
  decode_entities(wide, bytes, length);
  StrAsc utf8;
  wide.to_utf8(utf8);
  out.append(utf8);
}

namespace {

// Compares an ASCII name in bytes with a name by the rule of names_equal:
// 1 when equal, 0 when not, -1 when only the full rule can tell.
int ascii_name_equal(std::string_view bytes, const StrUni& name) {
  if (bytes.size() != name.length()) return -1;
  const char16_t* q = name.storage();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint32_t x = static_cast<unsigned char>(bytes[i]), y = q[i];
    if (x == y && x < 0x80) continue;
    if (x >= 0x80 || y >= 0x80) return -1;
    if ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z') return 0;
  }
  return 1;
}

// Whether the ASCII bytes are the units of the name exactly, looked at in
// one step for names of up to eight units whose bytes may be read up to
// readable_end; false also when that cannot tell.
inline bool same_units(std::string_view bytes, const StrUni& name, const char* readable_end) {
#if defined(__SSE2__)
  const size_t n = bytes.size();
  if (n == 0 || n > 8 || n != name.length() || readable_end - bytes.data() < 8) return false;
  const __m128i narrow = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes.data()));
  if ((unsigned(_mm_movemask_epi8(narrow)) & ((1u << n) - 1)) != 0) return false;  // not ASCII
  // any storage of a text holds at least sixteen units
  const __m128i wide = _mm_unpacklo_epi8(narrow, _mm_setzero_si128());
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.storage()));
  const unsigned equal = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(wide, units)));
  const unsigned wanted = (1u << (2 * n)) - 1;
  return (equal & wanted) == wanted;
#else
  (void)bytes;
  (void)name;
  (void)readable_end;
  return false;
#endif
}

// Classes of the bytes that end the names of tags, one bit each.
enum : uint8_t { byte_space = 1, byte_tag_end = 2, byte_slash = 4, byte_equals = 8 };
constexpr auto byte_classes = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if (XmlDetail::is_space(c)) classes[size_t(c)] |= byte_space;
  }
  classes[size_t('>')] |= byte_tag_end;
  classes[size_t('/')] |= byte_slash;
  classes[size_t('=')] |= byte_equals;
  return classes;
}();
// The first byte of [p, e) in one of the classes, or e.
inline const char* skip_until(const char* p, const char* e, uint8_t classes) {
  while (p < e && (byte_classes[static_cast<unsigned char>(*p)] & classes) == 0) ++p;
  return p;
}
// skip_until for a fixed set of classes, sixteen bytes at a time while that
// many may be read.
template <uint8_t Classes>
inline const char* skip_until_any(const char* p, const char* e) {
#if defined(__SSE2__)
  while (e - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    if constexpr ((Classes & byte_space) != 0) {
      // a blank, or tab to carriage return (9 to 13: the byte less 9 is at most 4)
      const __m128i less9 = _mm_sub_epi8(bytes, _mm_set1_epi8(9));
      hit = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                         _mm_cmpeq_epi8(_mm_min_epu8(less9, _mm_set1_epi8(4)), less9));
    }
    if constexpr ((Classes & byte_tag_end) != 0) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('>')));
    if constexpr ((Classes & byte_slash) != 0) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')));
    if constexpr ((Classes & byte_equals) != 0) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')));
    const unsigned at = unsigned(_mm_movemask_epi8(hit));
    if (at != 0) return p + __builtin_ctz(at);
    p += 16;
  }
#endif
  return skip_until(p, e, Classes);
}
// The first byte of [p, e) that is not white space, or e.
inline const char* skip_spaces(const char* p, const char* e) {
  // tags are mostly written with single blanks: a byte above the blank, the
  // usual one, ends the run in one comparison
  for (; p < e; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c > ' ' || (c != ' ' && unsigned(c - '\t') > unsigned('\r' - '\t'))) break;
  }
  return p;
}

// The first `stop` byte in [p, e), or e; sets ampersand when an '&' comes
// before it (the end of an attribute value, of a text before a tag).
const char* find_noting_ampersand(const char* p, const char* e, char stop, bool& ampersand) {
#if defined(__SSE2__)
  const __m128i stops = _mm_set1_epi8(stop), ampersands = _mm_set1_epi8('&');
  for (; e - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned at_stop = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, stops)));
    const unsigned at_ampersand = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ampersands)));
    if (at_stop != 0) {
      const unsigned first = unsigned(__builtin_ctz(at_stop));
      if (at_ampersand != 0 && unsigned(__builtin_ctz(at_ampersand)) < first) ampersand = true;
      return p + first;
    }
    if (at_ampersand != 0) ampersand = true;
  }
#endif
  for (; p < e && *p != stop; ++p) ampersand |= *p == '&';
  return p;
}

[[noreturn]] void refuse_character(uint32_t unit) {
  char text[80];
  std::snprintf(text, sizeof(text), "Character U+%04x cannot be written as XML text", unit);
  throw Qel::MsgExcept(text);
}

// Names are written as they are: a control character or a blank, which no
// name can hold and which would end or break the name when read, is
// refused as in text.
void check_name(const StrUni& name) {
  const char16_t* p = name.storage();
  for (uint32_t i = 0; i < name.length(); ++i)
    if (p[i] <= 0x20) {
      char text[80];
      std::snprintf(text, sizeof(text), "Character U+%04x cannot be written in an XML name", unsigned(p[i]));
      throw Qel::MsgExcept(text);
    }
}

// Calls put_run for each run of characters written as they are and
// put_word for each escape.
template <typename PutRun, typename PutWord>
void encode_with(const StrUni& text, PutRun&& put_run, PutWord&& put_word) {
  const char16_t* p = text.storage();
  const uint32_t n = text.length();
  char buf[16];
  uint32_t plain = 0;  // start of the run of characters written as they are
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '&' && c != '\'' && c != '<' && c != '>')
      continue;
    if (i > plain) put_run(p + plain, i - plain);
    plain = i + 1;
    const char* word = nullptr;
    switch (c) {
      case '"': word = "&quot;"; break;
      case '&': word = "&amp;"; break;
      case '\'': word = "&apos;"; break;
      case '<': word = "&lt;"; break;
      case '>': word = "&gt;"; break;
      default: break;
    }
    if (word == nullptr) {
      uint32_t value = c;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
        value = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(p[i + 1]) - 0xDC00);
        ++i;
        plain = i + 1;
      } else if ((c < 0x20 && c != 9 && c != 10 && c != 13) || (c >= 0xD800 && c <= 0xDFFF) ||
                 c == 0xFFFE || c == 0xFFFF) {
        refuse_character(c);
      }
      std::snprintf(buf, sizeof(buf), "&#%u;", value);
      word = buf;
    }
    put_word(word);
  }
  if (n > plain) put_run(p + plain, n - plain);
}

}  // namespace

void encode_entities(std::ostream& out, const StrUni& text) {
  encode_with(
      text,
      [&](const char16_t* p, uint32_t n) {
        char chunk[256];
        while (n > 0) {
          uint32_t k = std::min<uint32_t>(n, sizeof(chunk));
          for (uint32_t j = 0; j < k; ++j) chunk[j] = char(p[j]);
          out.write(chunk, k);
          p += k;
          n -= k;
        }
      },
      [&](const char* word) { out << word; });
}

void encode_entities(std::wostream& out, const StrUni& text) {
  encode_with(
      text,
      [&](const char16_t* p, uint32_t n) {
        for (uint32_t j = 0; j < n; ++j) out.put(wchar_t(p[j]));
      },
      [&](const char* word) {
        for (; *word != 0; ++word) out.put(wchar_t(*word));
      });
}

namespace {

bool needs_plain_text(const StrUni& text) {
  // The reader decodes references inside a CDATA section and ends it at "]]>",
  // so such text only survives in escaped form.
  const char16_t* p = text.storage();
  for (uint32_t i = 0; i < text.length(); ++i) {
    if (p[i] == u'&') return true;
    if (p[i] == u']' && i + 2 < text.length() && p[i + 1] == u']' && p[i + 2] == u'>') return true;
  }
  return false;
}

}  // namespace

void Element::output(std::ostream& out, bool indent, int level, bool crlf, bool header) {
  const char* line_end = crlf ? "\r\n" : "\n";
  if (header) out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << line_end;
  if (indent)
    for (int i = 0; i < level; ++i) out << "  ";
  check_name(name_);
  for (const auto& [name, value] : attributes_) check_name(name);
  out << '<';
  XmlDetail::write_utf8(out, name_);
  for (const auto& [name, value] : attributes_) {
    if (name.empty()) continue;
    out << ' ';
    XmlDetail::write_utf8(out, name);
    out << "=\"";
    encode_entities(out, value);
    out << '"';
  }
  if (children_.empty() && cdata_.empty()) {
    out << " />";
    return;
  }
  out << '>';
  for (auto& child : children_) {
    Element& c = *child;  // a null child throws
    if (indent) out << line_end;
    c.output(out, indent, level + 1, crlf, false);
  }
  if (!cdata_.empty() && children_.empty()) {
    if (cdata_section_ && !needs_plain_text(cdata_)) {
      out << "<![CDATA[";
      XmlDetail::write_utf8(out, cdata_);
      out << "]]>";
    } else {
      encode_entities(out, cdata_);
    }
  }
  if (indent && cdata_.empty()) {
    out << line_end;
    for (int i = 0; i < level; ++i) out << "  ";
  }
  out << "</";
  XmlDetail::write_utf8(out, name_);
  out << '>';
}

namespace {

// Names met in a document, converted once: the last name of each of a few
// slots chosen by a hash of the name's bytes. Each name also remembers the
// names that followed it last time (the name of the next child of an
// element of that name, the names of its attributes in order), so that a
// document whose elements look alike finds most names without hashing.
struct InternedName {
  uint64_t head = 0;  // the first (up to) eight bytes, the rest zero
  size_t length = 0;
  std::string bytes;  // all of them
  StrUni name;
  // whether none of the bytes ends an element name (blank, '>', '/') or an
  // attribute name (blank, '='): only then can the name be recognised from
  // its bytes without looking for its end
  bool element_name = false;
  bool attribute_name = false;
  // for a name of up to eight bytes, the bits of its bytes in a head
  // (else 0)
  uint64_t mask = 0;
  InternedName* child = nullptr;
  // the names of the first children of an element of this name, by place
  static constexpr size_t remembered_children = 8;
  InternedName* children[remembered_children] = {};
  static constexpr size_t remembered_attributes = 8;
  InternedName* attributes[remembered_attributes] = {};
  // this name's number in its table (a slot that takes another name gets a
  // new one), and the number of a name known to sort before it (NameLess),
  // 0 for none: attributes that came in order last time are appended again
  // without comparing their names
  uint64_t id = 0;
  uint64_t sorts_after = 0;
};

class NameTable {
public:
  // The bytes up to scan_end may be read.
  explicit NameTable(const char*& scan_end) : scan_end_(scan_end) {}

  // The name of the bytes [p, q); `guess` (may be null) is tried first.
  InternedName& find(InternedName* guess, const char* p, const char* q) {
    const size_t n = size_t(q - p);
    const uint64_t head = head_of(p, n);
    if (guess != nullptr && guess->head == head && guess->length == n &&
        (n <= 8 || std::memcmp(guess->bytes.data() + 8, p + 8, n - 8) == 0))
      return *guess;
    return find_slot(head, p, n);
  }

private:
  // The first (up to) eight of the n bytes at p, the rest zero; in one step
  // where eight bytes may be read.
  uint64_t head_of(const char* p, size_t n) const {
    uint64_t head = 0;
    if (scan_end_ != nullptr && scan_end_ - p >= 8) {
      std::memcpy(&head, p, 8);
      if (n < 8) head &= (uint64_t(1) << (8 * n)) - 1;
    } else {
      std::memcpy(&head, p, n < 8 ? n : 8);
    }
    return head;
  }

  [[gnu::noinline]] InternedName& find_slot(uint64_t head, const char* p, size_t n) {
    if (slots_.empty()) slots_.resize(64);
    // the slot from the length and the first eight bytes: a name that shares
    // them with another one only costs a conversion more
    uint64_t mixed = (head ^ uint64_t(n)) * 0x9E3779B97F4A7C15ull;
    mixed = (mixed ^ (mixed >> 32)) * 0xD6E8FEB86659FD93ull;
    InternedName& slot = slots_[mixed >> 58];
    if (slot.head != head || slot.length != n || (n > 8 && std::memcmp(slot.bytes.data() + 8, p + 8, n - 8) != 0)) {
      // the slot takes the new name; what followed the old one is forgotten
      slot = InternedName();
      slot.id = ++last_id_;
      slot.head = head;
      slot.length = n;
      slot.bytes.assign(p, n);
      XmlDetail::append_utf8(slot.name, p, uint32_t(n), scan_end_);
      slot.mask = n < 8 ? (uint64_t(1) << (8 * n)) - 1 : n == 8 ? ~uint64_t(0) : 0;
      slot.element_name = slot.attribute_name = true;
      for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (XmlDetail::is_space(c)) slot.element_name = slot.attribute_name = false;
        if (c == '>' || c == '/') slot.element_name = false;
        if (c == '=') slot.attribute_name = false;
      }
    }
    return slot;
  }

  const char*& scan_end_;
  std::vector<InternedName> slots_;
  uint64_t last_id_ = 0;
};

// The n bytes at p (n at most 8, and eight bytes readable) as a head.
inline uint64_t short_head(const char* p, size_t n) {
  uint64_t head;
  std::memcpy(&head, p, 8);
  return n < 8 ? head & ((uint64_t(1) << (8 * n)) - 1) : head;
}

// Where a name of the bytes at p ends when it is the remembered `name` of
// up to eight bytes, ended by a byte of the given classes; null when it is
// not, or cannot be told so. The bytes up to e may be read.
inline const char* remembered_name_end(const InternedName* name, const char* p, const char* e, uint8_t ends) {
  if (name == nullptr || name->mask == 0 || e - p < 9) return nullptr;
  if (!((ends & byte_equals) != 0 ? name->attribute_name : name->element_name)) return nullptr;
  uint64_t head;
  std::memcpy(&head, p, 8);
  if ((head & name->mask) != name->head) return nullptr;
  const char* end = p + name->length;
  return (byte_classes[static_cast<unsigned char>(*end)] & ends) != 0 ? end : nullptr;
}

}  // namespace

namespace Detail {

// The reader of Element::input. The state machine takes one byte at a time;
// where the stream buffer holds whole texts and tags, the scanner takes them
// at once and builds the elements in the document's arena.
struct TreeReader {
  struct Frame {
    int state;
    Element* element;
    InternedName* name = nullptr;  // the element's name when the scanner read it
    // the bytes of that name when there are at most eight of them (else no
    // length), so that its end tag is recognised by them
    uint64_t name_head = 0;
    uint64_t name_mask = 0;
    uint32_t name_length = 0;
    uint32_t children = 0;  // read by the scanner so far
  };
  // An attribute of a start tag scanned in place: its name and value bytes.
  struct AttrSpan {
    const char* name;
    const char* name_end;
    const char* value;
    const char* value_end;
    bool references;  // an '&' in the value
    InternedName* name_guess;  // what the name was at this place last time
    // the name is name_guess (its bytes were recognised), as long as that
    // slot still holds the name of this number
    bool guessed;
    uint64_t guess_id;
  };

  static void read(Element& root, std::istream& in, bool in_place);

  // An attribute of that name with an empty value after the last one of
  // the map, whose name the caller knows to sort after that one's.
  [[gnu::always_inline]] static AttributeMap::value_type* append_attribute(AttributeMap& map, const StrUni& name) {
    if (map.size_ == map.capacity_) map.grow(map.size_ + 1);
    AttributeMap::value_type* node = map.allocator_.allocate(1);
    ::new (static_cast<void*>(node)) AttributeMap::value_type();  // cannot throw: two empty texts
    try {
      XmlDetail::assign_text(const_cast<StrUni&>(node->first), name);
    } catch (...) {
      map.destroy_node(node);
      throw;
    }
    map.slots_[map.size_++] = node;
    return node;
  }
};

void read_tree_by_bytes(Element& root, std::istream& in) { TreeReader::read(root, in, false); }

void TreeReader::read(Element& root, std::istream& in, bool in_place) {
  root.name_.clear();
  root.cdata_.clear();
  // The reader's reference to the arena goes when reading ends, however it
  // ends; the elements read keep the arena alive.
  struct ArenaHold {
    DocumentArena* arena;
    ~ArenaHold() {
      if (arena != nullptr) {
        arena->seal();
        arena->release();
      }
    }
  } hold{in_place ? DocumentArena::create() : nullptr};
  DocumentArena* const arena = hold.arena;
  root.children_ = Element::children_type(Element::children_type::allocator_type(arena));
  root.attributes_ = Element::attributes_type(Element::attributes_type::allocator_type(arena));
  Element& self = root;
  // A new child at the end of the parent's children. In the arena the
  // element's shared count lies in the element's block, behind it, and goes
  // with it.
  using Count = Qel::Detail::AtomicCount;
  constexpr std::size_t count_offset = (sizeof(Element) + alignof(Count) - 1) & ~(alignof(Count) - 1);
  auto add_child = [&](Element & parent) __attribute__((always_inline))->Element* {
    if (arena == nullptr) {
      Element* child = new Element();
      parent.children_.emplace_back(child);
      return child;
    }
    char* memory = static_cast<char*>(arena_allocate(arena, count_offset + sizeof(Count)));
    arena->add_ref();  // given up by Element::operator delete
    Element* child = ::new (memory) Element(arena);
    Count* count = ::new (memory + count_offset) Count(1, true);
    try {
      parent.children_.emplace_back(child, count);
    } catch (...) {
      delete child;
      throw;
    }
    return child;
  };

  std::streambuf* sb = in.rdbuf();
  std::vector<Frame> frames;
  frames.reserve(32);
  frames.push_back({0, &self});
  std::string buffer;
  StrUni attr_name;
  int32_t line = 0;
  int32_t column = 0;

  auto fail = [&](const char* fault) -> void { throw ParsingError(StrAsc(fault), line, column); };
  auto decoded = [&](StrUni& out, std::string_view text) {
    try {
      decode_entities(out, text.data(), uint32_t(text.size()));
    } catch (const ParsingError&) {
      throw;
    } catch (const std::exception& e) {
      throw ParsingError(StrAsc(e.what()), line, column);
    }
  };
  auto take_name = [&](StrUni& out) {
    out.clear();
    XmlDetail::append_utf8(out, buffer);
  };
  auto close_element = [&]() {
    frames.pop_back();
    buffer.clear();
  };
  // Counts a run of bytes taken from the input like the main loop does.
  auto count_run = [&](const char* p, const char* q) {
    const XmlDetail::LineBreaks breaks = XmlDetail::find_line_breaks(p, q);
    line += int32_t(breaks.count);
    column = breaks.last != nullptr ? int32_t(q - breaks.last - 1) : column + int32_t(q - p);
  };
  // Appends the bytes before the next stop byte (or the end of input) to the
  // buffer, scanning the stream buffer's bytes in place where it has them.
  auto append_until = [&](char stop) {
    for (;;) {
      const char* p = XmlDetail::GetArea::next(sb);
      const char* e = XmlDetail::GetArea::end(sb);
      if (p == e) {
        const int next = sb->sgetc();
        if (next == std::char_traits<char>::eof() || next == static_cast<unsigned char>(stop))
          return;
        if (XmlDetail::GetArea::next(sb) == XmlDetail::GetArea::end(sb)) {
          // a stream buffer without a get area: one character at a time
          const char one = char(sb->sbumpc());
          count_run(&one, &one + 1);
          buffer += one;
        }
        continue;
      }
      const char* hit = static_cast<const char*>(std::memchr(p, stop, size_t(e - p)));
      const char* q = hit != nullptr ? hit : e;
      count_run(p, q);
      buffer.append(p, size_t(q - p));
      XmlDetail::GetArea::advance(sb, size_t(q - p));
      if (hit != nullptr) return;
    }
  };
  // Appends the following bytes that belong to a name (none is a line break).
  auto append_while = [&](auto belongs) {
    for (;;) {
      const char* p = XmlDetail::GetArea::next(sb);
      const char* e = XmlDetail::GetArea::end(sb);
      const char* q = p;
      while (q < e && belongs(*q)) ++q;
      if (q == p) return;  // the main loop takes the next byte
      column += int32_t(q - p);
      buffer.append(p, size_t(q - p));
      XmlDetail::GetArea::advance(sb, size_t(q - p));
      if (q < e) return;
    }
  };
  // A run of text that began with the byte just taken and ends before the
  // next stop byte, when the stream buffer holds all of it: the run and the
  // stop byte are consumed and the run is read in place. Otherwise nothing
  // is consumed and the view is null.
  auto run_in_area = [&](char stop) -> std::string_view {
    if (!buffer.empty()) return {};
    const char* p = XmlDetail::GetArea::next(sb);
    if (p == nullptr || p == XmlDetail::GetArea::begin(sb)) return {};
    const char* e = XmlDetail::GetArea::end(sb);
    const char* hit = static_cast<const char*>(std::memchr(p, stop, size_t(e - p)));
    if (hit == nullptr) return {};
    count_run(p, hit + 1);
    XmlDetail::GetArea::advance(sb, size_t(hit + 1 - p));
    return {p - 1, size_t(hit - p + 1)};
  };
  const auto in_element_name = [](char x) { return x != '>' && x != '/' && !XmlDetail::is_space(x); };
  const auto in_attribute_name = [](char x) { return x != '=' && !XmlDetail::is_space(x); };
  const auto in_end_name = [](char x) { return x != '>' && !XmlDetail::is_space(x); };

  // ---- the scanner over the stream buffer's bytes
  // Names met in this document, converted once: the last name of each of a
  // few slots chosen by a hash of the name's bytes.
  // A text of an element in the arena (or of its attributes) that will not
  // fit its inline storage gets its storage from the arena too, in reading
  // order, instead of a heap block of its own; `units` is the most it will
  // hold. Only texts that lie in the arena themselves, and so cannot outlive
  // it, get such storage.
  auto lend_arena_storage = [&](StrUni& text, size_t units) {
    constexpr uint32_t inline_units = DynBuff<char16_t>::inline_count;
    if (units < inline_units || units >= (size_t(1) << 28) || text.capacity() != inline_units || !text.empty())
      return;
    auto* storage = static_cast<char16_t*>(arena_allocate(arena, (units + 1) * sizeof(char16_t)));
    XmlDetail::lend_storage(text, storage, uint32_t(units + 1));
  };
  const char* scan_end = nullptr;  // of the bytes the scanner looks at
  NameTable names(scan_end);
  InternedName* root_child = nullptr;  // the name of the root's last child read
  // the attributes of the tag scanned last: the first span_count of spans,
  // and whether any of their values holds a reference
  std::vector<AttrSpan> spans(16);
  size_t span_count = 0;
  bool span_references = false;
  std::vector<StrUni> values;
  StrUni scratch;
  const char* name_end = nullptr;  // of the tag scanned last
  const char* tag_end = nullptr;   // its '>'
  bool self_closing = false;
  // A start tag whose first name byte is at q, taken whole from the bytes
  // before e by the rules of states 3 and 18 to 23 when it holds nothing the
  // machine would refuse; false otherwise.
  // A name that was met at the same place last time is recognised by its
  // bytes; `element_guess` is the name of the element the last time, and
  // the element's name is looked up here (tag_name).
  InternedName* tag_name = nullptr;
  auto scan_start_tag = [&](const char* q, const char* e, InternedName* element_guess) -> bool {
    const char c = *q;
    if (c == '!' || c == '?' || c == '>' || XmlDetail::is_space(c)) return false;
    const char* n = remembered_name_end(element_guess, q, e, byte_space | byte_tag_end | byte_slash);
    if (n != nullptr) {
      tag_name = element_guess;
    } else {
      n = skip_until_any<byte_space | byte_tag_end | byte_slash>(q + 1, e);
      if (n == e) return false;
      tag_name = &names.find(element_guess, q, n);
    }
    name_end = n;
    span_count = 0;
    span_references = false;
    const char* s = n;
    for (;;) {
      // mostly one blank before a name, none before the end
      if (e - s >= 2 && *s == ' ' && static_cast<unsigned char>(s[1]) > ' ')
        ++s;
      else
        s = skip_spaces(s, e);
      if (s == e) return false;
      if (*s == '>') {
        tag_end = s;
        self_closing = false;
        return true;
      }
      if (*s == '/') {
        if (s + 1 == e || s[1] != '>') return false;
        tag_end = s + 1;
        self_closing = true;
        return true;
      }
      if (span_count == spans.size()) spans.resize(2 * span_count);
      AttrSpan& a = spans[span_count];
      a.name = s;
      const size_t i = span_count;
      a.name_guess = i < InternedName::remembered_attributes ? tag_name->attributes[i] : nullptr;
      const char* t = remembered_name_end(a.name_guess, s, e, byte_space | byte_equals);
      a.guessed = t != nullptr;
      if (a.guessed)
        a.guess_id = a.name_guess->id;
      else
        t = skip_until_any<byte_space | byte_equals>(s + 1, e);
      a.name_end = t;
      // mostly written name="value"
      if (t == e || *t != '=') {
        t = skip_spaces(t, e);
        if (t == e || *t != '=') return false;
      }
      ++t;
      if (t == e || (*t != '"' && *t != '\'')) {
        t = skip_spaces(t, e);
        if (t == e || (*t != '"' && *t != '\'')) return false;
      }
      // values are short: a plain loop finds the closing quote and notes
      // whether there is a reference to decode
      bool ampersand = false;
      const char* close = find_noting_ampersand(t + 1, e, *t, ampersand);
      if (close == e) return false;
      a.value = t + 1;
      a.value_end = close;
      a.references = ampersand;
      span_references |= ampersand;
      ++span_count;
      s = close + 1;
    }
  };
  // An end tag "</name>" whose '/' is at q, naming the current element.
  auto scan_end_tag = [&](const char* q, const char* e, const Frame& top) -> bool {
    const Element& current = *top.element;
    // the bytes of the start tag's name (which hold no blank and no '>'):
    // the same name
    uint64_t head;
    if (top.name_length != 0 && e - (q + 1) >= 9 &&
        (std::memcpy(&head, q + 1, 8), head & top.name_mask) == top.name_head && q[1 + top.name_length] == '>') {
      tag_end = q + 1 + top.name_length;
      return true;
    }
    const char* n = skip_until_any<byte_space | byte_tag_end>(q + 1, e);
    if (n == e || *n != '>') return false;
    const std::string_view name(q + 1, size_t(n - q - 1));
    const int same = same_units(name, current.name_, e) ? 1 : ascii_name_equal(name, current.name_);
    if (same == 0) return false;
    if (same < 0 && !XmlDetail::names_equal(XmlDetail::from_utf8(name), current.name_)) return false;
    tag_end = n;
    return true;
  };
  auto decodes = [&scan_end](StrUni& out, const char* p, const char* q) {
    try {
      decode_entities_before(out, p, uint32_t(q - p), scan_end);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  // Runs while the top frame is in element content with nothing collected
  // (state 25, empty buffer). Stops before anything it does not take whole
  // (a text or tag that goes past the bytes at hand, comments, CDATA
  // sections, processing instructions, whatever is in error) and leaves it
  // to the machine in the state the machine would be in: 25 before a text,
  // 3 after the '<' that ends it. Returns whether it took anything.
  //
  // The bytes taken are consumed, and their lines and columns counted, once
  // when the scanner stops (whichever way it stops), not tag by tag.
  auto scan_in_place = [&]() -> bool {
    const char* const first = XmlDetail::GetArea::next(sb);
    const char* const e = XmlDetail::GetArea::end(sb);
    if (first == e) return false;
    scan_end = e;
    const char* p = first;  // the first byte not taken yet
    // Once the document's element has ended, lines and columns are of no
    // further use (only the machine's errors tell them), so its bytes are
    // not counted.
    struct Commit {
      std::streambuf* sb;
      const char* first;
      const char*& p;
      decltype(count_run)& count;
      const std::vector<Frame>& frames;
      ~Commit() {
        if (p == first) return;
        if (!frames.empty()) count(first, p);
        XmlDetail::GetArea::advance(sb, size_t(p - first));
      }
    } commit{sb, first, p, count_run, frames};
    while (!frames.empty()) {
      Frame& top = frames.back();
      Element& current = *top.element;
      bool ampersand = false;  // in the text before the '<'
      const char* lt = find_noting_ampersand(p, e, '<', ampersand);
      if (lt == e) return p != first;
      const char* q = lt + 1;
      // the text as at a '<' in state 25: without references it is taken as
      // it is
      // (an empty text is left as it is: emptying it changes nothing)
      auto text_read = [&]() __attribute__((always_inline)) {
        if (!current.cdata_.empty()) current.cdata_.clear();
        if (&current != &self) lend_arena_storage(current.cdata_, size_t(lt - p));
        if (ampersand) return decodes(current.cdata_, p, lt);
        XmlDetail::append_utf8(current.cdata_, p, uint32_t(lt - p), e);
        return true;
      };
      if (q < e && *q == '/' && scan_end_tag(q, e, top)) {
        if (!text_read()) return p != first;
        p = tag_end + 1;
        frames.pop_back();
        continue;
      }
      // the name of the child at this place last time, else that of the
      // last child of such an element
      InternedName*& name_guess = top.name != nullptr ? top.name->child : root_child;
      InternedName** const placed_guess = top.name != nullptr && top.children < InternedName::remembered_children
                                              ? &top.name->children[top.children]
                                              : nullptr;
      if (q < e && *q != '/' && int(frames.size()) < max_read_depth &&
          scan_start_tag(q, e, placed_guess != nullptr && *placed_guess != nullptr ? *placed_guess : name_guess)) {
        // text before a child is dropped, but a bad reference in it is refused
        if (ampersand) {
          scratch.clear();
          if (!decodes(scratch, p, lt)) return p != first;
        }
        // values with references are decoded first, so that one in error
        // leaves the tag to the machine; the others go straight to the tree
        bool values_read = true;
        if (span_references && values.size() < span_count) values.resize(span_count);
        for (size_t i = 0; i < span_count && values_read && span_references; ++i) {
          const AttrSpan& a = spans[i];
          if (!a.references) continue;
          values[i].clear();
          values_read = decodes(values[i], a.value, a.value_end);
        }
        if (!values_read) return p != first;
        if (!current.cdata_.empty()) current.cdata_.clear();
        Element* child = add_child(current);
        child->parent_ = &current;
        InternedName& name = *tag_name;
        name_guess = &name;
        if (placed_guess != nullptr) *placed_guess = &name;
        ++top.children;
        XmlDetail::assign_text(child->name_, name.name);
        auto& attributes = child->attributes_;
        if (span_count > attributes.capacity_) {
          if (attributes.slots_ == nullptr && span_count <= 4096) {
            // a new element's attributes: room for the tag's, in the arena
            attributes.slots_ = static_cast<AttributeMap::value_type**>(
                arena_allocate(arena, span_count * sizeof(AttributeMap::value_type*)));
            attributes.capacity_ = uint32_t(span_count);
          } else {
            attributes.grow(span_count, true);
          }
        }
        // the name of the last attribute when this tag's previous one was
        // appended behind it (null otherwise)
        const InternedName* last = nullptr;
        for (size_t i = 0; i < span_count; ++i) {
          const AttrSpan& a = spans[i];
          InternedName& attribute_name = a.guessed && a.name_guess->id == a.guess_id
                                             ? *a.name_guess
                                             : names.find(a.name_guess, a.name, a.name_end);
          if (i < InternedName::remembered_attributes) name.attributes[i] = &attribute_name;
          // attributes mostly come in order, and mostly in the order they
          // came last time: then the name is known to sort after the last
          // one without comparing them
          bool in_order = attributes.size_ == 0;
          if (!in_order && last != nullptr && attribute_name.sorts_after == last->id) in_order = true;
          if (!in_order && NameLess()(attributes.slots_[attributes.size_ - 1]->first, attribute_name.name)) {
            in_order = true;
            if (last != nullptr) attribute_name.sorts_after = last->id;
          }
          StrUni* value;
          if (in_order) {
            value = &append_attribute(attributes, attribute_name.name)->second;
            last = &attribute_name;
          } else {
            const size_t before = attributes.size();
            auto it = attributes.try_emplace(attribute_name.name).first;
            if (attributes.size() == before) it->second.clear();  // a repeated name: the last value holds
            value = &it->second;
            last = nullptr;
          }
          if (a.references) {
            lend_arena_storage(*value, values[i].length());
            *value = values[i];
          } else {
            lend_arena_storage(*value, size_t(a.value_end - a.value));
            XmlDetail::append_utf8(*value, a.value, uint32_t(a.value_end - a.value), e);
          }
        }
        p = tag_end + 1;
        if (!self_closing) {
          const size_t length = size_t(name_end - q);
          const bool short_name = length <= 8 && e - q >= 8;
          frames.push_back({25, child, &name, short_name ? short_head(q, length) : 0,
                            short_name ? (length < 8 ? (uint64_t(1) << (8 * length)) - 1 : ~uint64_t(0)) : 0,
                            short_name ? uint32_t(length) : 0});
        }
        continue;
      }
      // anything else: the text becomes the character data as at a '<' in
      // state 25, and the machine goes on after the '<'
      if (!text_read()) return p != first;
      p = q;
      top.state = 3;
      return true;
    }
    return p != first;
  };

  while (!frames.empty()) {
    if (arena != nullptr && frames.back().state == 25 && buffer.empty() && scan_in_place()) continue;
    int ci;
    try {
      ci = sb->sbumpc();
    } catch (...) {
      in.setstate(std::ios::badbit);
      ci = std::char_traits<char>::eof();
    }
    if (ci == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit | std::ios::failbit);
      if (frames.back().element == &self) fail("Element never started");
      fail("Element started but not stopped");
    }
    const char c = char(ci);
    if (c == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
    Frame& top = frames.back();
    Element& current = *top.element;
    switch (top.state) {
      case 0:
        if (c == '<') top.state = 3;
        else if (static_cast<unsigned char>(c) == 0xEF && line == 0 && column == 1) top.state = 1;
        else if (!XmlDetail::is_space(c)) fail("Invalid character");
        break;
      case 1:
        if (static_cast<unsigned char>(c) == 0xBB) top.state = 2;
        else fail("Invalid character in byte order mark");
        break;
      case 2:
        if (static_cast<unsigned char>(c) == 0xBF) top.state = 0;
        else fail("Invalid character in byte order mark");
        break;
      case 3:
        if (c == '?') top.state = 17;
        else if (c == '!') top.state = 4;
        else if (c == '/') {
          buffer.clear();
          top.state = 27;
        } else if (XmlDetail::is_space(c)) {
        } else if (self.name_.empty() && frames.size() == 1) {
          buffer.clear();
          buffer += c;
          append_while(in_element_name);
          top.state = 18;
        } else {
          if (int(frames.size()) >= max_read_depth) fail("Element nesting too deep");
          current.cdata_.clear();
          Element* raw = add_child(current);
          raw->parent_ = &current;
          top.state = 25;
          frames.push_back({18, raw});
          buffer.clear();
          buffer += c;
          append_while(in_element_name);
        }
        break;
      case 4:
        top.state = c == '[' ? 8 : c == '-' ? 5 : 17;
        break;
      case 5:
        top.state = c == '-' ? 6 : 17;
        break;
      case 6:
        if (c == '-') top.state = 7;
        break;
      case 7:
        top.state = c == '-' ? 17 : 6;
        break;
      case 8: case 9: case 10: case 11: case 12:
        top.state = c == "CDATA"[top.state - 8] ? top.state + 1 : 17;
        break;
      case 13:
        if (c == '[') {
          buffer.clear();
          top.state = 14;
        } else {
          top.state = 17;
        }
        break;
      case 14:
        if (c == ']') top.state = 15;
        else buffer += c;
        break;
      case 15:
        if (c == ']') top.state = 16;
        else {
          buffer += ']';
          buffer += c;
          top.state = 14;
        }
        break;
      case 16:
        if (c == '>') {
          current.cdata_section_ = true;
          top.state = 25;
        } else {
          buffer += "]]";
          buffer += c;
          top.state = 14;
        }
        break;
      case 17:
        if (c == '>') top.state = 0;
        break;
      case 18:
        if (c == '>') {
          take_name(current.name_);
          buffer.clear();
          top.state = 25;
        } else if (c == '/') {
          take_name(current.name_);
          top.state = 26;
        } else if (XmlDetail::is_space(c)) {
          take_name(current.name_);
          top.state = 19;
        } else {
          buffer += c;
          append_while(in_element_name);
        }
        break;
      case 19:
        if (c == '/') top.state = 26;
        else if (c == '>') {
          buffer.clear();
          top.state = 25;
        } else if (!XmlDetail::is_space(c)) {
          buffer.clear();
          buffer += c;
          append_while(in_attribute_name);
          top.state = 20;
        }
        break;
      case 20:
        if (XmlDetail::is_space(c) || c == '=') {
          take_name(attr_name);
          buffer.clear();
          top.state = c == '=' ? 22 : 21;
        } else {
          buffer += c;
          append_while(in_attribute_name);
        }
        break;
      case 21:
        if (c == '=') top.state = 22;
        else if (!XmlDetail::is_space(c)) fail("No equal sign for an attribute");
        break;
      case 22:
        if (c == '"') top.state = 23;
        else if (c == '\'') top.state = 24;
        else if (!XmlDetail::is_space(c)) fail("Attribute value improperly quoted");
        break;
      case 23:
      case 24: {
        const char quote = top.state == 23 ? '"' : '\'';
        std::string_view text = buffer;
        if (c != quote) {
          text = run_in_area(quote);
          if (text.data() == nullptr) {
            buffer += c;
            append_until(quote);
            break;
          }
        }
        StrUni value;
        decoded(value, text);
        // attributes often come in order: the hint makes that a single comparison
        const size_t before = current.attributes_.size();
        auto it = current.attributes_.try_emplace(current.attributes_.end(),
                                                  std::move(attr_name), std::move(value));
        if (current.attributes_.size() == before) it->second = std::move(value);  // repeated name
        top.state = 19;
        break;
      }
      case 25: {
        std::string_view text = buffer;
        if (c != '<') {
          text = run_in_area('<');
          if (text.data() == nullptr) {
            buffer += c;
            append_until('<');
            break;
          }
        }
        current.cdata_.clear();
        decoded(current.cdata_, text);
        top.state = 3;
        break;
      }
      case 26:
        if (c == '>') close_element();
        else if (!XmlDetail::is_space(c)) fail("Invalid content in end tag");
        break;
      case 27:
        if (c == '>' || XmlDetail::is_space(c)) {
          const int same = ascii_name_equal(buffer, current.name_);
          if (same == 0) fail("End tag mismatch");
          if (same < 0) {
            StrUni end_name;
            take_name(end_name);
            if (!XmlDetail::names_equal(end_name, current.name_)) fail("End tag mismatch");
          }
          if (c == '>') close_element();
          else top.state = 28;
        } else {
          buffer += c;
          append_while(in_end_name);
        }
        break;
      case 28:
        if (c == '>') close_element();
        else if (!XmlDetail::is_space(c)) fail("Invalid content in end tag");
        break;
      default:
        break;
    }
  }
}

}  // namespace Detail

void Element::input(std::istream& in) { Detail::TreeReader::read(*this, in, true); }

}  // namespace Qel::Xml
