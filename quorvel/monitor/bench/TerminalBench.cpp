// The array split of a generated 100 MB mixed-array file beside a plain
// streaming read of it (the floor) and a plain streaming copy of it to one
// file (every byte read and written once, as the split must); and 1 MB of
// mixed text and line ends through the console model. Closes with each
// figure's min and median beside its anchor's and their ratio.
#include "quorvel/monitor/ArraySplit.h"
#include "quorvel/monitor/ConsoleModel.h"

#include "../../collect/bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TermBenchFiles {
    fs::path dir;
    std::string input;
    std::size_t bytes = 0;
    TermBenchFiles() {
        dir = fs::temp_directory_path() / ("qel-split-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        input = (dir / "mixed.dat").string();
        std::FILE* f = std::fopen(input.c_str(), "wb");
        std::string line;
        unsigned seed = 12345;
        for (std::size_t rec = 0; bytes < (100u << 20); ++rec) {
            seed = seed * 1103515245u + 12345u;
            const unsigned id = 100 + (seed >> 16) % 60;  // 60 array IDs
            line = std::to_string(id) + ",2026," + std::to_string(rec % 366) + "," +
                   std::to_string((rec * 15) % 2400) + "," + std::to_string(12 + (seed >> 8) % 3) + "." +
                   std::to_string((seed >> 4) % 100) + ",-" + std::to_string((seed >> 12) % 40) + ".5," +
                   std::to_string((seed >> 20) % 1000) + ",0.125,13.61\r\n";
            std::fwrite(line.data(), 1, line.size(), f);
            bytes += line.size();
        }
        std::fclose(f);
    }
    ~TermBenchFiles() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TermBenchFiles& TermBenchData() {
    static TermBenchFiles files;
    return files;
}

void BM_PlainRead(benchmark::State& state) {
    auto& d = TermBenchData();
    std::vector<char> block(1u << 20);
    for (auto _ : state) {
        std::FILE* in = std::fopen(d.input.c_str(), "rb");
        std::size_t lines = 0, n;
        while ((n = std::fread(block.data(), 1, block.size(), in)) > 0)
            for (std::size_t i = 0; i < n; ++i) lines += block[i] == '\n';
        std::fclose(in);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.bytes));
}

// Both outputs replace the files of the previous iteration, as a user's
// split of a new file over old ones does; on a file system mounted with
// "discard" that frees the old blocks at once. The Fresh pair removes the
// old outputs first, outside the timing.
void TermBenchRemoveOutputs(benchmark::State& state, const TermBenchFiles& d) {
    state.PauseTiming();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(d.dir, ec))
        if (e.path().extension() == ".csv") fs::remove(e.path(), ec);
    state.ResumeTiming();
}

void TermBenchCopy(benchmark::State& state, bool fresh) {
    auto& d = TermBenchData();
    std::vector<char> block(1u << 20);
    const std::string out = (d.dir / "copy.csv").string();
    for (auto _ : state) {
        if (fresh) TermBenchRemoveOutputs(state, d);
        std::FILE* in = std::fopen(d.input.c_str(), "rb");
        std::FILE* o = std::fopen(out.c_str(), "wb");
        std::size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) std::fwrite(block.data(), 1, n, o);
        std::fclose(o);
        std::fclose(in);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.bytes));
}

void TermBenchSplit(benchmark::State& state, bool fresh) {
    auto& d = TermBenchData();
    for (auto _ : state) {
        if (fresh) TermBenchRemoveOutputs(state, d);
        quorvel::TArraySplitter split(d.input, quorvel::TSplitNameMode::AddIdToFileName, "csv");
        if (split.Run() != quorvel::TSplitOutcome::Done) state.SkipWithError("split failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.bytes));
}

void BM_PlainCopy(benchmark::State& state) { TermBenchCopy(state, false); }
void BM_ArraySplit(benchmark::State& state) { TermBenchSplit(state, false); }
void BM_PlainCopyFresh(benchmark::State& state) { TermBenchCopy(state, true); }
void BM_ArraySplitFresh(benchmark::State& state) { TermBenchSplit(state, true); }

void BM_ConsoleModel1MB(benchmark::State& state) {
    std::u16string text;
    for (int i = 0; text.size() < (1u << 20); ++i) {
        text += u"Record " + std::u16string(1, char16_t(u'0' + i % 10)) + u",12.5,OK,some logger output text";
        text += i % 3 == 0 ? u"\r\n" : i % 3 == 1 ? u"\n" : u"\r";
    }
    for (auto _ : state) {
        quorvel::TConsole con;
        con.SetRows(1000);
        con.Writestring(text);
        benchmark::DoNotOptimize(con.CursorY());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

auto TermBenchMin = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", TermBenchMin);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", TermBenchMin);
BENCHMARK(BM_ArraySplit)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", TermBenchMin);
BENCHMARK(BM_PlainCopyFresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", TermBenchMin);
BENCHMARK(BM_ArraySplitFresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", TermBenchMin);
BENCHMARK(BM_ConsoleModel1MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", TermBenchMin);

}  // namespace

int main(int argc, char** argv) {
    quorvel::bench::RunAndCompare(argc, argv,
                                  {{"BM_ArraySplit", "BM_PlainCopy"},
                                   {"BM_ArraySplit", "BM_PlainRead"},
                                   {"BM_ArraySplitFresh", "BM_PlainCopyFresh"}});
    return 0;
}
