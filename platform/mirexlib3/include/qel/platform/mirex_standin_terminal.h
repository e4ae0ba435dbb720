// Test hooks of the stand-in's simulated logger terminals.
#pragma once

#include "qel/platform/mirex_standin.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel::mirex {

// Sends the bytes as one receive notification (271) to every open terminal
// of the device, as if the logger had sent them; the number of terminals
// told (0 when the device is unknown or has none open).
std::size_t terminal_receive(StandInServer& server, const std::string& device, const std::vector<std::uint8_t>& bytes,
                             bool more = true);
// The bytes typed to the device's terminals (270) since the last call, in
// order; taking them empties the record.
std::vector<std::uint8_t> take_terminal_typed(StandInServer& server);
// The baud rate of every terminal start since the last call (-1: the start
// named none).
std::vector<std::int64_t> take_terminal_starts(StandInServer& server);

} // namespace qel::mirex
