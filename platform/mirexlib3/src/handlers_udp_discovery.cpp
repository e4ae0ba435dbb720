// The UDP search for loggers on a server session: 965 (transaction, device
// port, device mask) answers with one 966 per responder of the world
// (transaction, IP address, device type, version, configuration port,
// parameters: id, byte length, value) and keeps the search open; 967 ends
// it with 968 (transaction, 1). A start forced to fail (fail_next) is
// answered with 968 carrying that outcome. The udp_answer hook sends one
// more answer to every running search.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kStart = 965, kAnswer = 966, kStop = 967, kStopped = 968;
constexpr std::uint32_t kSucceeded = 1;

void stopped(Engine& e, Link& l, std::uint32_t session, std::uint32_t transaction, std::uint32_t outcome) {
    Writer w;
    w.u32(transaction).u32(outcome);
    e.send(l, session, kStopped, w.bytes());
}

void start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    c.body.u16();  // device port: every responder of the world answers
    c.body.u16();  // device mask
    if (c.forced_outcome) {
        stopped(c.engine, c.link, c.session_number, transaction, *c.forced_outcome);
        return;
    }
    auto& sc = c.engine.world().computer;
    forget_closed_sessions(c.engine, sc.udp_searches);
    sc.udp_searches[{c.link.id, c.session_number}] = transaction;
    for (auto& r : sc.responders)
        c.engine.send(c.link, c.session_number, kAnswer, udp_answer_body(transaction, r));
}

void stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    auto& searches = c.engine.world().computer.udp_searches;
    auto it = searches.find({c.link.id, c.session_number});
    if (it != searches.end() && it->second == transaction) searches.erase(it);
    stopped(c.engine, c.link, c.session_number, transaction, kSucceeded);
}

}  // namespace

Bytes udp_answer_body(std::uint32_t transaction, const UdpResponder& r) {
    Writer w;
    w.u32(transaction).astr(r.ip_address).u16(r.device_type).u8(r.major).u8(r.minor).u16(r.config_port);
    w.u32(std::uint32_t(r.parameters.size()));
    for (auto& [id, value] : r.parameters) w.u32(id).u32(std::uint32_t(value.size())).raw(value);
    return w.take();
}

void send_udp_answer(Engine& e, const UdpResponder& r) {
    auto searches = e.world().computer.udp_searches;
    e.for_each_session([&](Link& l, Session& s) {
        auto it = searches.find({l.id, s.number});
        if (it != searches.end()) e.send(l, s.number, kAnswer, udp_answer_body(it->second, r));
    });
}

void register_udp_discovery_handlers(Engine& e) {
    e.add_handler(kStart, {start, true, false, false});
    e.add_handler(kStop, {stop, false, false, false});
}

}  // namespace qel::mirex
