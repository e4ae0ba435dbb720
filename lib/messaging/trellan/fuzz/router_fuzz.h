// Fuzz entry point of the Trellan router: link frames from a neighbour fed
// into Router::on_port_message. It must neither crash, hang nor grow its
// tables beyond what the input's length allows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qel::Fuzz {

// Byte 0: bit 0 leaf-node mode, bit 1 a cipher for every node (code 5, XOR
// 0x5A), bit 2 a static route to 77. Then link frames (the test ports'
// layout) to the end; the first frame that cannot be read ends the input.
// The maintenance timer runs a few times after the last frame.
int router_message_one_input(const uint8_t* data, size_t size);

}  // namespace Qel::Fuzz
