// Replays the fuzz corpus through the entry points; a broken property aborts
// the test program.
#include "devorra_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Entry = int (*)(const uint8_t*, size_t);

int replay(const char* folder, std::initializer_list<Entry> entries) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (Entry one_input : entries) one_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  return files;
}

}  // namespace

TEST(DevorraFuzzCorpus, ReplaysWithoutBreakingAProperty) {
  using namespace Qel::Devorra::Fuzz;
  EXPECT_GT(replay("fuzz/corpus/description", {description_header_one_input, description_one_input}), 0);
  EXPECT_GT(replay("fuzz/corpus/catalog", {catalog_one_input, include_one_input}), 0);
  EXPECT_GT(replay("fuzz/corpus/include", {include_one_input, catalog_one_input}), 0);
  EXPECT_GT(replay("fuzz/corpus/binary", {binary_one_input, text_one_input}), 0);
  EXPECT_GT(replay("fuzz/corpus/text", {text_one_input, binary_one_input}), 0);
  EXPECT_GT(replay("fuzz/corpus/replies", {replies_one_input}), 0);
  EXPECT_GT(replay("fuzz/corpus/summary", {summary_one_input}), 0);
}
