// Replays the fuzz corpus through the expression entry point; a broken
// property aborts the test program, a sanitizer finding fails it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "expression_fuzz.h"

namespace {

TEST(ExpressionFuzzCorpus, ReplaysWithoutBreakingAProperty) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("fuzz_corpus/expression")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole text and every beginning of it: cut expressions end in the
    // middle of literals, quotes and argument lists.
    for (size_t n = 0; n <= bytes.size(); ++n)
      Qel::Fuzz::expression_one_input(reinterpret_cast<const uint8_t*>(bytes.data()), n);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
