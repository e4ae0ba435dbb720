// The wizard's server session against the hosted stand-in, without a
// window: the link comes up with the clocks, a program waits for the link
// and is sent, one the logger refuses ends the link with its reason, and a
// lost server connection is reported once.
#include "NetmapRig.h"
#include "WizardTestHost.h"
#include "WizardWorld.h"

#include "qel/platform/mirex_standin_stations.h"
#include "quorvel/ui/SetupWizard.h"
#include "quorvel/ui/WizardSession.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

using quorvel::TConnectTask;
using quorvel::TWizardSession;

// The window's part in a send: it starts its progress and sends the file
// waiting for the link.
struct SendingHost : quorvel::WizardRecordingHost {
    TWizardSession* session = nullptr;
    int sends = 0;
    void SendWaitingProgram() override {
        ++sends;
        session->SendWaitingProgram();
    }
};

struct WizardSessionRun : ::testing::Test {
    netmaptest::Rig rig{false, quorvel::wizardtest::kWizardWorld};
    SendingHost host;
    TWizardSession session{rig.conn, host};
    std::vector<std::pair<std::int64_t, std::int64_t>> clocks;
    int sendEnded = 0, lost = 0;

    void SetUp() override {
        host.session = &session;
        session.OnClockTimes = [this](std::int64_t lgr, std::int64_t svr) { clocks.emplace_back(lgr, svr); };
        session.OnSendEnded = [this] { ++sendEnded; };
        session.OnConnectionLost = [this] { ++lost; };
        rig.Connect();
        rig.Settle(500);  // the station tools learn the map
        session.SetStation("Weir", quorvel::TOrvaneDevice::IntToDevType(18));
    }
    void TearDown() override { session.Reset(); }
    bool LinkUp() {
        session.Link().startConnect(TConnectTask::ctConnect);
        return rig.Until([&] { return session.Connected() && host.enabled && !session.Link().Connecting(); }, 15000);
    }
    std::string WriteProgram() {
        const std::string file = rig.work.string() + "/weir.dld";
        std::ofstream(file) << "BeginProg\nEndProg\n";
        return file;
    }
};

}  // namespace

TEST_F(WizardSessionRun, ClockIsReadWhileTheLinkIsUp) {
    ASSERT_TRUE(LinkUp());
    // The link's first answer carries the clocks.
    ASSERT_TRUE(rig.Until([&] { return !clocks.empty(); }, 10000));
    EXPECT_FALSE(session.Link().CheckingClock);
    // The server's clock: nanoseconds since 1990, within a minute of now.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() -
        631152000LL * 1000000000;
    EXPECT_LT(std::llabs(clocks[0].second - now), std::int64_t(60) * 1000000000);
    // A check is outstanding until its answer.
    session.CheckClock();
    EXPECT_TRUE(session.Link().CheckingClock);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(WizardSessionRun, ProgramWaitsForTheLinkThenGoes) {
    const std::string file = WriteProgram();
    session.SendProgram(file);  // the link is down: a connect for the send
    EXPECT_TRUE(session.SendingProgram());
    EXPECT_EQ(session.ProgramToSend(), file);
    ASSERT_TRUE(rig.Until([&] { return !host.messages.empty(); }, 15000));
    EXPECT_EQ(host.sends, 1);
    EXPECT_EQ(host.messages.back().rfind("The program was successfully sent to the datalogger.", 0), 0u)
        << host.messages.back();
    EXPECT_EQ(sendEnded, 1);
    EXPECT_FALSE(session.SendingProgram());
    EXPECT_TRUE(session.ProgramToSend().empty());
    EXPECT_TRUE(host.enabled);
    auto program = qel::mirex::station_program(rig.stand(), "Weir");
    ASSERT_TRUE(program);
    EXPECT_NE(program->name.find("weir.dld"), std::string::npos);
    EXPECT_TRUE(rig.Until([&] { return session.CurrentProgram().find("weir.dld") != std::string::npos; }, 5000));
}

TEST_F(WizardSessionRun, RefusedSendEndsTheLinkWithItsReason) {
    ASSERT_TRUE(LinkUp());
    ASSERT_TRUE(qel::mirex::set_program_send_outcome(rig.stand(), "Weir", 6));
    session.SendProgram(WriteProgram());
    ASSERT_TRUE(rig.Until([&] { return !host.messages.empty(); }, 15000));
    EXPECT_EQ(host.messages.back(), "Unable to send the program.\r\nDatalogger communication is disabled.");
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(session.SendingProgram());
    EXPECT_EQ(sendEnded, 1);
}

TEST_F(WizardSessionRun, LostServerConnectionIsReportedWhileActive) {
    session.Active = true;
    rig.conn.Disconnect();
    ASSERT_TRUE(rig.Until([&] { return lost == 1; }, 5000));
    rig.Settle(100);
    EXPECT_EQ(lost, 1);
}

// A logger being edited has its statistics watched: the table definitions'
// state is known (page 20's warning follows each update), and a failed
// line while the link is up ends the link with the communication error.
TEST_F(WizardSessionRun, EditedLoggersStatisticsAreWatched) {
    int updates = 0;
    session.OnStatistics = [&] { ++updates; };
    ASSERT_TRUE(rig.stand().set_statistic("Weir", "TableDefsState", 2));
    session.WatchStatistics("Weir");
    ASSERT_TRUE(rig.Until([&] { return session.Statistic("TableDefsState") == std::int64_t(2); }, 10000));
    EXPECT_GT(updates, 0);
    ASSERT_TRUE(LinkUp());
    host.messages.clear();
    ASSERT_TRUE(rig.stand().set_statistic("Weir", "Line State", 3));
    ASSERT_TRUE(rig.Until([&] { return !session.Connected(); }, 10000));
    EXPECT_EQ(host.messages, std::vector<std::string>{"A communication error has occurred with the datalogger."});
    // Reset stops the watch: later updates reach nobody.
    session.Reset();
    const int seen = updates;
    ASSERT_TRUE(rig.stand().set_statistic("Weir", "TableDefsState", 4));
    rig.Settle(300);
    EXPECT_EQ(updates, seen);
}
