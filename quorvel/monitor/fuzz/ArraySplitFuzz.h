// Fuzz entry point of the array-split reader: the bytes are a data file
// to split. A broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// Splits the bytes (as a file in a private temporary folder) with both
// naming modes; checks that the lines written add up to the counts and
// that no temporary file is left behind.
int array_split_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
