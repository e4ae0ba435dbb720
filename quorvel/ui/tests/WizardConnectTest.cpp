// The wizard's own link on the headless loop with a manual clock: a
// scripted station double answers, a recording host stands for the form.
#include "quorvel/ui/WizardConnect.h"

#include "WizardTestHost.h"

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

struct WizardScriptedStation : iWizardStation {
    std::vector<std::string> calls;
    std::map<std::string, std::int64_t> stats;
    bool searchRunning = true;
    bool known = true;  // the station tools know the station
    bool ConnectToStation(const std::string& s, bool) override {
        calls.push_back("connect " + s);
        return known;
    }
    bool DisconnectFromStation(const std::string& s) override {
        calls.push_back("disconnect " + s);
        return true;
    }
    bool FindTrellanNeighbors(const std::string& port, std::uint32_t exclude, std::uint32_t) override {
        calls.push_back("find " + port + " " + std::to_string(exclude));
        return true;
    }
    bool StopFindingTrellanNeighbors(const std::string& port, std::uint32_t delay) override {
        calls.push_back("stopfind " + port + " " + std::to_string(delay));
        return searchRunning;
    }
    bool IdentifyLoggerProtocol(const std::string& d) override {
        calls.push_back("identify " + d);
        return true;
    }
    bool StopIdentifyLoggerProtocol(const std::string& d) override {
        calls.push_back("stopidentify " + d);
        return true;
    }
    bool UpdateTableDefs(const std::string& s, std::uint32_t) override {
        calls.push_back("tables " + s);
        return true;
    }
    std::optional<std::int64_t> Statistic(const std::string&, const std::string& name) const override {
        auto it = stats.find(name);
        if (it == stats.end()) return {};
        return it->second;
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};


struct WizardLinkTest : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(0);
    HeadlessLoop loop{clock};
    ScopedMainLoop scope{loop};
    WizardScriptedStation station;
    WizardRecordingHost host;
    TTimedMessage message;
    TWizardConnect link{station, host, message};

    void SetUp() override {
        link.Station = "Weir";
        link.LoggerType = TOrvaneDevice::IntToDevType(20);  // not a packet-network logger
    }
    void Answer(std::uint32_t code) {
        link.StnToolConnected("Weir", code);
        loop.advance(1000);
    }
};

}  // namespace

TEST_F(WizardLinkTest, CommunicationDisabledRetriesOnceThenFails) {
    link.startConnect(TConnectTask::ctConnect);
    EXPECT_FALSE(host.enabled);
    Answer(6);
    EXPECT_EQ(station.count("connect Weir"), 2);  // the automatic retry
    EXPECT_TRUE(host.failures.empty());
    Answer(6);
    EXPECT_EQ(station.count("connect Weir"), 2);
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], "Unable to connect to the datalogger. Datalogger communication is disabled.");
    EXPECT_EQ(host.failurePages, host.failures);
    EXPECT_TRUE(host.enabled);
    EXPECT_FALSE(link.Connected());
}

TEST_F(WizardLinkTest, ConnectThatCannotStartFailsInsteadOfWaiting) {
    station.known = false;
    link.startConnect(TConnectTask::ctConnect);
    loop.advance(1000);
    EXPECT_FALSE(link.Connecting());
    EXPECT_TRUE(host.enabled);
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], "Unable to connect to the datalogger. Unable to communicate with the datalogger.");
}

TEST_F(WizardLinkTest, CancelIsSilentAndEndsTheLink) {
    link.startConnect(TConnectTask::ctConnect);
    message.MessageFormButtonClick(2);
    EXPECT_TRUE(host.failures.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(station.count("disconnect Weir"), 1);
    EXPECT_TRUE(host.enabled);
    Answer(1);  // a late answer changes nothing
    EXPECT_FALSE(link.Connected());
}

TEST_F(WizardLinkTest, OnLineContinuesTheTaskAfterTheMinimumTime) {
    station.stats["TableDefsState"] = 2;
    link.LoggerType = TOrvaneDevice::IntToDevType(44);  // table-based, packet network without a parent
    ASSERT_TRUE(TOrvaneDevice::IsTableBased(link.LoggerType));
    link.startConnect(TConnectTask::ctCheckClock);
    link.StnToolConnected("Weir", 1);
    EXPECT_FALSE(link.Connected());  // the message's minimum time
    loop.advance(1000);
    EXPECT_TRUE(link.Connected());
    EXPECT_EQ(host.steps, (std::vector<std::string>{"name", "checkclock"}));
    EXPECT_EQ(link.Tick(), "0:00:01");
}

TEST_F(WizardLinkTest, FailedAnswerDuringTheNeighbourSearchWaitsForIt) {
    link.LoggerType = TOrvaneDevice::IntToDevType(44);
    host.parent = "TrellanPort";
    link.startConnect(TConnectTask::ctConnect);
    EXPECT_EQ(station.count("find TrellanPort 12"), 1);
    Answer(3);
    EXPECT_EQ(station.count("stopfind TrellanPort 5000"), 1);
    EXPECT_TRUE(host.failures.empty());  // waits for the search
    link.NeighborsStopped(1, " 7, 9 ", "TrellanPort");
    loop.advance(1000);
    ASSERT_EQ(host.choosers.size(), 1u);
    EXPECT_EQ(host.choosers[0], (std::vector<std::string>{"7", "9"}));
    EXPECT_TRUE(host.failures.empty());  // addresses were offered
    // Addresses offered (close code 9998) name no reason: the lead-in alone.
    EXPECT_EQ(host.failurePages, std::vector<std::string>{"Unable to connect to the datalogger. "});
    // "Do Not Apply Address": the failure window with the last message.
    link.ChooserClosed(false, "7");
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], "Unable to connect to the datalogger. ");
    // "Apply Address": applied, then connected again.
    link.ChooserClosed(true, "9");
    EXPECT_EQ(host.applied, 9u);
    EXPECT_TRUE(link.Connecting());
}

