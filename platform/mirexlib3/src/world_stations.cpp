// The world file's "stations" object (see station_world.h) and what the
// station handlers share (handlers_station.h).
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "handlers_station.h"
#include "json_path.h"
#include "logger_tables.h"
#include "world.h"

namespace qel::mirex {

using json = nlohmann::json;

namespace {

// A logger's clock offset given in units of `unit` nanoseconds, held to
// what a clock set gives, so that no `now + offset` overflows; a number
// that is not whole (7.2e27) is refused rather than converted.
std::int64_t clock_offset_ns(const json& v, std::int64_t unit) {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 2;
    if (!v.is_number_integer()) throw std::runtime_error("must be a whole number");
    const std::int64_t most = kLimit / unit;
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(most)) return most * unit;
    return std::clamp(v.get<std::int64_t>(), -most, most) * unit;
}

}  // namespace

void load_stations_json(World& w, const void* p) {
    const json& j = *static_cast<const json*>(p);
    if (!j.is_object()) throw std::runtime_error("\"stations\" must be an object");
    for (auto& [name, o] : j.items()) {
        const Device* d = w.find_device(name);
        if (!d) throw std::runtime_error("stations: no device \"" + name + "\" in the map");
        if (!o.is_object()) throw std::runtime_error("stations: \"" + name + "\" must be an object");
        StationState& s = w.stations[d->id];
        if (o.contains("clockOffsetMs"))
            json_at("clockOffsetMs", o.at("clockOffsetMs"),
                    [&] { s.clock_offset_ns = clock_offset_ns(o.at("clockOffsetMs"), 1000000); });
        else
            s.clock_offset_ns = 0;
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

std::size_t StationState::variable_count() const {
    std::size_t n = 0;
    for (auto& [table, v] : variables) n += v.values.size() + v.texts.size();
    return n;
}

namespace {

// Numbers JSON cannot carry go as text.
json variable_number(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    return v;
}

double variable_number(const json& v) {
    if (v.is_number()) return v.get<double>();
    const std::string text = v.get<std::string>();
    if (text == "NAN") return std::nan("");
    if (text == "INF") return HUGE_VAL;
    if (text == "-INF") return -HUGE_VAL;
    throw std::runtime_error("not a number");
}

template <class Read>
void each_member(const json& object, Read&& read) {
    if (!object.is_object()) throw std::runtime_error("must be an object");
    for (auto& [key, value] : object.items()) json_at(key, value, [&] { read(key, value); });
}

}  // namespace

void store_stations_state_json(const World& w, void* p) {
    json& out = *static_cast<json*>(p);
    json stations = json::object();
    for (auto& [id, st] : w.stations) {
        const Device* d = w.device_by_id(id);
        if (!d) continue;
        json o{{"clockOffsetNs", st.clock_offset_ns}, {"compileResult", st.compile_result}};
        if (st.has_program) o["program"] = json{{"name", st.program_name}, {"hex", bytes_to_hex(st.program)}};
        json files;
        if (store_logger_files_json(w, id, &files)) o["files"] = std::move(files);
        if (!st.variables.empty()) {
            json tables = json::object();
            for (auto& [table, v] : st.variables) {
                json values = json::object();
                for (auto& [key, value] : v.values) values[key] = variable_number(value);
                tables[table] = json{{"values", std::move(values)}, {"texts", v.texts}};
                if (!v.since.empty()) tables[table]["since"] = v.since;
                if (!v.earlier.empty()) {
                    json earlier = json::object();
                    for (auto& [key, list] : v.earlier) {
                        json entries = json::array();
                        for (auto& [from, value] : list) entries.push_back(json::array({from, variable_number(value)}));
                        earlier[key] = std::move(entries);
                    }
                    tables[table]["earlier"] = std::move(earlier);
                }
            }
            o["variables"] = std::move(tables);
        }
        stations[d->name] = std::move(o);
    }
    out["stations"] = std::move(stations);
}

void apply_stations_state_json(World& w, const void* p) {
    each_member(*static_cast<const json*>(p), [&](const std::string& name, const json& o) {
        if (!o.is_object()) throw std::runtime_error("must be an object");
        const Device* d = w.find_device(name);
        if (!d) return;  // a logger the map no longer holds
        StationState& s = w.stations[d->id];
        auto member = [&](const char* key, auto&& read) {
            if (o.contains(key)) json_at(key, o.at(key), [&] { read(o.at(key)); });
        };
        member("clockOffsetNs", [&](const json& v) {
            // Held to what a clock set gives, so that no `now + offset` overflows.
            s.clock_offset_ns = clock_offset_ns(v, 1);
        });
        member("compileResult", [&](const json& v) { s.compile_result = v.get<std::string>(); });
        member("program", [&](const json& v) {
            if (!v.is_object()) throw std::runtime_error("must be an object");
            std::string program_name = v.at("name").get<std::string>();
            Bytes program = from_hex(v.at("hex").get<std::string>());
            if (program.size() > StationState::kMaxProgram) throw std::runtime_error("the program is too large");
            s.program_name = std::move(program_name);
            s.program = std::move(program);
            s.has_program = true;
        });
        member("files", [&](const json& v) { apply_logger_files_json(w, d->id, &v); });
        member("variables", [&](const json& v) {
            std::map<std::string, StationState::Variables> variables;
            std::size_t count = 0;
            each_member(v, [&](const std::string& table, const json& t) {
                StationState::Variables& kept = variables[table];
                auto part = [&](const char* key, auto&& read) {
                    if (t.is_object() && t.contains(key))
                        json_at(key, t.at(key), [&] { each_member(t.at(key), read); });
                };
                if (!t.is_object()) throw std::runtime_error("must be an object");
                part("values", [&](const std::string& key, const json& x) { kept.values[key] = variable_number(x); });
                part("texts", [&](const std::string& key, const json& x) {
                    std::string text = x.get<std::string>();
                    if (text.size() > StationState::kMaxVariableText) throw std::runtime_error("the text is too long");
                    kept.texts[key] = std::move(text);
                });
                part("since", [&](const std::string& key, const json& x) {
                    if (kept.values.count(key) || kept.texts.count(key)) kept.since[key] = x.get<std::uint32_t>();
                });
                part("earlier", [&](const std::string& key, const json& x) {
                    if (!kept.values.count(key)) return;
                    if (!x.is_array() || x.size() > StationState::kMaxEarlier)
                        throw std::runtime_error("must be a list of at most 16 earlier values");
                    std::vector<std::pair<std::uint32_t, double>> list;
                    for (const json& entry : x) {
                        if (!entry.is_array() || entry.size() != 2) throw std::runtime_error("must be [record, value]");
                        list.emplace_back(entry[0].get<std::uint32_t>(), variable_number(entry[1]));
                    }
                    kept.earlier[key] = std::move(list);
                });
                count += kept.values.size() + kept.texts.size();
                if (count > StationState::kMaxVariables) throw std::runtime_error("more values than a logger keeps");
            });
            s.variables = std::move(variables);
        });
    });
}

void restore_station_variables(const World& w, std::uint32_t device, std::vector<LoggerTable>& tables) {
    auto it = w.stations.find(device);
    if (it == w.stations.end()) return;
    for (LoggerTable& t : tables) {
        auto kept = it->second.variables.find(t.name);
        if (kept == it->second.variables.end()) continue;
        // Each from the record it was set for: the records before it keep what they held.
        auto since = [&](const std::string& key) {
            auto it = kept->second.since.find(key);
            return it == kept->second.since.end() ? 0u : it->second;
        };
        for (auto& [key, value] : kept->second.values) {
            auto earlier = kept->second.earlier.find(key);
            if (earlier != kept->second.earlier.end())
                for (auto& [from, v] : earlier->second) t.set_values[key].set(from, v);
            t.set_values[key].set(since(key), value);
        }
        for (auto& [key, text] : kept->second.texts) t.set_texts[key].set(since(key), text);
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
