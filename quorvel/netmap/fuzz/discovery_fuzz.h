// Fuzz entry point of the readers of the device options, the modem
// database, the UDP search and the Trellan tool: the first byte picks the
// reply, the rest is its body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

int discovery_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
