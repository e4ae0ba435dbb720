// Fuzz entry point of the stand-in server: any bytes, read as a mode byte
// and then the TCP stream of one client (32-bit big-endian length, then
// session, type and body), are served by a fresh server in-process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::mirex {

// Serves the frames of data on one in-process connection of a new server
// (built-in world; security on when the first byte is odd). The stream ends
// at its first length that is not of a frame. Returns the number of frames
// the server sent back.
std::size_t fuzz_stream(const std::uint8_t* data, std::size_t size);

} // namespace qel::mirex
