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

}  // namespace qel::platform::codepage
