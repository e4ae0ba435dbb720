// The world file's "stations" object (see station_world.h) and what the
// station handlers share (handlers_station.h).
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "handlers_station.h"
#include "world.h"

namespace qel::mirex {

using json = nlohmann::json;

void load_stations_json(World& w, const void* p) {
    const json& j = *static_cast<const json*>(p);
    if (!j.is_object()) throw std::runtime_error("\"stations\" must be an object");
    for (auto& [name, o] : j.items()) {
        const Device* d = w.find_device(name);
        if (!d) throw std::runtime_error("stations: no device \"" + name + "\" in the map");
        if (!o.is_object()) throw std::runtime_error("stations: \"" + name + "\" must be an object");
        StationState& s = w.stations[d->id];
        s.clock_offset_ns = o.value("clockOffsetMs", std::int64_t(0)) * 1000000;
        s.compile_result = o.value("compileResult", s.compile_result);
        s.link_time_remaining_ms = o.value("linkTimeRemainingMs", s.link_time_remaining_ms);
        s.max_time_online_ms = o.value("maxTimeOnlineMs", std::uint32_t(0));
        s.blocked_by = o.value("blockedBy", std::string());
        s.model = o.value("model", s.model);
        s.status_table_after_update = o.value("statusTableAfterUpdate", false);
        if (o.contains("securityCode")) s.security_code = o.at("securityCode").get<std::uint32_t>();
        s.answers = o.value("answers", true);
        s.link_baud = o.value("linkBaud", std::uint32_t(0));
        if (o.contains("program")) {
            const json& prog = o.at("program");
            s.program_name = prog.value("name", std::string());
            const std::string text = prog.value("text", std::string());
            s.program = prog.contains("hex") ? from_hex(prog.at("hex").get<std::string>())
                                             : Bytes(text.begin(), text.end());
            if (s.program.size() > StationState::kMaxProgram)
                throw std::runtime_error("stations: the program of \"" + name + "\" is too large");
            s.has_program = true;
        }
        if (o.contains("classicStats"))
            for (auto& [mode, values] : o.at("classicStats").items()) {
                if (mode.size() != 1)
                    throw std::runtime_error("stations: star mode \"" + mode + "\" is not one character");
                auto& list = s.classic_stats[mode[0]];
                for (auto& v : values) {
                    if (list.size() >= StationState::kMaxStats) break;
                    list.push_back(v.get<std::string>());
                }
            }
    }
}

std::uint32_t station_refusal(World& w, std::uint32_t device) {
    constexpr std::uint32_t kSecurityCodeSetting = 6, kCommFailed = 3, kInvalidSecurity = 4;
    auto it = w.stations.find(device);
    if (it == w.stations.end()) return 0;
    const StationState& st = it->second;
    if (!st.answers) return kCommFailed;
    if (!st.security_code) return 0;
    std::string given;
    if (const DeviceState* state = w.device_state(device)) {
        auto setting = state->settings.find(kSecurityCodeSetting);
        if (setting != state->settings.end()) try {
                Reader r(setting->second);
                given = r.astr();
            } catch (const Malformed&) {
                given.clear();
            }
    }
    return given == std::to_string(*st.security_code) ? 0 : kInvalidSecurity;
}

StationSession& station_session(DeviceSession& s) {
    if (!s.station) s.station = std::make_shared<StationSession>();
    return *s.station;
}

StationTarget station_target(Context& c) {
    if (!c.session->device) throw Malformed("not a device session");
    World& w = c.engine.world();
    const Device* d = w.device_by_id(c.session->device->device);
    if (!d) throw Malformed("the session's device is gone");
    return {*c.session->device, *d, w.stations[d->id], station_session(*c.session->device)};
}

void to_station_sessions(Engine& e, std::uint32_t device,
                         const std::function<std::optional<std::uint32_t>(StationSession&)>& pick,
                         std::uint32_t type, const std::function<void(Writer&)>& body) {
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || s.device->device != device || !s.device->station) return;
        std::optional<std::uint32_t> transaction = pick(*s.device->station);
        if (!transaction) return;
        Writer w;
        w.u32(*transaction);
        body(w);
        e.send(l, s.number, type, w.bytes());
    });
}

}  // namespace qel::mirex
