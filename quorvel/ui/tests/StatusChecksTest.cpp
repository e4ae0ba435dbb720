// The link-time watch, the status-check scheduling, the computer address,
// the options in the program ini file and the tools launcher, on the
// headless loop with a manual clock.
#include "quorvel/ui/StatusChecks.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <unistd.h>

namespace {

using namespace quorvel;
using qel::platform::HeadlessLoop;
using qel::platform::ManualClock;

class OnManualClock : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
};

TEST_F(OnManualClock, LinkTimeOpensTheWindowInTheLastMinuteAndItCountsDown) {
    TMaxTimeModel window;
    TLinkTimeWatch watch(window);
    int stays = 0, disconnects = 0;
    watch.StayConnected = [&] { ++stays; };
    watch.DisconnectNow = [&] { ++disconnects; };
    for (std::uint32_t ms : {75000u, 61000u}) watch.LinkTimeRemainingChanged(ms);
    EXPECT_FALSE(window.Showing());
    watch.LinkTimeRemainingChanged(60000);
    ASSERT_TRUE(window.Showing());
    EXPECT_EQ(window.TimeLeft(), 60);
    loop.advance(3000);
    EXPECT_EQ(window.TimeLeft(), 57);
    watch.LinkTimeRemainingChanged(59000);
    EXPECT_EQ(window.TimeLeft(), 59);

    // Reset Max Time closes it; the same value again does not reopen it.
    window.BtnResetClick();
    EXPECT_EQ(stays, 1);
    watch.LinkTimeRemainingChanged(59000);
    EXPECT_FALSE(window.Showing());
    watch.LinkTimeRemainingChanged(58000);
    EXPECT_TRUE(window.Showing());
    window.BtnDisconnectClick();
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(window.Showing());

    // Zero, "negative" (huge unsigned) and large values open nothing.
    for (std::uint32_t ms : {0u, 0xFFFFFC18u, 3600000u}) watch.LinkTimeRemainingChanged(ms);
    EXPECT_FALSE(window.Showing());
    // The countdown stops at 0.
    window.SetTimeLeft(1);
    window.Show();
    loop.advance(3000);
    EXPECT_EQ(window.TimeLeft(), 0);
}

TEST_F(OnManualClock, StatusChecksOnConnectAfterASendOnTheIntervalAndNotWhileDisconnected) {
    TStatusChecks checks;
    bool connected = false;
    std::vector<std::uint64_t> at;
    checks.IsConnected = [&] { return connected; };
    checks.CheckStatus = [&] { at.push_back(clock->now_ms()); };
    checks.statusOnInterval = true;
    checks.statusInterval = 300000;

    checks.checkLoggerStatus(0);
    checks.checkLoggerStatus(5000);
    checks.ApplyStatusCheckTimer();
    loop.advance(400000);
    EXPECT_TRUE(at.empty());  // not while disconnected

    connected = true;
    checks.statusOnConnect = true;
    const std::uint64_t t0 = clock->now_ms();
    checks.Connected();
    ASSERT_EQ(at.size(), 1u);  // at once on connect

    // A program sent: one check 5 s later, then every 5 minutes once the report resets the interval.
    checks.checkLoggerStatus(5000);
    loop.advance(5000);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1], t0 + 5000);
    checks.ApplyStatusCheckTimer();  // the status window reported the check
    loop.advance(300000);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[2], t0 + 305000);

    connected = false;
    checks.ApplyStatusCheckTimer();
    loop.advance(600000);
    EXPECT_EQ(at.size(), 3u);
}

TEST(ComputerAddress, OnlyOneTo4094IsAccepted) {
    for (const char* bad : {"0", "4095", "-5", "abc", "", "12a", "99999999999"})
        EXPECT_FALSE(ParseComputerAddress(bad)) << bad;
    EXPECT_EQ(ParseComputerAddress("4094"), 4094);
    EXPECT_EQ(ParseComputerAddress("1"), 1);
    EXPECT_EQ(ComputerAddressRangeText(), "The Trellan computer ID must fall in the range 0 < ID < 4095 .");
}

TEST(AppOptions, DefaultsAndAShortIntervalReadAsOneSecond) {
    TMemIniFile ini;
    TAppOptions d = ReadAppOptions(ini);
    EXPECT_TRUE(d.Hints && d.AskDisconnect && d.StatusOnProgram);
    EXPECT_FALSE(d.ClockPaused || d.StatusOnConnect || d.StatusOnInterval);
    EXPECT_EQ(d.StatusInterval, 60000u);
    ini.SetText("[Options]\nStatusInterval=500\nClockPaused=1\n");
    TAppOptions o = ReadAppOptions(ini);
    EXPECT_EQ(o.StatusInterval, 1000u);
    EXPECT_TRUE(o.ClockPaused);
    o.StatusInterval = 120000;
    WriteAppOptions(ini, o);
    EXPECT_EQ(ini.ReadInteger("Options", "StatusInterval", 0), 120000);
}

TEST(ToolLauncher, MissingPathRegisteredClientAndAToolStillRunning) {
    namespace fs = std::filesystem;
    TToolLauncher l;
    std::vector<std::string> shown, restored;
    bool registered = false;
    l.ShowMessage = [&](const std::string& t) { shown.push_back(t); };
    l.ClientIsRegistered = [&](const std::string&) { return registered; };
    l.RestoreClient = [&](const std::string& n) { restored.push_back(n); };

    EXPECT_FALSE(l.LaunchTool("Kestane", "", {}, "Kestane", 11));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Error executing Kestane.\r\nThe file \"\" does not exist.\r\nYou will need to select the "
                        "location of the application");

    const fs::path tool = fs::temp_directory_path() / ("qtool-" + std::to_string(::getpid()) + ".sh");
    std::ofstream(tool) << "#!/bin/sh\nsleep 30\n";
    fs::permissions(tool, fs::perms::owner_all);
    EXPECT_TRUE(l.LaunchTool("Kestane", tool.string(), {}, "Kestane", 11));
    const int pid = l.HView[11];
    EXPECT_GT(pid, 0);
    EXPECT_FALSE(l.LaunchTool("Kestane", tool.string(), {}, "Kestane", 11));  // still running: not twice
    EXPECT_EQ(l.HView[11], pid);
    registered = true;
    EXPECT_FALSE(l.LaunchTool("Kestane", tool.string(), {}, "Kestane", 11));
    EXPECT_EQ(restored, std::vector<std::string>{"Kestane"});
    ::kill(pid, SIGKILL);
    fs::remove(tool);
}

}  // namespace

// The accepted address goes to the server (setting 11).
#include "NetmapRig.h"

namespace {

TEST(ComputerAddress, AppliedToTheServer) {
    netmaptest::Rig rig;
    TServerSettings server;
    server.SetServerConnection(&rig.conn);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] {
        const TDevSettings* port = rig.settings.GetSettingsForDevice("TrellanPort_1");
        return port && port->ReceivedSettings() && port->GetSupportedSettingsSet().test(79) &&
               server.TrellanComputerID() != 0;
    }));
    // The server's own address (setting 11) and each Trellan port's computer address (79).
    EXPECT_EQ(ApplyComputerAddress(server, rig.map, rig.settings, 4094), 1);
    EXPECT_TRUE(rig.Until([&] { return rig.stand().setting(11) == netmaptest::Hex("0FFE"); }));
    EXPECT_TRUE(rig.Until([&] { return rig.stand().device_setting("TrellanPort_1", 79) == netmaptest::Hex("0FFE"); }));
}

}  // namespace
