// Fuzz entry points of the setting values: each takes one input and aborts
// only when a property that must hold for every input is broken (bad input
// itself must just be refused).
//
// Input layout of both: byte 0 picks the factory (even: server settings,
// odd: device settings), byte 1 is the setting identifier, the rest is the
// value: message bytes for read, UTF-8 text for parse (a NUL ends it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Mirex::Fuzz {

// Reads the bytes as the value; a value read is formatted, written, read
// into a new object (which must consume exactly what was written) and
// written again, and both writings must be equal.
int setting_read_one_input(const uint8_t* data, size_t size);
// Parses the text as the value; a value parsed goes through the same
// write, read and write as above.
int setting_parse_one_input(const uint8_t* data, size_t size);

}  // namespace Mirex::Fuzz
