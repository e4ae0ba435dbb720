// Replays the fuzz corpus of the report readers; a broken property aborts.
#include "netmap_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

TEST(NetmapFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("tests/fuzz_corpus")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::netmap_reports_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
