// The wizard's own link through the real station tools against the hosted
// stand-in, whose connects answer a script (mirex_standin_wizard.h): the
// automatic retry, the failure window's texts, the protocol identification
// that explains a failure, and an answer held on the server's clock.
#include "NetmapRig.h"
#include "WizardTestHost.h"
#include "WizardWorld.h"

#include "qel/platform/mirex_standin_stations.h"
#include "qel/platform/mirex_standin_wizard.h"
#include "quorvel/collect/StatisticTools.h"
#include "quorvel/netmap/StationTools.h"
#include "quorvel/netmap/TrellanTool.h"

namespace {

using qel::mirex::ScriptedConnect;
using quorvel::TConnectTask;

struct WizardStandInLink : ::testing::Test {
    netmaptest::Rig rig{false, quorvel::wizardtest::kWizardWorld};
    quorvel::TStationTools stations;
    quorvel::TTrellanTool trellan;
    quorvel::TStatisticTools statistics;
    quorvel::TWizardStationLink station{stations, trellan, statistics};
    quorvel::WizardRecordingHost host;
    quorvel::TTimedMessage message;
    quorvel::TWizardConnect link{station, host, message};

    void SetUp() override {
        stations.SetServerConnection(&rig.conn);
        trellan.SetServerConnection(&rig.conn);
        statistics.SetServerConnection(&rig.conn);
        station.Bind(link);
        rig.Connect();
        link.Station = "Weir";
        link.LoggerType = quorvel::TOrvaneDevice::IntToDevType(18);
    }
    void TearDown() override {
        link.EndLink();
        station.Unbind();
    }
    // Until the connect's message has closed (connected or failed).
    bool Settled() {
        return rig.Until([&] { return !link.Connecting() && host.enabled; }, 10000);
    }
};

}  // namespace

TEST_F(WizardStandInLink, ScriptedAnswersEndAsTheLinkRules) {
    struct Case {
        std::vector<ScriptedConnect> script;
        bool connected;
        std::string failure;  // the failure window's text; empty: none
    };
    const Case cases[] = {
        {{{6}, {1}}, true, ""},  // one automatic retry
        {{{6}, {6}}, false, "Unable to connect to the datalogger. Datalogger communication is disabled."},
        {{{1004}, {1}}, true, ""},
        {{{1003}}, false, "Unable to connect to the datalogger. The datalogger is being edited by another client"},
        {{{1005}}, false, "Unable to connect to the datalogger. The datalogger is not reachable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        host.failures.clear();
        ASSERT_TRUE(qel::mirex::script_connects(rig.stand(), "Weir", c.script));
        link.startConnect(TConnectTask::ctConnect);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(link.Connected(), c.connected);
        EXPECT_EQ(qel::mirex::scripted_connects_left(rig.stand(), "Weir"), 0u);
        if (c.failure.empty())
            EXPECT_TRUE(host.failures.empty()) << host.failures.front();
        else
            EXPECT_EQ(host.failures, std::vector<std::string>{c.failure});
        link.EndLink();
        ASSERT_TRUE(rig.Until([&] { return qel::mirex::comm_resource_holds(rig.stand(), "Weir") == 0; }, 5000));
    }
}

TEST_F(WizardStandInLink, IdentificationExplainsAFailedAnswer) {
    ASSERT_TRUE(qel::mirex::set_protocol_answer(rig.stand(), "Weir", 2, 3, 7, 0));
    ASSERT_TRUE(qel::mirex::script_connects(rig.stand(), "Weir", {{3}}));
    link.startConnect(TConnectTask::ctConnect);
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(link.Connected());
    const std::string model = quorvel::TOrvaneDevice::GetDeviceTypeName(quorvel::TOrvaneDevice::IntToDevType(7));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "The attempt to communicate with Weir failed, but \r\na " + model + " was found.");
    EXPECT_TRUE(host.failures.empty());  // explained: no failure window
    // The failure page has the lead-in alone: the explanation stands in the
    // message box.
    EXPECT_EQ(host.failurePages, std::vector<std::string>{"Unable to connect to the datalogger. "});
}

TEST_F(WizardStandInLink, AnswerHeldOnTheServerClock) {
    ASSERT_TRUE(qel::mirex::script_connects(rig.stand(), "Weir", {{1, 60000}}));
    link.startConnect(TConnectTask::ctConnect);
    rig.Settle(300);
    EXPECT_TRUE(link.Connecting());
    rig.stand().advance_clock(60000);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(link.Connected());
    EXPECT_EQ(qel::mirex::comm_resource_holds(rig.stand(), "Weir"), 1u);
}
