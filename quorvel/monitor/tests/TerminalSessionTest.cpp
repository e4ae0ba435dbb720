// The terminal session against the in-process stand-in server (map
// following, the terminal's start, typing, echo and end), and the turning
// of received bytes into text.
#include "quorvel/monitor/TerminalSession.h"

#include "NetmapRig.h"

#include "qel/platform/mirex_standin_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {
using netmaptest::Msg;
using netmaptest::Rig;

struct TermReply {
    std::string station, text;
    bool more = true;
};

class TerminalSession : public ::testing::Test {
protected:
    void SetUp() override {
        emu.SetServerConnection(&rig.conn);
        emu.OnMapChanged = [this](void*, std::uint32_t reason) { reasons.push_back(reason); };
        emu.OnServerSend = [this](void*, const std::string& s, const std::string& t, bool more) {
            replies.push_back({s, t, more});
        };
        emu.OnEmulationStarted = [this](void* sender) { started.push_back(sender); };
        emu.OnEmulationFailed = [this](void*, std::uint32_t code) { failed.push_back(code); };
        emu.OnError = [this](void*, std::int32_t code, const std::string& text) {
            errors.push_back(std::to_string(code) + " " + text);
        };
    }
    void ConnectAndWait() {
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return emu.GetBaudRate("Weir") != 0; }));
    }
    std::string Received() const {
        std::string all;
        for (auto& r : replies) all += r.text;
        return all;
    }
    bool UntilReceived(const std::string& tail) {
        return rig.Until([&] {
            const std::string all = Received();
            return all.size() >= tail.size() && all.compare(all.size() - tail.size(), tail.size(), tail) == 0;
        });
    }

    Rig rig;
    TEmulator emu;
    std::vector<std::uint32_t> reasons;
    std::vector<TermReply> replies;
    std::vector<void*> started;
    std::vector<std::uint32_t> failed;
    std::vector<std::string> errors;
};

TEST_F(TerminalSession, FollowsTheMapKeepingSessionsOfDevicesThatStay) {
    EXPECT_EQ(emu.GetBaudRate("Weir"), 0);  // nothing known before the settings arrive
    ConnectAndWait();
    EXPECT_EQ(emu.Devices(),
              "ComPort_1\r\nRiverside\r\nHilltop\r\nIPPort_1\r\nWeir\r\nTrellanPort_1\r\nRouter_1\r\n"
              "North_Field\r\nSouth_Field\r\n");
    EXPECT_EQ(emu.GetBaudRate("weir"), 9600);
    EXPECT_EQ(emu.GetBaudRate("Nowhere"), 0);
    Emulator::TDeviceProxy* weir = emu.FindDevice("Weir");
    Emulator::TDeviceProxy* riverside = emu.FindDevice("Riverside");

    // The same map again keeps every session.
    rig.stand().announce_map(77);
    ASSERT_TRUE(rig.Until([&] { return !reasons.empty() && reasons.back() == 77; }));
    EXPECT_EQ(emu.FindDevice("Weir"), weir);
    EXPECT_EQ(emu.FindDevice("Riverside"), riverside);

    // A removed device loses its session; types 57 and 58 are never listed.
    const std::size_t maps = reasons.size();
    ASSERT_TRUE(rig.stand().delete_device("Hilltop"));
    rig.stand().add_device(57, "Ess_Two", "IPPort_1");
    rig.stand().add_device(58, "Ess_One", "IPPort_1");
    rig.stand().add_device(32, "Dam", "IPPort_1");
    ASSERT_TRUE(rig.Until([&] { return reasons.size() >= maps + 4; }));
    EXPECT_EQ(emu.FindDevice("Hilltop"), nullptr);
    EXPECT_EQ(emu.FindDevice("Ess_Two"), nullptr);
    EXPECT_EQ(emu.FindDevice("Ess_One"), nullptr);
    EXPECT_NE(emu.FindDevice("Dam"), nullptr);
    EXPECT_EQ(emu.FindDevice("Weir"), weir);
    EXPECT_EQ(emu.Devices().find("Ess_"), std::string::npos);

    // A session the server closed is replaced at the next map.
    EXPECT_GE(rig.stand().close_device_sessions("Weir"), 1u);  // the rig's own sessions as well
    ASSERT_TRUE(rig.Until([&] { return weir->ToDelete(); }));
    rig.stand().announce_map(78);
    ASSERT_TRUE(rig.Until([&] { return reasons.back() == 78; }));
    EXPECT_NE(emu.FindDevice("Weir"), nullptr);
    EXPECT_NE(emu.FindDevice("Weir"), weir);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TerminalSession, TalksToTheLoggersTerminal) {
    ConnectAndWait();
    EXPECT_FALSE(emu.StartTerminalEmulation("Nowhere", 9600));
    EXPECT_FALSE(emu.SendToLogger(u'a', "Nowhere"));
    EXPECT_FALSE(emu.StopTerminalEmulation("Nowhere"));

    ASSERT_TRUE(emu.StartTerminalEmulation("Weir", -1));
    ASSERT_TRUE(rig.Until([&] { return !started.empty(); }));
    EXPECT_EQ(started.front(), emu.FindDevice("Weir"));
    ASSERT_TRUE(UntilReceived("\r\nWeir>"));
    EXPECT_EQ(replies.front().station, "Weir");
    EXPECT_TRUE(replies.front().more);

    for (char16_t k : std::u16string(u"ver\r")) ASSERT_TRUE(emu.SendToLogger(k, "Weir"));
    ASSERT_TRUE(UntilReceived("ver\r\nWeir terminal, simulated logger type 32\r\nWeir>"));
    // A typed "ä" goes as its code-page byte and comes back the same.
    ASSERT_TRUE(emu.SendToLogger(u'\u00e4', "Weir"));
    ASSERT_TRUE(UntilReceived("\xE4"));
    EXPECT_EQ(qel::mirex::take_terminal_typed(rig.stand()), (std::vector<std::uint8_t>{'v', 'e', 'r', '\r', 0xE4}));

    // A start without a rate holds the transaction only.
    ASSERT_TRUE(emu.StartTerminalEmulation("Weir", 115200));
    ASSERT_TRUE(rig.Until([&] { return started.size() == 2; }));
    EXPECT_EQ(qel::mirex::take_terminal_starts(rig.stand()), (std::vector<std::int64_t>{-1, 115200}));

    // BYE ends the terminal with a last notification whose "more" is false.
    for (char16_t k : std::u16string(u"bye\r")) emu.SendToLogger(k, "Weir");
    ASSERT_TRUE(rig.Until([&] { return !replies.back().more; }));
    EXPECT_EQ(replies.back().text, "");
    // Now the logger refuses what is typed.
    emu.SendToLogger(u'x', "Weir");
    ASSERT_TRUE(rig.Until([&] { return !failed.empty(); }));
    EXPECT_EQ(failed, (std::vector<std::uint32_t>{3}));
}

