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

// The logger now runs this program, in w (the world a commit changes): it
// keeps it, its files show it running and its settings 13 and 89 are set
// with the time `stamp`; the ids set go to `ids`, to be reported once the
// change is stored (handlers_logger_program.cpp).
void station_takes_program(World& w, std::uint32_t device, const std::string& name, const Bytes& image,
                           std::int64_t stamp, std::vector<std::uint32_t>& ids);
// False when a program of `size` bytes would take the programs all loggers
// keep past StationState::kMaxProgramsKept (or is larger than one may be).
bool station_program_fits(const World& w, std::uint32_t device, std::size_t size);

// The program a logger's files hold before any was sent: "Pump.qpa".
const std::string& default_program_name();
Bytes default_program_image();

// The station's program changed: the logger's files, once known, show it
// as the running program (handlers_logger_files.cpp).
void station_program_changed(World& w, std::uint32_t device);
// A logger that was sent no program runs the one its files show running
// (the default program on files not yet made; none when its files run
// none), so that its status and its file control tell the same.
void station_runs_its_files_program(World& w, std::uint32_t device);

}  // namespace qel::mirex
