// Fuzz entry point of the local IPC link: the message bodies a program of
// the suite reads from another, and the fields of the shared block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// The first byte picks the reader (modulo 6): 0 registration (1501),
// 1 registration answer (1502), 2 forward (1515/1516), 3 client list
// (1510), 4 frame header, 5 the shared block's fields (the rest of the
// input as the block's bytes). What decodes is encoded again and must
// decode alike; texts read from the block never exceed their field.
// Aborts when a property is broken.
int ipc_messages_one_input(const std::uint8_t* data, std::size_t size);

// The link's server as its clients reach it: a new server (private block,
// any free loopback port) on a headless loop of its own serves up to three
// clients. The input is a run of chunks, each a byte naming the client
// (modulo 3), a 16-bit big-endian length and that many bytes (fewer at the
// end), which that client sends; the server runs until idle after each.
// Then every client resets its link and the server must end every link.
// Registered names are unique and bounded at every registration, what the
// server sends splits into whole frames of bounded length, and after the
// links have ended nothing stays registered. Aborts when a property is
// broken.
int ipc_server_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
