// Fuzz entry points of the window frame's readers: each takes one input and
// aborts only when a property that must hold for every input is broken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// Reads the bytes as an ini file; what it holds is written, read again and
// must give the same text.
int ini_file_one_input(const std::uint8_t* data, std::size_t size);
// Feeds the bytes to the number edit as typed text: a text it accepts
// must read as a finite number within its bounds.
int number_text_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
