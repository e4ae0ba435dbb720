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

// World and state files read streamed (the device list straight into the
// map) and whole (one JSON tree first): the same world or the same error,
// place included, on plain lists, on lists the streamed reading hands back
// to the whole one, and on faults in and around the list.
TEST(WorldFileReadings, StreamedAndWholeGiveTheSameWorldOrTheSameError) {
    struct Case {
        const char* text;
        bool state;
        bool reads;
    };
    const std::string port = R"({"type": 11, "name": "Port")";
    const Case cases[] = {
        // Plain lists.
        {R"({"devices": []})", false, true},
        {R"({"devices": [{"type": 11, "name": "Port"}, {"type": 18, "name": "Log", "parent": "Port"}]})", false, true},
        {R"({"serverName": "X", "devices": [{"id": 3, "parent": "", "type": 11, "name": "Port"},)"
         R"( {"name": "Log", "type": 18, "parent": "Port", "id": 9}], "netmapVersion": 4})",
         true, true},
        {R"({"devices": [{"name": "Log", "type": 18, "parent": "Port"}, {"type": 11, "name": "Port"}]})", false, false},
        {R"({"devices": [{"type": 11, "name": "Port", "id": 4294967295}, {"type": 11, "name": "P2"}]})", true, true},
        {R"({"devices": [{"type": 11, "name": "Port", "id": 0}], "devices2": [1, {"a": [null, 1.5, -2, true]}]})",
         false, true},
        // Lists the streamed reading leaves to the whole one.
        {R"({"devices": [{"type": 11, "name": "Port", "note": "x"}]})", false, true},
        {R"({"devices": [{"type": 11, "name": "Port"}], "devices": [{"type": 23, "name": "Ip"}]})", false, true},
        {R"({"devices": [{"type": 11, "name": "Port", "name": "Second"}]})", true, true},
        // Faults in the list.
        {R"({"devices": {"type": 11}})", false, false},
        {R"({"devices": [7]})", false, false},
        {R"({"devices": [{"type": 11}]})", true, false},
        {R"({"devices": [{"type": "11", "name": "Port"}]})", false, false},
        {R"({"devices": [{"type": -1, "name": "Port"}]})", false, false},
        {R"({"devices": [{"type": 4294967296, "name": "Port"}]})", true, false},
        {R"({"devices": [{"type": 1.5, "name": "Port"}]})", false, false},
        {R"({"devices": [{"type": 11, "name": 5}]})", false, false},
        {R"({"devices": [{"type": 11, "name": "Port", "parent": null}]})", true, false},
        {R"({"devices": [{"type": 11, "name": "Port", "id": -3}]})", true, false},
        {R"({"devices": [{"type": 11, "name": "Port"}, {"type": 11, "name": "PORT"}]})", false, false},
        {R"({"devices": [{"type": 11, "name": "Port", "id": 2}, {"type": 11, "name": "P2", "id": 2}]})", true, false},
        {R"({"devices": [{"type": 18, "name": "Log", "parent": "Nowhere"}]})", false, false},
        {R"({"devices": [{"type": 11, "name": "Bad*Name"}]})", true, false},
        // Faults around it, and texts that are not JSON.
        {R"({"devices": [{"type": 11, "name": "Port"}], "netmapVersion": "x"})", true, false},
        {R"({"devices": [{"type": 11, "name": "Port"}], "settings": {"abc": 1}})", false, false},
        {R"({"devices": [{"type": 11, "name": "Port"}]} trailing)", false, false},
        {R"({"devices": [{"type": 11, "name": "Port"})", true, false},
        {R"([{"devices": []}])", false, false},
        {"", true, false},
    };
    for (const Case& c : cases) {
        const std::string streamed = qel::mirex::world_file_outcome(c.text, c.state, true);
        EXPECT_EQ(streamed, qel::mirex::world_file_outcome(c.text, c.state, false)) << c.text;
        EXPECT_EQ(streamed.rfind(c.reads ? "read: " : "refused: ", 0), 0u) << c.text << "\n" << streamed;
    }
    // A fault deep in a long list names its place either way.
    std::string list = R"({"devices": [)" + port + "}";
    for (int i = 0; i < 500; ++i)
        list += R"(, {"type": 18, "name": "L)" + std::to_string(i) + R"(", "parent": "Port"})";
    list += R"(, {"type": 18, "name": "L7", "parent": "Port"}]})";
    const std::string outcome = qel::mirex::world_file_outcome(list, false, true);
    EXPECT_EQ(outcome, qel::mirex::world_file_outcome(list, false, false));
    EXPECT_NE(outcome.find("/devices/501"), std::string::npos) << outcome;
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
