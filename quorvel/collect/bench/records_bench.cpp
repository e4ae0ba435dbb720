// Decoding a data-advise batch (message 407) of 1,000 records of 200 mixed
// fields into the collector's table, beside memcpy of the same bytes in the
// same run. Run with --benchmark_repetitions=N: the closing lines give
// values per second of each repetition, their min and median, and the ratio
// of the decoder's time to memcpy's.
#include "bench_report.h"

#include "quorvel/collect/DataTables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

constexpr std::uint32_t kRecords = 1000;
constexpr std::uint32_t kFields = 200;
// A mix of the types loggers send: floats most, then whole numbers,
// Booleans, doubles and time stamps.
constexpr std::uint32_t kTypes[] = {9, 9, 9, 9, 6, 3, 2, 10, 18, 32};

struct Batch {
    TTable table{nullptr, "Public", 1};
    std::vector<std::uint8_t> bytes;  // the records, after the record count
};

void Put(std::vector<std::uint8_t>& b, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

Batch& TheBatch() {
    static Batch batch = [] {
        Batch b;
        std::string collected;
        for (std::uint32_t f = 0; f < kFields; ++f) {
            TField& field = b.table.AddField("F" + std::to_string(f));
            field.FDataType = field.FOrigDataType = kTypes[f % std::size(kTypes)];
            field.AddData("0");
            collected += field.FName + "\n";
        }
        b.table.FCollectedFields = collected;
        for (std::uint32_t r = 0; r < kRecords; ++r) {
            Put(b.bytes, r, 4);
            Put(b.bytes, 1, 4);
            Put(b.bytes, 1000000000ull * r, 8);
            Put(b.bytes, 0, 4);
            for (std::uint32_t f = 0; f < kFields; ++f) {
                switch (kTypes[f % std::size(kTypes)]) {
                case 9: {
                    float v = 12.5f + float(r % 17) * 0.25f;
                    std::uint32_t bits;
                    std::memcpy(&bits, &v, 4);
                    Put(b.bytes, bits, 4);
                    break;
                }
                case 6: case 3: Put(b.bytes, r * 7 + f, 4); break;
                case 2: Put(b.bytes, r & 0xFFFF, 2); break;
                case 10: b.bytes.push_back((r + f) % 2 ? 255 : 0); break;
                case 18: {
                    double v = 1234.5678 * r;
                    std::uint64_t bits;
                    std::memcpy(&bits, &v, 8);
                    Put(b.bytes, bits, 8);
                    break;
                }
                case 32: Put(b.bytes, 1000000000ull * r, 8); break;
                }
            }
        }
        return b;
    }();
    return batch;
}

void Decode407(benchmark::State& state) {
    Batch& b = TheBatch();
    TQelStream m(b.bytes);
    for (auto _ : state) {
        m.rewind();
        if (!b.table.StoreRecords(m, kRecords)) state.SkipWithError("batch refused");
        benchmark::DoNotOptimize(b.table.FieldList.front()->FDataList.front().second.ValueList.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords * kFields);
    state.SetBytesProcessed(state.iterations() * std::int64_t(b.bytes.size()));
}

void MemcpyAnchor(benchmark::State& state) {
    Batch& b = TheBatch();
    std::vector<std::uint8_t> out(b.bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), b.bytes.data(), b.bytes.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRecords * kFields);
    state.SetBytesProcessed(state.iterations() * std::int64_t(b.bytes.size()));
}

BENCHMARK(Decode407)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quorvel::bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& decode = reporter.rates["Decode407/"];
    auto& anchor = reporter.rates["MemcpyAnchor/"];
    if (decode.empty() || anchor.empty()) return 0;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(decode.size(), anchor.size()); ++i) ratios.push_back(anchor[i] / decode[i]);
    std::printf("\n407 batch of %u records x %u fields, %zu repetitions\n", kRecords, kFields, decode.size());
    std::printf("decode   values/s  min %.3g  median %.3g\n", *std::min_element(decode.begin(), decode.end()),
                quorvel::bench::Median(decode));
    std::printf("memcpy   values/s  min %.3g  median %.3g\n", *std::min_element(anchor.begin(), anchor.end()),
                quorvel::bench::Median(anchor));
    std::printf("decode time / memcpy time  min %.1f  median %.1f\n", *std::min_element(ratios.begin(), ratios.end()),
                quorvel::bench::Median(ratios));
    benchmark::Shutdown();
    return 0;
}
