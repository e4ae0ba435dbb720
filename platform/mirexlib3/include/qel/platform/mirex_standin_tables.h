// Test and benchmark hooks of the stand-in's logger tables. Each runs on the
// server thread in order with the traffic; a device that is not a logger of
// the map gives false.
#pragma once

#include "qel/platform/mirex_standin.h"

#include <cstdint>
#include <string>

namespace qel::mirex {

// Gives the logger a table of `fields` scalar columns "F0", "F1", ... of
// mixed types (4-byte reals most, then whole numbers, Booleans, 8-byte
// reals and time stamps) holding `records` records of one second, the
// newest taken now; it replaces a table of that name. Clients see it in the
// table definitions they ask for afterwards.
bool add_wide_logger_table(StandInServer& server, const std::string& device, const std::string& table,
                           std::uint32_t fields, std::uint32_t records);

}  // namespace qel::mirex
