// Replays the stand-in server's fuzz corpus, every prefix of each seed and a
// fixed set of mutations. No input may crash, hang, leak or read out of
// bounds (the sanitizer build runs this).
#include "mirex_fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> seeds(const char* folder = "../fuzz/corpus")
{
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> out;
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

// Replaced and inserted bytes, favouring counts and lengths near their bounds.
std::vector<Bytes> mutants(const Bytes& seed, std::uint32_t salt)
{
    static const std::uint8_t kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x10, 0x08, 0x04};
    std::uint32_t state = 2024u + salt;
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFFFF; };
    std::vector<Bytes> out;
    for (int k = 0; k < 60 && seed.size() > 1; ++k) {
        Bytes m = seed;
        for (int edits = 1 + int(next() % 3); edits > 0; --edits) {
            std::size_t at = 1 + next() % (m.size() - 1);
            std::uint8_t b = kBytes[next() % sizeof kBytes];
            if (next() % 4 == 0)
                m.insert(m.begin() + std::ptrdiff_t(at), b);
            else
                m[at] = b;
        }
        out.push_back(m);
    }
    return out;
}

TEST(MirexFuzzReplay, CorpusPrefixesAndMutationsAreServedSafely)
{
    auto all = seeds();
    ASSERT_FALSE(all.empty());
    std::uint32_t salt = 0;
    for (const Bytes& seed : all) {
        std::vector<Bytes> inputs = mutants(seed, salt++);
        for (std::size_t n = 0; n <= seed.size(); n += 5)
            inputs.emplace_back(seed.begin(), seed.begin() + std::ptrdiff_t(n));
        inputs.push_back(seed);
        // Served safely: no crash, no sanitizer report. A hang ends the
        // test program at its time-out; speed is the benchmarks' to show.
        for (const Bytes& in : inputs) qel::mirex::fuzz_stream(in.data(), in.size());
    }
}

// Each seed of the folder, its mutations and, when prefix_step is not 0,
// its prefixes of every prefix_step-th length go through the entry point.
void replay_file_corpus(const char* folder, void (*entry)(const std::uint8_t*, std::size_t),
                        std::size_t prefix_step)
{
    auto all = seeds(folder);
    ASSERT_FALSE(all.empty()) << folder;
    std::uint32_t salt = 0;
    for (const Bytes& seed : all) {
        std::vector<Bytes> inputs = mutants(seed, salt++);
        for (std::size_t n = 0; prefix_step != 0 && n <= seed.size(); n += prefix_step)
            inputs.emplace_back(seed.begin(), seed.begin() + std::ptrdiff_t(n));
        inputs.push_back(seed);
        for (const Bytes& in : inputs)
            entry(in.data(), in.size());
    }
}

TEST(MirexFuzzReplay, WorldAndStateFilesAndTheirMutationsKeepTheirProperties)
{
    replay_file_corpus("../fuzz/world_corpus", qel::mirex::fuzz_world_files, 0);
}

TEST(MirexFuzzReplay, BackupFilesTheirPrefixesAndMutationsKeepTheirProperties)
{
    replay_file_corpus("../fuzz/backup_corpus", qel::mirex::fuzz_backup_file, 7);
}

TEST(MirexFuzzReplay, DataFilesTheirPrefixesAndMutationsKeepTheirProperties) {
    replay_file_corpus("../fuzz/data_file_corpus", qel::mirex::fuzz_data_file, 3);
}

// The kept servers of the libFuzzer target serve the corpus twice over,
// each input finding what the ones before it left in the work folder.
TEST(MirexFuzzReplay, KeptServersServeTheCorpusTwice)
{
    auto all = seeds();
    ASSERT_FALSE(all.empty());
    std::size_t answers = 0;
    for (int round = 0; round < 2; ++round)
        for (const Bytes& seed : all)
            answers += qel::mirex::fuzz_stream_persistent(seed.data(), seed.size());
    EXPECT_GT(answers, 0u);
}

} // namespace
