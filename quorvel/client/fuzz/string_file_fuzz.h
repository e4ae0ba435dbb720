// Fuzz entry point of the translated-text files (.STR) the string loader
// reads: the bytes are one such file. A broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// Loads the bytes as a string file; one that loads is written and loaded
// again, holding the same strings (identifier, English and translated
// text of each).
int string_file_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
