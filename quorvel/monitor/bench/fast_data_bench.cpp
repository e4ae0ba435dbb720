// The fast data client's decoders beside memcpy of the same bytes in the
// same run: a 407 of 100 records x 200 values read value by value through
// ReadData (station, table and field looked up by name for each value), the
// expansion of a 100 x 100 field, and a 439 of 10,000 columns. Run with
// --benchmark_repetitions=N: the closing lines give each one's time (min,
// median) and its ratio to memcpy of its bytes.
#include "quorvel/monitor/FastData.h"
#include "quorvel/monitor/ValueCells.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
using namespace quorvel::FastData;

constexpr std::uint32_t kBenchRecords = 100, kBenchValues = 200, kBenchColumns = 10000;
constexpr std::int32_t kBenchTypes[] = {9, 9, 9, 9, 6, 3, 2, 10, 18, 32};

void BenchPut(std::vector<std::uint8_t>& b, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

void BenchPutText(std::vector<std::uint8_t>& b, const std::string& s) {
    BenchPut(b, s.size(), 4);
    for (char c : s) BenchPut(b, std::uint8_t(c), 2);
}

struct BenchWorld {
    TFastData fd;
    std::vector<std::string> names;
    std::vector<std::uint8_t> records, ack439;
    TDataField grid{"Grid", 9};
    BenchWorld() {
        TStation* s = fd.StationList.Add("Weir", std::make_unique<TStation>(nullptr, "Weir", TOvsDevType(32), 1, &fd));
        TDataTable* t = s->TableList.Add("Public", std::make_unique<TDataTable>("Public", 1));
        for (std::uint32_t f = 0; f < kBenchValues; ++f) {
            names.push_back("Field_" + std::to_string(f));
            t->FieldList.Add(names.back(), std::make_unique<TDataField>(names.back(), kBenchTypes[f % 10]));
        }
        for (std::uint32_t r = 0; r < kBenchRecords; ++r) {
            BenchPut(records, r, 4);
            BenchPut(records, 1, 4);
            BenchPut(records, 1000000000ull * r, 8);
            BenchPut(records, 0, 4);
            for (std::uint32_t f = 0; f < kBenchValues; ++f) {
                const std::size_t w = ValueWidth(kBenchTypes[f % 10]);
                BenchPut(records, r * 7 + f, int(w));
            }
        }
        grid.FNumDims = 2;
        grid.FDimSize = {100, 100};
        grid.PieceSize = {10000};
        grid.PieceStartIdx = {"1\n1"};
        BenchPut(ack439, kBenchColumns, 4);
        for (std::uint32_t c = 0; c < kBenchColumns; ++c) {
            BenchPutText(ack439, "Col_" + std::to_string(c));
            BenchPut(ack439, 9, 4);
            BenchPut(ack439, 0, 4);
            BenchPutText(ack439, "V");
            BenchPutText(ack439, "Smp");
            BenchPutText(ack439, "");
            BenchPut(ack439, 0, 4);
            BenchPut(ack439, 1, 4);
            BenchPut(ack439, 1, 4);
        }
    }
};

BenchWorld& TheBenchWorld() {
    static BenchWorld w;
    return w;
}

void Read407(benchmark::State& state) {
    BenchWorld& w = TheBenchWorld();
    TQelStream m(w.records);
    for (auto _ : state) {
        m.rewind();
        for (std::uint32_t r = 0; r < kBenchRecords; ++r) {
            m.SetPosition(m.Position() + 20);
            for (auto& name : w.names) benchmark::DoNotOptimize(w.fd.ReadData("Weir", "Public", name, m));
        }
    }
}

void Expand100x100(benchmark::State& state) {
    BenchWorld& w = TheBenchWorld();
    for (auto _ : state) benchmark::DoNotOptimize(w.grid.ExpandArray());
}

void Read439(benchmark::State& state) {
    BenchWorld& w = TheBenchWorld();
    TQelStream m(w.ack439);
    TDataTable t("Wide", 1);
    for (auto _ : state) {
        m.rewind();
        if (!t.ReadAdviseDescription(m, true)) state.SkipWithError("refused");
    }
}

void MemcpyOf(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void Memcpy407(benchmark::State& s) { MemcpyOf(s, TheBenchWorld().records); }
void Memcpy439(benchmark::State& s) { MemcpyOf(s, TheBenchWorld().ack439); }
void MemcpyExpansion(benchmark::State& s) {
    static const std::vector<std::uint8_t> text(TheBenchWorld().grid.ExpandArray().size());
    MemcpyOf(s, text);
}

// The grid grown to 100 rows x 10 columns and laid out, beside the anchor of
// making its 1000 cells alone.
void CellsGrid100x10(benchmark::State& state) {
    for (auto _ : state) {
        quorvel::TDataCells cells;
        cells.SetRowsAndCols(100, 10);
        cells.Layout(1500, 3200);
        benchmark::DoNotOptimize(cells.CellRect(999));
    }
}
void CellsAlone1000(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<quorvel::TQelDataCell>> cells;
        cells.reserve(1000);
        for (int i = 0; i < 1000; ++i) cells.push_back(std::make_unique<quorvel::TQelDataCell>());
        benchmark::DoNotOptimize(cells.back().get());
    }
}

auto CellsBenchMin = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
BENCHMARK(CellsGrid100x10)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", CellsBenchMin);
BENCHMARK(CellsAlone1000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", CellsBenchMin);
BENCHMARK(Read407)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy407)->Unit(benchmark::kMillisecond);
BENCHMARK(Expand100x100)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyExpansion)->Unit(benchmark::kMillisecond);
BENCHMARK(Read439)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy439)->Unit(benchmark::kMillisecond);

class BenchTimes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                ms[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
    std::map<std::string, std::vector<double>> ms;
};

double BenchMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    const std::pair<const char*, const char*> pairs[] = {
        {"Read407", "Memcpy407"}, {"Expand100x100", "MemcpyExpansion"}, {"Read439", "Memcpy439"}};
    std::printf("\n");
    for (auto [work, anchor] : pairs) {
        auto& a = times.ms[work];
        auto& b = times.ms[anchor];
        if (a.empty() || b.empty()) continue;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) ratios.push_back(a[i] / b[i]);
        std::printf("%-14s ms min %.3f median %.3f; / memcpy of its bytes min %.0f median %.0f\n", work,
                    *std::min_element(a.begin(), a.end()), BenchMedian(a), *std::min_element(ratios.begin(), ratios.end()),
                    BenchMedian(ratios));
    }
    benchmark::Shutdown();
    return 0;
}
