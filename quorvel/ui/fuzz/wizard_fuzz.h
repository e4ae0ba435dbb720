// Fuzz entry point of the setup wizard's reader of outside input: the
// server's default-settings reply. It aborts only when a property that must
// hold for every input is broken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// Byte 0: the head device type of the chain; byte 1: the reply's outcome;
// the rest: the reply. The reader must stay within the bytes and leave the
// controls' marks as they were.
int wizard_defaults_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
