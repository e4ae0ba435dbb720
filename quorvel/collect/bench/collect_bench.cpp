// Collection end to end: the data collector, on a loopback connection to the
// in-process stand-in that Quorvel hosts (its threads started as the program
// starts them), collects a logger's table of 1,000 records of 200 mixed
// fields through a data advise (405, then 407 batches each after a
// continue) at the collector's default batch size and at 1,000 records.
// Anchor in the same run: the collector's table decoding the same batches
// (record count, then the records, as 407 carries them) in the same process.
//
//   quorvel_collect_collect_bench --benchmark_repetitions=5
//
// The closing lines give values per second of each figure (min, median)
// and the ratio of the collection's time to the plain decode's.
#include "HostedStandIn.h"
#include "bench_report.h"

#include "quorvel/client/MirexServer.h"
#include "quorvel/client/ServerConnection.h"
#include "quorvel/collect/DataCollector.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_tables.h"
#include "qel/platform/os.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

constexpr std::uint32_t kRecords = 1000;
constexpr std::uint32_t kFields = 200;
// The stand-in's wide table: these types in turn.
constexpr std::uint32_t kTypes[] = {9, 9, 9, 9, 6, 3, 2, 10, 18, 32};
const char* const kStation = "Canyon";
const char* const kTable = "Wide";

struct Collection {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    fs::path work = fs::temp_directory_path() / ("qcollect-bench-" + std::to_string(qel::platform::process_id()));
    TMirexServer host;
    TServerConnection conn;
    TDataCollector dc;
    bool ok = false;

    Collection() {
        fs::create_directories(work);
        if (!quorveltest::StartHostedStandIn(loop, host, work.string()).empty()) return;
        qel::mirex::library_server().add_device(44, kStation, "IPPort_1");
        qel::mirex::library_server().advance_clock(kRecords * 1000);  // time for the records to be taken
        ok = qel::mirex::add_wide_logger_table(qel::mirex::library_server(), kStation, kTable, kFields, kRecords);
        conn.SetUseLoopbackConnection(true);
        conn.SetDLLFilename(quorveltest::StandInLibrary());
        dc.SetServerConnection(&conn);
        conn.Connect();
        ok = ok && loop.run_until(
                       [&] {
                           TTable* t = dc.FindTable(kStation, kTable);
                           return t && t->HaveDefs;
                       },
                       20000);
    }
    ~Collection() {
        conn.Disconnect();
        loop.run_until([] { return false; }, 20);
        quorveltest::StopHostedStandIn(loop, host);
        std::error_code ec;
        fs::remove_all(work, ec);
    }

    // One collection of the whole table; false when it failed.
    bool Collect(std::uint32_t maxRecs) {
        std::uint32_t got = 0;
        bool failed = false;
        dc.MaxRecs = maxRecs;
        dc.StartOpt = TStartOpt::RecordNum;
        dc.StartRecordNum = 0;  // from the oldest
        dc.OnData = [&](void*, const std::string&, const std::string&, std::uint32_t n) {
            got += n;
            if (got < kRecords) dc.ContinueDataAdvise(kStation, kTable);
        };
        auto fail = [&](void*, const std::string&, const std::string&, std::uint32_t) { failed = true; };
        dc.OnDataAdviseFailed = fail;
        dc.OnDataAdviseStopped = fail;
        if (!dc.StartDataAdvise(kStation, kTable)) return false;
        const bool done = loop.run_until([&] { return got >= kRecords || failed; }, 10000);
        // The advise ends on the server; no answer comes.
        TStation* s = dc.FindStation(kStation);
        s->DataBroker->DataAdviseContinueStopCmd(s->FindTable(kTable)->TransNum, true);
        return done && !failed && got == kRecords;
    }
};

Collection& TheCollection() {
    static Collection c;
    return c;
}

