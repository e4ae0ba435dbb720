// Time to compile a generated 4,000-line program.
#include <benchmark/benchmark.h>

#include <string>

#include "lumacomp/lumacomp.h"

namespace {

// Declarations, two data tables and a scan whose body brings the program to
// `lines` lines, mixing assignments, branches, loops and instructions.
std::string generatedProgram(int lines) {
    std::string s = "Public x, a, b, t\r\nDim y(10)\r\nUnits t = degC\r\n"
                    "DataTable(Hourly, 1, -1)\r\nDataInterval(0, 60, min)\r\nAverage(1, t, 0)\r\n"
                    "Maximum(1, t, 0, 1)\r\nEndTable\r\nDataTable(Raw, 1, 100)\r\nSample(10, y)\r\nEndTable\r\n"
                    "BeginProg\r\nScan(10,Sec)\r\n";
    int used = 13;
    const int tail = 5;
    for (int i = 0; used < lines - tail; ++i) {
        switch (i % 8) {
        case 0: s += "x = a * 2.5 + SIN(b) / (1 + t)\r\n"; ++used; break;
        case 1: s += "If x > 10 Then\r\na = a + 1\r\nElse\r\na = 0\r\nEndIf\r\n"; used += 5; break;
        case 2: s += "VoltSe(y(), 2, 3, 1.0, 0)\r\n"; ++used; break;
        case 3: s += "For b = 1 To 5\r\ny(b) = y(b) * 0.5 + b\r\nNext\r\n"; used += 3; break;
        case 4: s += "PanelTemp(t)\r\n"; ++used; break;
        case 5: s += "b = IIF(a >= 3, ABS(x - t), ROUND(x, 1))\r\n"; ++used; break;
        case 6: s += "AvgSpa(x, 10, y())\r\n"; ++used; break;
        default: s += "t = t + 0.1 * (x - t)\r\n"; ++used; break;
        }
    }
    while (used < lines - tail) { s += "a = a\r\n"; ++used; }
    s += "CallTable Hourly\r\nCallTable Raw\r\nNextScan\r\nEndProg\r\n";
    return s;
}

void CompileGenerated4000Lines(benchmark::State& state) {
    const std::string program = generatedProgram(4000);
    int errors = 0;
    for (auto _ : state) {
        errors = lumacomp::compileSource(program, lumacomp::lx107Build());
        benchmark::DoNotOptimize(errors);
    }
    state.counters["errors"] = errors;
    state.counters["bytes"] = double(program.size());
}
BENCHMARK(CompileGenerated4000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
