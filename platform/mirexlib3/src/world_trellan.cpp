// The Trellan routers of the world and the network each one sees: nodes
// (address, via node, response time, station) and links (two ends with
// device and router flag, response time), from the world file, from the
// map, or as hooks and neighbour reports change them.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <stdexcept>

#include "world.h"

namespace qel::mirex {

using json = nlohmann::json;

namespace {

constexpr std::uint32_t kRouterType = 45;
constexpr std::uint32_t kComputerIdSetting = 11;
constexpr std::uint32_t kGlobalSetting = 12;
constexpr std::uint32_t kNodeIdSetting = 55;
constexpr std::uint32_t kComputerIdDeviceSetting = 79;
constexpr std::uint32_t kRouterNameSetting = 86;
constexpr std::uint64_t kMaxGeneratedNodes = 4000;
constexpr std::uint32_t kSecurityCodeSetting = 6;

bool valid_address(std::uint32_t a) { return a >= 1 && a <= 4094; }

Bytes u16_value(std::uint16_t v) {
    Writer w;
    w.u16(v);
    return w.take();
}

std::uint16_t address_json(const json& v, const std::string& where) {
    if (!v.is_number_unsigned() || !valid_address(v.get<std::uint64_t>()))
        throw std::runtime_error("trellanNetworks: " + where + " must be an address from 1 to 4094");
    return std::uint16_t(v.get<std::uint64_t>());
}

std::uint32_t ms_json(const json& v, const std::string& where) {
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 0xFFFFFFFFu)
        throw std::runtime_error("trellanNetworks: " + where + " must be a number of milliseconds");
    return std::uint32_t(v.get<std::uint64_t>());
}

bool same_link(const TrellanNetLink& l, std::uint16_t a, std::uint16_t b) {
    return (l.address1 == a && l.address2 == b) || (l.address1 == b && l.address2 == a);
}

}  // namespace

bool World::global_router() const {
    auto it = settings.find(kGlobalSetting);
    return it != settings.end() && !it->second.empty() && it->second[0] != 0;
}

std::vector<std::uint32_t> World::trellan_routers() const {
    if (global_router()) return {kGlobalRouter};
    std::vector<std::uint32_t> out;
    for (std::uint32_t at : index_.routers)
        if (!dropped_routers.count(devices_[at].id)) out.push_back(devices_[at].id);
    return out;
}

std::string World::router_name(std::uint32_t router) const {
    if (router == kGlobalRouter) return kGlobalRouterName;
    const Device* d = device_by_id(router);
    if (!d) return {};
    const Device* port = parent_of(*d);
    return port ? port->name : d->name;
}

std::optional<std::uint32_t> World::find_router(const std::string& name) const {
    for (std::uint32_t r : trellan_routers())
        if (same_name(router_name(r), name)) return r;
    return std::nullopt;
}

std::optional<std::uint32_t> World::find_router_at(std::uint16_t address) const {
    for (std::uint32_t r : trellan_routers())
        if (router_address(r) == address) return r;
    return std::nullopt;
}

std::uint16_t World::router_address(std::uint32_t router) const {
    if (router != kGlobalRouter) return std::uint16_t(router);
    auto it = settings.find(kComputerIdSetting);
    if (it == settings.end() || it->second.size() != 2) return 4094;
    return std::uint16_t(it->second[0] << 8 | it->second[1]);
}

TrellanNetwork World::trellan_network(std::uint32_t router) const {
    if (router == kGlobalRouter) {
        TrellanNetwork all;
        for (auto& d : devices_) {
            if (d.type != kRouterType || dropped_routers.count(d.id)) continue;
            TrellanNetwork one = trellan_network(d.id);
            for (auto& n : one.nodes)
                if (std::none_of(all.nodes.begin(), all.nodes.end(),
                                 [&](auto& x) { return x.address == n.address; }))
                    all.nodes.push_back(n);
            all.links.insert(all.links.end(), one.links.begin(), one.links.end());
            // The server's own node reaches each router through its port.
            all.links.push_back({router_address(kGlobalRouter), 0, true, router_address(d.id), d.id, true, 0});
        }
        return all;
    }
    auto given = trellan_networks.find(router);
    if (given != trellan_networks.end()) return given->second;
    TrellanNetwork net;
    const Device* r = device_by_id(router);
    if (!r) return net;
    // The router's children lie in its branch.
    const std::size_t at = std::size_t(r - devices_.data());
    const std::size_t end = index_.parents_first ? branch_end(at) : devices_.size();
    for (std::size_t i = index_.parents_first ? at + 1 : 0; i < end; ++i)
        if (const Device& d = devices_[i]; d.parent == router && net.nodes.size() < kMaxTrellanNodes) {
            net.nodes.push_back({std::uint16_t(d.id), std::uint16_t(d.id), 0, d.name});
            net.links.push_back(
                {std::uint16_t(router), router, true, std::uint16_t(d.id), d.id, d.type == kRouterType, 0});
        }
    return net;
}

