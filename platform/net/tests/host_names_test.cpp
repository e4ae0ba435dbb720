#include "qel/platform/host_names.h"

#include <gtest/gtest.h>

namespace {

TEST(HostNames, ConvertsIpv4TextsAsTheResolverDoes) {
  struct Case {
    const char* text;
    std::uint32_t value;
  } cases[] = {
      {"10.1.2.3", 0x0A010203u}, {"192.168.0.1", 0xC0A80001u}, {"0.0.0.0", 0u},
      {"10.258", 0x0A000102u},   {"0x7f.1", 0x7F000001u},      {"300.1.1.1", 0xFFFFFFFFu},
      {"host.example", 0xFFFFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(qel::platform::ipv4_from_text(c.text), c.value) << c.text;
}

TEST(HostNames, NamesThisComputer) {
  const std::string name = qel::platform::host_name();
  EXPECT_FALSE(name.empty());
  EXPECT_TRUE(qel::platform::canonical_host_name("").empty());
  EXPECT_TRUE(qel::platform::canonical_host_name("no-such-host.invalid").empty());
}

}  // namespace
