#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "xml_fuzz.h"
#include "xml_test_util.h"

namespace {

// Replays every file of a folder through the entry points; a broken property
// aborts the test program.
int replay(const char* folder, std::initializer_list<int (*)(const uint8_t*, size_t)> entries) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string bytes = xmltest::read_file(entry.path().string());
    for (auto one_input : entries)
      one_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  return files;
}

}  // namespace

TEST(FuzzCorpus, ReplaysWithoutBreakingAProperty) {
  using namespace Qel::Fuzz;
  EXPECT_GT(replay("tests/xml/fuzz_corpus/xml", {xml_reader_one_input, xml_event_parser_one_input}), 0);
  EXPECT_GT(replay("tests/xml/corpus", {xml_reader_one_input, xml_event_parser_one_input}), 0);
  EXPECT_GT(replay("tests/xml/fuzz_corpus/json", {json_reader_one_input}), 0);
}
