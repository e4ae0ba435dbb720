// The link states on the headless loop with a manual clock: a scripted link
// double answers connect requests, and a recording host stands for the
// window.
#include "quorvel/ui/ConnectionStates.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {
using qel::platform::HeadlessLoop;
using qel::platform::ManualClock;
using qel::platform::ScopedMainLoop;

namespace {

struct ScriptedLink : iLoggerLink {
    bool mapReceived = true;
    bool acceptConnect = true;
    std::vector<std::string> calls;
    std::map<std::string, std::int64_t> stats;
    bool NetworkMapReceived() const override { return mapReceived; }
    bool ConnectToStation(const std::string& s, bool verify) override {
        calls.push_back("connect " + s + (verify ? " verify" : ""));
        return acceptConnect;
    }
    bool DisconnectFromStation(const std::string& s) override {
        calls.push_back("disconnect " + s);
        return true;
    }
    bool UpdateTableDefs(const std::string& s, std::uint32_t action) override {
        calls.push_back("tables " + s + " " + std::to_string(action));
        return true;
    }
    std::optional<std::int64_t> Statistic(const std::string&, const std::string& name) const override {
        auto it = stats.find(name);
        if (it == stats.end()) return {};
        return it->second;
    }
    void MonitorStatistics(const std::string&) override {}
    void StopMonitoring(const std::string&) override {}
    int count(const std::string& prefix) const {
        int n = 0;
        for (auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

struct RecordingHost : iConnectionHost {
    std::vector<std::string> failures, messages;
    std::vector<TConnectionState> states;
    bool enabled = true, collecting = false, wizard = false;
    int pagesShown = -1, statusRepaints = 0, collectChanges = 0, monitorStarts = 0;
    std::uint32_t programResponse = 0;
    void CollectStateChanged() override { ++collectChanges; }
    void InitializeMonitor() override { ++monitorStarts; }
    void EnableMainWindow(bool e) override { enabled = e; }
    void ShowCommFailed(const std::string& text, const std::string&) override { failures.push_back(text); }
    void CloseCommFailed() override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void StateChanged(TConnectionState, TConnectionState now) override { states.push_back(now); }
    void ShowPage(int index) override { pagesShown = index; }
    void StatusBarChanged() override { ++statusRepaints; }
    bool Collecting() const override { return collecting; }
    bool WizardShowing() const override { return wizard; }
    std::uint32_t ProgramResponseCode() const override { return programResponse; }
};

struct StatesTest : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(0);
    HeadlessLoop loop{clock};
    ScopedMainLoop scope{loop};
    ScriptedLink link;
    RecordingHost host;
    TTimedMessage wait;
    int waitViews = 0;
    TConnectionStates states{link, host, wait};

    struct View : iTimedMessageView {
        int* alive;
        explicit View(int* a) : alive(a) { ++*alive; }
        ~View() override { --*alive; }
        void SetText(const std::string&) override {}
        bool IsShown() const override { return true; }
    };

    void SetUp() override {
        wait.CreateView = [this](TTimedMessage&, const std::string&) { return std::make_unique<View>(&waitViews); };
        states.CurrLgrName = "Weir";
    }
    // The station tools answer the connect request.
    void Answer(std::uint32_t code) {
        states.StnToolConnected("Weir", code);
        loop.advance(1000);
    }
};

TEST_F(StatesTest, CancelOnTheWaitMessageEndsDisconnectedWithoutFailureWindow) {
    states.ConnectCurrentLogger(true);
    EXPECT_EQ(states.ConnState(), TConnectionState::csConnecting);
    EXPECT_EQ(waitViews, 1);
    EXPECT_FALSE(host.enabled);
    wait.MessageFormButtonClick(2);  // the Cancel button
    EXPECT_EQ(states.ConnState(), TConnectionState::csDisconnected);
    EXPECT_EQ(waitViews, 0);
    EXPECT_TRUE(host.failures.empty());
    EXPECT_TRUE(host.enabled);
    // The late answer of the cancelled request changes nothing.
    Answer(1);
    EXPECT_EQ(states.ConnState(), TConnectionState::csDisconnected);
}

TEST_F(StatesTest, TheWaitMessageStaysItsMinimumTimeBeforeTheOutcomeCounts) {
    states.ConnectCurrentLogger(true);
    loop.advance(200);
    states.StnToolConnected("Weir", 1);
    EXPECT_EQ(states.ConnState(), TConnectionState::csConnecting);
    loop.advance(799);
    EXPECT_EQ(states.ConnState(), TConnectionState::csConnecting);
    loop.advance(1);
    EXPECT_EQ(states.ConnState(), TConnectionState::csConnected);
    EXPECT_EQ(waitViews, 0);
}

TEST_F(StatesTest, OutcomeThreeFailsAtOnceWhenConnectingAndRetriesFiveTimesWhenReconnecting) {
    states.ConnectCurrentLogger(true);
    Answer(3);
    EXPECT_EQ(states.ConnState(), TConnectionState::csDisconnected);
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], "Failed to connect to Weir.\r\nUnable to communicate with the datalogger.");

