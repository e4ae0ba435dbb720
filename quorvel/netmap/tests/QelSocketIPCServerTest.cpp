#include "quorvel/netmap/QelSocketIPCServer.h"
#include "quorvel/client/QelDebug.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "IPCTestSupport.h"

using namespace quorvel;
using namespace ipctest;

namespace {

class IPCServerTest : public ::testing::Test {
protected:
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    MapNames names{"server"};
    std::unique_ptr<TQelSocketIPCServer> server;
    int portSet = 0;

    void SetUp() override {
        server = std::make_unique<TQelSocketIPCServer>(names.global, names.local);
        server->RandomDigit = [] { return 5u; };
        server->OnPortSet = [this] { ++portSet; };
        server->setPort(0);
        server->ProductName = "Quorvel";
        server->setMapOwner("Quorvel");
        server->setServerWorkingDirectory("W");
        server->setHostIP("Lh");
        server->setHostPort(6789);
        server->UserName = u"u";
        server->Password = u"pw";
        server->setActive(true);
        ASSERT_TRUE(loop.run_until([&] { return portSet == 1; }, 10000));
    }

    // Connects and registers; returns the peer after the 1502.
    std::unique_ptr<RawPeer> registered(const std::string& name, std::uint32_t session = 1) {
        auto p = std::make_unique<RawPeer>(server->Port());
        EXPECT_TRUE(p->connected());
        p->send(session, 1501, str(name));
        Frame f;
        EXPECT_TRUE(p->next(loop, f));
        EXPECT_EQ(f.type, 1502u);
        return p;
    }
};

}  // namespace

