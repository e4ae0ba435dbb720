// Replays the fuzz corpus through the messaging library's entry points; a
// broken property aborts the test program, a sanitizer finding fails it.
#include "messaging_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int replay(const std::string& folder, int (*one_input)(const uint8_t*, size_t)) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("fuzz_corpus/" + folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole input, and every prefix of it: cut replies are the common fault.
    for (size_t n = 0; n <= bytes.size(); ++n) one_input(reinterpret_cast<const uint8_t*>(bytes.data()), n);
    ++files;
  }
  return files;
}

TEST(MessagingFuzzCorpus, ReplaysWithoutBreakingAProperty) {
  using namespace Qel::Fuzz;
  EXPECT_GT(replay("value_name", value_name_one_input), 0);
  EXPECT_GT(replay("getter_reply", settings_getter_reply_one_input), 0);
  EXPECT_GT(replay("device_settings_list", device_settings_list_one_input), 0);
  EXPECT_GT(replay("setter_reply", settings_setter_reply_one_input), 0);
  EXPECT_GT(replay("ping_reply", ping_reply_one_input), 0);
  EXPECT_GT(replay("trelctrl_reply", trelctrl_reply_one_input), 0);
}

}  // namespace