void Put(std::vector<std::uint8_t>& b, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// The table's records in batches of maxRecs as 407 carries them after the
// transaction and outcome: the record count, then per record its number, file
// mark, time stamp, a zero and the values (the stand-in's wide table sends
// zeros).
std::vector<std::vector<std::uint8_t>> Batches(std::uint32_t maxRecs) {
    std::vector<std::vector<std::uint8_t>> out;
    for (std::uint32_t r = 0; r < kRecords; ++r) {
        if (r % maxRecs == 0) {
            out.emplace_back();
            Put(out.back(), std::min(maxRecs, kRecords - r), 4);
        }
        std::vector<std::uint8_t>& b = out.back();
        Put(b, r, 4);
        Put(b, 0, 4);
        Put(b, 1000000000ull * r, 8);
        Put(b, 0, 4);
        for (std::uint32_t f = 0; f < kFields; ++f) {
            switch (kTypes[f % std::size(kTypes)]) {
                case 9:
                case 6:
                case 3:
                    Put(b, 0, 4);
                    break;
                case 2:
                    Put(b, 0, 2);
                    break;
                case 10:
                    Put(b, 0, 1);
                    break;
                case 18:
                case 32:
                    Put(b, 0, 8);
                    break;
            }
        }
    }
    return out;
}

void Collect(benchmark::State& state) {
    Collection& c = TheCollection();
    if (!c.ok) {
        state.SkipWithError("the stand-in or the table did not come up");
        return;
    }
    const std::uint32_t maxRecs = state.range(0) ? std::uint32_t(state.range(0)) : TDataCollector().MaxRecs;
    for (auto _ : state)
        if (!c.Collect(maxRecs)) {
            state.SkipWithError("the collection failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kRecords * kFields);
    state.counters["MaxRecs"] = maxRecs;
}

void PlainDecode(benchmark::State& state) {
    Collection& c = TheCollection();
    TTable* t = c.ok ? c.dc.FindTable(kStation, kTable) : nullptr;
    if (!t) {
        state.SkipWithError("the stand-in or the table did not come up");
        return;
    }
    const std::uint32_t maxRecs = state.range(0) ? std::uint32_t(state.range(0)) : TDataCollector().MaxRecs;
    const std::vector<std::vector<std::uint8_t>> batches = Batches(maxRecs);
    std::vector<TQelStream> streams;
    for (const auto& b : batches) streams.emplace_back(b);
    for (auto _ : state)
        for (TQelStream& m : streams) {
            m.rewind();
            if (!t->StoreRecords(m, m.readUInt31())) {
                state.SkipWithError("batch refused");
                return;
            }
            benchmark::DoNotOptimize(t->FieldList.front()->FDataList.front().second.ValueList.data());
        }
    state.SetItemsProcessed(state.iterations() * kRecords * kFields);
    state.counters["MaxRecs"] = maxRecs;
}

// 0: the collector's default batch size.
BENCHMARK(Collect)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainDecode)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quorvel::bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* arg : {"0", "1000"}) {
        auto& collect = reporter.rates[std::string("Collect/") + arg];
        auto& decode = reporter.rates[std::string("PlainDecode/") + arg];
        if (collect.empty() || decode.empty()) continue;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(collect.size(), decode.size()); ++i)
            ratios.push_back(decode[i] / collect[i]);
        std::printf("\nMaxRecs %s, %u records x %u fields, %zu repetitions\n",
                    std::string(arg) == "0" ? "default" : arg, kRecords, kFields, collect.size());
        std::printf("collect  values/s  min %.3g  median %.3g\n", *std::min_element(collect.begin(), collect.end()),
                    quorvel::bench::Median(collect));
        std::printf("decode   values/s  min %.3g  median %.3g\n", *std::min_element(decode.begin(), decode.end()),
                    quorvel::bench::Median(decode));
        std::printf("collect time / decode time  min %.2f  median %.2f\n",
                    *std::min_element(ratios.begin(), ratios.end()), quorvel::bench::Median(ratios));
    }
    benchmark::Shutdown();
    return 0;
}
