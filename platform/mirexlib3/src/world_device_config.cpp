// Reads the simulated configurable devices of a world file ("deviceConfig",
// see device_config_world.h), and keeps their committed values in the state
// file.
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "json_path.h"
#include "world.h"

namespace qel::mirex {

namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxConfigValue = 1u << 16;  // bytes of one value

std::uint32_t number(const json& v, const std::string& where, std::uint32_t max) {
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > max)
        throw std::runtime_error("deviceConfig: " + where + " must be a number from 0 to " +
                                 std::to_string(max));
    return v.get<std::uint32_t>();
}

Bytes value_bytes(const json& v, const std::string& where) {
    if (!v.is_string()) throw std::runtime_error("deviceConfig: " + where + " must be a text of hex digits");
    Bytes b = bytes_from_hex(v.get<std::string>());
    if (b.size() > kMaxConfigValue)
        throw std::runtime_error("deviceConfig: " + where + " is longer than 64 KiB");
    return b;
}

// A list of values (readings of a measured setting, network lists).
std::vector<Bytes> value_list(const json& v, const std::string& where) {
    constexpr std::size_t max_values = 64;
    if (!v.is_array() || v.empty() || v.size() > max_values)
        throw std::runtime_error("deviceConfig: " + where + " must be a list of 1 to " +
                                 std::to_string(max_values) + " hex texts");
    std::vector<Bytes> values;
    for (const json& item : v) values.push_back(value_bytes(item, where));
    return values;
}

}  // namespace

void World::load_device_config_json(const void* p) {
    const json& obj = *static_cast<const json*>(p);
    if (!obj.is_object()) throw std::runtime_error("\"deviceConfig\" must be an object keyed by device name");
    for (auto& [name, d] : obj.items()) {
        const Device* device = find_device(name);
        if (!device || !trellan_node(device->id))
            throw std::runtime_error("deviceConfig: \"" + name + "\" is not a Trellan node");
        if (!d.is_object() || !d.contains("settings") || !d.at("settings").is_array())
            throw std::runtime_error("deviceConfig: \"" + name +
                                     "\" must be an object with a list of settings");
        ConfigDevice c;
        c.device_type = std::uint16_t(number(d.value("deviceType", json(0u)), name + " deviceType", 0xFFFF));
        c.major = std::uint8_t(number(d.value("major", json(0u)), name + " major", 0xFF));
        c.minor = std::uint8_t(number(d.value("minor", json(0u)), name + " minor", 0xFF));
        c.security_code =
            std::uint16_t(number(d.value("securityCode", json(0u)), name + " securityCode", 0xFFFF));
        for (auto& s : d.at("settings")) {
            if (!s.is_object() || !s.contains("id") || !s.contains("hex"))
                throw std::runtime_error("deviceConfig: each setting of \"" + name +
                                         "\" needs an id and hex");
            auto id = std::uint16_t(number(s.at("id"), name + " setting id", 0x7FFF));
            std::string where = name + " setting " + std::to_string(id);
            ConfigValue v;
            v.value = value_bytes(s.at("hex"), where);
            v.read_only = s.value("readOnly", false);
            if (s.contains("default")) v.default_value = value_bytes(s.at("default"), where + " default");
            if (s.contains("readings")) v.readings = value_list(s.at("readings"), where + " readings");
            c.values[id] = std::move(v);
        }
        if (d.contains("networks")) {
            const json& n = d.at("networks");
            if (!n.is_object() || !n.contains("id") || !n.contains("hex"))
                throw std::runtime_error("deviceConfig: networks of \"" + name + "\" needs an id and hex");
            std::vector<Bytes> lists = n.at("hex").is_array()
                                           ? value_list(n.at("hex"), name + " networks")
                                           : std::vector<Bytes>{value_bytes(n.at("hex"), name + " networks")};
            c.networks.emplace(std::uint16_t(number(n.at("id"), name + " networks id", 0x7FFF)),
                               std::move(lists));
        }
        config_devices[device->id] = std::move(c);
    }
}

namespace {

// A value the state keeps: one a client can write and commit. Read-only
// values, measured ones ("readings") and the networks setting are the
// device's own and start from the world file again.
bool kept_in_state(const ConfigDevice& d, std::uint16_t id, const ConfigValue& v) {
    return !v.read_only && v.readings.empty() && !(d.networks && d.networks->first == id);
}

}  // namespace

void World::store_device_config_state_json(void* p) const {
    json out = json::object();
    for (auto& [address, d] : config_devices) {
        const Device* device = device_by_id(address);
        if (!device) continue;
        json values = json::object();
        for (auto& [id, v] : d.values)
            if (kept_in_state(d, id, v)) values[std::to_string(id)] = bytes_to_hex(v.value);
        out[device->name] = std::move(values);
    }
    (*static_cast<json*>(p))["deviceConfig"] = std::move(out);
}

void World::apply_device_config_state_json(const void* p) {
    const json& obj = *static_cast<const json*>(p);
    if (!obj.is_object()) throw std::runtime_error("\"deviceConfig\" must be an object keyed by device name");
    for (auto& [name_, values_] : obj.items())
        json_at(name_, values_, [&, &name = name_, &values = values_] {
            if (!values.is_object())
                throw std::runtime_error("the values of \"" + name + "\" must be an object keyed by setting id");
            const Device* device = find_device(name);
            auto found = device ? config_devices.find(device->id) : config_devices.end();
            for (auto& [key_, hex_] : values.items())
                json_at(key_, hex_, [&, &key = key_, &hex = hex_] {
                    if (key.empty() || key.size() > 5 || key.find_first_not_of("0123456789") != std::string::npos)
                        throw std::runtime_error("setting id \"" + key + "\" is not a number");
                    Bytes value = value_bytes(hex, name + " setting " + key);
                    // The world no longer simulates the device or the setting.
                    if (found == config_devices.end()) return;
                    auto v = found->second.values.find(std::uint16_t(std::stoul(key)));
                    if (std::stoul(key) > 0x7FFF || v == found->second.values.end() ||
                        !kept_in_state(found->second, v->first, v->second))
                        return;
                    v->second.value = std::move(value);
                });
        });
}

}  // namespace qel::mirex
