// Address, text and checksum utilities.
#pragma once

#include "qel/core/strings.h"

#include <utility>

namespace Qel {

// The server's default port.
inline constexpr uint16 default_server_port = 6789;

// Splits host, host:port, [IPv6]:port or a bare IPv6 address. port is 0
// when the text names none. A port above 65535 is refused: the result is
// false and port is 0.
bool parse_uri_address(StrAsc& address, uint16& port, const StrAsc& text);
StrAsc get_uri_address(const StrAsc& text);
// The port of the text, 6789 when it names none; a refused port throws
// std::invalid_argument "invalid port number".
uint16 get_uri_port(const StrAsc& text);

// (content type, content encoding) of a file name.
std::pair<StrAsc, StrAsc> get_mime_type(const StrAsc& file_name);

// "*" any run, "?" any one character; case is ignored.
bool wildcard_match(const StrAsc& text, const StrAsc& pattern);

bool is_valid_wep_password(const StrAsc& text);

// True when the text begins like "yyyy-mm-dd hh:mm..." (at least into the time).
bool is_date_time_text(const char* text);

// Reverses the bytes in place; returns length / 2.
uint32 reverse_byte_order(void* buffer, uint32 length);

// CRC-16, polynomial 0x1021, not reflected, no final inversion.
uint16 crc16_ccitt(const uint8* data, uint32 length, uint16 crc);

// Standard reflected CRC-32 (0xEDB88320), continued from previous (0 starts).
uint32 crc32(const void* data, uint32 length, uint32 previous = 0);

uint32 byte_sum(const uint8* data, uint32 length, uint32 mask);

// out = data XOR a key stream from seed; returns the final key state.
uint16 scramble_bytes(StrBin& out, const uint8* data, uint32 length, uint16 seed);

// True when the last two bytes (big-endian) are the signature of the rest.
bool has_trailing_signature(const uint8* data, uint32 length);

// Position of the first occurrence; length when none, when either length is
// 0 or when the pattern is not shorter than the data.
uint32 find_bytes(const uint8* data, uint32 length, const uint8* pattern, uint32 pattern_length);

// A new random (version 4) UUID as 36 lower-case characters.
StrAsc& make_uuid_text(StrAsc& out);

}  // namespace Qel