TrellanNetwork& World::edit_trellan_network(std::uint32_t router) {
    auto it = trellan_networks.find(router);
    if (it == trellan_networks.end()) it = trellan_networks.emplace(router, trellan_network(router)).first;
    return it->second;
}

bool World::add_trellan_node(std::uint32_t router, const TrellanNetNode& node,
                             const std::optional<TrellanNetLink>& link) {
    if (router == kGlobalRouter || !device_by_id(router) || !valid_address(node.address)) return false;
    TrellanNetwork& net = edit_trellan_network(router);
    auto at =
        std::find_if(net.nodes.begin(), net.nodes.end(), [&](auto& n) { return n.address == node.address; });
    if (at != net.nodes.end())
        *at = node;
    else if (net.nodes.size() < kMaxTrellanNodes)
        net.nodes.push_back(node);
    else
        return false;
    if (link) {
        auto l = std::find_if(net.links.begin(), net.links.end(),
                              [&](auto& x) { return same_link(x, link->address1, link->address2); });
        if (l != net.links.end())
            *l = *link;
        else if (net.links.size() < kMaxTrellanLinks)
            net.links.push_back(*link);
    }
    return true;
}

std::vector<TrellanNetLink> World::remove_trellan_node(std::uint32_t router, std::uint16_t address) {
    std::vector<TrellanNetLink> removed;
    if (router == kGlobalRouter || !device_by_id(router)) return removed;
    TrellanNetwork& net = edit_trellan_network(router);
    std::erase_if(net.nodes, [&](auto& n) { return n.address == address; });
    std::erase_if(net.links, [&](auto& l) {
        bool touches = l.address1 == address || l.address2 == address;
        if (touches) removed.push_back(l);
        return touches;
    });
    return removed;
}

void World::seed_trellan_settings(const Device& d, DeviceState& state) const {
    if (d.type == kRouterType) {
        state.settings[kNodeIdSetting] = u16_value(std::uint16_t(d.id));
        state.settings[kComputerIdDeviceSetting] = u16_value(std::uint16_t(d.id));
        Writer name;
        name.wstr(router_name(d.id));
        state.settings[kRouterNameSetting] = name.take();
        return;
    }
    // A Trellan port's computer address (79) is that of the router below it,
    // which is named after the port.
    if (state.settings.count(kComputerIdDeviceSetting)) {
        for (std::uint32_t at : index_.routers)
            if (const Device& r = devices_[at]; r.parent == d.id) {
                state.settings[kComputerIdDeviceSetting] = u16_value(std::uint16_t(r.id));
                break;
            }
    }
    // A station's security code text (device setting 6) is its Trellan
    // node's, when the node has one.
    if (auto node = trellan_nodes.find(d.id); node != trellan_nodes.end()) {
        auto code = node->second.settings.find("SecurityCode");
        if (code != node->second.settings.end()) {
            Writer text;
            text.astr(code->second);
            state.settings[kSecurityCodeSetting] = text.take();
        }
    }
    std::uint32_t router = 0;
    std::uint16_t address = 0;
    if (station_node(d, router, address)) {
        state.settings[kNodeIdSetting] = u16_value(address);
        Writer name;
        name.wstr(global_router() ? std::string(kGlobalRouterName) : router_name(router));
        state.settings[kRouterNameSetting] = name.take();
    }
}

