// The map component keeping up with a network-map notification of 5,000
// and 50,000 devices (groups of 100: a serial port with 29 loggers, an IP
// port with 39 loggers, a Trellan port with a router and 28 stations).
// Each iteration measures, side by side:
//   ms           the notification read by a component that holds the map
//                already (the map of every change),
//   first_ms     the first notification of a new component,
//   close_ms     that component freed with its map (as at a disconnection),
//                beside old_close_ms, the records freed as the list did it
//                before (each looked up among those it made),
//   baseline_ms  the anchor: the records only decoded from the body, the
//                least any reading must do.
#include "quorvel/netmap/QelNetworkMap.h"

#include "qel/platform/codepage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace quorvel;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::vector<std::uint8_t> MapBody(std::uint32_t n) {
    std::vector<std::uint8_t> out;
    Put32(out, 7);  // version
    Put32(out, 0);  // agent transaction
    Put32(out, n);
    std::uint32_t id = 1;
    auto device = [&](std::uint32_t type, const std::string& name, std::uint32_t level) {
        Put32(out, type);
        Put32(out, id++);
        Put32(out, static_cast<std::uint32_t>(name.size()));
        for (char c : name) {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(c));
        }
        Put32(out, level);
    };
    // One group of 100: a part's devices are named prefix, group number,
    // and suffix and number when there are several.
    const struct {
        std::uint32_t type;
        const char* prefix;
        const char* suffix;
        int count;
        std::uint32_t level;
    } group[] = {{11, "ComPort_", "", 1, 0},       {18, "Com_", "_Logger_", 29, 1},
                 {23, "IPPort_", "", 1, 0},        {32, "Ip_", "_Logger_", 39, 1},
                 {36, "TrellanPort_", "", 1, 0},   {45, "Router_", "", 1, 1},
                 {37, "Tn_", "_Station_", 28, 2}};
    for (std::uint32_t g = 0; g < n / 100; ++g)
        for (const auto& part : group)
            for (int k = 0; k < part.count; ++k)
                device(part.type,
                       part.prefix + std::to_string(g) + (part.count > 1 ? part.suffix + std::to_string(k) : ""),
                       part.level);
    return out;
}

// A notification message holding the body; one holder.
TQelMsg* Notification(const std::vector<std::uint8_t>& body) {
    TQelMsg* m = TQelMsg::createMsg(105);
    m->Write(body.data(), body.size());
    m->rewind();
    return m;
}

struct Record {
    std::uint32_t type, id, level;
    std::string name;
};

std::size_t DecodeOnly(const std::vector<std::uint8_t>& body) {
    TQelStream s(body);
    s.readUInt31();
    s.readUInt31();
    const std::uint32_t count = s.readUInt31();
    std::vector<Record> records;
    for (std::uint32_t i = 0; i < count; ++i) {
        Record r;
        r.type = s.readUInt31();
        r.id = s.readUInt31();
        r.name = qel::platform::codepage::utf16_to_utf8(s.readUnicodeStringLen(s.readUInt31()));
        r.level = s.readUInt31();
        records.push_back(std::move(r));
    }
    return records.size();
}

// How the list freed its records before (each listed record looked up
// among those it made), on as many records, including making them.
std::size_t OldRelease(std::uint32_t n) {
    std::vector<std::unique_ptr<TNetMapDevice>> made;
    std::vector<TNetMapDevice*> list;
    for (std::uint32_t i = 0; i < n; ++i) {
        made.push_back(std::make_unique<TNetMapDevice>());
        list.push_back(made.back().get());
    }
    for (TNetMapDevice* d : list) {
        auto it = std::find_if(made.begin(), made.end(), [d](const auto& p) { return p.get() == d; });
        if (it != made.end()) made.erase(it);
        else delete d;
    }
    return made.size();
}

void BM_NetworkMapNotification(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint8_t> body = MapBody(n);
    TQelNetworkMap held;
    {
        TQelMsg* m = Notification(body);
        held.NetworkMapNotification(m);
        m->release();
    }
    if (!held.DeviceList() || held.DeviceList()->Count() != static_cast<int>(n)) {
        state.SkipWithError("the map was not read");
        return;
    }
    double now = 0, first = 0, close = 0, old_close = 0, baseline = 0;
    int rounds = 0;
    for (auto _ : state) {
        TQelMsg* again = Notification(body);
        auto t = Clock::now();
        held.NetworkMapNotification(again);
        now += MsSince(t);
        again->release();

        TQelMsg* fresh = Notification(body);
        {
            auto map = std::make_unique<TQelNetworkMap>();
            t = Clock::now();
            map->NetworkMapNotification(fresh);
            first += MsSince(t);
            t = Clock::now();
            map.reset();
            close += MsSince(t);
        }
        fresh->release();

        t = Clock::now();
        benchmark::DoNotOptimize(OldRelease(n));
        old_close += MsSince(t);

        t = Clock::now();
        benchmark::DoNotOptimize(DecodeOnly(body));
        baseline += MsSince(t);
        ++rounds;
    }
    const std::pair<const char*, double> perRound[] = {
        {"ms", now}, {"first_ms", first}, {"baseline_ms", baseline}, {"close_ms", close}, {"old_close_ms", old_close}};
    for (const auto& [name, total] : perRound) state.counters[name] = total / rounds;
    state.counters["ratio_to_baseline"] = now / baseline;
    state.counters["first_ratio_to_baseline"] = first / baseline;
}

// Each notification adds its records to those the held list keeps alive
// for references made earlier, so the iterations are bounded.
BENCHMARK(BM_NetworkMapNotification)
    ->Iterations(10)
    ->Repetitions(5)
    ->Args({5000})
    ->Args({50000})
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
