// A Trellan router's node list (501 -> 502), its links (507 -> 508, then
// 509 for each change) and the route reset (512 -> 513), on a router
// session: each router sees its own network (World::trellan_network). The
// node list carries every node but the router's own: address, via node,
// response time and station name. A hard reset of the router's routes (512,
// flag set) announces its links again on every session enumerating them,
// all deleted, then all added (509). The reset's acknowledgement (513)
// answers 1 done, 2 for an address outside 1-4095, 3 for a node that is not
// reachable. Dropping a router stops its enumerations (511), tells the
// router enumerations (179/194, removed) and closes its sessions (3, reason 3).
#include "engine.h"
#include "trellan.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kListNodes = 501;
constexpr std::uint32_t kListNodesAck = 502;
constexpr std::uint32_t kLinksStart = 507;
constexpr std::uint32_t kLinksStartAck = 508;
constexpr std::uint32_t kLinkNotification = 509;
constexpr std::uint32_t kLinksStopped = 511;
constexpr std::uint32_t kReset = 512;
constexpr std::uint32_t kResetAck = 513;
constexpr std::uint32_t kRoutersNotification = 179;
constexpr std::uint32_t kRouterNamesNotification = 194;
constexpr std::uint32_t kRemoved = 2;

void write_link(Writer& w, const TrellanNetLink& l) {
    w.u16(l.address1).u32(l.device1).boolean(l.router1);
    w.u16(l.address2).u32(l.device2).boolean(l.router2).u32(l.response_ms);
}

void list_nodes(Context& c) {
    std::uint32_t transaction = c.body.u32();
    World& world = c.engine.world();
    const TrellanNetwork net = world.trellan_network(c.session->router);
    const std::uint16_t own = world.router_address(c.session->router);
    Writer nodes;
    std::uint32_t count = 0;
    for (auto& n : net.nodes)
        if (n.address != own) {
            nodes.u16(n.address).u16(n.via).u32(n.response_ms).wstr(n.station);
            ++count;
        }
    Writer w;
    w.u32(transaction).u32(count).raw(nodes.take());
    c.reply(kListNodesAck, w);
}

void enumerate_links(Context& c) {
    std::uint32_t transaction = c.body.u32();
    const TrellanNetwork net = c.engine.world().trellan_network(c.session->router);
    Writer w;
    w.u32(transaction).u32(std::uint32_t(net.links.size()));
    for (auto& l : net.links) write_link(w, l);
    c.session->links_transaction = transaction;
    c.reply(kLinksStartAck, w);
}

void reset_routes(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint16_t address = c.body.u16();
    bool hard = !c.body.at_end() && c.body.u8() != 0;  // callers that send no flag ask for a soft reset
    std::uint32_t outcome = 1;
    TrellanNode* node = nullptr;
    if (c.forced_outcome)
        outcome = *c.forced_outcome;
    else if (address == 0 || address > trellan::kBroadcast)
        outcome = 2;
    else if (address != trellan::kBroadcast &&
             trellan::reach(c.engine, address, node) != trellan::Reach::Reachable)
        outcome = 3;
    Writer ack;
    ack.u32(transaction).u32(outcome);
    c.reply(kResetAck, ack);
    if (outcome != 1 || !hard) return;
    const std::uint32_t router = c.session->router;
    const TrellanNetwork net = c.engine.world().trellan_network(router);
    for (std::uint16_t change : {std::uint16_t(2), std::uint16_t(1)})
        for (auto& link : net.links) report_trellan_link(c.engine, router, change, link);
}

}  // namespace

void report_trellan_link(Engine& e, std::uint32_t router, std::uint16_t change, const TrellanNetLink& link) {
    e.for_each_session([&](Link& l, Session& s) {
        if (s.kind != Session::Kind::Router || !s.links_transaction) return;
        if (s.router != router && s.router != kGlobalRouter) return;
        Writer w;
        w.u32(*s.links_transaction).u16(change);
        write_link(w, link);
        e.send(l, s.number, kLinkNotification, w.bytes());
    });
}

bool drop_trellan_router(Engine& e, const std::string& name) {
    World& world = e.world();
    auto router = world.find_router(name);
    if (!router) return false;
    const std::string router_name = world.router_name(*router);
    const std::uint16_t address = world.router_address(*router);
    if (*router == kGlobalRouter) {
        Writer off;
        off.boolean(false);
        world.set_setting(12, off.take());
    } else {
        world.dropped_routers.insert(*router);
    }
    e.for_each_session([&](Link& l, Session& s) {
        if (s.kind == Session::Kind::Router && s.router == *router && s.links_transaction) {
            Writer w;
            w.u32(*s.links_transaction);
            s.links_transaction.reset();
            e.send(l, s.number, kLinksStopped, w.bytes());
        }
    });
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.routers_transaction) return;
        Writer w;
        w.u32(*s.routers_transaction).u32(kRemoved);
        if (s.routers_by_name) {
            w.wstr(router_name);
            e.send(l, s.number, kRouterNamesNotification, w.bytes());
        } else {
            w.u16(address);
            e.send(l, s.number, kRoutersNotification, w.bytes());
        }
    });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> closing;
    e.for_each_session([&](Link& l, Session& s) {
        if (s.kind == Session::Kind::Router && s.router == *router) closing.emplace_back(l.id, s.number);
    });
    for (auto [link_id, number] : closing)
        e.for_each_session([&, link_id = link_id, number = number](Link& l, Session& s) {
            if (l.id != link_id || s.number != number) return;
            Writer w;
            w.u32(kClosedShutDown);
            e.send(l, number, kSessionClosed, w.bytes());
            l.sessions.erase(number);  // s is gone from here on
        });
    return true;
}

void register_router_nodes_handlers(Engine& e) {
    e.add_handler(kListNodes, {list_nodes, false, false, false});
    e.add_handler(kLinksStart, {enumerate_links, false, false, false});
    e.add_handler(kReset, {reset_routes, true, false, false});
}

}  // namespace qel::mirex
