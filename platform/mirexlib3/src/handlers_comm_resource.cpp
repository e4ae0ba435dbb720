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
//
// A held link sets the device's statistic "Line State" to 2 (on-line); the
// last release sets it back to 1. With a maximum time on-line (station key
// "maxTimeOnlineMs", or set_max_time_online; none by default) the statistic
// "Link Time Remaining" counts down from it on the virtual clock, and at
// zero every hold ends with 359 code 6; 1049 starts the count again.
#include "handlers_station.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kCommStart = 356, kCommStartAck = 357, kCommStop = 358, kCommStopped = 359;
constexpr std::uint32_t kConnStart = 273, kConnStatus = 274, kConnStop = 275, kConnStartAck = 278;
constexpr std::uint32_t kStoppedByClient = 1;
constexpr std::uint32_t kConnStarted = 1, kConnBlocked = 4;

constexpr double kNoLinkTime = 4294967295.0;

bool comm_resource_held(Engine& e, std::uint32_t device) {
    bool held = false;
    e.for_each_session([&](Link&, Session& s) {
        held = held || (s.device && s.device->device == device && s.device->station &&
                        s.device->station->comm_resource);
    });
    return held;
}

void start_link_clock(Engine& e, const Device& d, StationState& st) {
    if (st.max_time_online_ms == 0) return;
    st.link_deadline_ms = e.world().clock.now_ms + st.max_time_online_ms;
    st.link_reported_ms = st.max_time_online_ms;
    set_statistic(e, d.name, "Link Time Remaining", st.max_time_online_ms);
}

void link_taken(Engine& e, const Device& d, StationState& st) {
    set_statistic(e, d.name, "Line State", 2);
    if (!st.link_deadline_ms) start_link_clock(e, d, st);
}

// After a release: the last one takes the line off and stops the count.
void link_released(Engine& e, std::uint32_t device) {
    const Device* d = e.world().device_by_id(device);
    if (!d || comm_resource_held(e, device)) return;
    StationState& st = e.world().stations[device];
    set_statistic(e, d->name, "Line State", 1);
    if (st.link_deadline_ms) {
        st.link_deadline_ms.reset();
        set_statistic(e, d->name, "Link Time Remaining", kNoLinkTime);
    }
}

void comm_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    c.body.u32();  // priority: one client at a time here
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
    link_taken(c.engine, t.device, t.state);
    // The logger's statistics count the link as a communication attempt.
    double attempts = 0;
    statistic_value(c.engine, t.device.name, "Total Attempts", attempts);
    set_statistic(c.engine, t.device.name, "Total Attempts", attempts + 1);
}

void comm_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    StationTarget t = station_target(c);
    if (!t.running.comm_resource) return;
    t.running.comm_resource.reset();
    Writer w;
    w.u32(transaction).u32(kStoppedByClient);
    c.reply(kCommStopped, w);
    link_released(c.engine, t.device.id);
}

void conn_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    c.body.u32();      // priority
    c.body.boolean();  // keepOpen
    c.body.boolean();  // forceOpen
    StationTarget t = station_target(c);
    std::uint32_t outcome =
        c.forced_outcome.value_or(t.state.blocked_by.empty() ? kConnStarted : kConnBlocked);
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == kConnBlocked) w.wstr(t.state.blocked_by.empty() ? "Unknown" : t.state.blocked_by);
    c.reply(kConnStartAck, w);
    if (outcome != kConnStarted) return;
    t.running.connection_management = transaction;
    Writer status;
    status.u32(transaction).boolean(false).boolean(true);
    c.reply(kConnStatus, status);
}

void conn_stop(Context& c) {
    c.body.u32();
    station_target(c).running.connection_management.reset();
}

}  // namespace

std::size_t end_comm_resource(Engine& e, std::uint32_t device, std::uint32_t code) {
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
    link_released(e, device);
    return told;
}

void on_link_clock(Engine& e) {
    World& w = e.world();
    std::vector<std::uint32_t> expired;
    for (auto& [id, st] : w.stations) {
        if (!st.link_deadline_ms) continue;
        const std::uint64_t now = w.clock.now_ms;
        const std::uint64_t left = *st.link_deadline_ms > now ? *st.link_deadline_ms - now : 0;
        if (left == 0) {
            expired.push_back(id);
            continue;
        }
        const Device* d = w.device_by_id(id);
        if (d && left != st.link_reported_ms) {
            st.link_reported_ms = left;
            set_statistic(e, d->name, "Link Time Remaining", double(left));
        }
    }
    for (std::uint32_t id : expired) {
        w.stations[id].link_deadline_ms.reset();
        end_comm_resource(e, id, 6);
    }
}

std::optional<std::uint64_t> link_clock_due(Engine& e) {
    // "Link Time Remaining" counts down on every step of the clock while a
    // link is held against a maximum time.
    const World& w = e.world();
    for (const auto& [id, st] : w.stations)
        if (st.link_deadline_ms) return w.clock.now_ms + 1;
    return std::nullopt;
}

void set_max_time_online(Engine& e, std::uint32_t device, std::uint32_t ms) {
    StationState& st = e.world().stations[device];
    st.max_time_online_ms = ms;
    st.link_deadline_ms.reset();
    const Device* d = e.world().device_by_id(device);
    if (d && comm_resource_held(e, device)) start_link_clock(e, *d, st);
}

void restart_link_clock(Engine& e, std::uint32_t device) {
    const Device* d = e.world().device_by_id(device);
    StationState& st = e.world().stations[device];
    if (d && st.max_time_online_ms && comm_resource_held(e, device)) {
        st.link_time_remaining_ms = st.max_time_online_ms;
        start_link_clock(e, *d, st);
    }
}

std::size_t send_connection_status(Engine& e, std::uint32_t device, bool first, bool state) {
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

void register_comm_resource_handlers(Engine& e) {
    e.add_handler(kCommStart, {comm_start, true});
    e.add_handler(kCommStop, {comm_stop, false});
    e.add_handler(kConnStart, {conn_start, true});
    e.add_handler(kConnStop, {conn_stop, false});
}

}  // namespace qel::mirex
