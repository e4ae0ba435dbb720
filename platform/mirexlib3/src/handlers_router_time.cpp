// Trellan-router session announcements and the server clock. Once a router
// session opens (182 or 197), the router announces on it the access level
// of the logon (520) and its Trellan address (521; a router device's
// object id, the server's own address for the global router). The clock request (144) is
// answered with the server's time in nanoseconds since 1990 (145).
#include <chrono>

#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kOpenTrellanRouterSession = 182;
constexpr std::uint32_t kOpenNamedTrellanRouterSession = 197;
constexpr std::uint32_t kRouterAnnounceAccessLevel = 520;
constexpr std::uint32_t kRouterAnnounceAddress = 521;
constexpr std::uint32_t kGetServerClock = 144;
constexpr std::uint32_t kGetServerClockAck = 145;
constexpr std::int64_t kUnixTo1990Seconds = 631152000;

struct RouterRequest {
    std::uint32_t session = 0;
    std::optional<std::uint32_t> router;
};

RouterRequest peek_request(const Context& c) {
    Reader r = c.body;  // the wrapped handler reads the body itself
    RouterRequest q;
    r.u32();  // transaction
    if (c.type == kOpenTrellanRouterSession)
        q.router = c.engine.world().find_router_at(r.u16());
    else
        q.router = c.engine.world().find_router(r.wstr());
    q.session = r.u32();
    return q;
}

Handler announcing(Handler open) {
    return [open](Context& c) {
        RouterRequest q = peek_request(c);
        bool was_open = c.link.sessions.count(q.session) != 0;
        open(c);
        auto it = c.link.sessions.find(q.session);
        if (was_open || !q.router || it == c.link.sessions.end()) return;
        Writer level;
        level.u32(it->second.access_level);
        c.engine.send(c.link, q.session, kRouterAnnounceAccessLevel, level.bytes());
        Writer address;
        address.u16(c.engine.world().router_address(*q.router));
        c.engine.send(c.link, q.session, kRouterAnnounceAddress, address.bytes());
    };
}

void get_server_clock(Context& c) {
    std::uint32_t transaction = c.body.u32();
    using namespace std::chrono;
    std::int64_t ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() -
                      kUnixTo1990Seconds * 1000000000;
    Writer w;
    w.u32(transaction).i64(ns);
    c.reply(kGetServerClockAck, w);
}

}  // namespace

void register_router_time_handlers(Engine& e) {
    for (std::uint32_t type : {kOpenTrellanRouterSession, kOpenNamedTrellanRouterSession}) {
        const HandlerEntry* existing = e.find_handler(type);
        if (!existing) continue;
        HandlerEntry wrapped = *existing;
        wrapped.handler = announcing(existing->handler);
        e.add_handler(type, wrapped);
    }
    e.add_handler(kGetServerClock, {get_server_clock, false, false, false});
}

}  // namespace qel::mirex
