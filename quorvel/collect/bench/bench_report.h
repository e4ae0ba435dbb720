// The closing lines of the collect benchmarks: every repetition's time of a
// figure and of its anchor (run in the same program), their min and median,
// and the ratio of the two per repetition.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::bench {

class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
    std::map<std::string, std::vector<double>> times;
};

// Keeps every repetition's items per second by "function/args" ("Decode407/"
// for a benchmark without arguments).
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const auto found = run.counters.find("items_per_second");
            if (found != run.counters.end())
                rates[run.run_name.function_name + "/" + run.run_name.args].push_back(found->second.value);
        }
    }
    std::map<std::string, std::vector<double>> rates;
};

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs the benchmarks and prints, per (figure, anchor) pair, the times in ms
// and the ratio figure / anchor.
inline void RunAndCompare(int& argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [figure, anchor] : pairs) {
        auto& f = reporter.times[figure];
        auto& a = reporter.times[anchor];
        if (f.empty() || a.empty()) continue;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(f.size(), a.size()); ++i) ratios.push_back(f[i] / a[i]);
        std::printf("\n%s beside %s, %zu repetitions (ms)\n", figure.c_str(), anchor.c_str(), f.size());
        std::printf("%-28s min %9.3f  median %9.3f\n", figure.c_str(), *std::min_element(f.begin(), f.end()), Median(f));
        std::printf("%-28s min %9.3f  median %9.3f\n", anchor.c_str(), *std::min_element(a.begin(), a.end()), Median(a));
        std::printf("ratio                        min %9.3g  median %9.3g\n", *std::min_element(ratios.begin(), ratios.end()),
                    Median(ratios));
    }
    benchmark::Shutdown();
}

// A listing (reply 910's element list) of n files of 5 attributes each.
inline std::vector<std::uint8_t> ElementListing(std::uint32_t n) {
    std::vector<std::uint8_t> b;
    auto put = [&](std::uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    put(n, 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::string name = "file" + std::to_string(i) + (i % 3 ? ".dat" : ".csv");
        put(name.size(), 4);
        b.insert(b.end(), name.begin(), name.end());
        put(2, 4);  // a file
        put(5, 4);
        put(1, 4), put(1, 4), put(0, 1);                       // read-only: no
        put(2, 4), put(1, 4), put(0, 1);                       // hidden: no
        put(7, 4), put(8, 4), put(1'100'000'000'000'000'000ull + i, 8);  // last write
        put(5, 4), put(8, 4), put(1'100'000'000'000'000'000ull, 8);      // created
        put(8, 4), put(8, 4), put(1000ull * (i + 1), 8);                 // size
    }
    return b;
}

}  // namespace quorvel::bench
