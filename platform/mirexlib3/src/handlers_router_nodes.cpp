// Listing the nodes a Trellan router reaches and the links between them.
// The stand-in's routers share one Trellan network: every device right below
// a router is a neighbour of it, linked to it, with the Trellan address equal
// to its object id and no delay. Links are listed once, with no changes.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kListNodes = 501;
constexpr std::uint32_t kListNodesAck = 502;
constexpr std::uint32_t kLinksStart = 507;
constexpr std::uint32_t kLinksStartAck = 508;
constexpr std::uint32_t kRouterType = 45;

bool is_router(const std::vector<Device>& devices, std::uint32_t id)
{
    for (auto& d : devices)
        if (d.id == id)
            return d.type == kRouterType;
    return false;
}

void list_nodes(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    const auto& devices = c.engine.world().devices();
    Writer nodes;
    std::uint32_t count = 0;
    for (auto& d : devices)
        if (d.parent != 0 && is_router(devices, d.parent)) {
            nodes.u16(std::uint16_t(d.id)).u16(std::uint16_t(d.id)).u32(0).wstr(d.name);
            ++count;
        }
    Writer w;
    w.u32(transaction).u32(count).raw(nodes.take());
    c.reply(kListNodesAck, w);
}

void enumerate_links(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    const auto& devices = c.engine.world().devices();
    Writer links;
    std::uint32_t count = 0;
    for (auto& d : devices)
        if (d.parent != 0 && is_router(devices, d.parent)) {
            links.u16(std::uint16_t(d.parent)).u32(d.parent).boolean(true);
            links.u16(std::uint16_t(d.id)).u32(d.id).boolean(d.type == kRouterType).u32(0);
            ++count;
        }
    Writer w;
    w.u32(transaction).u32(count).raw(links.take());
    c.reply(kLinksStartAck, w);
}

} // namespace

void register_router_nodes_handlers(Engine& e)
{
    e.add_handler(kListNodes, {list_nodes, false, false, false});
    e.add_handler(kLinksStart, {enumerate_links, false, false, false});
}

} // namespace qel::mirex
