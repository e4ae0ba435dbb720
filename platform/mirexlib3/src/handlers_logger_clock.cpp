// A logger's clock on a device session. The logger keeps an offset from the
// server's clock ("clockOffsetMs" in the world file's "stations").
//
// The server's time in these answers is its clock adjusted by the logger's
// time-zone offset (device setting 20, "timeZoneDiff", signed ms): what the
// logger's clock is set to and compared with.
//
// 255 (transaction) checks it: 256 (transaction, 1, logger time, adjusted
// server time - logger time). 206 (transaction[, time]) sets it to the time
// given, or to the adjusted server time when the body carries none: 208
// (transaction, 1, logger time before the set, adjusted server time - that
// time). Times are nanoseconds since 1990. The offset a set gives is kept
// in the state file before the answer; a set that cannot be stored is
// answered 208 (transaction, 3) and leaves the clock as it was. Outcomes
// other than 1 and 2 (forced with fail_next) carry no times.
// With a delay set for 256 or 208 the answer waits on the virtual clock;
// 360 (transaction) drops a waiting check, 361 (transaction) a waiting set
// and answers 362 (transaction, 1 when one was stopped, else 2).
#include <algorithm>
#include <limits>

#include "handlers_station.h"
#include "trellan.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kClockSet = 206, kClockSetAck = 208, kClockCheck = 255, kClockCheckAck = 256;
constexpr std::uint32_t kClockCheckStop = 360, kClockSetStop = 361, kClockSetStopAck = 362;
constexpr std::uint32_t kDone = 1, kWithTimes = 2, kNothingToStop = 2, kNoAnswer = 3;

// Sends the answer now, or holds it when the virtual clock delays its type
// (or the link waits in vain for the logger: `wait_ms`).
void answer(Context& c, std::uint32_t type, Writer& w, std::uint32_t wait_ms = 0) {
    VirtualClock& clock = c.engine.world().clock;
    auto delay = clock.delays_ms.find(type);
    std::uint32_t held = delay != clock.delays_ms.end() ? delay->second : 0;
    held = std::max(held, wait_ms);
    if (held > 0) {
        c.session->device->held.push_back({clock.now_ms + held, type, w.take()});
        return;
    }
    c.reply(type, w);
}

void clock_answer(Context& c, std::uint32_t type, std::uint32_t transaction, std::uint32_t outcome,
                  std::int64_t logger_time, std::int64_t server_time) {
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == kDone || outcome == kWithTimes) w.i64(logger_time).i64(server_time - logger_time);
    answer(c, type, w, outcome == kNoAnswer && !c.forced_outcome ? kNoAnswerMs : 0);
}

// The outcome of a clock command: a forced one, the logger's refusal or done.
std::uint32_t clock_outcome(Context& c, const Device& d) {
    if (c.forced_outcome) return *c.forced_outcome;
    const std::uint32_t refusal = station_refusal(c.engine.world(), d.id);
    return refusal ? refusal : kDone;
}

// The logger's time-zone offset in ns: device setting 20 (Int4 ms), 0 when
// unset or malformed.
std::int64_t time_zone_offset_ns(World& w, const Device& d) {
    constexpr std::uint32_t kTimeZoneDiff = 20;
    const DeviceState* state = w.device_state(d.id);
    if (!state) return 0;
    auto it = state->settings.find(kTimeZoneDiff);
    if (it == state->settings.end() || it->second.size() != 4) return 0;
    const auto ms = std::int32_t(load_be32(it->second.data()));
    return std::int64_t(ms) * 1000000;
}

void clock_check(Context& c) {
    std::uint32_t transaction = c.body.u32();
    StationTarget t = station_target(c);
    std::int64_t now = trellan::now_1990_ns();
    clock_answer(c, kClockCheckAck, transaction, clock_outcome(c, t.device), now + t.state.clock_offset_ns,
                 now + time_zone_offset_ns(c.engine.world(), t.device));
}

// The offset that shows `time` now, held to half the range either way so
// that neither this nor any later `now + offset` can overflow, whatever
// time a client sends.
std::int64_t clock_offset_to(std::int64_t time, std::int64_t now) {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 2;
    std::int64_t offset = 0;
    if (__builtin_sub_overflow(time, now, &offset)) return time < 0 ? -kLimit : kLimit;
    return std::clamp(offset, -kLimit, kLimit);
}

void clock_set(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::optional<std::int64_t> time;
    if (!c.body.at_end()) time = c.body.i64();
    StationTarget t = station_target(c);
    std::int64_t now = trellan::now_1990_ns();
    std::int64_t zone = time_zone_offset_ns(c.engine.world(), t.device);
    std::int64_t before = now + t.state.clock_offset_ns;
    std::uint32_t outcome = clock_outcome(c, t.device);
    if (outcome == kDone) {
        // The logger keeps its clock over a restart: the offset is stored
        // before the set is acknowledged. One that cannot be stored was not
        // taken: the logger's answer is a communication failure, at once.
        const std::int64_t offset = time ? clock_offset_to(*time, now) : zone;
        const std::uint32_t id = t.device.id;
        if (!c.engine.commit([&](World& w) { w.stations[id].clock_offset_ns = offset; })) {
            Writer w;
            w.u32(transaction).u32(kNoAnswer);
            answer(c, kClockSetAck, w);
            return;
        }
    }
    clock_answer(c, kClockSetAck, transaction, outcome, before, now + zone);
}

// Drops the held answers of the type for the transaction; true when any was.
bool drop_held(Context& c, std::uint32_t type, std::uint32_t transaction) {
    auto& held = c.session->device->held;
    auto gone = std::remove_if(held.begin(), held.end(), [&](const DeviceSession::Held& h) {
        return h.type == type && h.body.size() >= 4 && load_be32(h.body.data()) == transaction;
    });
    bool any = gone != held.end();
    held.erase(gone, held.end());
    return any;
}

void clock_check_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    station_target(c);
    drop_held(c, kClockCheckAck, transaction);
}

void clock_set_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    station_target(c);
    bool stopped = drop_held(c, kClockSetAck, transaction);
    Writer w;
    w.u32(transaction).u32(c.forced_outcome.value_or(stopped ? kDone : kNothingToStop));
    c.reply(kClockSetStopAck, w);
}

}  // namespace

void register_logger_clock_handlers(Engine& e) {
    e.add_handler(kClockCheck, {clock_check, true});
    e.add_handler(kClockSet, {clock_set, true});
    e.add_handler(kClockCheckStop, {clock_check_stop, false});
    e.add_handler(kClockSetStop, {clock_set_stop, true});
}

}  // namespace qel::mirex
