// The hosted server end to end: start, enable and stop it on its thread,
// connect in-process, log on, and let client components clone the session.
#include "quorvel/client/MirexServer.h"
#include "quorvel/client/QelClientBase.h"
#include "quorvel/client/QelDLLConnection.h"
#include "quorvel/client/ServerConnection.h"
#include "quorvel/client/TextLookup.h"

#include "HostedStandIn.h"

#include "../src/core/CoreTrace.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

std::string libPath() { return quorveltest::StandInLibrary(); }

struct HostFixture : ::testing::Test {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    fs::path work = fs::temp_directory_path() / ("qcore-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override { fs::create_directories(work); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(work, ec);
    }

    // Starts the hosted server paused and enables it.
    void startServer(TMirexServer& host) {
        ASSERT_EQ(quorveltest::StartHostedStandIn(loop, host, work.string()), "");
    }

    void stopServer(TMirexServer& host) { quorveltest::StopHostedStandIn(loop, host); }
};

struct Client : TQelClientBase {
    std::vector<std::string> seen;
    void LogOnAck(std::uint32_t t, bool s, bool) override { seen.push_back("logon " + std::to_string(s)); }
    void SettingsNotification(TQelMsg*) override { seen.push_back("settings"); }
};

}  // namespace

TEST_F(HostFixture, StartsPausedEnablesAndStopsWithEventsOnTheMainThread) {
    TMirexServer host;
    startServer(host);
    EXPECT_TRUE(host.ServerRunning());
    EXPECT_FALSE(host.version().empty());

    // A second paused start while running reports false.
    bool done = false, again = true;
    host.OnStartServerPaused = [&](bool r, const std::string&) { done = true, again = r; };
    host.StartServerPaused();
    ASSERT_TRUE(loop.run_until([&] { return done; }));
    EXPECT_FALSE(again);

    bool stoppedOnMain = false, stopResult = false, stopEvent = false;
    host.SetOnServerStopped([&](void*) { stoppedOnMain = loop.on_main_thread(); });
    host.OnStopServer = [&](bool r) { stopEvent = loop.on_main_thread(), stopResult = r; };
    EXPECT_FALSE(host.StopServer());  // the outcome comes as an event
    ASSERT_TRUE(loop.run_until([&] { return stopEvent && stoppedOnMain; }));
    EXPECT_TRUE(stopResult);
    EXPECT_FALSE(host.ServerRunning());
}

