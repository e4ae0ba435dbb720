// Fuzz entry point of the terminal's console model: the bytes are output of
// a logger's terminal. A broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// The first byte picks the line-break mode (modulo 3) and a grid of
// 1 + (byte / 3) % 90 columns and as many rows; the rest, read in the ANSI
// code page, is written in pieces of up to 256 characters. The cursor and
// the view stay inside the grid and the text never holds more rows than it.
int console_output_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
