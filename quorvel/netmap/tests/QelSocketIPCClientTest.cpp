#include "quorvel/netmap/QelSocketIPCClient.h"

#include <gtest/gtest.h>

#include "IPCTestSupport.h"
#include "quorvel/client/QelMsg.h"
#include "quorvel/netmap/QelSocketIPCServer.h"

using namespace quorvel;
using namespace ipctest;

namespace {

class IPCClientTest : public ::testing::Test {
protected:
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    MapNames names{"client"};
    std::unique_ptr<TQelSocketIPCServer> server;

    void SetUp() override {
        server = std::make_unique<TQelSocketIPCServer>(names.global, names.local);
        bool portSet = false;
        server->OnPortSet = [&] { portSet = true; };
        server->setPort(0);
        server->setServerWorkingDirectory("C:\\Work");
        server->setHostIP("Localhost");
        server->setHostPort(6790);
        server->UserName = u"admin";
        server->Password = u"s3cret";
        server->setActive(true);
        ASSERT_TRUE(loop.run_until([&] { return portSet; }, 10000));
        server->OnPortSet = nullptr;
    }

    std::unique_ptr<TQelSocketIPCClient> client(const std::string& name) {
        auto c = std::make_unique<TQelSocketIPCClient>(names.global, names.local);
        c->ClientName = name;
        c->setActive(true);
        EXPECT_TRUE(loop.run_until([&] { return c->Registered(); }, 10000));
        return c;
    }
};

// The client against a raw peer in the IPC server's place, which sees every
// frame the client sends and answers with frames built from the layouts.
class RawIPCClientTest : public ::testing::Test {
protected:
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    MapNames names{"rawclient"};  // no IPC server publishes this block
    RawListener listener;
    std::unique_ptr<TQelSocketIPCClient> client;
    std::unique_ptr<RawPeer> peer;
    std::uint32_t session = 0;

    // Activates the client, takes its connection and its 1501.
    void Connect() {
        client = std::make_unique<TQelSocketIPCClient>(names.global, names.local);
        ASSERT_FALSE(client->IPCServerActive());
        client->ClientName = "A";
        client->IpPort = listener.port();
        client->setActive(true);
        peer = std::make_unique<RawPeer>(listener.accept(loop));
        ASSERT_TRUE(peer->connected());
        Frame f;
        ASSERT_TRUE(peer->next(loop, f));
        ASSERT_EQ(f.type, 1501u);
        session = f.session;
    }
    // The next frame the client sent.
    Frame Next() {
        Frame f{0, 0, {}};
        EXPECT_TRUE(peer->next(loop, f));
        return f;
    }
};

// UnicodeString: a 32-bit count of UTF-16 units, then the units big-endian.
Bytes ustr(const std::u16string& s) {
    Bytes out = be32(std::uint32_t(s.size()));
    for (char16_t u : s) out.insert(out.end(), {std::uint8_t(u >> 8), std::uint8_t(u)});
    return out;
}

}  // namespace

TEST_F(RawIPCClientTest, ARegistrationAnswerWithoutTheServerLeavesItsFieldsAlone) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    int received = 0;
    client->OnReceivedWorkingDirectory = [&] { ++received; };
    // Bool, working folder, host, port, user, password, operation mode,
    // application folder.
    peer->send(session, 1502,
               cat({Bytes{0xFF}, str("C:\\Work"), str("10.1.2.3"), be32(7000), ustr(u"field"), ustr(u"s3cret"), be32(1),
                    str("C:\\App")}));
    ASSERT_TRUE(loop.run_until([&] { return received == 1; }, 10000));
    EXPECT_TRUE(client->Registered());
    EXPECT_EQ(client->HostIp(), "10.1.2.3");

    peer->send(session, 1502, cat({Bytes{0xFF}, str("D:\\Other")}));
    ASSERT_TRUE(loop.run_until([&] { return received == 2; }, 10000));
    EXPECT_EQ(client->ServerWorkingDirectory(), "D:\\Other");
    EXPECT_EQ(client->HostIp(), "10.1.2.3");
    EXPECT_EQ(client->HostPort(), 7000u);
    EXPECT_EQ(client->UserName(), u"field");
    EXPECT_EQ(client->Password(), u"s3cret");
    EXPECT_TRUE(client->OperationMode());
    EXPECT_EQ(client->ApplicationDirectory(), "C:\\App");
}

TEST_F(RawIPCClientTest, AWindowStateWithoutItsHandlerGetsNoAnswer) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    int shown = 0;
    client->OnShow = [&](bool& success) {
        ++shown;
        success = true;
    };
    // Restore (1) and hide (0) have no handler; show (2) has one. Frames
    // arrive in order, so the first answer the peer reads must be the one
    // to the show.
    peer->send(session, 1503, be32(1));
    peer->send(session, 1503, be32(0));
    peer->send(session, 1503, be32(2));
    const Frame answer = Next();
    EXPECT_EQ(answer.type, 1504u);
    EXPECT_EQ(answer.body, Bytes{0xFF});
    EXPECT_EQ(shown, 1);
    // A close request is acknowledged at once: nothing else came between.
    peer->send(session, 1505, {});
    EXPECT_EQ(Next().type, 1521u);
    EXPECT_EQ(Next().type, 1506u);
}

