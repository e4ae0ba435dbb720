// Replays the router's fuzz corpus, every input and every prefix of it; a
// broken property aborts the program, a sanitizer finding fails it.
#include "router_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(TrellanRouterFuzzCorpus, ReplaysWithoutBreakingAProperty) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TRELLAN_CORPUS_DIR "/router_message")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t n = 0; n <= bytes.size(); ++n)
      Qel::Fuzz::router_message_one_input(reinterpret_cast<const uint8_t*>(bytes.data()), n);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
