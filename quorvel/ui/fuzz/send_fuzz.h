// Fuzz entry points of the login dialog's readers and of the program files a
// send reads and compresses: each takes one input and
// aborts only when a property that must hold for every input is broken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// Reads the bytes as a login file: the servers it yields, written and read
// again, give the same list.
int login_file_one_input(const std::uint8_t* data, std::size_t size);
// Parses the bytes as a server address: the host never holds more than the
// text, a port is within 0..65535.
int server_address_one_input(const std::uint8_t* data, std::size_t size);
// Writes the bytes as a program file in a private folder and compresses it
// as a send does: what is compressed is never longer than the program, the
// compressed copy on disk is its lines, each ended by CR LF, and no temporary
// file is left behind.
int program_file_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