    host.failures.clear();
    states.ConnectCurrentLogger(false);
    states.StnToolConnected("Weir", 1);
    ASSERT_EQ(states.ConnState(), TConnectionState::csConnected);
    // The line drops: a silent relink, failing with 3 each time.
    link.stats["Line State"] = 3;
    states.StatisticToolsStatistic("Weir");
    EXPECT_EQ(states.ConnState(), TConnectionState::csReconnecting);
    EXPECT_EQ(states.reconnectCount, 1);
    for (int attempt = 2; attempt <= 5; ++attempt) {
        states.StnToolConnected("Weir", 3);
        EXPECT_EQ(states.ConnState(), TConnectionState::csReconnecting);
        EXPECT_EQ(states.reconnectCount, attempt);
        EXPECT_EQ(states.StatusLook().text, "Reconnecting - attempt: " + std::to_string(attempt));
        EXPECT_TRUE(host.failures.empty());
    }
    states.StnToolConnected("Weir", 3);
    EXPECT_EQ(states.ConnState(), TConnectionState::csDisconnected);
    EXPECT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(states.reconnectCount, 0);
    EXPECT_EQ(link.count("connect Weir"), 7);  // first, second and five relinks
}

TEST_F(StatesTest, OutcomeTexts) {
    struct Case {
        std::uint32_t code;
        const char* reason;
    } cases[] = {
        {3, "\r\nUnable to communicate with the datalogger."},
        {1005, "\r\nUnable to communicate with the datalogger."},
        {4, "\r\nThe datalogger security code is not valid."},
        {6, "\r\nCommunication is disabled for the datalogger."},
        {1004, "\r\nCommunication is disabled for the datalogger."},
        {7, "\r\nThe connect request was stopped."},
        {8, "\r\nQuorvel is busy with the datalogger."},
        {1003, "\r\nThe device is being altered by another client."},
        {42, ""},
    };
    for (const auto& c : cases) {
        host.failures.clear();
        states.ConnectCurrentLogger(true);
        Answer(c.code);
        EXPECT_EQ(states.ConnState(), TConnectionState::csDisconnected) << c.code;
        ASSERT_EQ(host.failures.size(), 1u) << c.code;
        EXPECT_EQ(host.failures[0], std::string("Failed to connect to Weir.") + c.reason) << c.code;
    }
}

TEST_F(StatesTest, ARefusedConnectRequestFailsInsteadOfWaitingForever) {
    link.acceptConnect = false;
    states.ConnectCurrentLogger(false);
    EXPECT_EQ(states.ConnState(), TConnectionState::csDisconnected);
    EXPECT_EQ(host.failures.size(), 1u);
}

TEST_F(StatesTest, TableBasedLoggerWithStaleDefinitionsUpdatesThemFirst) {
    states.CurrLgrTableBased = true;
    for (std::uint32_t answer : {1u, 2u, 4u}) {
        link.stats["Table Defs State"] = 3;
        link.calls.clear();
        host.failures.clear();
        states.ConnectCurrentLogger(true);
        Answer(1);
        EXPECT_EQ(states.ConnState(), TConnectionState::csConnecting) << answer;
        EXPECT_EQ(link.count("tables Weir 2"), 1) << answer;
        EXPECT_EQ(waitViews, 1) << answer;
        states.StnToolTablesUpdated("Weir", answer);
        loop.advance(1000);
        EXPECT_EQ(waitViews, 0);
        if (answer <= 2) {
            EXPECT_EQ(states.ConnState(), TConnectionState::csConnected) << answer;
            states.userDisconnect();
        } else {
            EXPECT_EQ(states.ConnState(), TConnectionState::csDisconnected);
            ASSERT_EQ(host.failures.size(), 1u);
            EXPECT_EQ(host.failures[0],
                      "Failed to Update Table Definitions.\r\nA communication failure has occurred with the datalogger.");
        }
    }
    // Usable definitions: connected straight away.
    link.stats["Table Defs State"] = 2;
    states.ConnectCurrentLogger(false);
    states.StnToolConnected("Weir", 1);
    EXPECT_EQ(states.ConnState(), TConnectionState::csConnected);
}

TEST_F(StatesTest, LinkEndedByTheServer) {
    struct Case {
        std::uint32_t code;
        const char* failure;  // nullptr: no failure window
        bool linkEnds;
    } cases[] = {
        {2, "Invalid transaction number specified", true},
        {3, "The device is being altered by another client.", true},
        {4, "Communication is disabled for the datalogger.", true},
        {5, "The device is not reachable.\r\nCheck to see if the trellan ID is correct.", true},
        {6, nullptr, true},
        {9, nullptr, false},
    };
    for (const auto& c : cases) {
        host.failures.clear();
        host.messages.clear();
        states.ConnectCurrentLogger(false);
        states.StnToolConnected("Weir", 1);
        ASSERT_EQ(states.ConnState(), TConnectionState::csConnected);
        states.StnToolManageCommStopped(c.code);
        EXPECT_EQ(states.ConnState() == TConnectionState::csDisconnected, c.linkEnds) << c.code;
        if (c.failure) {
            ASSERT_EQ(host.failures.size(), 1u) << c.code;
            EXPECT_EQ(host.failures[0], c.failure);
        } else {
            EXPECT_TRUE(host.failures.empty()) << c.code;
        }
        if (c.code == 6) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0], "The max time online has been reached for this station");
        }
        states.userDisconnect();
    }
}

