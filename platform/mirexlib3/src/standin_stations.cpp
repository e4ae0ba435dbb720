// The station hooks of StandInServer (mirex_standin_stations.h).
#include <functional>

#include "engine.h"
#include "handlers_station.h"
#include "qel/platform/mirex_standin_stations.h"

namespace qel::mirex {

namespace {

// Runs fn on the server thread with the named device; false when the map
// does not hold it.
bool on_device(StandInServer& server, const std::string& device,
               const std::function<void(Engine&, const Device&)>& fn) {
    bool found = false;
    Engine& e = server.engine();
    e.call([&] {
        if (const Device* d = e.world().find_device(device)) {
            found = true;
            fn(e, *d);
        }
    });
    return found;
}

}  // namespace

std::size_t end_comm_resource(StandInServer& server, const std::string& device, std::uint32_t code) {
    std::size_t told = 0;
    on_device(server, device, [&](Engine& e, const Device& d) { told = end_comm_resource(e, d.id, code); });
    return told;
}

bool set_max_time_online(StandInServer& server, const std::string& device, std::uint32_t ms) {
    bool found = false;
    on_device(server, device, [&](Engine& e, const Device& d) {
        set_max_time_online(e, d.id, ms);
        found = true;
    });
    return found;
}

std::size_t comm_resource_holds(StandInServer& server, const std::string& device) {
    std::size_t holds = 0;
    on_device(server, device, [&](Engine& e, const Device& d) {
        e.for_each_session([&](Link&, Session& s) {
            holds +=
                s.device && s.device->device == d.id && s.device->station && s.device->station->comm_resource;
        });
    });
    return holds;
}

bool set_blocking_device(StandInServer& server, const std::string& device, const std::string& blocker) {
    return on_device(server, device,
                     [&](Engine& e, const Device& d) { e.world().stations[d.id].blocked_by = blocker; });
}

std::size_t send_connection_status(StandInServer& server, const std::string& device, bool first, bool state) {
    std::size_t told = 0;
    on_device(server, device,
              [&](Engine& e, const Device& d) { told = send_connection_status(e, d.id, first, state); });
    return told;
}

std::optional<std::int64_t> station_clock_offset(StandInServer& server, const std::string& device) {
    std::optional<std::int64_t> offset;
    on_device(server, device,
              [&](Engine& e, const Device& d) { offset = e.world().stations[d.id].clock_offset_ns; });
    return offset;
}

std::optional<StationProgram> station_program(StandInServer& server, const std::string& device) {
    std::optional<StationProgram> out;
    on_device(server, device, [&](Engine& e, const Device& d) {
        StationState& st = e.world().stations[d.id];
        if (st.has_program) out = StationProgram{st.program_name, st.program};
    });
    return out;
}

bool set_station_program(StandInServer& server, const std::string& device, const StationProgram& program) {
    return on_device(server, device, [&](Engine& e, const Device& d) {
        StationState& st = e.world().stations[d.id];
        st.program_name = program.name;
        st.program = program.bytes;
        st.has_program = true;
        station_program_changed(e.world(), d.id);
    });
}

bool set_program_send_outcome(StandInServer& server, const std::string& device, std::uint32_t code) {
    return on_device(server, device,
                     [&](Engine& e, const Device& d) { e.world().stations[d.id].send_outcome = code; });
}

std::size_t hold_program_sends(StandInServer& server, const std::string& device, bool hold) {
    std::size_t waiting = 0;
    on_device(server, device, [&](Engine& e, const Device& d) { waiting = hold_program_sends(e, d.id, hold); });
    return waiting;
}

}  // namespace qel::mirex
