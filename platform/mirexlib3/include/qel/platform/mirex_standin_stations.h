// Test hooks of the stand-in's station tools: a logger's link, clock and
// program. Each runs on the server thread in order with the traffic; a
// device name the map does not hold gives false, 0 or nothing.
#pragma once

#include "qel/platform/mirex_standin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qel::mirex {

// Ends every hold of the device's comm resource (356) with 359 carrying the
// code (2 invalid transaction, 3 device altered, 4 communication disabled,
// 5 unreachable, 6 maximum time on-line); the number of sessions told.
std::size_t end_comm_resource(StandInServer& server, const std::string& device, std::uint32_t code);
// The logger's maximum time on-line in ms (0: none, the default): a held
// link's "Link Time Remaining" counts down on the virtual clock and ends the
// link with 359 code 6 at zero.
bool set_max_time_online(StandInServer& server, const std::string& device, std::uint32_t ms);
// Sessions of the device holding its comm resource.
std::size_t comm_resource_holds(StandInServer& server, const std::string& device);
// Connection management (273) on the device is answered with outcome 4
// naming the blocker from now on; an empty name lifts it.
bool set_blocking_device(StandInServer& server, const std::string& device, const std::string& blocker);
// Sends 274 (first flag, state) to the device's running connection
// managements; the number of sessions told.
std::size_t send_connection_status(StandInServer& server, const std::string& device, bool first, bool state);
// How long a link waits for a logger that does not answer (world key
// "answers": false), in ms of the virtual clock.
inline constexpr std::uint32_t kNoAnswerMs = 5000;
// The logger's clock offset from the server's clock, in nanoseconds.
std::optional<std::int64_t> station_clock_offset(StandInServer& server, const std::string& device);
// The program the logger holds, and its name.
struct StationProgram {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
std::optional<StationProgram> station_program(StandInServer& server, const std::string& device);
bool set_station_program(StandInServer& server, const std::string& device, const StationProgram& program);
// Final code of the device's next program send (234); 0 keeps the program.
bool set_program_send_outcome(StandInServer& server, const std::string& device, std::uint32_t code);
// While held, the logger takes program sends as a slow link would: a send
// whose last fragment came reports half its bytes (234) and waits; an abort
// ends it with 234 code 8. Lifting the hold finishes the waiting sends as
// usual. The number of sends waiting (before a lift: that were finished).
std::size_t hold_program_sends(StandInServer& server, const std::string& device, bool hold);

} // namespace qel::mirex
