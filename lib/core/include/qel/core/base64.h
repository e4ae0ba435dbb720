// Base64 text (RFC 4648, standard alphabet, "=" padding).
#pragma once

#include "qel/core/strings.h"

#include <iosfwd>

namespace Qel {

// With line_breaks, "\r\n" follows every 64th character.
void encode_base64(std::ostream& out, const void* bytes, uint32 length, bool line_breaks = false);
// With line_breaks, "\n" follows every 64th character.
void encode_base64(std::wostream& out, const void* bytes, uint32 length, bool line_breaks = false);
// out is replaced by the text (no line breaks).
void encode_base64(StrAsc& out, const void* bytes, uint32 length);

// Decodes into out (replaced), skipping white space anywhere. A final group
// may leave out its padding. An invalid character, misplaced padding, text
// after the padding or a lone final character throws
// Qel::MsgExcept "Invalid Base64 text"; out is then empty.
void decode_base64(StrBin& out, const char* text, uint32 length);
void decode_base64(StrBin& out, const wchar_t* text, uint32 length);
void decode_base64(StrBin& out, const char16_t* text, uint32 length);
StrBin decode_base64(const StrAsc& text);
// The same without throwing: false for invalid text (out is then empty).
bool try_decode_base64(StrBin& out, const char* text, uint32 length);

}  // namespace Qel
