// Replays the corpus of the client foundation's readers of outside input;
// a reader that breaks a property aborts, and the sanitizers watch the rest.
#include "client_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(ClientFuzz, CorpusReplays) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("tests/fuzz_corpus_client")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::client_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
