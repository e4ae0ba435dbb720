// The device-configuration hooks of StandInServer (mirex_standin_device_config.h).
#include "engine.h"
#include "qel/platform/mirex_standin_device_config.h"

namespace qel::mirex {

namespace {

template <class F>
void with_device(StandInServer& server, const std::string& name, F f) {
    server.engine().call([&] {
        World& w = server.engine().world();
        const Device* d = w.find_device(name);
        if (!d) return;
        auto it = w.config_devices.find(d->id);
        if (it != w.config_devices.end()) f(it->second);
    });
}

}  // namespace

void set_device_config_locked(StandInServer& server, const std::string& device, bool locked) {
    with_device(server, device, [&](ConfigDevice& d) { d.locked = locked; });
}

void set_device_config_entry_outcome(StandInServer& server, const std::string& device, std::uint16_t id,
                                     std::uint8_t outcome) {
    with_device(server, device, [&](ConfigDevice& d) {
        if (outcome == 0)
            d.entry_outcomes.erase(id);
        else
            d.entry_outcomes[id] = outcome;
    });
}

void set_device_config_security_code(StandInServer& server, const std::string& device, std::uint16_t code) {
    with_device(server, device, [&](ConfigDevice& d) { d.security_code = code; });
}

void drop_device_config_replies(StandInServer& server, const std::string& device, std::uint32_t count) {
    with_device(server, device, [&](ConfigDevice& d) { d.drop_replies = count; });
}

std::optional<std::vector<std::uint8_t>> device_config_value(StandInServer& server, const std::string& device,
                                                             std::uint16_t id) {
    std::optional<std::vector<std::uint8_t>> out;
    with_device(server, device, [&](ConfigDevice& d) {
        auto it = d.values.find(id);
        if (it != d.values.end()) out = it->second.value;
    });
    return out;
}

std::size_t device_config_pending(StandInServer& server, const std::string& device) {
    std::size_t n = 0;
    with_device(server, device, [&](ConfigDevice& d) { n = d.pending.size(); });
    return n;
}

}  // namespace qel::mirex
