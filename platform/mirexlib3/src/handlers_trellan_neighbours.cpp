// The Trellan neighbour search of a port device, on a device session: 1012
// starts it and is acknowledged at once (1013, the transaction); the search
// then runs until the stop_neighbour_search hook ends it with 1015
// (transaction, reason) or the client's stop 1014 ends it (reason 1). A
// start forced to fail (fail_next) is answered with 1015 carrying that
// reason instead. Reasons: 1 done, 3 communication disabled, 4 link
// failed, 5 another transaction pending (the search still runs). On a
// start the port's neighbours of the world ("serverComputer"/"neighbours")
// become nodes: a link from the port to each is announced with 509.
#include <algorithm>

#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kLinkNotification = 509;
constexpr std::uint16_t kLinkAdded = 1;
constexpr std::uint32_t kTrellanRouterType = 45;

// The neighbours the world gives the port become nodes of the Trellan
// network: a link from the port to each one is announced (509, added) on
// every router session that enumerates links. Neighbours have no object in
// the map (id 0) and are not routers.
void announce_neighbours(Engine& e, const Device& port) {
    const auto& all = e.world().computer.neighbours;
    auto it = std::find_if(all.begin(), all.end(), [&](auto& n) { return same_name(n.first, port.name); });
    if (it == all.end()) return;
    for (std::uint16_t address : it->second) {
        Writer link;
        link.u16(std::uint16_t(port.id)).u32(port.id).boolean(port.type == kTrellanRouterType);
        link.u16(address).u32(0).boolean(false).u32(0);
        e.for_each_session([&](Link& l, Session& s) {
            if (!s.links_transaction) return;
            Writer w;
            w.u32(*s.links_transaction).u16(kLinkAdded).raw(link.bytes());
            e.send(l, s.number, kLinkNotification, w.bytes());
        });
    }
}

constexpr std::uint32_t kFindStart = 1012, kFindStartAck = 1013, kFindStop = 1014, kFindStopped = 1015;
constexpr std::uint32_t kReasonDone = 1;
constexpr std::uint32_t kReasonPending = 5;

void find_neighbours(Context& c) {
    std::uint32_t transaction = c.body.u32();
    if (!c.session->device || !c.engine.world().device_by_id(c.session->device->device))
        throw Malformed("not a device session");
    DeviceSession& session = *c.session->device;
    Writer w;
    w.u32(transaction);
    if (c.forced_outcome || session.neighbour_search) {
        w.u32(c.forced_outcome.value_or(kReasonPending));
        c.reply(kFindStopped, w);
        return;
    }
    session.neighbour_search = transaction;
    c.reply(kFindStartAck, w);
    announce_neighbours(c.engine, *c.engine.world().device_by_id(session.device));
}

// 1014 (transaction) ends the running search with 1015 reason 1 (done);
// a transaction that runs no search is answered with nothing.
void stop_search(Context& c) {
    std::uint32_t transaction = c.body.u32();
    if (!c.session->device) throw Malformed("not a device session");
    DeviceSession& session = *c.session->device;
    if (!session.neighbour_search || *session.neighbour_search != transaction) return;
    session.neighbour_search.reset();
    Writer w;
    w.u32(transaction).u32(kReasonDone);
    c.reply(kFindStopped, w);
}

}  // namespace

void stop_neighbour_search(Engine& e, std::uint32_t device, std::uint32_t reason) {
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || s.device->device != device || !s.device->neighbour_search) return;
        Writer w;
        w.u32(*s.device->neighbour_search).u32(reason);
        if (reason != kReasonPending)  // 5: the search goes on
            s.device->neighbour_search.reset();
        e.send(l, s.number, kFindStopped, w.bytes());
    });
}

void register_trellan_neighbour_handlers(Engine& e) {
    e.add_handler(kFindStart, {find_neighbours, true, false, false});
    e.add_handler(kFindStop, {stop_search, false, false, false});
}

}  // namespace qel::mirex