TEST_F(HostFixture, MissingLibraryReportsAFailedStart) {
    TMirexServer host;
    host.SetDLLFilename((work / "no-such-library.so").string());
    bool done = false, ok = true;
    std::string error = "x";
    host.OnStartServerPaused = [&](bool r, const std::string& e) { done = true, ok = r, error = e; };
    host.StartServerPaused();
    ASSERT_TRUE(loop.run_until([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "");
}

// A hosted server whose state file cannot be applied does not start, and
// its start error names the file, the place in it and the value, whole
// however long the work folder's path: the text the main window shows.
TEST_F(HostFixture, AStateFileThatCannotBeAppliedIsTheStartError) {
    const fs::path deep = work / std::string(150, 'w');
    fs::create_directories(deep);
    const fs::path state = deep / "mirex-state.json";
    { std::ofstream(state) << R"({"settings": {"1": "yes"}})"; }
    TMirexServer host;
    const std::string said = quorveltest::StartHostedStandIn(loop, host, deep.string());
    EXPECT_NE(said.find("did not start: " + state.string() + ": at /settings/1 (value \"yes\"): "), std::string::npos)
        << said;
    EXPECT_NE(said.find("--reset-state"), std::string::npos) << said;
    EXPECT_FALSE(host.ServerRunning());
}

TEST_F(HostFixture, InProcessTransportWithoutLibraryReportsOpenFailed) {
    TServerConnection conn;
    conn.SetUseLoopbackConnection(true);
    conn.SetDLLFilename((work / "none.so").string());
    std::vector<std::uint32_t> failed;
    conn.OnConnectionFailed = [&](void*, std::uint32_t code, const std::string& text) {
        failed.push_back(code);
        EXPECT_EQ(text, "Failed to connect to server DLL.");
    };
    conn.Connect();
    loop.run_until([&] { return !failed.empty(); }, 2000);
    EXPECT_EQ(failed, std::vector<std::uint32_t>{1});
}

struct LogonCase {
    const char* version;
    const char* password;
    bool ok;
    std::uint32_t logonType;  // what the client sent
};

TEST_F(HostFixture, LogsOnWithTheLogonTheVersionCallsFor) {
    const std::vector<LogonCase> cases = {
        {"1.3.13.1", "secret", true, 927},
        {"1.3.13.0", "secret", true, 124},
        {"1.3.14.2", "wrong", false, 927},
        {"1.3.12.0", "wrong", false, 124},
    };
    TMirexServer host;
    startServer(host);
    auto& server = qel::mirex::library_server();
    server.add_account("field", "secret");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        server.set_version(c.version);
        // The challenge logon is only checked with security on; the plain
        // one only without a challenge on offer.
        server.set_security(true);
        TServerConnection conn;
        conn.SetUseLoopbackConnection(true);
        conn.SetDLLFilename(libPath());
        conn.SetUsername(u"field");
        conn.SetPassword(std::u16string(c.password, c.password + std::strlen(c.password)));
        std::vector<std::string> events;
        conn.OnConnected = [&](void*) { events.push_back("connected"); };
        conn.OnConnectionFailed = [&](void*, std::uint32_t code, const std::string& text) {
            events.push_back("failed " + std::to_string(code) + " " + text);
        };
        conn.OnConnectionClosed = [&](void*, std::uint32_t code, const std::string& text) {
            events.push_back("closed " + std::to_string(code) + " " + text);
        };
        conn.Connect();
        loop.run_until([&] { return events.size() >= (c.ok ? 1u : 2u); }, 5000);
        EXPECT_EQ(conn.ServerVersionString(), std::u16string(c.version, c.version + std::strlen(c.version)));
        if (c.ok) {
            ASSERT_EQ(events, std::vector<std::string>{"connected"});
            EXPECT_TRUE(conn.Connected());
        } else {
            ASSERT_EQ(events, (std::vector<std::string>{"failed 10 Logon Failed",
                                                        "closed 9 Manually disconnected"}));
            EXPECT_FALSE(conn.Connected());
        }
        conn.Disconnect();
        loop.run_until([] { return false; }, 50);
    }
    server.set_security(false);
    stopServer(host);
}

TEST_F(HostFixture, TwoClientsCloneTheServerSessionAndTalkOnTheirClones) {
    TMirexServer host;
    startServer(host);
    TServerConnection conn;
    conn.SetUseLoopbackConnection(true);
    conn.SetDLLFilename(libPath());
    Client a, b;
    a.SetServerConnection(&conn);
    b.SetServerConnection(&conn);
    conn.Connect();
    ASSERT_TRUE(loop.run_until([&] { return a.Server() && b.Server(); }));
    EXPECT_EQ(a.seen, std::vector<std::string>{"logon 1"});
    EXPECT_NE(a.Server()->SessionNumber(), b.Server()->SessionNumber());
    EXPECT_NE(a.Server()->SessionNumber(), conn.ServerProxy()->SessionNumber());

    a.Server()->GetSettingsCmd();
    ASSERT_TRUE(loop.run_until([&] { return a.seen.size() == 2; }));
    EXPECT_EQ(a.seen.back(), "settings");
    loop.run_until([] { return false; }, 100);
    EXPECT_EQ(b.seen.size(), 1u);  // b's clone got nothing of a's

    // Set while connected: clones at once; with AutoConnect off: never.
    Client late, off;
    off.SetAutoConnect(false);
    off.SetServerConnection(&conn);
    late.SetServerConnection(&conn);
    EXPECT_NE(late.Server(), nullptr);
    EXPECT_EQ(off.Server(), nullptr);

    int closedA = 0;
    a.OnSessionClosed = [&](void*, std::int32_t code, const std::string&) { closedA += code == 9; };
    conn.Disconnect();
    EXPECT_EQ(closedA, 1);

    // The closed clone stays until the next connection gives a new one.
    EXPECT_FALSE(a.Server()->isConnected());
    conn.Connect();
    ASSERT_TRUE(loop.run_until([&] { return conn.Connected() && a.Server()->isConnected(); }));
    EXPECT_EQ(off.Server(), nullptr);
    conn.Disconnect();
    stopServer(host);
}

TEST(ServerConnectionTcp, ReconnectsAfterTheServerDropsTheLink) {
    auto clock = std::make_shared<qel::platform::ManualClock>(1000);
    qel::platform::HeadlessLoop loop(clock);
    qel::platform::ScopedMainLoop scope(loop);
    const fs::path work = fs::temp_directory_path() / ("qcore-tcp-" + std::to_string(::getpid()));
    fs::create_directories(work);
    qel::mirex::StandInServer server;
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.work_dir = work.string();
    std::string error;
    ASSERT_TRUE(server.start(options, &error)) << error;

    TServerConnection conn;
    conn.SetHost("127.0.0.1");
    conn.SetPort(server.port());
    conn.SetUsername(u"field");
    conn.SetAutoReconnect(true);
    conn.SetAutoReconnectInterval(1000);
    int connected = 0;
    std::vector<std::uint32_t> closedCodes;
    conn.OnConnected = [&](void*) { ++connected; };
    conn.OnConnectionClosed = [&](void*, std::uint32_t code, const std::string&) { closedCodes.push_back(code); };
    conn.Connect();
    ASSERT_TRUE(loop.run_until([&] { return connected == 1; }));

    for (auto id : server.connections()) server.drop_connection(id);
    ASSERT_TRUE(loop.run_until([&] { return !closedCodes.empty(); }));
    EXPECT_EQ(closedCodes.front(), 3u);
    EXPECT_FALSE(conn.Connected());
    loop.advance(999);
    loop.run_for(50);
    EXPECT_EQ(connected, 1);  // not before the interval
    loop.advance(1);
    ASSERT_TRUE(loop.run_until([&] { return connected == 2; }));
    EXPECT_TRUE(conn.Connected());
    conn.Disconnect();
    server.stop();
    std::error_code ec;
    fs::remove_all(work, ec);
}

TEST(InProcessLink, PausesDeliveryKeepsOneHeartbeatAndIsNotReconnectedAfterANormalClose) {
    auto clock = std::make_shared<qel::platform::ManualClock>(1000);
    qel::platform::HeadlessLoop loop(clock);
    qel::platform::ScopedMainLoop scope(loop);
    const fs::path work = fs::temp_directory_path() / ("qcore-link-" + std::to_string(::getpid()));
    fs::create_directories(work);
    TMirexServer host;
    host.SetDLLFilename(libPath());
    host.SetWorkingDirectory(work.string());
    host.SetSupportIPOnStartup(false);
    bool started = false;
    host.OnStartServerPaused = [&](bool r, const std::string&) { started = r; };
    host.StartServerPaused();
    ASSERT_TRUE(loop.run_until([&] { return started; }));
    ASSERT_TRUE(host.EnableServer());

    std::vector<std::string> sent;
    core::SetTraceSink([&](std::string_view channel, std::string_view text) {
        if (channel == "msgtrace" && text.substr(0, 4) == "<-- ") sent.emplace_back(text.substr(4, 15));
    });
    {
        TQelMsgRouter router(new TQelDLLConnection(libPath()));
        TQelSession session;
        std::vector<std::u16string> answers;
        session.AddMessage(6, [&](TQelMsg* m) { answers.push_back(m->readUnicodeString()); });
        session.openSession(&router);
        ASSERT_TRUE(loop.run_until([&] { return router.IsConnected(); }));

        router.Connection()->SetPaused(true);
        TQelMsg* q = TQelMsg::createMsg(5);
        session.sendMsg(q);
        loop.run_for(100);
        EXPECT_TRUE(answers.empty());
        router.Connection()->SetPaused(false);
        ASSERT_TRUE(loop.run_until([&] { return answers.size() == 1; }));

        // Two sends ten seconds apart leave one heartbeat, a minute after the second.
        loop.advance(10000);
        session.sendMsg(q);
        q->release();
        ASSERT_TRUE(loop.run_until([&] { return answers.size() == 2; }));
        sent.clear();
        loop.advance(59999);
        EXPECT_TRUE(sent.empty());
        loop.advance(1);
        EXPECT_EQ(sent, std::vector<std::string>{"   1    0    0 "});
        router.ReleaseConnection();
    }
    core::SetTraceSink(nullptr);

    // A link the library closes (code 4) is not reconnected.
    TServerConnection conn;
    conn.SetUseLoopbackConnection(true);
    conn.SetDLLFilename(libPath());
    conn.SetAutoReconnect(true);
    conn.SetAutoReconnectInterval(1000);
    int connected = 0;
    std::vector<std::string> closed;
    conn.OnConnected = [&](void*) { ++connected; };
    conn.OnConnectionClosed = [&](void*, std::uint32_t code, const std::string& text) {
        closed.push_back(std::to_string(code) + " " + text);
    };
    conn.Connect();
    ASSERT_TRUE(loop.run_until([&] { return connected == 1; }));
    for (auto id : qel::mirex::library_server().connections()) qel::mirex::library_server().drop_connection(id);
    ASSERT_TRUE(loop.run_until([&] { return !closed.empty(); }));
    EXPECT_EQ(closed.front(), "4 normal, deregisterSession()");
    loop.advance(5000);
    loop.run_for(50);
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(host.StopServerNow());
    std::error_code ec;
    fs::remove_all(work, ec);
}

// Replies that reach the library's thread while the main thread is busy are
// taken together, in order; a transport freed before it takes them gives
// them back to the library (the leak check sees any that are lost).
TEST_F(HostFixture, RepliesOfABusyTurnArriveTogetherInOrder) {
    TMirexServer host;
    startServer(host);
    std::vector<std::uint32_t> rejected;
    TQelSession session;
    session.OnMessageRejectedNotification = [&](TQelMsg* m, std::uint32_t, const std::string&) {
        rejected.push_back(m ? m->msgType : 0);
    };
    auto router = std::make_unique<TQelMsgRouter>(new TQelDLLConnection(libPath()));
    session.openSession(router.get());
    ASSERT_TRUE(loop.run_until([&] { return router->IsConnected(); }));
    std::vector<std::uint32_t> expected;
    for (std::uint32_t type = 5000; type < 5200; ++type) {
        TQelMsg* m = TQelMsg::createMsg(type);
        session.sendMsg(m);
        m->release();
        expected.push_back(type);
    }
    ASSERT_TRUE(loop.run_until([&] { return rejected.size() == expected.size(); }));
    EXPECT_EQ(rejected, expected);

    // More replies on their way when the transport goes.
    for (std::uint32_t type = 6000; type < 6050; ++type) {
        TQelMsg* m = TQelMsg::createMsg(type);
        session.sendMsg(m);
        m->release();
    }
    router->ReleaseConnection();
    router.reset();
    loop.run_for(100);
    EXPECT_EQ(rejected.size(), expected.size());
    stopServer(host);
}

namespace {
struct AllCodes : iObserver {
    std::vector<std::string> got;
    void ObserverNotify(void*, std::uint32_t msg, std::intptr_t tag) override {
        got.push_back(std::to_string(msg) + ":" + std::to_string(tag));
    }
    TObsMessages GetSubscribedMessages() override { return TObsMessages().set(); }
};
}  // namespace

TEST_F(HostFixture, ObserversFollowTheAttemptAndAnOldServerIsRefused) {
    TMirexServer host;
    startServer(host);
    auto& server = qel::mirex::library_server();
    server.set_security(false);
    TServerConnection conn;
    conn.SetUseLoopbackConnection(true);
    conn.SetDLLFilename(libPath());
    AllCodes observer;
    conn.Subscribe(&observer);
    server.set_version("1.3.7.0");  // packs like the minimum 1.3.6.16
    conn.SetEnforceMinimumServerVersion(true);
    conn.Connect();
    ASSERT_TRUE(loop.run_until([&] { return conn.Connected(); }));
    EXPECT_EQ(observer.got, (std::vector<std::string>{"45:0", "44:0", "45:1", "45:2"}));
    conn.Disconnect();
    loop.run_until([] { return false; }, 50);

    server.set_version("1.3.5.9");
    observer.got.clear();
    std::vector<std::string> failed;
    conn.OnConnectionFailed = [&](void*, std::uint32_t code, const std::string& text) {
        failed.push_back(std::to_string(code) + " " + text);
    };
    // The refusal's text is looked up (the string loader installs itself
    // as the look-up in the program).
    SetTextLookup([](std::string_view id, std::string_view group, const std::string& def) {
        return id == "STR_NotCompatible" && group == "ServerConnection" ? std::string("Nicht kompatibel") : def;
    });
    conn.Connect();
    ASSERT_TRUE(loop.run_until([&] { return !failed.empty(); }));
    SetTextLookup(nullptr);
    EXPECT_EQ(failed.front(), "11 Nicht kompatibel");
    EXPECT_EQ(observer.got.back(), "46:11");
    loop.run_until([] { return false; }, 50);
    EXPECT_FALSE(conn.Connected());
    conn.UnSubscribe(&observer);
    server.set_version("1.3.14.2");
    stopServer(host);
}