bool World::station_node(const Device& d, std::uint32_t& router, std::uint16_t& address) const {
    // The first router, in map order, whose network lists the device as a
    // station.
    const bool listed = &d >= devices_.data() && &d < devices_.data() + devices_.size();
    for (std::uint32_t at : index_.routers) {
        const Device& r = devices_[at];
        if (dropped_routers.count(r.id)) continue;
        auto given = trellan_networks.find(r.id);
        if (given == trellan_networks.end() && r.id != kGlobalRouter && !index_.repeated_names &&
            index_.parents_first && listed) {
            // A network from the map lists the router's first children by
            // name, and no other device has d's name.
            if (d.parent == r.id && index_.child_rank[std::size_t(&d - devices_.data())] < kMaxTrellanNodes) {
                router = r.id;
                address = std::uint16_t(d.id);
                return true;
            }
            continue;
        }
        const TrellanNetwork net = given == trellan_networks.end() ? trellan_network(r.id) : TrellanNetwork{};
        for (auto& n : given == trellan_networks.end() ? net.nodes : given->second.nodes)
            if (!n.station.empty() && same_name(n.station, d.name)) {
                router = r.id;
                address = n.address;
                return true;
            }
    }
    return false;
}

void World::generate_trellan_network(std::uint32_t router, std::uint32_t count, std::uint32_t seed) {
    // Stations of the types the tools have pictures for, and one without;
    // a few names carry the characters clients must escape.
    static const std::uint32_t kGeneratedTypes[] = {40, 41, 42, 43, 44, 52, 54, 60, 63, 64, 71};
    static const char* const kOddNames[] = {"Stn \"Quoted\"", "Stn <Tag>", "Stn Back\\Slash",
                                            "Stn \xC3\x9Cml\xC3\xA4ut \xCE\xA9\xC3\x9F"};
    std::mt19937 random(seed);
    const Device* r = device_by_id(router);
    if (!r) return;
    const std::size_t at = std::size_t(r - devices_.data());
    std::vector<Device> stations;  // join the router's branch at its end, in order
    TrellanNetwork net;
    std::vector<std::uint16_t> ends{std::uint16_t(router)};
    std::vector<bool> is_router{true};
    std::vector<std::uint32_t> device_of{router};  // the station's object id, 0 for none
    // Nodes take the ids after the map's highest; past the last address
    // they take the free ones from 1 on, so a map with high ids still gets
    // every node it asks for.
    std::uint32_t low_free = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        while (device_by_id(next_id_) || next_id_ == 0 || next_id_ == router) ++next_id_;
        std::uint32_t id = next_id_;
        if (!valid_address(id)) {
            while (valid_address(low_free) && (device_by_id(low_free) || low_free == router)) ++low_free;
            if (!valid_address(low_free))
                throw std::runtime_error("trellanNetworks: \"generate\" of \"" + r->name +
                                         "\" has no free address from 1 to 4094 left for node " +
                                         std::to_string(i + 1) + " of " + std::to_string(count));
            id = low_free++;
        } else {
            ++next_id_;
        }
        Device d;
        d.id = id;
        d.type = kGeneratedTypes[i % std::size(kGeneratedTypes)];
        d.parent = router;
        d.name = i < std::size(kOddNames) ? std::string(kOddNames[i]) + " " + std::to_string(d.id)
                                          : "Stn " + std::to_string(d.id);
        // Every seventh node has no station in the map.
        const bool listed = i % 7 != 6;
        if (listed) stations.push_back(d);
        const std::uint16_t address = std::uint16_t(d.id);
        net.nodes.push_back(
            {address, address, std::uint32_t(20 + random() % 180), listed ? d.name : std::string()});
        ends.push_back(address);
        is_router.push_back(random() % 3 == 0);
        device_of.push_back(listed ? d.id : 0);
    }
    if (!stations.empty()) {
        devices_.insert(devices_.begin() + std::ptrdiff_t(branch_end(at)), stations.begin(), stations.end());
        reindex();
    }
    // A tree first (each node reached through an earlier one), then as many
    // further links between unlinked pairs, up to twice the nodes.
    std::set<std::pair<std::uint16_t, std::uint16_t>> linked;
    auto link = [&](std::size_t a, std::size_t b) {
        const auto key = std::minmax(ends[a], ends[b]);
        if (a == b || !linked.insert(key).second) return;
        net.links.push_back({ends[a], device_of[a], bool(is_router[a]), ends[b], device_of[b],
                             bool(is_router[b]), std::uint32_t(20 + random() % 180)});
    };
    for (std::size_t i = 1; i < ends.size(); ++i) link(random() % i, i);
    const std::size_t pairs = ends.size() * (ends.size() - 1) / 2;
    const std::size_t wanted = std::min<std::size_t>(2 * (ends.size() - 1), pairs);
    for (std::size_t tries = 0; net.links.size() < wanted && tries < 64 * wanted; ++tries)
        link(random() % ends.size(), random() % ends.size());
    trellan_networks[router] = std::move(net);
}

