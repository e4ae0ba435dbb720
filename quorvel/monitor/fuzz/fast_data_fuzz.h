// Fuzz entry point of the fast data client's decoders: the first byte picks
// the decoder, the rest is its input. A broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// 0 a full table definition (431) with the expansion of every field;
// 1 and 2 a data-advise column description, short (406) and extended (439),
// after a fixed definition; 3 a data-monitor description (1017); 4 the
// records of a data advise (407) read value by value through ReadData and
// ReadStrData; 5 a get-variable reply (1011).
int fast_data_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
