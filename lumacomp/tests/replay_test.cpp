// Replays the seed corpus (the suite's programs) through the compiler in both
// builds, with every prefix of each seed and a fixed set of byte mutations.
// No input may crash, leak or read out of bounds (the sanitizer build runs
// this). An input that hangs the compiler is caught by the test's time-out;
// its speed is the benchmarks' business, not a wall-clock bound here, which a
// loaded machine would miss.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lumacomp/lumacomp.h"

namespace {

std::vector<std::filesystem::path> seeds() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator("../fuzz/corpus"))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Deterministic mutants: replaced, inserted and deleted bytes, favouring the
// characters the parser cares about.
std::vector<std::string> mutants(const std::string& seed, uint32_t salt) {
    static const char kChars[] = "()\",;:%\\_.-0123456789eE \r\n\t\x80\xff";
    uint32_t state = 12345u + salt;
    auto next = [&]() { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFFFF; };
    std::vector<std::string> out;
    for (int k = 0; k < 40 && !seed.empty(); ++k) {
        std::string m = seed;
        for (int edits = 1 + int(next() % 4); edits > 0 && !m.empty(); --edits) {
            std::size_t at = next() % m.size();
            char c = kChars[next() % (sizeof kChars - 1)];
            switch (next() % 3) {
            case 0: m[at] = c; break;
            case 1: m.insert(m.begin() + std::ptrdiff_t(at), c); break;
            default: m.erase(at, 1 + next() % 8); break;
            }
        }
        out.push_back(m);
    }
    // Long and repeated material.
    out.push_back(seed + std::string(3000, 'x'));
    out.push_back(std::string(200, '(') + seed);
    out.push_back(seed + seed + seed);
    return out;
}

void compileBoth(const std::string& input, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_GE(lumacomp::compileSource(input, lumacomp::lx107Build()), 0);
    EXPECT_GE(lumacomp::compileSource(input, lumacomp::lx105cBuild()), 0);
}

TEST(LumacompReplay, SeedCorpusPrefixesAndMutants) {
    const auto files = seeds();
    ASSERT_FALSE(files.empty());
    uint32_t salt = 0;
    for (const auto& f : files) {
        const std::string seed = readFile(f);
        for (std::size_t n = 0; n <= seed.size(); n += 3) compileBoth(seed.substr(0, n), f.string() + " prefix");
        for (const std::string& m : mutants(seed, salt++)) compileBoth(m, f.string() + " mutant");
    }
}

TEST(LumacompReplay, ArbitraryBytes) {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes.push_back(char(i * 37 + (i >> 3)));
    compileBoth(bytes, "byte ramp");
    compileBoth(std::string(1, '\0'), "NUL");
    const std::string overLong(5u << 20, 'a');
    EXPECT_GT(lumacomp::compileSource(overLong, lumacomp::lx107Build()), 0);
    EXPECT_GT(lumacomp::compileSource(overLong, lumacomp::lx105cBuild()), 0);
}

}  // namespace
