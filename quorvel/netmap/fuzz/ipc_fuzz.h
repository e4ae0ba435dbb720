// Fuzz entry point of the local IPC readers: the frame headers of a byte
// stream and the bodies of the registration, its answer, a forwarded
// message and a client list. The first byte picks the reader, the rest is
// its input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

int ipc_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