TEST_F(RawIPCClientTest, AnInactiveClientSendsNothing) {
    // Never active: nothing connects and nothing is sent; activating it
    // afterwards starts with the registration alone.
    {
        TQelSocketIPCClient idle(names.global, names.local);
        idle.IpPort = listener.port();
        idle.RestoreClient("B");
        idle.SendCloseAcknowledgement();
        idle.SendCloseResponse(TIPCCloseResponse::crOk);
        TQelMsg* m = TQelMsg::createMsg(900);
        idle.SendClientMessage("B", m);
        EXPECT_EQ(m->msgType, 900u);
        m->release();
        EXPECT_FALSE(idle.Active());
        EXPECT_LT(listener.acceptWaiting().fd, 0);
    }
    ASSERT_NO_FATAL_FAILURE(Connect());
    client->OnShow = [](bool& success) { success = true; };
    peer->send(session, 1503, be32(2));
    EXPECT_EQ(Next().type, 1504u) << "only the registration came before";

    // Active once, inactive now: the link closes and nothing follows it.
    client->setActive(false);
    client->RestoreClient("B");
    ASSERT_TRUE(peer->waitClosed(loop));
    std::vector<std::uint32_t> after;
    for (Frame f; peer->pending() > 0 && peer->next(loop, f, 0);) after.push_back(f.type);
    for (std::uint32_t type : after) EXPECT_NE(type, 1519u);
    EXPECT_FALSE(client->Active());
}

TEST_F(IPCClientTest, RegistersFromTheBlockPortAndLearnsTheServer) {
    auto c = std::make_unique<TQelSocketIPCClient>(names.global, names.local);
    EXPECT_TRUE(c->IPCServerActive());
    EXPECT_EQ(c->IpPort, server->Port());
    c->ClientName = "Quorvel";
    int received = 0;
    c->OnReceivedWorkingDirectory = [&] { ++received; };
    c->setActive(true);
    ASSERT_TRUE(loop.run_until([&] { return received == 1; }, 10000));
    EXPECT_EQ(c->ServerWorkingDirectory(), "C:\\Work");
    EXPECT_EQ(c->HostPort(), 6790u);
    // The host's logon is never handed to a registering program.
    EXPECT_EQ(c->UserName(), u"");
    EXPECT_EQ(c->Password(), u"");
    EXPECT_TRUE(server->ClientIsRegistered("Quorvel"));
    // A quarter second later the client asks for the list and keeps it.
    ASSERT_TRUE(loop.run_until([&] { return c->RegisteredClients().size() == 1; }, 10000));
    EXPECT_EQ(c->RegisteredClients(), (std::vector<std::string>{"Quorvel"}));
    c->setActive(false);
    EXPECT_FALSE(c->Registered());
    ASSERT_TRUE(loop.run_until([&] { return !server->ClientIsRegistered("Quorvel"); }, 10000));
}

TEST_F(IPCClientTest, ForwardedMessagesArriveWithSourceAndAreAcknowledged) {
    auto a = client("A");
    auto b = client("B");
    std::vector<std::pair<std::string, Bytes>> got;
    b->OnForwardedMsg = [&](const std::string& source, TQelMsg* msg) {
        EXPECT_EQ(msg->msgType, 1516u);
        got.emplace_back(source, msg->Bytes());
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> acks;
    a->OnForwardedMessageAck = [&](std::uint32_t tran, std::uint32_t code) { acks.emplace_back(tran, code); };
    for (std::uint8_t i = 1; i <= 2; ++i) {
        TQelMsg* m = TQelMsg::createMsg(900);
        m->appendByte(i);
        a->SendClientMessage("b", m);
        EXPECT_EQ(m->msgType, 1515u);
        m->release();
    }
    ASSERT_TRUE(loop.run_until([&] { return acks.size() == 2; }, 10000));
    EXPECT_EQ(acks, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}, {2, 1}}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (std::pair<std::string, Bytes>{"A", {1}}));
    EXPECT_EQ(got[1].second, Bytes{2});
}

TEST_F(IPCClientTest, RestoreAndCloseRequestsReachTheEvents) {
    auto a = client("A");
    auto b = client("B");
    int restored = 0, closed = 0, approved = 0;
    std::vector<std::uint32_t> errors;
    b->OnRestore = [&](bool& success) { ++restored; success = true; };
    b->OnError = [&](std::uint32_t code, const std::string&) { errors.push_back(code); };
    a->RestoreClient("B");
    ASSERT_TRUE(loop.run_until([&] { return restored == 1; }, 10000));
    // The window-state answer is taken silently by the server.

    a->OnClose = [&] { ++closed; };
    b->OnCloseQuery = [&](TIPCCloseResponse& r) { r = TIPCCloseResponse::crOk; };
    server->OnCloseApproved = [&] { ++approved; };
    server->CloseClients();
    ASSERT_TRUE(loop.run_until([&] { return approved == 1; }, 10000));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(restored, 2);  // asked to close, the window comes up first
    loop.run_until([] { return false; }, 100);
    EXPECT_TRUE(errors.empty());
}

TEST_F(IPCClientTest, InactiveClientSendsNothingAndFailedConnectDeactivates) {
    TQelSocketIPCClient idle(names.global, names.local);
    TQelMsg* m = TQelMsg::createMsg(900);
    idle.SendClientMessage("x", m);
    EXPECT_EQ(m->msgType, 900u);
    m->release();

    // A port bound but never listened on refuses connections and stays ours.
    int held = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::uint32_t deadPort = ntohs(addr.sin_port);
    TQelSocketIPCClient c(names.global + "-none", names.local + "-none");
    c.IpPort = deadPort;
    std::uint32_t code = 0;
    c.OnDisconnected = [&](std::uint32_t cd, const std::string&) { code = cd; };
    c.setActive(true);
    ASSERT_TRUE(loop.run_until([&] { return !c.Active(); }, 10000));
    EXPECT_EQ(code, ccConnectFailed);
    ::close(held);
}
