// Test hooks over the devices' settings and collect areas.
#include <functional>

#include "engine.h"
#include "qel/platform/mirex_standin.h"

namespace qel::mirex {

void StandInServer::announce_map(std::uint32_t agent_transaction) {
    engine_->call([&] { engine_->netmap_changed(agent_transaction); });
}

std::vector<std::uint8_t> StandInServer::device_setting(const std::string& device, std::uint32_t id) {
    Bytes b;
    engine_->call([&] {
        World& w = engine_->world();
        if (const Device* d = w.find_device(device)) {
            auto& s = w.device_state(*d).settings;
            if (s.count(id)) b = s.at(id);
        }
    });
    return b;
}

bool StandInServer::set_device_setting(const std::string& device, std::uint32_t id,
                                       const std::vector<std::uint8_t>& value) {
    bool ok = false;
    engine_->call([&] {
        World& w = engine_->world();
        const Device* d = w.find_device(device);
        if (!d || !w.device_state(*d).settings.count(id) ||
            !layout_value_storable(device_setting_layout(id), value))
            return;
        const std::uint32_t device_id = d->id;
        if (!engine_->commit([&](World& world) {
                if (const Device* dev = world.device_by_id(device_id))
                    world.device_state(*dev).settings[id] = value;
            }))
            return;
        report_device_settings(*engine_, device_id, {id});
        ok = true;
    });
    return ok;
}

namespace {

// Runs fn on the server thread with the named device's object id; false
// when there is no such device.
bool with_device(Engine& e, const std::string& device, const std::function<void(std::uint32_t)>& fn) {
    bool found = false;
    e.call([&] {
        if (const Device* d = e.world().find_device(device)) {
            found = true;
            fn(d->id);
        }
    });
    return found;
}

}  // namespace

bool StandInServer::override_device_settings(
    const std::string& device, const std::map<std::uint32_t, std::vector<std::uint8_t>>& values) {
    return with_device(*engine_, device, [&](std::uint32_t id) {
        std::map<std::uint32_t, Bytes> bytes(values.begin(), values.end());
        report_device_overrides(*engine_, id, bytes);
    });
}

bool StandInServer::stop_device_overrides(const std::string& device) {
    return with_device(*engine_, device,
                       [&](std::uint32_t id) { report_device_override_stop(*engine_, id); });
}

bool StandInServer::set_device_setting_status(const std::string& device, std::uint32_t setting,
                                              std::uint32_t status) {
    return with_device(*engine_, device,
                       [&](std::uint32_t id) { report_device_status(*engine_, id, setting, status); });
}

bool StandInServer::stop_neighbour_search(const std::string& device, std::uint32_t reason) {
    return with_device(*engine_, device,
                       [&](std::uint32_t id) { qel::mirex::stop_neighbour_search(*engine_, id, reason); });
}

std::vector<std::string> StandInServer::collect_areas(const std::string& device) {
    std::vector<std::string> out;
    engine_->call([&] {
        World& w = engine_->world();
        if (const Device* d = w.find_device(device))
            for (auto& a : w.device_state(*d).areas) out.push_back(a.name);
    });
    return out;
}

std::vector<std::uint8_t> StandInServer::area_setting(const std::string& device, const std::string& area,
                                                      std::uint32_t id) {
    Bytes b;
    engine_->call([&] {
        World& w = engine_->world();
        if (const Device* d = w.find_device(device))
            for (auto& a : w.device_state(*d).areas)
                if (same_name(a.name, area) && a.settings.count(id)) b = a.settings.at(id);
    });
    return b;
}

bool StandInServer::set_area_setting(const std::string& device, const std::string& area, std::uint32_t id,
                                     const std::vector<std::uint8_t>& value) {
    bool ok = false;
    engine_->call([&] {
        World& w = engine_->world();
        const Device* d = w.find_device(device);
        if (!d || !layout_value_storable(area_setting_layout(id), value)) return;
        const std::uint32_t device_id = d->id;
        std::string name;
        for (auto& a : w.device_state(*d).areas)
            if (same_name(a.name, area) && a.settings.count(id)) name = a.name;
        if (name.empty()) return;
        if (!engine_->commit([&](World& world) {
                if (CollectArea* a = world.collect_area(device_id, name)) a->settings[id] = value;
            }))
            return;
        report_area_settings(*engine_, device_id, name, {id});
        ok = true;
    });
    return ok;
}

void StandInServer::set_reply_delay(std::uint32_t message_type, std::uint32_t ms) {
    engine_->call([&] { engine_->world().clock.delays_ms[message_type] = ms; });
}

std::size_t StandInServer::close_device_sessions(const std::string& device) {
    return close_sessions_of(device, kClosedNoObject);
}

std::size_t StandInServer::lose_device_sessions(const std::string& device) {
    return close_sessions_of(device, kClosedShutDown);
}

std::size_t StandInServer::close_sessions_of(const std::string& device, std::uint32_t reason) {
    std::size_t closed = 0;
    engine_->call([&] {
        const Device* d = engine_->world().find_device(device);
        if (!d) return;
        std::vector<std::pair<Link*, std::uint32_t>> found;
        engine_->for_each_session([&](Link& l, Session& s) {
            if (s.device && s.device->device == d->id) found.emplace_back(&l, s.number);
        });
        Writer w;
        w.u32(reason);
        for (auto& [link, number] : found) {
            engine_->send(*link, number, kSessionClosed, w.bytes());
            link->sessions.erase(number);
        }
        closed = found.size();
    });
    return closed;
}

void StandInServer::advance_clock(std::uint32_t ms) {
    engine_->call([&] { advance_virtual_clock(*engine_, ms); });
}

}  // namespace qel::mirex
