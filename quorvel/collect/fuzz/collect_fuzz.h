// Fuzz entry point of the data-collection readers: the first byte picks the
// reader, the rest is its input. A broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// 0 enumeration text, 1 collect-area settings report (320), 2 network map
// (105) as the collect-area manager and the data collector read it,
// 3 a statistic value (data type, text length, then the record bytes),
// ... 9 element names, 10 a logger's file listing (291), 11 a server folder listing (910);
// modulo 16.
int collect_readers_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
