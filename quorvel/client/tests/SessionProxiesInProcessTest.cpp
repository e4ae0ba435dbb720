// Device, router and data-broker sessions opened through the proxies
// against the hosted stand-in server.
#include "quorvel/client/MirexServer.h"
#include "quorvel/client/OrvaneBrokerProxy.h"
#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/OrvaneRouterProxy.h"
#include "quorvel/client/ServerConnection.h"

#include "HostedStandIn.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

struct Broker : TQelDataBrokerProxy {
    using TQelDataBrokerProxy::TQelDataBrokerProxy;
    std::vector<std::string>* log = nullptr;
    void doMessageRejected(std::uint32_t code, const std::string&, TQelMsg*) override {
        log->push_back("broker rejected " + std::to_string(code));
    }
    void doSessionClosed(std::uint32_t code, const std::string&) override {
        log->push_back("broker closed " + std::to_string(code));
    }
};

}  // namespace

TEST(SessionProxiesInProcess, OpenDeviceRouterAndBrokerSessions) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    const fs::path work = fs::temp_directory_path() / ("qapp-sessions-" + std::to_string(::getpid()));
    fs::create_directories(work);

    TMirexServer host;
    ASSERT_EQ(quorveltest::StartHostedStandIn(loop, host, work.string()), "");
    auto& stand = qel::mirex::library_server();
    const std::uint32_t com = stand.add_device(11, "QCom", "");
    const std::uint32_t log = stand.add_device(18, "QLog", "QCom");
    ASSERT_NE(com, 0u);
    ASSERT_NE(log, 0u);
    ASSERT_NE(stand.add_device(45, "QRtr", "QCom"), 0u);

    TServerConnection conn;
    conn.SetUseLoopbackConnection(true);
    conn.SetDLLFilename(quorveltest::StandInLibrary());
    bool connected = false;
    conn.OnConnected = [&](void*) { connected = true; };
    conn.Connect();
    ASSERT_TRUE(loop.run_until([&] { return connected; }));
    std::unique_ptr<TQelOrvaneProxy> server(TQelOrvaneProxy::Create_via_clone(conn.ServerProxy()));

    std::vector<std::string> seen;
    auto record = [&](std::string what) { seen.push_back(std::move(what)); };
    server->OnOpenNamedTrellanRouterSessionAck = [&](std::uint32_t t, std::uint32_t r) {
        record("router ack " + std::to_string(t) + "/" + std::to_string(r));
    };
    server->OnOpenActiveDataBrokerSessionAck = [&](std::uint32_t t, std::uint32_t r) {
        record("active broker ack " + std::to_string(t) + "/" + std::to_string(r));
    };
    server->OnOpenDataBrokerSessionAck = [&](std::uint32_t t, std::uint32_t r) {
        record("broker ack " + std::to_string(t) + "/" + std::to_string(r));
    };
    auto watchDevice = [&](TQelOrvaneDeviceProxy& p, std::string name) {
        p.OnDeviceAnnounceAccessLevel = [&, name](std::uint32_t) { record(name + " open"); };
        p.OnSessionClosedNotification = [&, name](std::uint32_t c, const std::string& text) {
            record(name + " closed " + std::to_string(c) + " " + text);
        };
    };

    TQelOrvaneDeviceProxy byName(server.get(), u"qlog", TOvsDevType(18));
    watchDevice(byName, "by name");
    TQelOrvaneDeviceProxy byId(server.get(), 9, log, TOvsDevType(18));
    watchDevice(byId, "by id");
    TQelOrvaneDeviceProxy unknown(server.get(), u"Nowhere", TOvsDevType(18));
    watchDevice(unknown, "unknown");
    TQelOrvaneTrellanRouterProxy router(server.get(), u"QCom");   // a router is named after its port
    std::unique_ptr<Broker> active(TQelDataBrokerProxy::CreateActiveDataBroker<Broker>(server.get(), u"QLog"));
    std::unique_ptr<Broker> byBrokerId(TQelDataBrokerProxy::CreateDataBroker<Broker>(server.get(), log));
    active->log = byBrokerId->log = &seen;

    ASSERT_TRUE(loop.run_until([&] { return seen.size() >= 6; }, 5000));
    loop.run_until([] { return false; }, 50);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "by name open", "by id open",
                        "unknown closed 1 open failed, specified object does not exist",
                        "router ack 1/1", "active broker ack 0/1", "broker ack 1/1"}));
    EXPECT_FALSE(unknown.isConnected());
    EXPECT_TRUE(byName.isConnected());

    // The opened router session is known to the server: a command it does
    // not serve is rejected as unsupported (1), not as orphaned (3).
    std::uint32_t rejected = 0;
    router.OnMessageRejectedNotification = [&](TQelMsg*, std::uint32_t code, const std::string&) {
        rejected = code;
    };
    router.TrellanLinksEnumerateStopCmd(3);   // the stand-in serves no links stop
    ASSERT_TRUE(loop.run_until([&] { return rejected != 0; }, 5000));
    EXPECT_EQ(rejected, 1u);

    conn.Disconnect();
    quorveltest::StopHostedStandIn(loop, host);
    std::error_code ec;
    fs::remove_all(work, ec);
}
