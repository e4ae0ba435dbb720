// Fuzz entry point of the server-settings readers: the first byte picks
// the reply (settings notification, set acknowledgement, lock stopped,
// backup and restore answers), the rest is its body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

int server_settings_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
