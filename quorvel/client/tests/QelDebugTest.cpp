#include "quorvel/client/QelDebug.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quorvel;

namespace {

TEST(QelDebug, SecretsAreRedacted) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"AutoReconnect = True", "AutoReconnect = True"},
        {"password=hunter2", "password=***"},
        {"Logon user=admin Password: s3cret app=Quorvel", "Logon user=admin Password: *** app=Quorvel"},
        {"tcpPassword = 'my pass' next", "tcpPassword = '***' next"},
        {"ipManagerKey=\"a b\";x=1", "ipManagerKey=\"***\";x=1"},
        {"digest:00112233,token=42&pwd=x", "digest:***,token=***&pwd=***"},
        {"password", "password"},
        {"password=", "password="},
        {"Key: ", "Key: "},
        {"no secrets here: 1", "no secrets here: 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactSecrets(c.in), c.out) << c.in;
}

TEST(QelDebug, LinesGoRedactedToTheirChannel) {
    std::vector<std::pair<std::string, std::string>> got;
    SetDebugTraceSink([&](std::string_view channel, std::string_view line) {
        got.emplace_back(std::string(channel), std::string(line));
    });
    DebugTrace("");
    DebugTraceChannel("ServerDLL", "password=x");
    DebugTrace("plain");
    SetDebugTraceSink(nullptr);
    DebugTrace("to the channel, nobody reads it");
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(got, (std::vector<P>{P{"trace", "(null)"}, P{"ServerDLL", "password=***"}, P{"trace", "plain"}}));
}

}  // namespace
