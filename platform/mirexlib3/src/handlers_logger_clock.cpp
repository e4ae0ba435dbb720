// A logger's clock on a device session. The logger keeps an offset from the
// server's clock ("clockOffsetMs" in the world file's "stations").
//
// 255 (transaction) checks it: 256 (transaction, 1, logger time, server time
// - logger time). 206 (transaction[, time]) sets it to the time given, or to
// the server's time when the body carries none: 208 (transaction, 1, logger
// time before the set, server time - that time). Times are nanoseconds since
// 1990. Outcomes other than 1 and 2 (forced with fail_next) carry no times.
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
constexpr std::uint32_t kDone = 1, kWithTimes = 2, kNothingToStop = 2;

// Sends the answer now, or holds it when the virtual clock delays its type.
void answer(Context& c, std::uint32_t type, Writer& w) {
    VirtualClock& clock = c.engine.world().clock;
    auto delay = clock.delays_ms.find(type);
    if (delay != clock.delays_ms.end() && delay->second > 0) {
        c.session->device->held.push_back({clock.now_ms + delay->second, type, w.take()});
        return;
    }
    c.reply(type, w);
}

void clock_answer(Context& c, std::uint32_t type, std::uint32_t transaction, std::uint32_t outcome,
                  std::int64_t logger_time, std::int64_t server_time) {
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == kDone || outcome == kWithTimes) w.i64(logger_time).i64(server_time - logger_time);
    answer(c, type, w);
}

void clock_check(Context& c) {
    std::uint32_t transaction = c.body.u32();
    StationTarget t = station_target(c);
    std::int64_t now = trellan::now_1990_ns();
    clock_answer(c, kClockCheckAck, transaction, c.forced_outcome.value_or(kDone),
                 now + t.state.clock_offset_ns, now);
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
    std::int64_t before = now + t.state.clock_offset_ns;
    std::uint32_t outcome = c.forced_outcome.value_or(kDone);
    if (outcome == kDone) t.state.clock_offset_ns = time ? clock_offset_to(*time, now) : 0;
    clock_answer(c, kClockSetAck, transaction, outcome, before, now);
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
