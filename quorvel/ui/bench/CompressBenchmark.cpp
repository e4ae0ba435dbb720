// Compressing a 50,000-line program file (read, strip indents, comments and
// empty lines, write the "_str" copy through a temporary file), beside the
// anchor: reading the same file as lines and writing them back unchanged.
#include "quorvel/ui/ProgramSend.h"

#include "qel/platform/files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& CbProgram() {
    static const fs::path file = [] {
        const fs::path p = fs::temp_directory_path() / ("qcompress-bench-" + std::to_string(::getpid()) + ".qpa");
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < 50000; ++i) {
            switch (i % 5) {
            case 0: out << "\t  Public Value" << i << " As Float   ' reading " << i << "\r\n"; break;
            case 1: out << "    CallTable Table" << i << "\r\n"; break;
            case 2: out << "  ' a comment line " << i << "\r\n"; break;
            case 3: out << "\r\n"; break;
            default: out << "  Print \"it's line " << i << "\" ' said\r\n"; break;
            }
        }
        return p;
    }();
    return file;
}

void BM_CompressProgramFile50k(benchmark::State& state) {
    std::string name, error;
    quorvel::TCompressedProgram result;
    for (auto _ : state) {
        if (!quorvel::CompressProgramFile(CbProgram().string(), &name, &result, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(result.after);
    }
    fs::remove(name);
}
BENCHMARK(BM_CompressProgramFile50k)->Unit(benchmark::kMillisecond);

void BM_PlainLineReadWrite50k(benchmark::State& state) {
    const std::string copy = CbProgram().string() + ".copy";
    for (auto _ : state) {
        std::ifstream in(CbProgram(), std::ios::binary);
        std::string body, line;
        while (std::getline(in, line)) body += line + "\n";
        std::string error;
        if (!qel::platform::write_file_atomically(copy, body, 0666, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(body.data());
    }
    fs::remove(copy);
}
BENCHMARK(BM_PlainLineReadWrite50k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
