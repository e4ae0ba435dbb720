// Replays the fuzz corpus through the text rules' entry point; a broken
// property aborts the test program.
#include "panels_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(FuzzCorpus, TextRulesHoldTheirProperties) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("tests/fuzz_corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    Qel::Fuzz::panels_text_rules_one_input(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    ++files;
  }
  EXPECT_GT(files, 0);
}
