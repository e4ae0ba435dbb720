// Fuzz entry point of the readers of outside input in Quorvel's client
// foundation: the server's replies as the server, device, Trellan-router
// and data-broker proxies take them, string files, and the server version
// and address texts. The first byte picks the reader; for a reply the next
// two bytes are its message type (big-endian) and the rest its body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

int client_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
