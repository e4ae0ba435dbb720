// Windows-1252 to and from Unicode, and UTF-8 to and from UTF-16.
//
// The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page leaves
// undefined, map to U+0081, U+008D, U+008F, U+0090 and U+009D both ways, as
// Windows does. A character the code page cannot hold becomes '?'.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qel::platform::codepage {

char16_t cp1252_to_unicode(unsigned char byte);
std::optional<unsigned char> unicode_to_cp1252(char32_t code_point);

std::string cp1252_to_utf8(std::string_view bytes);
std::u16string cp1252_to_utf16(std::string_view bytes);
// Malformed UTF-8 sequences and unpaired surrogates also become '?'.
std::string utf8_to_cp1252(std::string_view utf8);
std::string utf16_to_cp1252(std::u16string_view utf16);

// Malformed input (bad UTF-8 sequences, unpaired surrogates) becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);
// Appends one code point (up to U+10FFFF): one unit, or the surrogate pair
// of a code point above U+FFFF.
void append_utf16(std::u16string& out, char32_t code_point);

// Decodes the code point at utf8[i] and moves i past it; nullopt for a
// malformed sequence (i then stands after the bytes looked at).
std::optional<char32_t> decode_utf8(std::string_view utf8, std::size_t& i);
// Appends one code point (up to U+10FFFF) as UTF-8.
void append_utf8(std::string& out, char32_t code_point);
// Hexadecimal digits and percent escapes, one reading for every caller.
// The value of a hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'); -1 for any
// other character.
constexpr int hex_digit_value(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}
// Appends the byte as "%" and two upper-case hexadecimal digits.
void append_percent_escaped(std::string& out, unsigned char byte);
// Letters, digits and "-._~": what a web address carries as it is.
bool is_url_unreserved(unsigned char byte);
// The text with every byte that keep refuses written as %XX (by default
// every byte but the unreserved ones).
std::string percent_encode(std::string_view text, bool (*keep)(unsigned char) = is_url_unreserved);
// %XX escapes read back (either case of digit); nullopt for a "%" without
// two hexadecimal digits after it.
std::optional<std::string> percent_decode(std::string_view text);

// Case-blind comparison, one rule for every caller. Each code point is
// folded to its capital letter by a fixed table (Latin, Greek, Cyrillic,
// Armenian, full-width Latin), whatever the process's locale, so "Ä" equals
// "ä" and "Station Ö" equals "station ö" in every window and every test.
// A letter outside ASCII never folds onto an ASCII one (the dotless i, the
// long s and the Kelvin sign stay as they are): ASCII keywords match ASCII
// text only. Nothing folds to two letters or changes its length in UTF-8
// or UTF-16 ("ß" stays "ß"), so a folded text keeps every position.
// Malformed UTF-8 bytes compare byte by byte, after every code point.
char32_t fold_case(char32_t code_point);
// -1, 0 or 1, code point by code point after folding; a text ordered before
// every longer text it begins.
int compare_ignoring_case(std::string_view a, std::string_view b);
int compare_ignoring_case(std::u16string_view a, std::u16string_view b);
bool same_ignoring_case(std::string_view a, std::string_view b);
bool same_ignoring_case(std::u16string_view a, std::u16string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix);
bool contains_ignoring_case(std::string_view text, std::string_view word);
// The text with every code point folded (malformed bytes kept): a key under
// which texts that differ in case only are one.
std::string fold_case(std::string_view text);

}  // namespace qel::platform::codepage
