// The communication-failure model against the stand-in server: the walk up
// a station's connection path, the warning and failure lines, and handing
// the station to Quindle by the local IPC or by starting it.
#include "CommFailedSupport.h"
#include "IPCTestSupport.h"
#include "NetmapRig.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/netmap/CommFailedForm.h"
#include "quorvel/netmap/QelSocketIPCServer.h"

#include "qel/platform/desktop.h"
#include "qel/platform/mirex_standin_logs.h"

#include <signal.h>

#include <chrono>
#include <thread>


using namespace netmaptest;

namespace {

using commfailedtest::kWorld;

struct FailRig : Rig {
    ipctest::MapNames names{"commfailed"};
    TCommFailedModel model{names.global, names.local};
    std::vector<std::pair<std::string, TCommFailedLine>> lines;
    int closed = 0;
    FailRig() : Rig(false, kWorld) {
        TFormatSettings f;
        f.ShortDateFormat = "yyyy-mm-dd";
        SetFormatSettings(f);
        model.OnAddLine = [this](const std::string& t, TCommFailedLine k) { lines.emplace_back(t, k); };
        model.OnClearMessages = [this] { lines.clear(); };
        model.OnClose = [this] { ++closed; };
        model.ProgramFolder = work.string();
        model.SetServerConn(&conn);
        Connect();
        EXPECT_TRUE(Until([&] { return model.NetMapReady && model.LogMonReady; }));
        Settle();
        (void)qel::mirex::take_link_wf_requests(stand());
        lines.clear();
    }
    fs::path DummyQuindle() { return commfailedtest::DummyQuindle(work); }
};

}  // namespace

TEST(CommFailed, WalksThePathAndShowsWarningsThenFailures) {
    FailRig r;
    r.model.SetCurrStation("Log");
    r.model.FormShow();
    ASSERT_TRUE(r.Until([&] { return r.lines.size() == 4; }));
    EXPECT_EQ(qel::mirex::take_link_wf_requests(r.stand()), (std::vector<std::string>{"Log", "Radio", "Com1"}));
    EXPECT_EQ(r.lines[0].second, TCommFailedLine::Warning);
    EXPECT_EQ(r.lines[0].first.rfind("Warning: ", 0), 0u);
    EXPECT_NE(r.lines[0].first.find(":09.123"), std::string::npos) << r.lines[0].first;
    EXPECT_EQ(r.lines[1], std::make_pair(std::string("   Slow answer from the radio"), TCommFailedLine::Message));
    EXPECT_EQ(r.lines[2].second, TCommFailedLine::Failure);
    EXPECT_EQ(r.lines[2].first.rfind("Failure: ", 0), 0u);
    EXPECT_EQ(r.lines[3], std::make_pair(std::string("   No answer from the logger"), TCommFailedLine::Message));

    // A station the map does not hold gets one request, for itself.
    r.model.SetCurrStation("Elsewhere");
    r.model.FormShow();
    EXPECT_TRUE(r.lines.empty());
    r.Settle();
    EXPECT_EQ(qel::mirex::take_link_wf_requests(r.stand()), std::vector<std::string>{});
    EXPECT_FALSE(r.model.LogMonitor.GetWarningFaultMessages("Elsewhere"));
}

TEST(CommFailed, StartsQuindleWithTheStationAsOneArgument) {
    FailRig r;
    auto out = r.DummyQuindle();
    for (const char* station : {"Log", "North Field 2; rm -rf x"}) {
        fs::remove(out);
        r.model.SetCurrStation(station);
        int pid = r.model.QuindleButtonClick();
        ASSERT_GT(pid, 0);
        // Nobody here waits for it: once it has ended it is gone, no zombie
        // is left behind.
        bool gone = false;
        for (int i = 0; i < 500 && !gone; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gone = ::kill(pid, 0) != 0;
        }
        EXPECT_TRUE(gone);
        std::ifstream in(out);
        std::string n, arg;
        std::getline(in, n);
        std::getline(in, arg);
        EXPECT_EQ(n, "1");
        EXPECT_EQ(arg, std::string("/device=") + station);
    }
    EXPECT_EQ(r.closed, 2);
}

TEST(CommFailed, RegisteredQuindleIsReachedByTheLocalIPC) {
    FailRig r;
    auto out = r.DummyQuindle();
    TQelSocketIPCServer server(r.names.global, r.names.local);
    bool portSet = false;
    server.OnPortSet = [&] { portSet = true; };
    server.setPort(0);
    server.setActive(true);
    ASSERT_TRUE(r.Until([&] { return portSet; }));

    TQelSocketIPCClient quindle(r.names.global, r.names.local);
    quindle.ClientName = "Quindle";
    std::string payload;
    int restored = 0;
    quindle.OnForwardedMsg = [&](const std::string&, TQelMsg* msg) {
        const std::uint32_t kind = msg->readUInt4(true);
        payload = std::to_string(kind) + " " + msg->readAsciiString();
    };
    quindle.OnRestore = [&](bool& ok) { ++restored, ok = true; };
    quindle.setActive(true);
    ASSERT_TRUE(r.Until([&] { return quindle.Registered(); }));

    ::setenv("ToolbarPort", std::to_string(server.Port()).c_str(), 1);
    r.model.SetShowQuindle(true);
    r.stand().announce_map(5);  // the log monitor's next map activates the IPC client
    ASSERT_TRUE(r.Until([&] {
        const auto& c = r.model.ClientSocket.RegisteredClients();
        return std::find(c.begin(), c.end(), "Quindle") != c.end();
    }));
    ::unsetenv("ToolbarPort");
    r.model.SetCurrStation("North Field");
    EXPECT_EQ(r.model.QuindleButtonClick(), 0);
    ASSERT_TRUE(r.Until([&] { return !payload.empty() && restored == 1; }));
    EXPECT_EQ(payload, "1 North Field");
    EXPECT_EQ(r.closed, 1);
    r.Settle(200);
    EXPECT_FALSE(fs::exists(out));
}
