// Whether a host text names this computer.
#include "quorvel/client/SocketAdapters.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <unistd.h>

using namespace quorvel;

TEST(SocketAdapters, KnowsThisComputerByNameAndAddress) {
    TQelSocketAdapters adapters;
    int errors = 0;
    adapters.OnError = [&](const std::string& text, int) {
        ++errors;
        EXPECT_EQ(text.rfind("getAddrInfoW Error = ", 0), 0u);
    };
    EXPECT_TRUE(adapters.isLocalAddress("LOCALHOST"));
    EXPECT_TRUE(adapters.isLocalAddress("127.0.0.1"));
    EXPECT_EQ(errors, 0);
    // Every collected address counts as local, and so does this computer's
    // name when the system can resolve it.
    ASSERT_FALSE(adapters.AdapterAddresses().empty());
    for (const auto& a : adapters.AdapterAddresses()) EXPECT_TRUE(adapters.isLocalAddress(a)) << a;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    addrinfo* res = nullptr;
    if (::getaddrinfo(host, nullptr, nullptr, &res) == 0) {
        ::freeaddrinfo(res);
        EXPECT_TRUE(adapters.isLocalAddress(host));
    }
    EXPECT_FALSE(adapters.isLocalAddress("192.0.2.1"));  // documentation range: nobody's
    EXPECT_FALSE(adapters.isLocalAddress("no-such-host.invalid"));
    EXPECT_EQ(errors, 1);
}
