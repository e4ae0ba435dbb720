// Cost of a trace line with and without a listening reader.
#include "qel/platform/trace.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace {

const std::string kLine = "<--  100    1   12 Query Server: 00 00 00 01 00 00 00 02 00 00 00 03 ";

void BM_TraceWithoutReader(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qel::platform::trace_write("msgtrace", kLine));
}
BENCHMARK(BM_TraceWithoutReader);

void BM_TraceToReader(benchmark::State& state) {
    auto reader = qel::platform::TraceReader::open("benchtrace");
    if (!reader) {
        state.SkipWithError("cannot open a reader");
        return;
    }
    std::string line;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qel::platform::trace_write("benchtrace", kLine));
        reader->receive(line, 0);
    }
}
BENCHMARK(BM_TraceToReader);

void BM_RedactSecrets(benchmark::State& state) {
    const std::string text = "Logon user=admin password=hunter2 host=LocalHost port=6789";
    for (auto _ : state) benchmark::DoNotOptimize(qel::platform::redact_secrets(text));
}
BENCHMARK(BM_RedactSecrets);

}  // namespace

BENCHMARK_MAIN();
