// Fuzz entry point of the TCP transport's frame splitter: the bytes after
// the first arrive from the peer, in reads whose size the first byte picks
// (0: all at once). Every frame handed out must write back as the stream's
// next bytes, and what stays buffered must hold no whole frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

int frame_split_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