TEST_F(TerminalSession, RefusedStartsAndSendsReportTheOutcome) {
    ConnectAndWait();
    rig.stand().fail_next(268, 5);
    emu.StartTerminalEmulation("Riverside", 9600);
    ASSERT_TRUE(rig.Until([&] { return !failed.empty(); }));
    EXPECT_EQ(failed.back(), 5u);
    EXPECT_TRUE(started.empty());
    emu.StartTerminalEmulation("Riverside", 9600);
    ASSERT_TRUE(rig.Until([&] { return !started.empty(); }));
    rig.stand().fail_next(270, 4);
    emu.SendToLogger(u'z', "Riverside");
    ASSERT_TRUE(rig.Until([&] { return failed.size() == 2; }));
    EXPECT_EQ(failed.back(), 4u);
}

TEST_F(TerminalSession, ReceivedBytesReachTheConsoleWhole) {
    ConnectAndWait();
    emu.StartTerminalEmulation("Weir", 9600);
    ASSERT_TRUE(UntilReceived("Weir>"));
    replies.clear();
    // Bytes before a backspace are passed on too: the console erases.
    EXPECT_EQ(qel::mirex::terminal_receive(rig.stand(), "Weir", {'a', 'b', 8, 'c'}), 1u);
    ASSERT_TRUE(rig.Until([&] { return !replies.empty(); }));
    EXPECT_EQ(replies.back().text, "ab\bc");
    emu.AppendLineFeed = true;
    qel::mirex::terminal_receive(rig.stand(), "Weir", {'x', '\n'});
    ASSERT_TRUE(rig.Until([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies.back().text, "\nx\r\n");
}

TEST(TerminalReceivedText, LineEndsAndLineFeeds) {
    struct Case {
        std::string in;
        bool appendLf;
        std::string out;
    } cases[] = {
        {"x\n", false, "x\r\n"},
        {"x\r\n", false, "x\r\n"},
        {"a\n\nb", false, "a\r\n\r\nb"},
        {"x\r\r\n", false, "x\r\r\n"},
        {"ab\bc", false, "ab\bc"},
        {"\b \b", false, "\b \b"},
        {"x\r", true, "\nx\r"},
        {"x\n", true, "\nx\r\n"},
        {"plain", true, "plain"},
        {std::string("\0\xff", 2), false, std::string("\0\xff", 2)},
        {"", true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TEmulator::ReceivedText(c.in, c.appendLf), c.out) << c.in;
}

TEST(TerminalSessionOffline, DevicesWhoseSessionCannotOpenAreLeftOut) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    TEmulator emu;
    std::vector<std::string> errors;
    std::vector<std::uint32_t> reasons;
    emu.OnError = [&](void*, std::int32_t code, const std::string&) { errors.push_back(std::to_string(code)); };
    emu.OnMapChanged = [&](void*, std::uint32_t reason) { reasons.push_back(reason); };
    // version 1, agent transaction 9, two loggers "A" and "B".
    Msg map(105, "00000001 00000009 00000002 "
                 "00000020 00000005 00000001 0041 00000001 "
                 "00000012 00000006 00000001 0042 00000001");
    EXPECT_NO_THROW(emu.NetworkMapNotification(map));
    EXPECT_EQ(errors, (std::vector<std::string>{"5", "5"}));
    EXPECT_EQ(emu.Devices(), "");
    EXPECT_EQ(reasons, (std::vector<std::uint32_t>{9}));
    // A count beyond the body reads as no devices.
    Msg bad(105, "00000001 00000002 7FFFFFFF 00000020");
    EXPECT_NO_THROW(emu.NetworkMapNotification(bad));
    EXPECT_EQ(errors.size(), 2u);
}

}  // namespace
}  // namespace quorvel
