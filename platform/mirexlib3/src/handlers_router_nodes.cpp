// Listing the nodes a Trellan router reaches and the links between them.
// The stand-in's routers share one Trellan network: every device right below
// a router is a neighbour of it, linked to it, with the Trellan address equal
// to its object id and no delay. Links are listed at the start of an
// enumeration (508); a hard reset of the router's routes (512, flag set)
// announces them again on every enumerating session, all deleted, then all
// added (509). The reset's acknowledgement (513) answers 1 done, 2 for an
// address outside 1-4095, 3 for a node that is not reachable.
#include "engine.h"
#include "trellan.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kListNodes = 501;
constexpr std::uint32_t kListNodesAck = 502;
constexpr std::uint32_t kLinksStart = 507;
constexpr std::uint32_t kLinksStartAck = 508;
constexpr std::uint32_t kLinkNotification = 509;
constexpr std::uint32_t kReset = 512;
constexpr std::uint32_t kResetAck = 513;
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

// Each link as the link layouts carry it: both ends (address, device,
// router flag), then the response time.
std::vector<Bytes> current_links(World& world)
{
    const auto& devices = world.devices();
    std::vector<Bytes> out;
    for (auto& d : devices)
        if (d.parent != 0 && is_router(devices, d.parent)) {
            Writer link;
            link.u16(std::uint16_t(d.parent)).u32(d.parent).boolean(true);
            link.u16(std::uint16_t(d.id)).u32(d.id).boolean(d.type == kRouterType).u32(0);
            out.push_back(link.take());
        }
    return out;
}

void enumerate_links(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    const std::vector<Bytes> links = current_links(c.engine.world());
    Writer w;
    w.u32(transaction).u32(std::uint32_t(links.size()));
    for (auto& l : links)
        w.raw(l);
    c.session->links_transaction = transaction;
    c.reply(kLinksStartAck, w);
}

void reset_routes(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    std::uint16_t address = c.body.u16();
    bool hard = !c.body.at_end() && c.body.u8() != 0;   // callers that send no flag ask for a soft reset
    std::uint32_t outcome = 1;
    TrellanNode* node = nullptr;
    if (c.forced_outcome)
        outcome = *c.forced_outcome;
    else if (address == 0 || address > trellan::kBroadcast)
        outcome = 2;
    else if (address != trellan::kBroadcast && trellan::reach(c.engine, address, node) != trellan::Reach::Reachable)
        outcome = 3;
    Writer ack;
    ack.u32(transaction).u32(outcome);
    c.reply(kResetAck, ack);
    if (outcome != 1 || !hard)
        return;
    const std::vector<Bytes> links = current_links(c.engine.world());
    c.engine.for_each_session([&](Link& l, Session& s) {
        if (!s.links_transaction)
            return;
        for (std::uint16_t change : {std::uint16_t(2), std::uint16_t(1)})
            for (auto& link : links) {
                Writer w;
                w.u32(*s.links_transaction).u16(change).raw(link);
                c.engine.send(l, s.number, kLinkNotification, w.bytes());
            }
    });
}

} // namespace

void register_router_nodes_handlers(Engine& e)
{
    e.add_handler(kListNodes, {list_nodes, false, false, false});
    e.add_handler(kLinksStart, {enumerate_links, false, false, false});
    e.add_handler(kReset, {reset_routes, true, false, false});
}

} // namespace qel::mirex
