// The status summary's publishing step: 500 labels (with inline reset
// buttons every tenth line) built in a hidden label box and moved into the
// visible one, beside copying the same 500 captions into a vector in the
// same run. Run with --benchmark_repetitions=N: the closing lines give the
// milliseconds of each repetition's build, their min and median, and the
// ratio of the build's time to the copy's.
#include "quorvel/collect/LabelTextBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

constexpr int kLabels = 500;

const std::vector<std::string>& LbbCaptions() {
    static const std::vector<std::string> captions = [] {
        std::vector<std::string> out;
        for (int i = 0; i < kLabels; ++i) out.push_back("Field " + std::to_string(i) + ": " + std::to_string(i * 7));
        return out;
    }();
    return captions;
}

void BuildAndMove500(benchmark::State& state) {
    TLabelTextBox hidden, visible;
    for (auto _ : state) {
        hidden.Clear();
        hidden.SetTextLeft(4);
        for (int i = 0; i < kLabels; ++i) {
            hidden.AddText(LbbCaptions()[std::size_t(i)], 0, summary::clSummaryRed, TMouseMoveAction::None);
            if (i % 10 == 0) hidden.AddControl("Reset", 40, 18, nullptr);
            hidden.AddNewLine();
        }
        hidden.moveTo(visible);
        benchmark::DoNotOptimize(visible.Labels().data());
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void CopyCaptionsAnchor(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> out(LbbCaptions().begin(), LbbCaptions().end());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

BENCHMARK(BuildAndMove500)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyCaptionsAnchor)->Unit(benchmark::kMicrosecond);

class LbbReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                ms[run.run_name.function_name].push_back(run.GetAdjustedRealTime() / 1000.0);  // us -> ms
    }
    std::map<std::string, std::vector<double>> ms;
};

double LbbMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    LbbReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& build = reporter.ms["BuildAndMove500"];
    auto& anchor = reporter.ms["CopyCaptionsAnchor"];
    if (build.empty() || anchor.empty()) return 0;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(build.size(), anchor.size()); ++i) ratios.push_back(build[i] / anchor[i]);
    std::printf("\n%d labels built hidden and moved, %zu repetitions\n", kLabels, build.size());
    std::printf("build+move  ms  min %.4f  median %.4f  (goal below 150)\n",
                *std::min_element(build.begin(), build.end()), LbbMedian(build));
    std::printf("copy        ms  min %.4f  median %.4f\n", *std::min_element(anchor.begin(), anchor.end()),
                LbbMedian(anchor));
    std::printf("build time / copy time  min %.1f  median %.1f\n", *std::min_element(ratios.begin(), ratios.end()),
                LbbMedian(ratios));
    benchmark::Shutdown();
    return 0;
}
