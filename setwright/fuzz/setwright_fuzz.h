// Fuzz entry points of Setwright's readers of outside input: each takes one
// input and aborts only when a property that must hold for every input is
// broken (bad input itself is refused with an exception or skipped).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Setwright::Fuzz {

// A command line or hand-over line: parsed in both forms; a parsed session
// has a port from 1 to 65535, and its hand-over line reads back the same.
int session_line_one_input(const uint8_t* data, size_t size);
// Setwright.xml: loaded, saved and loaded again to the same entries.
int config_file_one_input(const uint8_t* data, size_t size);

}  // namespace Setwright::Fuzz