TEST_F(StatesTest, ConnectionTimeCountsOnTheClock) {
    states.ConnectCurrentLogger(false);
    states.StnToolConnected("Weir", 1);
    ASSERT_EQ(states.ConnState(), TConnectionState::csConnected);
    loop.advance(3725 * 1000);
    EXPECT_EQ(states.ConnectTime, 3725u);
    EXPECT_EQ(states.StatusLook().text, "Connection Time 1:02:05");
    EXPECT_EQ(states.StatusLook().colour, 0x00FF00u);
    states.userDisconnect();
    EXPECT_EQ(states.StatusLook().text, "Disconnected");
    loop.advance(5000);
    EXPECT_EQ(states.ConnectTimeText, "Connection Time 0:00:00");
    EXPECT_EQ(FormatElapsed(100 * 3600 + 59), "100:00:59");
}

TEST_F(StatesTest, AltCIsIgnoredWhileTheWizardShowsAndPagesStayDuringACollection) {
    host.wizard = true;
    EXPECT_FALSE(states.ShortCut(true, 'C', true));
    EXPECT_EQ(states.ConnState(), TConnectionState::csDisconnected);
    host.wizard = false;
    EXPECT_FALSE(states.ShortCut(false, 'C', true));
    EXPECT_TRUE(states.ShortCut(true, 'c', true));
    EXPECT_EQ(states.ConnState(), TConnectionState::csConnecting);
    Answer(1);
    ASSERT_EQ(states.ConnState(), TConnectionState::csConnected);
    EXPECT_TRUE(states.PageChanging());
    host.collecting = true;
    EXPECT_FALSE(states.PageChanging());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "You must stop data collection before changing to a different tab");
    const auto tabs = states.TabsEnabled();
    EXPECT_FALSE(tabs.setup);
    EXPECT_FALSE(tabs.monitor);
    EXPECT_TRUE(tabs.collect);
}

TEST_F(StatesTest, ClickingTheCollectTabWhileDisconnectedConnectsThenShowsIt) {
    states.TabMouseDown(2);
    EXPECT_EQ(states.ConnState(), TConnectionState::csConnecting);
    Answer(1);
    EXPECT_EQ(states.ConnState(), TConnectionState::csConnected);
    EXPECT_EQ(host.pagesShown, 2);
    EXPECT_EQ(states.jumpToPage, -1);
}

TEST_F(StatesTest, CollectEventsHoldTheLinkCommandsWithoutAStateChange) {
    states.ConnectCurrentLogger(true);
    Answer(1);
    ASSERT_EQ(states.ConnState(), TConnectionState::csConnected);
    const auto statesSeen = host.states.size();
    // Monitoring (or a collection) started and ended: the commands follow,
    // the link state is not reported again.
    states.CollectEvent("Weir", 1);
    EXPECT_TRUE(states.CollectBusy());
    EXPECT_EQ(host.collectChanges, 1);
    states.CollectEvent("Weir", 2);
    EXPECT_FALSE(states.CollectBusy());
    EXPECT_EQ(host.collectChanges, 2);
    EXPECT_EQ(host.states.size(), statesSeen);
    // A link that ends while busy leaves nothing held for the next one.
    states.CollectEvent("Weir", 1);
    states.userDisconnect();
    EXPECT_FALSE(states.CollectBusy());
}

TEST_F(StatesTest, TheMonitorTabStartsOnItsFirstShowingSinceTheLastConnection) {
    states.ConnectCurrentLogger(true);
    Answer(1);
    // The line is being re-established when the tab is shown.
    states.ConnectCurrentLogger(false);
    ASSERT_EQ(states.ConnState(), TConnectionState::csReconnecting);
    states.ShowPage(1);
    EXPECT_EQ(host.monitorStarts, 1);
    states.ShowPage(0);
    states.ShowPage(1);
    EXPECT_EQ(host.monitorStarts, 1);
    // A new connection starts it again on its first showing.
    Answer(1);
    ASSERT_EQ(states.ConnState(), TConnectionState::csConnected);
    states.ShowPage(1);
    EXPECT_EQ(host.monitorStarts, 2);
}

}  // namespace

}  // namespace quorvel