TEST_F(WizardLinkTest, IdentificationExplainsOrRetries) {
    struct Case {
        std::uint32_t outcome, protocol, address;
        int model;
        bool retries;
        std::string text;
    };
    const Case cases[] = {
        {1, 1, 0, 0, false,
         "The attempt to communicate with Weir failed, but \r\na Classic datalogger (LX115, LX101, LX103, LX103f, "
         "LX110, LX112, or LX106) was found."},
        {2, 3, 0, 20, true, ""},
        {2, 3, 0, 7, false,
         "The attempt to communicate with Weir failed, but \r\na " + TOrvaneDevice::GetDeviceTypeName(
                                                                        TOrvaneDevice::IntToDevType(7)) +
             " was found."},
        {5, 0, 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        host.failures.clear();
        station.calls.clear();
        link.startConnect(TConnectTask::ctConnect);
        link.StnToolConnected("Weir", 3);
        ASSERT_EQ(station.count("identify Weir"), 1);
        link.IdentifyProtocolStopped("Weir", TOrvaneDevice::IntToDevType(c.model), c.address, c.protocol, c.outcome);
        if (c.retries) {
            EXPECT_EQ(station.count("connect Weir"), 2);
            EXPECT_EQ(link.autoRetryConnectCount, 1);
            message.MessageFormButtonClick(2);
            continue;
        }
        loop.advance(1000);
        EXPECT_FALSE(link.Connecting()) << c.outcome;
        if (!c.text.empty()) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0], c.text);
            EXPECT_TRUE(host.failures.empty());  // 9997: explained
            // The explanation stands in the message box; the failure page
            // has the lead-in alone.
            ASSERT_FALSE(host.failurePages.empty());
            EXPECT_EQ(host.failurePages.back(), "Unable to connect to the datalogger. ");
        } else {
            // Nothing identified: the failure as it is.
            ASSERT_EQ(host.failures.size(), 1u);
            EXPECT_EQ(host.failures[0], "Unable to connect to the datalogger. Unable to communicate with the datalogger.");
        }
    }
}

TEST_F(WizardLinkTest, LinkStopsAndMaxTimeOnline) {
    link.startConnect(TConnectTask::ctSetClock);
    link.StnToolManageCommStopped(3);
    loop.advance(1000);
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], "Failed to set the clock. The datalogger is being edited by another client");
    EXPECT_TRUE(host.failurePages.empty());
    link.StnToolManageCommStopped(6);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "The max time online has been reached for this station");
}

TEST_F(WizardLinkTest, TableDefinitionsUpdateIsRepeatedOnceThenReported) {
    link.LoggerType = TOrvaneDevice::IntToDevType(44);
    station.stats["TableDefsState"] = 1;  // out of date
    link.startConnect(TConnectTask::ctConnect);
    Answer(1);
    EXPECT_EQ(station.count("tables Weir"), 1);
    for (int i = 0; i < 3; ++i) {
        link.StnToolTablesUpdated("Weir", 4);
        loop.advance(1000);
    }
    EXPECT_EQ(station.count("tables Weir"), 2);  // one automatic repeat
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0],
              "Failed to update the table definitions. Unable to communicate with the datalogger.");
    EXPECT_TRUE(host.steps.size() == 1u);  // the station name only: no succeeded page
    EXPECT_TRUE(host.enabled);

    // Asked for by the user: one update, its failure shown.
    host.messages.clear();
    link.connectTask = TConnectTask::ctUpdateTableDefs;
    link.UpdateTableDefs();
    link.StnToolTablesUpdated("Weir", 5);
    loop.advance(1000);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Datalogger communication is disabled."});
}

// The station tools' errors are shown; all but codes 0, 2 and 7 end the
// link first.
TEST_F(WizardLinkTest, StationToolsErrorsAreShownAndMostEndTheLink) {
    link.startConnect(TConnectTask::ctConnect);
    Answer(1);
    ASSERT_TRUE(link.Connected());
    for (const std::uint32_t kept : {0u, 2u, 7u}) {
        link.StnToolError(kept, "kept " + std::to_string(kept));
        EXPECT_TRUE(link.Connected()) << kept;
        EXPECT_EQ(host.messages.back(), "kept " + std::to_string(kept));
    }
    link.StnToolError(5, "File Open Error");
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(host.messages.back(), "File Open Error");
}

TEST_F(WizardLinkTest, LineStateErrorDropsTheLink) {
    link.startConnect(TConnectTask::ctConnect);
    Answer(1);
    ASSERT_TRUE(link.Connected());
    station.stats["Line State"] = 3;
    link.StatisticsChanged("Weir");
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(host.messages.back(), "A communication error has occurred with the datalogger.");
    EXPECT_EQ(TWizardConnect::SplitAddresses(""), std::vector<std::string>{});
}

}  // namespace quorvel