TEST_F(IPCServerTest, RegistrationAnswersWithServerDataAndMakesNamesUnique) {
    EXPECT_NE(server->Port(), 0u);
    EXPECT_EQ(server->IPCMap().TBPort(), server->Port());

    RawPeer a(server->Port());
    a.send(77, 1501, str("Tool"));
    Frame f;
    ASSERT_TRUE(a.next(loop, f));
    EXPECT_EQ(f.session, 77u);
    EXPECT_EQ(f.type, 1502u);
    // User and password travel empty although the host has set them.
    EXPECT_EQ(f.body, (Bytes{0xFF, 0, 0, 0, 1, 'W', 0, 0, 0, 2, 'L', 'h', 0, 0, 0x1A, 0x85,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));

    auto b = registered("TOOL");
    auto c = registered("tool");
    EXPECT_EQ(server->RegisteredClients(), (std::vector<std::string>{"Tool", "TOOL_5", "tool_55"}));
    EXPECT_TRUE(server->ClientIsRegistered("tool_5"));
    EXPECT_EQ(server->ClientList(), "Tool=Tool.exe\r\nTOOL_5=TOOL.exe\r\ntool_55=tool.exe\r\n");

    // Heartbeats are answered on session 0; a 2 unregisters but keeps the link.
    a.send(0, 1, {});
    ASSERT_TRUE(a.next(loop, f));
    EXPECT_EQ(f.session, 0u);
    EXPECT_EQ(f.type, 1u);
    a.send(0, 2, {});
    ASSERT_TRUE(loop.run_until([&] { return !server->ClientIsRegistered("Tool"); }, 10000));
    a.send(0, 5, {});
    ASSERT_TRUE(a.next(loop, f));
    EXPECT_EQ(f.session, 77u);
    EXPECT_EQ(f.type, 6u);
}

TEST_F(IPCServerTest, OverlongClientNamesAreRefusedInTheAnswer) {
    // 255 bytes register; 256 bytes get registered false and an empty
    // folder, and no client list carries them.
    auto longest = registered(std::string(255, 'n'));
    RawPeer a(server->Port());
    a.send(3, 1501, str(std::string(256, 'x')));
    Frame f;
    ASSERT_TRUE(a.next(loop, f));
    EXPECT_EQ(f.type, 1502u);
    EXPECT_EQ(f.body, (Bytes{0, 0, 0, 0, 0}));
    a.send(3, 1501, str(std::string(1u << 19, 'y')));
    ASSERT_TRUE(a.next(loop, f));
    EXPECT_EQ(f.body, (Bytes{0, 0, 0, 0, 0}));
    EXPECT_EQ(server->RegisteredClients(), (std::vector<std::string>{std::string(255, 'n')}));
    // The link stays usable.
    a.send(3, 1501, str("Short"));
    ASSERT_TRUE(a.next(loop, f));
    EXPECT_EQ(f.body.at(0), 0xFF);
    EXPECT_TRUE(server->ClientIsRegistered("Short"));
}

TEST_F(IPCServerTest, ForwardingCarriesPayloadAndAcknowledgesTheSender) {
    auto a = registered("A", 3);
    auto b = registered("B", 4);
    a->send(3, 1509, {});
    Frame f;
    ASSERT_TRUE(a->next(loop, f));
    EXPECT_EQ(f.type, 1510u);
    EXPECT_EQ(f.body, cat({be32(2), str("A"), str("B")}));

    // Unknown target: dropped without an answer (the heartbeat answer comes first).
    a->send(3, 1515, cat({str("nobody"), be32(9), Bytes{5}}));
    a->send(3, 1, {});
    ASSERT_TRUE(a->next(loop, f));
    EXPECT_EQ(f.type, 1u);

    a->send(3, 1515, cat({str("b"), be32(7), Bytes{1, 2}}));
    ASSERT_TRUE(b->next(loop, f));
    EXPECT_EQ(f.type, 1516u);
    EXPECT_EQ(f.session, 4u);
    EXPECT_EQ(f.body, (Bytes{0, 0, 0, 1, 'A', 0, 0, 0x04, 0xD4, 1, 2}));  // 1236: 1235 went to "nobody"
    b->send(4, 1518, {0, 0, 0x04, 0xD4});
    ASSERT_TRUE(a->next(loop, f));
    EXPECT_EQ(f.type, 1517u);
    EXPECT_EQ(f.body, (Bytes{0, 0, 0, 7, 0, 0, 0, 1}));

    // Restore by name, and an unsupported type is rejected with its header.
    a->send(3, 1519, str("B"));
    ASSERT_TRUE(a->next(loop, f));
    EXPECT_EQ(f.type, 1520u);
    ASSERT_TRUE(b->next(loop, f));
    EXPECT_EQ(f.type, 1503u);
    EXPECT_EQ(f.body, (Bytes{0, 0, 0, 1}));
    // The window-state answer is taken silently: the heartbeat's answer comes next.
    b->send(4, 1504, {0xFF});
    b->send(0, 1, {});
    ASSERT_TRUE(b->next(loop, f));
    EXPECT_EQ(f.type, 1u);
    b->send(4, 1512, {0xFF});
    ASSERT_TRUE(b->next(loop, f));
    EXPECT_EQ(f.type, 4u);
    EXPECT_EQ(f.body, (Bytes{0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0x05, 0xE8}));
}

TEST_F(IPCServerTest, CloseFlowAbortsApprovesOnceAndCountsDisconnectsAsAgreement) {
    int approved = 0, aborted = 0;
    server->OnCloseApproved = [&] { ++approved; };
    server->OnCloseAborted = [&] { ++aborted; };
    auto a = registered("A");
    auto b = registered("B");
    server->CloseClients();
    Frame f;
    ASSERT_TRUE(a->next(loop, f));
    EXPECT_EQ(f.type, 1505u);
    ASSERT_TRUE(b->next(loop, f));
    a->send(1, 1506, be32(2));
    ASSERT_TRUE(loop.run_until([&] { return aborted == 1; }, 10000));
    EXPECT_EQ(approved, 0);

    server->CloseClients();
    a->send(1, 1506, be32(0x100));  // low byte 0: may close
    b.reset();                      // gone: counts as agreeing
    ASSERT_TRUE(loop.run_until([&] { return approved == 1; }, 10000));
    EXPECT_TRUE(server->CloseApproved());
    server->CloseClients();
    loop.run_until_idle();
    EXPECT_EQ(approved, 1);
}

TEST_F(IPCServerTest, DeactivationSendsSessionClosedAndBadFramesEndOnlyTheirLink) {
    auto bad = std::make_unique<RawPeer>(server->Port());
    bad->sendRaw({0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1});  // length below 8
    EXPECT_TRUE(bad->waitClosed(loop));
    auto trunc = registered("T");
    trunc->send(1, 1501, {0, 0, 0, 50, 'x'});  // name runs past the body
    EXPECT_TRUE(trunc->waitClosed(loop));

    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 5; ++i) peers.push_back(registered("P" + std::to_string(i)));
    server->setActive(false);
    for (auto& p : peers) {
        Frame f;
        ASSERT_TRUE(p->next(loop, f));
        EXPECT_EQ(f.type, 3u);
        EXPECT_EQ(f.body, (Bytes{0, 0, 0, 4}));
        EXPECT_TRUE(p->waitClosed(loop));
    }
    EXPECT_TRUE(server->RegisteredClients().empty());
}

