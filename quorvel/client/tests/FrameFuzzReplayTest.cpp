// Replays the corpus of the TCP transport's frame splitter; a split that
// breaks a property aborts, and the sanitizers watch the rest.
#include "frame_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(FrameFuzz, CorpusReplays) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("fuzz/corpus/frames")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::frame_split_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
