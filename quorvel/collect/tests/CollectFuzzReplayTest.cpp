// Replays the fuzz corpus of the data-collection readers; a broken property aborts.
#include "collect_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

TEST(CollectFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QEL_COLLECT_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::collect_readers_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