TEST(IPCServerBlock, NoClientsApprovesAtOnceAndOwnerClearsTheBlockOnExit) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    MapNames names("owner");
    auto server = std::make_unique<TQelSocketIPCServer>(names.global, names.local);
    TQelIPCMap view(false, names.global, names.local);
    EXPECT_EQ(view.Port(), 6789u);
    EXPECT_EQ(view.WorkingDirectory(), "? unknown");
    EXPECT_EQ(view.Host(), "LocalHost");
    server->ProductName = "Quorvel";
    server->setMapOwner("Quorvel");
    int approved = 0;
    server->OnCloseApproved = [&] { ++approved; };
    server->CloseClients();
    EXPECT_EQ(approved, 1);

    // Another product does not own the block and leaves its values alone;
    // its creation traces the owner it found.
    std::vector<std::string> lines;
    SetDebugTraceSink([&](std::string_view, std::string_view line) { lines.emplace_back(line); });
    TQelSocketIPCServer other(names.global, names.local);
    SetDebugTraceSink(nullptr);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "FIPCMap.MapOwner =Quorvel"), lines.end());
    other.ProductName = "Other";
    EXPECT_FALSE(other.isMapOwner());
    other.setHostPort(1);
    EXPECT_EQ(view.Port(), 6789u);

    server.reset();
    EXPECT_FALSE(view.IPCActive());
    EXPECT_EQ(view.MapOwner(), "");
}

TEST(IPCServerBlock, ASecondInstanceOfTheSameProductNeitherWritesNorClearsTheBlock) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    MapNames names("twice");
    TQelSocketIPCServer first(names.global, names.local);
    first.ProductName = "Quorvel";
    first.setMapOwner("Quorvel");
    first.setHostPort(7000);
    first.setServerWorkingDirectory("/first");
    TQelIPCMap view(false, names.global, names.local);
    {
        // A second start whose single-instance lock is in another runtime
        // folder, so it was not stopped by the first one's.
        TQelSocketIPCServer second(names.global, names.local);
        second.ProductName = "Quorvel";
        EXPECT_FALSE(second.isMapOwner());
        second.setHostPort(7001);
        second.setServerWorkingDirectory("/second");
    }
    EXPECT_TRUE(first.isMapOwner());
    EXPECT_EQ(view.Port(), 7000u);
    EXPECT_EQ(view.WorkingDirectory(), "/first");
    EXPECT_TRUE(view.IPCActive());
    EXPECT_EQ(view.MapOwner(), "Quorvel");
}

TEST_F(IPCServerTest, ProgramsOfAnotherUserAreTurnedAway) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    int errors = 0;
    server->OnError = [&](std::uint32_t, const std::string&) { ++errors; };
    std::uint32_t port = server->Port();
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(4);
        const std::uint8_t reg[] = {0, 0, 0, 13, 0, 0, 0, 1, 0, 0, 0x05, 0xDD, 0, 0, 0, 1, 'X'};
        (void)::send(fd, reg, sizeof reg, MSG_NOSIGNAL);
        timeval tv{20, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::uint8_t b[64];
        ssize_t n = ::recv(fd, b, sizeof b, 0);
        _exit(n <= 0 ? 0 : 1);  // closed without a registration answer
    }
    ASSERT_GT(child, 0);
    // Once turned away the child needs nothing more from this loop.
    EXPECT_TRUE(loop.run_until([&] { return errors == 1; }, 20000));
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(server->ClientIsRegistered("X"));
}
