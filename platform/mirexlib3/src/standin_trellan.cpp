// The Trellan network hooks of StandInServer (mirex_standin_trellan.h).
#include "engine.h"
#include "qel/platform/mirex_standin_trellan.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kNodeIdSetting = 55;

TrellanNetLink to_link(const StandInTrellanLink& l) {
    return {l.address1, l.device1, l.router1, l.address2, l.device2, l.router2, l.response_ms};
}

bool same_pair(const TrellanNetLink& l, std::uint16_t a, std::uint16_t b) {
    return (l.address1 == a && l.address2 == b) || (l.address1 == b && l.address2 == a);
}

}  // namespace

bool add_trellan_node(StandInServer& server, const std::string& router, const StandInTrellanNode& node) {
    bool ok = false;
    server.engine().call([&] {
        World& w = server.engine().world();
        if (auto r = w.find_router(router))
            ok = w.add_trellan_node(*r, {node.address, node.via, node.response_ms, node.station});
    });
    return ok;
}

bool remove_trellan_node(StandInServer& server, const std::string& router, std::uint16_t address) {
    bool ok = false;
    server.engine().call([&] {
        World& w = server.engine().world();
        if (auto r = w.find_router(router); r && *r != kGlobalRouter) {
            w.remove_trellan_node(*r, address);
            ok = true;
        }
    });
    return ok;
}

bool change_trellan_link(StandInServer& server, const std::string& router, std::uint16_t change,
                         const StandInTrellanLink& link) {
    bool ok = false;
    server.engine().call([&] {
        Engine& e = server.engine();
        auto r = e.world().find_router(router);
        if (!r || *r == kGlobalRouter || change < 1 || change > 3) return;
        const TrellanNetLink l = to_link(link);
        auto& links = e.world().edit_trellan_network(*r).links;
        std::erase_if(links, [&](auto& x) { return same_pair(x, l.address1, l.address2); });
        if (change != 2) links.push_back(l);
        report_trellan_link(e, *r, change, l);
        ok = true;
    });
    return ok;
}

bool set_station_address(StandInServer& server, const std::string& device, std::uint16_t address) {
    bool ok = false;
    server.engine().call([&] {
        Engine& e = server.engine();
        const Device* d = e.world().find_device(device);
        if (!d || address == 0 || address > 4094) return;
        const std::uint32_t id = d->id;
        const std::string station = d->name;
        Writer value;
        value.u16(address);
        if (!e.commit([&](World& w) {
                if (const Device* dev = w.device_by_id(id))
                    w.device_state(*dev).settings[kNodeIdSetting] = value.bytes();
                std::vector<std::uint32_t> routers;
                for (auto& x : w.devices())
                    if (x.type == 45) routers.push_back(x.id);
                for (std::uint32_t r : routers) {
                    TrellanNetwork& net = w.edit_trellan_network(r);
                    for (auto& n : net.nodes) {
                        if (n.station.empty() || !same_name(n.station, station) || n.address == address)
                            continue;
                        const std::uint16_t old = n.address;
                        n.address = address;
                        for (auto& other : net.nodes)  // nodes reached through it follow
                            if (other.via == old) other.via = address;
                        for (auto& l : net.links) {
                            if (l.address1 == old) l.address1 = address;
                            if (l.address2 == old) l.address2 = address;
                        }
                    }
                }
            }))
            return;
        report_device_settings(e, id, {kNodeIdSetting});
        ok = true;
    });
    return ok;
}

bool drop_trellan_router(StandInServer& server, const std::string& router) {
    bool ok = false;
    server.engine().call([&] { ok = drop_trellan_router(server.engine(), router); });
    return ok;
}

}  // namespace qel::mirex
