// Test hooks for a client's own link to a logger (the setup wizard's
// communication test): scripted connect outcomes, the addresses a Trellan
// neighbour search finds, how a protocol identification ends and a changed
// access level. Each runs on the server thread in order with the traffic;
// a device name the map does not hold gives false or 0.
#pragma once

#include "qel/platform/mirex_standin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel::mirex {

// One scripted answer to a connect (356) of a logger. code 1: on-line;
// below 1000: the resource is granted and the verifying clock check (255)
// that follows answers with that outcome (3 communication failed, 4
// invalid security code, 6 communication disabled); 1000 + n: the resource
// is refused with 359 carrying n (1003 device altered, 1004 communication
// disabled, 1005 unreachable). The answer to 356 waits delay_ms on the
// virtual clock (advance_clock).
struct ScriptedConnect {
    std::uint32_t code = 1;
    std::uint32_t delay_ms = 0;
};

// The device's next connects answer in turn; once the script is used up
// they succeed again. An empty script ends a running one.
bool script_connects(StandInServer& server, const std::string& device, const std::vector<ScriptedConnect>& script);
// Scripted answers not used yet.
std::size_t scripted_connects_left(StandInServer& server, const std::string& device);
// The Trellan addresses a neighbour search on the port device finds.
bool set_neighbours(StandInServer& server, const std::string& port, const std::vector<std::uint16_t>& addresses);
// How the protocol identification of the device ends (1006): outcome 1
// with protocol and address, 2 also with the model; any other outcome
// carries nothing more.
bool set_protocol_answer(StandInServer& server, const std::string& device, std::uint32_t outcome,
                         std::uint32_t protocol, std::uint32_t model, std::uint16_t address);
// Announces an access level (189) on the device's sessions or, for an
// empty name, on every logged-on server session (the map's level); the
// number of sessions told.
std::size_t announce_access_level(StandInServer& server, const std::string& device, std::uint32_t level);

// Holds the map notifications (105) of later changes back; releasing sends
// them in order, each with the map as it is then (the map itself changes at
// once).
void hold_map_notifications(StandInServer& server, bool hold);

}  // namespace qel::mirex
