// What the station handlers (comm resource, logger clock, logger program,
// classic statistics) share: the logger a device-session command names,
// its simulated state and the session's running transactions.
#pragma once

#include "engine.h"

namespace qel::mirex {

struct StationTarget {
    DeviceSession& session;
    const Device& device;
    StationState& state;
    StationSession& running;
};

// The device of the command's session; a command in a session without one
// is malformed (rejected with reason 2).
StationTarget station_target(Context& c);

// The session's running station transactions, made on first use.
StationSession& station_session(DeviceSession& s);

// Sends (transaction, then what body adds) on every session of the device
// whose running transactions pick() finds one in; pick returns the
// transaction or nothing.
void to_station_sessions(Engine& e, std::uint32_t device,
                         const std::function<std::optional<std::uint32_t>(StationSession&)>& pick,
                         std::uint32_t type, const std::function<void(Writer&)>& body);

// The logger now runs this program: it keeps it and stores and reports its
// settings 13 and 89 (handlers_logger_program.cpp).
void keep_station_program(Engine& e, std::uint32_t device, const std::string& name, Bytes image);

// The station's program changed: the logger's files, once known, show it
// as the running program (handlers_logger_files.cpp).
void station_program_changed(World& w, std::uint32_t device);

}  // namespace qel::mirex