void World::load_trellan_networks_json(const void* p) {
    const json& obj = *static_cast<const json*>(p);
    if (!obj.is_object())
        throw std::runtime_error("\"trellanNetworks\" must be an object keyed by router device name");
    auto device_ref = [&](const json& v, const std::string& where) -> std::uint32_t {
        if (v.is_null()) return 0;
        if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFu)
            return std::uint32_t(v.get<std::uint64_t>());
        if (v.is_string())
            if (const Device* d = find_device(v.get<std::string>())) return d->id;
        throw std::runtime_error("trellanNetworks: " + where + " must name a device or give its object id");
    };
    for (auto& [name, value] : obj.items()) {
        const Device* r = find_device(name);
        if (!r || r->type != kRouterType)
            throw std::runtime_error("trellanNetworks: \"" + name + "\" is not a Trellan router device");
        if (!value.is_object())
            throw std::runtime_error("trellanNetworks: \"" + name + "\" must be an object");
        if (value.contains("generate")) {
            const json g = value.at("generate");
            if (!g.is_object() || !g.value("nodes", json()).is_number_unsigned() ||
                g.at("nodes").get<std::uint64_t>() > kMaxGeneratedNodes ||
                !g.value("seed", json(1)).is_number_unsigned())
                throw std::runtime_error("trellanNetworks: \"generate\" of \"" + name +
                                         "\" needs \"nodes\" (up to " + std::to_string(kMaxGeneratedNodes) +
                                         ") and an optional \"seed\"");
            generate_trellan_network(r->id, std::uint32_t(g.at("nodes").get<std::uint64_t>()),
                                     std::uint32_t(g.value("seed", json(1)).get<std::uint64_t>()));
            continue;
        }
        TrellanNetwork net;
        const json nodes = value.value("nodes", json::array());
        const json links = value.value("links", json::array());
        if (!nodes.is_array() || nodes.size() > kMaxTrellanNodes || !links.is_array() ||
            links.size() > kMaxTrellanLinks)
            throw std::runtime_error("trellanNetworks: nodes and links of \"" + name +
                                     "\" must be lists within bounds");
        for (auto& n : nodes) {
            if (!n.is_object())
                throw std::runtime_error("trellanNetworks: a node of \"" + name + "\" must be an object");
            TrellanNetNode node;
            node.address = address_json(n.value("address", json()), "a node's address");
            node.via = n.contains("via") ? address_json(n.at("via"), "a node's via") : node.address;
            node.response_ms = ms_json(n.value("responseTime", json(0)), "a node's responseTime");
            const json station = n.value("station", json(""));
            if (!station.is_string())
                throw std::runtime_error("trellanNetworks: a node's station must be a device name");
            node.station = station.get<std::string>();
            net.nodes.push_back(std::move(node));
        }
        for (auto& l : links) {
            const json ends = l.is_object() ? l.value("ends", json()) : json();
            if (!ends.is_array() || ends.size() != 2)
                throw std::runtime_error("trellanNetworks: a link of \"" + name +
                                         "\" must give its two ends");
            const json devs = l.value("devices", json::array({nullptr, nullptr}));
            const json routers = l.value("routers", json::array({false, false}));
            if (!devs.is_array() || devs.size() != 2 || !routers.is_array() || routers.size() != 2 ||
                !routers[0].is_boolean() || !routers[1].is_boolean())
                throw std::runtime_error("trellanNetworks: a link's devices and routers must be pairs");
            net.links.push_back({address_json(ends[0], "a link's end"),
                                 device_ref(devs[0], "a link's device"), routers[0].get<bool>(),
                                 address_json(ends[1], "a link's end"),
                                 device_ref(devs[1], "a link's device"), routers[1].get<bool>(),
                                 ms_json(l.value("responseTime", json(0)), "a link's responseTime")});
        }
        trellan_networks[r->id] = std::move(net);
    }
}

}  // namespace qel::mirex
