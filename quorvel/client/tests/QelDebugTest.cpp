#include "quorvel/client/QelDebug.h"

#include <qel/platform/trace.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace quorvel;

namespace {

TEST(QelDebug, LinesGoRedactedToTheSink) {
    std::vector<std::pair<std::string, std::string>> got;
    SetDebugTraceSink([&](std::string_view channel, std::string_view line) {
        got.emplace_back(std::string(channel), std::string(line));
    });
    DebugTrace("");
    DebugTraceChannel("ServerDLL", "Logon user=admin password=hunter2 app=Quorvel");
    DebugTrace("AutoReconnect = True");
    SetDebugTraceSink(nullptr);
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(got, (std::vector<P>{P{"trace", "(null)"},
                                   P{"ServerDLL", "Logon user=admin password=*** app=Quorvel"},
                                   P{"trace", "AutoReconnect = True"}}));
}

// A reader on the channel receives the line; without a reader nothing
// happens.
TEST(QelDebug, WritesToTheDebugChannel) {
    char tmpl[] = "/tmp/qbase-trace-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", tmpl, 1);

    DebugTraceChannel("qbasetest", "nobody listens");
    {
        auto reader = qel::platform::TraceReader::open("qbasetest");
        ASSERT_NE(reader, nullptr);
        DebugTraceChannel("qbasetest", "tcpPassword=abc");
        std::string line;
        ASSERT_TRUE(reader->receive(line, 2000));
        EXPECT_EQ(line, "tcpPassword=***");
        EXPECT_FALSE(reader->receive(line, 0));  // the first line was never queued
    }

    if (saved.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    std::filesystem::remove_all(tmpl);
}

}  // namespace
