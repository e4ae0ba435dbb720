// The server host against small libraries: one without the optional entry
// points, one that also lacks a required one.
#include "quorvel/client/MirexServer.h"

#include "HostedStandIn.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

std::string fakeLib(const char* name) {
    return (fs::path(quorveltest::BinDir()) / name).string();
}

struct Outcome {
    bool started = false;
    std::vector<std::string> errors;
    bool errorsOnMain = true;
};

Outcome startWith(qel::platform::HeadlessLoop& loop, TMirexServer& host, const std::string& lib) {
    Outcome o;
    bool done = false;
    host.SetDLLFilename(lib);
    host.OnError = [&](std::uint32_t code, const std::string& text) {
        o.errors.push_back(std::to_string(code) + " " + text);
        o.errorsOnMain = o.errorsOnMain && loop.on_main_thread();
    };
    host.OnStartServerPaused = [&](bool r, const std::string&) { done = true, o.started = r; };
    host.StartServerPaused();
    loop.run_until([&] { return done; });
    loop.run_until([] { return false; }, 50);  // errors posted after the outcome
    return o;
}

}  // namespace

TEST(ServerHostLibrary, StartsWithoutTheOptionalEntryPoints) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    TMirexServer host;
    const Outcome o = startWith(loop, host, fakeLib("libqcore_fake_mirex.so"));
    EXPECT_TRUE(o.started);
    EXPECT_TRUE(o.errors.empty());
    EXPECT_TRUE(host.ServerRunning());
    EXPECT_FALSE(host.TasksSupported());
    host.OnDeviceChange();  // not exported: nothing happens
    EXPECT_TRUE(host.EnableServer());
    EXPECT_EQ(host.ipBindAddress(), "127.0.0.1");
    EXPECT_TRUE(host.StopServerNow());
    EXPECT_FALSE(host.ServerRunning());
}

TEST(ServerHostLibrary, AMissingRequiredEntryIsReportedOnTheMainThreadAndTheStartGoesOn) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    TMirexServer host;
    const Outcome o = startWith(loop, host, fakeLib("libqcore_fake_mirex_nolog.so"));
    EXPECT_TRUE(o.started);
    EXPECT_EQ(o.errors, std::vector<std::string>{"1 Problem starting server"});
    EXPECT_TRUE(o.errorsOnMain);
}
