#include "qel/platform/codepage.h"

#include <cstdint>

namespace qel::platform::codepage {

namespace {

// Unicode of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kBad = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at s[i]; advances i. Returns kBad for a
// malformed sequence (overlong, surrogate, above U+10FFFF, cut short).
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra;
    char32_t cp;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return kBad;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size()) return kBad;
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return kBad;  // leave it for the next sequence
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBad;
    return cp;
}

// Decodes one UTF-16 code point at s[i]; advances i. kBad for an unpaired
// surrogate.
char32_t decode_utf16(std::u16string_view s, std::size_t& i) {
    const char16_t u = s[i++];
    if (u < 0xD800 || u > 0xDFFF) return u;
    if (u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        const char16_t lo = s[i++];
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (lo - 0xDC00);
    }
    return kBad;
}

char to_cp1252_or_question(char32_t cp) {
    auto b = cp == kBad ? std::nullopt : unicode_to_cp1252(cp);
    return static_cast<char>(b ? *b : '?');
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<char32_t> decode_utf8(std::string_view utf8, std::size_t& i) {
    const char32_t cp = next_code_point(utf8, i);
    if (cp == kBad) return std::nullopt;
    return cp;
}

void append_utf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

void append_percent_escaped(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += '%';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

bool is_url_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string percent_encode(std::string_view text, bool (*keep)(unsigned char)) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c))
            out += ch;
        else
            append_percent_escaped(out, c);
    }
    return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? hex_digit_value(static_cast<unsigned char>(text[i + 1])) : -1;
        const int low = high >= 0 ? hex_digit_value(static_cast<unsigned char>(text[i + 2])) : -1;
        if (low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

char16_t cp1252_to_unicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : char16_t(byte);
}

std::optional<unsigned char> unicode_to_cp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string cp1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) append_utf8(out, cp1252_to_unicode(static_cast<unsigned char>(c)));
    return out;
}

std::u16string cp1252_to_utf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) out += cp1252_to_unicode(static_cast<unsigned char>(c));
    return out;
}

std::string utf8_to_cp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) out += to_cp1252_or_question(next_code_point(utf8, i));
    return out;
}

std::string utf16_to_cp1252(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();) out += to_cp1252_or_question(decode_utf16(utf16, i));
    return out;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = next_code_point(utf8, i);
        append_utf16(out, cp == kBad ? 0xFFFD : cp);
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();) {
        const char32_t cp = decode_utf16(utf16, i);
        append_utf8(out, cp == kBad ? 0xFFFD : cp);
    }
    return out;
}

namespace {

// Capital letters of the blocks where lower and capital letters alternate.
constexpr bool odd_is_small(char32_t c) {
    return (c >= 0x0101 && c <= 0x012F) || (c >= 0x0133 && c <= 0x0137) || (c >= 0x014B && c <= 0x0177) ||
           (c >= 0x0461 && c <= 0x0481) || (c >= 0x048B && c <= 0x04BF) || (c >= 0x04D1 && c <= 0x052F) ||
           (c >= 0x1E01 && c <= 0x1E95) || (c >= 0x1EA1 && c <= 0x1EFF);
}
constexpr bool even_is_small(char32_t c) {
    return (c >= 0x013A && c <= 0x0148) || (c >= 0x017A && c <= 0x017E) || (c >= 0x04C2 && c <= 0x04CE);
}

// One folded unit of a text: a code point, or a malformed byte after them all.
char32_t next_folded(std::string_view s, std::size_t& i) {
    const std::size_t at = i;
    const char32_t cp = next_code_point(s, i);
    if (cp != kBad) return fold_case(cp);
    i = at + 1;
    return 0x110000 + static_cast<unsigned char>(s[at]);
}

char32_t next_folded(std::u16string_view s, std::size_t& i) {
    const std::size_t at = i;
    const char32_t cp = decode_utf16(s, i);
    return cp != kBad ? fold_case(cp) : 0x110000 + s[at];
}

template <class View>
int compare_folded(View a, View b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = next_folded(a, i);
        const char32_t y = next_folded(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

// True when `word` matches `text` from `at` on; `end` is where the match ends.
bool matches_at(std::string_view text, std::size_t at, std::string_view word, std::size_t& end) {
    std::size_t j = 0;
    while (j < word.size()) {
        if (at >= text.size() || next_folded(text, at) != next_folded(word, j)) return false;
    }
    end = at;
    return true;
}

}  // namespace

char32_t fold_case(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x0178;
    if (c == 0xB5) return 0x039C;
    if (odd_is_small(c) && (c & 1) != 0) return c - 1;
    if (even_is_small(c) && (c & 1) == 0) return c - 1;
    if ((c >= 0x03B1 && c <= 0x03CB && c != 0x03C2)) return c - 0x20;
    if (c == 0x03C2) return 0x03A3;
    if (c == 0x03AC) return 0x0386;
    if (c >= 0x03AD && c <= 0x03AF) return c - 0x25;
    if (c == 0x03CC) return 0x038C;
    if (c == 0x03CD || c == 0x03CE) return c - 0x3F;
    if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
    if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
    if (c == 0x04CF) return 0x04C0;
    if (c >= 0x0561 && c <= 0x0586) return c - 0x30;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

int compare_ignoring_case(std::string_view a, std::string_view b) { return compare_folded(a, b); }
int compare_ignoring_case(std::u16string_view a, std::u16string_view b) { return compare_folded(a, b); }
bool same_ignoring_case(std::string_view a, std::string_view b) { return compare_folded(a, b) == 0; }
bool same_ignoring_case(std::u16string_view a, std::u16string_view b) { return compare_folded(a, b) == 0; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    std::size_t end = 0;
    return matches_at(text, 0, prefix, end);
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    // A capital and its small letter may differ in length: try every start
    // on a character boundary.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        std::size_t end = 0;
        if (matches_at(text, at, suffix, end) && end == text.size()) return true;
    }
    return false;
}

bool contains_ignoring_case(std::string_view text, std::string_view word) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
        std::size_t end = 0;
        if (matches_at(text, at, word, end)) return true;
    }
    return false;
}

std::string fold_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t cp = next_code_point(text, i);
        if (cp == kBad) {
            i = at + 1;
            out += text[at];
        } else {
            append_utf8(out, fold_case(cp));
        }
    }
    return out;
}

}  // namespace qel::platform::codepage
