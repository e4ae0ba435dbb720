// A station's communication resource and its connection management, on a
// device session.
//
// 356 (transaction, priority) holds the resource for the session: 357
// (transaction) at once; a start forced to fail (fail_next) is answered with
// 359 (transaction, outcome) instead. 358 (transaction) releases it: 359
// (transaction, 1). The hook end_comm_resource ends every hold on the device
// with 359 carrying its code (2 invalid transaction, 3 device altered or shut
// down, 4 communication disabled, 5 unreachable, 6 maximum time on-line).
//
// 273 (transaction, priority, keepOpen, forceOpen) starts connection
// management: 278 (transaction, 1), then 274 (transaction, false, true). A
// device made to block the connection (set_blocking_device, or "blockedBy"
// in the world file) is answered 278 (transaction, 4, its name); outcomes
// 2 (transaction in use) and 3 (not supported) by fail_next, 4 forced
// without a blocker names "Unknown". The hook connection_status sends 274
// (transaction, first flag, state) to every running management of the
// device; 275 (transaction) ends it without an answer.
#include "handlers_station.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kCommStart = 356, kCommStartAck = 357, kCommStop = 358, kCommStopped = 359;
constexpr std::uint32_t kConnStart = 273, kConnStatus = 274, kConnStop = 275, kConnStartAck = 278;
constexpr std::uint32_t kStoppedByClient = 1;
constexpr std::uint32_t kConnStarted = 1, kConnBlocked = 4;

void comm_start(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    c.body.u32();   // priority: one client at a time here
    StationTarget t = station_target(c);
    Writer w;
    w.u32(transaction);
    if (c.forced_outcome) {
        w.u32(*c.forced_outcome);
        c.reply(kCommStopped, w);
        return;
    }
    t.running.comm_resource = transaction;
    c.reply(kCommStartAck, w);
}

void comm_stop(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    StationTarget t = station_target(c);
    if (!t.running.comm_resource)
        return;
    t.running.comm_resource.reset();
    Writer w;
    w.u32(transaction).u32(kStoppedByClient);
    c.reply(kCommStopped, w);
}

void conn_start(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    c.body.u32();        // priority
    c.body.boolean();    // keepOpen
    c.body.boolean();    // forceOpen
    StationTarget t = station_target(c);
    std::uint32_t outcome = c.forced_outcome.value_or(t.state.blocked_by.empty() ? kConnStarted : kConnBlocked);
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == kConnBlocked)
        w.wstr(t.state.blocked_by.empty() ? "Unknown" : t.state.blocked_by);
    c.reply(kConnStartAck, w);
    if (outcome != kConnStarted)
        return;
    t.running.connection_management = transaction;
    Writer status;
    status.u32(transaction).boolean(false).boolean(true);
    c.reply(kConnStatus, status);
}

void conn_stop(Context& c)
{
    c.body.u32();
    station_target(c).running.connection_management.reset();
}

} // namespace

std::size_t end_comm_resource(Engine& e, std::uint32_t device, std::uint32_t code)
{
    std::size_t told = 0;
    to_station_sessions(
        e, device,
        [&](StationSession& s) {
            std::optional<std::uint32_t> t = s.comm_resource;
            s.comm_resource.reset();
            told += t.has_value();
            return t;
        },
        kCommStopped, [&](Writer& w) { w.u32(code); });
    return told;
}

std::size_t send_connection_status(Engine& e, std::uint32_t device, bool first, bool state)
{
    std::size_t told = 0;
    to_station_sessions(
        e, device,
        [&](StationSession& s) {
            told += s.connection_management.has_value();
            return s.connection_management;
        },
        kConnStatus, [&](Writer& w) { w.boolean(first).boolean(state); });
    return told;
}

void register_comm_resource_handlers(Engine& e)
{
    e.add_handler(kCommStart, {comm_start, true});
    e.add_handler(kCommStop, {comm_stop, false});
    e.add_handler(kConnStart, {conn_start, true});
    e.add_handler(kConnStop, {conn_stop, false});
}

} // namespace qel::mirex
