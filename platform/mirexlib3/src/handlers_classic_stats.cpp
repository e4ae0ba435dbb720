// The classic logger models' statistics and link time on a device session.
//
// 1042 (transaction, star mode) answers 1043 (transaction, 1, count, the
// values of that star mode as texts): those of "classicStats" in the world
// file's "stations", else eight "0". 1044 (transaction, star mode, window,
// value) changes one value: 1045 (transaction, 1), or 2 for a window beyond
// the list or a value over 256 bytes. 1049 (transaction) restarts the link's
// time on line: 1050 (transaction, 1, milliseconds remaining); a logger with
// a maximum time on-line counts again from it (handlers_comm_resource.cpp). 1051
// (transaction, reset) answers 1052 (transaction, 1); with reset the values
// of every star mode go back to "0". Outcomes by fail_next.
#include "handlers_station.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kDump = 1042, kDumpAck = 1043, kChange = 1044, kChangeAck = 1045;
constexpr std::uint32_t kResetLinkTime = 1049, kResetLinkTimeAck = 1050, kSendA = 1051, kSendAAck = 1052;
constexpr std::uint32_t kDone = 1, kInvalid = 2;
constexpr std::size_t kDefaultValues = 8, kMaxValue = 256;

std::vector<std::string>& values_of(StationState& st, char mode) {
    auto& list = st.classic_stats[mode];
    if (list.empty()) list.assign(kDefaultValues, "0");
    return list;
}

void dump_statistics(Context& c) {
    std::uint32_t transaction = c.body.u32();
    char mode = char(c.body.u8());
    StationTarget t = station_target(c);
    Writer w;
    w.u32(transaction).u32(c.forced_outcome.value_or(kDone));
    if (!c.forced_outcome) {
        auto& values = values_of(t.state, mode);
        w.u32(std::uint32_t(values.size()));
        for (auto& v : values) w.astr(v);
    }
    c.reply(kDumpAck, w);
}

void change_statistic(Context& c) {
    std::uint32_t transaction = c.body.u32();
    char mode = char(c.body.u8());
    std::uint32_t window = c.body.u32();
    std::string value = c.body.astr();
    StationTarget t = station_target(c);
    std::uint32_t outcome = c.forced_outcome.value_or(kDone);
    if (outcome == kDone) {
        auto& values = values_of(t.state, mode);
        if (window >= values.size() || value.size() > kMaxValue)
            outcome = kInvalid;
        else
            values[window] = value;
    }
    Writer w;
    w.u32(transaction).u32(outcome);
    c.reply(kChangeAck, w);
}

void reset_link_time(Context& c) {
    std::uint32_t transaction = c.body.u32();
    StationTarget t = station_target(c);
    if (!c.forced_outcome) restart_link_clock(c.engine, t.device.id);
    Writer w;
    w.u32(transaction).u32(c.forced_outcome.value_or(kDone)).u32(t.state.link_time_remaining_ms);
    c.reply(kResetLinkTimeAck, w);
}

void classic_send_a(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool reset = c.body.boolean();
    StationTarget t = station_target(c);
    std::uint32_t outcome = c.forced_outcome.value_or(kDone);
    if (outcome == kDone && reset)
        for (auto& [mode, values] : t.state.classic_stats) values.assign(values.size(), "0");
    Writer w;
    w.u32(transaction).u32(outcome);
    c.reply(kSendAAck, w);
}

}  // namespace

void register_classic_stats_handlers(Engine& e) {
    e.add_handler(kDump, {dump_statistics, true});
    e.add_handler(kChange, {change_statistic, true});
    e.add_handler(kResetLinkTime, {reset_link_time, true});
    e.add_handler(kSendA, {classic_send_a, true});
}

}  // namespace qel::mirex
