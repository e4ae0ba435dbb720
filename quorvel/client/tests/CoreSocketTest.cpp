// The TCP transport against a raw loopback peer: framing in both
// directions, pause, heartbeat and watchdog on the injected clock, close
// codes and the frame-length limit.
#include "quorvel/client/QelMsg.h"
#include "quorvel/client/QelSockConnection.h"
#include "../src/core/CoreTrace.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> frame(std::uint32_t session, std::uint32_t type, std::vector<std::uint8_t> body) {
    const std::uint32_t len = static_cast<std::uint32_t>(body.size() + 8);
    std::vector<std::uint8_t> f = {std::uint8_t(len >> 24), std::uint8_t(len >> 16), std::uint8_t(len >> 8),
                                   std::uint8_t(len),       0, 0, 0, std::uint8_t(session),
                                   0, 0, std::uint8_t(type >> 8), std::uint8_t(type)};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

struct SocketFixture : ::testing::Test {
    std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(1000);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
    int listener = -1, peer = -1;
    std::uint16_t port = 0;
    TQelMsgRouter router;
    TQelSession session;
    std::vector<std::string> got;
    std::vector<std::string> closed;
    bool connected = false;

    // A loopback listener on a free port; returns its address.
    sockaddr_in listen(int backlog) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener, backlog), 0);
        socklen_t len = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        return a;
    }

    void SetUp() override {
        listen(1);
        router.OnConnected = [&](TQelMsgRouter*) { connected = true; };
        router.ConnectionClosed = [&](std::uint32_t code, const std::string& text) {
            closed.push_back(std::to_string(code) + " " + text);
        };
        for (std::uint32_t t : {100u, 101u, 102u})
            session.AddMessage(t, [&, t](TQelMsg* m) {
                got.push_back(std::to_string(t) + ":" + std::to_string(m->Size()));
            });
    }
    void TearDown() override {
        router.ReleaseConnection();
        if (peer >= 0) ::close(peer);
        ::close(listener);
    }

    void connect(bool watchdog = true) {
        ASSERT_TRUE(router.SetConnection(TSockConnection::createClientSide("127.0.0.1", port, watchdog, false)));
        session.openSession(&router);
        pollfd p{listener, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        peer = ::accept(listener, nullptr, nullptr);
        ASSERT_TRUE(loop.run_until([&] { return connected; }));
    }
    void peerSend(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    std::vector<std::uint8_t> peerRead(std::size_t n) {
        std::vector<std::uint8_t> out(n);
        std::size_t have = 0;
        while (have < n) {
            pollfd p{peer, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1) break;
            const ssize_t r = ::recv(peer, out.data() + have, n - have, 0);
            if (r <= 0) break;
            have += static_cast<std::size_t>(r);
        }
        out.resize(have);
        return out;
    }
};

}  // namespace

TEST_F(SocketFixture, FramesSplitOrBatchedArriveWhole) {
    connect();
    auto a = frame(1, 100, std::vector<std::uint8_t>(3000, 0x11));
    peerSend({a.begin(), a.begin() + 7});  // header split
    loop.run_for(30);
    peerSend({a.begin() + 7, a.begin() + 1500});  // body split
    loop.run_for(30);
    peerSend({a.begin() + 1500, a.end()});
    auto b = frame(1, 101, {});
    auto c = frame(1, 102, {1, 2, 3});
    b.insert(b.end(), c.begin(), c.end());
    peerSend(b);  // two frames in one read
    ASSERT_TRUE(loop.run_until([&] { return got.size() == 3; }));
    EXPECT_EQ(got, (std::vector<std::string>{"100:3000", "101:0", "102:3"}));
}

TEST_F(SocketFixture, SentMessagesAreFramedBigEndian) {
    connect();
    TQelMsg* m = TQelMsg::createMsg(0x0102);
    m->SetSize(5000);
    session.sendMsg(m);
    m->release();
    const auto bytes = peerRead(12 + 5000);
    ASSERT_EQ(bytes.size(), 12u + 5000);
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 12);
    EXPECT_EQ(header, (std::vector<std::uint8_t>{0x00, 0x00, 0x13, 0x90, 0, 0, 0, 1, 0, 0, 0x01, 0x02}));
}

TEST_F(SocketFixture, AFrameTheSocketTakesOnlyInPartGoesOnBeforeTheNext) {
    connect();
    // Far more than the socket holds while the peer does not read: the
    // first write leaves most of it to the socket thread.
    constexpr std::size_t kBig = 8u * 1024 * 1024;
    TQelMsg* big = TQelMsg::createMsg(0x0200);
    big->SetSize(kBig);
    for (std::size_t i = 0; i < kBig; i += 4096) big->Memory()[i] = static_cast<std::uint8_t>(i >> 12);
    session.sendMsg(big);
    big->release();
    TQelMsg* small = TQelMsg::createMsg(0x0201);
    small->SetSize(3);
    session.sendMsg(small);
    small->release();
    const auto bytes = peerRead(12 + kBig + 12 + 3);
    ASSERT_EQ(bytes.size(), 12 + kBig + 12 + 3);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<std::uint8_t>{0x00, 0x80, 0x00, 0x08, 0, 0, 0, 1, 0, 0, 0x02, 0x00}));
    for (std::size_t i = 0; i < kBig; i += 4096)
        ASSERT_EQ(bytes[12 + i], static_cast<std::uint8_t>(i >> 12)) << "body byte " << i;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 12 + kBig, bytes.end()),
              (std::vector<std::uint8_t>{0, 0, 0, 11, 0, 0, 0, 1, 0, 0, 0x02, 0x01, 0, 0, 0}));
}

TEST_F(SocketFixture, MoreFramesThanTheQueueHoldsAllArriveInOrder) {
    connect();
    // Sent while the main thread does not deliver: the socket thread stops
    // reading at the queue's limit and must go on once the queue drains.
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 400; ++i) {
        const auto f = frame(1, 100 + std::uint32_t(i % 3), std::vector<std::uint8_t>(std::size_t(i % 7), 1));
        all.insert(all.end(), f.begin(), f.end());
    }
    peerSend(all);
    ASSERT_TRUE(loop.run_until([&] { return got.size() == 400; }));
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(got[std::size_t(i)], std::to_string(100 + i % 3) + ":" + std::to_string(i % 7)) << i;
}

// Quick round trips with the peer echoing each frame and now and then
// sending a second one a moment later, so that frames land while the main
// thread drains the queue, between its drain and its sleep, and while it
// sleeps: each is delivered without waiting for a time-out, in order.
TEST_F(SocketFixture, AFrameArrivingWhileTheMainThreadDrainsIsNeverLost) {
    connect(false);
    const int one = 1;  // the second of two small frames goes without waiting for an acknowledgement
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::thread echo([this] {
        std::uint8_t header[12];
        for (int round = 1;; ++round) {
            std::size_t have = 0;
            while (have < sizeof header) {
                const ssize_t r = ::recv(peer, header + have, sizeof header - have, 0);
                if (r <= 0) return;
                have += static_cast<std::size_t>(r);
            }
            const std::uint32_t type = std::uint32_t(header[10]) << 8 | header[11];
            peerSend(frame(1, type, {}));
            if (round % 5 != 0) continue;
            for (int spin = (round * 37) % 3000; spin > 0; --spin) {
                std::atomic_signal_fence(std::memory_order_seq_cst);
            }
            peerSend(frame(1, 102, {}));
        }
    });
    std::vector<std::string> expected;
    int lost_at = 0;
    for (int round = 1; round <= 500 && lost_at == 0; ++round) {
        const std::uint32_t type = 100 + std::uint32_t(round % 2);
        expected.push_back(std::to_string(type) + ":0");
        if (round % 5 == 0) expected.push_back("102:0");
        TQelMsg* m = TQelMsg::createMsg(type);
        session.sendMsg(m);
        m->release();
        const auto start = std::chrono::steady_clock::now();
        const bool seen = loop.run_until([&] { return got.size() >= expected.size(); }, 3000);
        if (!seen || std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1000)) lost_at = round;
    }
    ::shutdown(peer, SHUT_RDWR);
    echo.join();
    EXPECT_EQ(lost_at, 0) << "a frame was not delivered until the wait timed out";
    EXPECT_EQ(got, expected);
}

TEST_F(SocketFixture, PauseHoldsDeliveryAndKeepsOrder) {
    connect();
    router.Connection()->SetPaused(true);
    auto all = frame(1, 100, {});
    for (std::uint32_t t : {101u, 102u}) {
        auto f = frame(1, t, {9});
        all.insert(all.end(), f.begin(), f.end());
    }
    peerSend(all);
    loop.run_for(100);
    EXPECT_TRUE(got.empty());
    router.Connection()->SetPaused(false);
    ASSERT_TRUE(loop.run_until([&] { return got.size() == 3; }));
    EXPECT_EQ(got, (std::vector<std::string>{"100:0", "101:1", "102:1"}));
}

TEST_F(SocketFixture, PausedTransportStopsReadingSoThePeerBlocks) {
    connect();
    router.Connection()->SetPaused(true);
    loop.run_for(30);
    const std::vector<std::uint8_t> big(64 * 1024, 0);
    ::fcntl(peer, F_SETFL, O_NONBLOCK);
    std::size_t pushed = 0;
    for (int i = 0; i < 2000; ++i) {
        const ssize_t n = ::send(peer, big.data(), big.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        pushed += static_cast<std::size_t>(n);
    }
    EXPECT_LT(pushed, 2000u * big.size());  // the window closed
    EXPECT_TRUE(got.empty());
}

TEST_F(SocketFixture, HeartbeatAfterAMinuteAndWatchdogAfterFourMinutes) {
    connect();
    loop.run_for(30);
    clock->advance(60000);
    const auto hb = peerRead(12);
    EXPECT_EQ(hb, (std::vector<std::uint8_t>{0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1}));
    // A frame from the peer restarts the watchdog.
    peerSend(frame(1, 100, {}));
    ASSERT_TRUE(loop.run_until([&] { return got.size() == 1; }));
    clock->advance(200000);
    loop.run_for(50);
    EXPECT_TRUE(closed.empty());
    clock->advance(40000);
    ASSERT_TRUE(loop.run_until([&] { return !closed.empty(); }));
    EXPECT_EQ(closed.front(), "5 heart beat failed");
}

TEST_F(SocketFixture, PeerCloseAndRefusedConnectReportTheirCodes) {
    connect();
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(loop.run_until([&] { return !closed.empty(); }));
    EXPECT_EQ(closed.front(), "3 Server object was deleted or shut down.");

    closed.clear();
    ::close(listener);
    listener = ::socket(AF_INET, SOCK_STREAM, 0);  // the port now refuses
    router.ReleaseConnection();
    ASSERT_TRUE(router.SetConnection(TSockConnection::createClientSide("127.0.0.1", port, true, false)));
    session.openSession(&router);
    ASSERT_TRUE(loop.run_until([&] { return !closed.empty(); }));
    EXPECT_EQ(closed.front(), "8 Connect Failed");
}

TEST_F(SocketFixture, OversizedOrMalformedLengthClosesWithAReason) {
    // The router hears the code's standard text; the reason is traced.
    const struct {
        std::vector<std::uint8_t> header;
        const char* traced;
    } rows[] = {
        {{0x01, 0x00, 0x00, 0x09, 0, 0, 0, 1, 0, 0, 0, 100}, "Frame of 16777217 bytes refused"},  // 16 MiB + 1
        {{0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 100}, "Malformed frame: length field 4 is below 8"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> traces;
        core::SetTraceSink([&](std::string_view, std::string_view line) { traces.emplace_back(line); });
        router.ReleaseConnection();
        if (peer >= 0) ::close(peer);
        peer = -1;
        connected = false;
        closed.clear();
        connect();
        peerSend(row.header);
        ASSERT_TRUE(loop.run_until([&] { return !closed.empty(); }));
        core::SetTraceSink(nullptr);
        EXPECT_EQ(closed.front(), "3 Server object was deleted or shut down.") << row.traced;
        EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [&](const std::string& t) {
            return t.rfind(row.traced, 0) == 0;
        })) << row.traced;
    }
}

namespace {

// Half-open connects (SYN sent, no answer) to a local port, from
// /proc/net/tcp: state 02 with that remote port.
int connectsWaitingOn(std::uint16_t port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    int n = 0;
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string sl, local, remote, state;
        fields >> sl >> local >> remote >> state;
        if (state == "02" && remote.size() > 5 && remote.substr(remote.size() - 5) == want) ++n;
    }
    return n;
}

}  // namespace

// Cancelling an attempt whose connect is still waiting for an answer must
// not make the main thread wait for it: the transport goes once its worker
// ends.
TEST_F(SocketFixture, AnAbandonedConnectIsNotWaitedFor) {
    // A listener whose queue is full: further connects get no answer.
    ::close(listener);
    const sockaddr_in a = listen(0);
    std::vector<int> fillers;
    for (int i = 0; i < 8 && connectsWaitingOn(port) == 0; ++i) {
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
        pollfd p{f, POLLOUT, 0};
        ::poll(&p, 1, 200);
    }
    const int before = connectsWaitingOn(port);
    ASSERT_GT(before, 0) << "the listener's queue did not fill";
    const auto threads = [] {
        std::error_code ec;
        return std::distance(fs::directory_iterator("/proc/self/task", ec), fs::directory_iterator());
    };
    const auto threadsBefore = threads();

    ASSERT_TRUE(router.SetConnection(TSockConnection::createClientSide("127.0.0.1", port, true, false)));
    session.openSession(&router);
    // Wait until the worker's own connect is under way.
    for (int i = 0; i < 500 && connectsWaitingOn(port) == before; ++i) loop.run_for(10);
    ASSERT_GT(connectsWaitingOn(port), before);

    router.CancelConnection();
    loop.run_for(20);
    EXPECT_GT(connectsWaitingOn(port), before) << "the main thread waited for the connect to end";

    // The port refuses from now on: the worker ends and its transport goes.
    ::close(listener);
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    for (int f : fillers) ::close(f);
    // Once the worker has ended, the transport's freeing is queued.
    ASSERT_TRUE(loop.run_until([&] { return connectsWaitingOn(port) == 0 && threads() == threadsBefore; }, 20000));
    loop.run_until_idle();
    EXPECT_TRUE(closed.empty()) << "an abandoned transport reports nothing";
}

TEST(SocketAddress, ParsesHostsAndPorts) {
    struct Row {
        const char* text;
        const char* host;
        std::uint32_t port;
        TAddressType type;
    };
    const Row rows[] = {
        {"10.1.2.3:6789", "10.1.2.3", 6789, TAddressType::atIPV4},
        {"fe80::1", "fe80::1", 0, TAddressType::atIPV6},
        {"[fe80::1]:6789", "fe80::1", 6789, TAddressType::atIPV6},
        {"host.example", "host.example", 0, TAddressType::atIPV4},
    };
    for (const auto& r : rows) {
        std::uint32_t port = 0;
        TAddressType type;
        EXPECT_EQ(TSockConnection::ParseUriAddress(port, r.text, type), r.host) << r.text;
        EXPECT_EQ(port, r.port) << r.text;
        EXPECT_EQ(type, r.type) << r.text;
    }
    std::unique_ptr<TSockConnection> c(TSockConnection::createClientSide("10.0.0.5:7000", 6789, true, false));
    EXPECT_EQ(c->ipAddr(), "10.0.0.5");
    EXPECT_EQ(c->ipPort(), 6789u);
    std::unique_ptr<TSockConnection> l(TSockConnection::createClientSide("localhost", 6789, true, false));
    EXPECT_EQ(l->AddressType(), TAddressType::atCannonical);
}

TEST(FrameWriter, APartlySentHeaderGoesOnFromWhereItStopped) {
    TQelMsg* m = TQelMsg::createMsg(0x0102);
    m->sesNbr = 3;
    m->SetSize(5000);
    std::vector<std::uint8_t> wire;
    std::vector<std::size_t> offers;
    int budget = 5;  // the peer takes five bytes, then nothing for a while
    const TFrameWriter::TSend send = [&](const std::uint8_t* d, std::size_t n) -> long {
        offers.push_back(n);
        const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(std::max(budget, 0)));
        wire.insert(wire.end(), d, d + take);
        if (budget >= 0) budget -= static_cast<int>(take);
        return static_cast<long>(take);
    };
    TFrameWriter w;
    EXPECT_EQ(w.write(*m, send, [] { return false; }), TFrameWriter::frGaveUp);
    EXPECT_EQ(w.HeaderSent(), 5u);
    EXPECT_EQ(offers.size(), static_cast<std::size_t>(TFrameWriter::HeaderCallLimit));

    budget = 1 << 20;
    offers.clear();
    EXPECT_EQ(w.write(*m, send, [] { return false; }), TFrameWriter::frSent);
    const std::vector<std::uint8_t> header(wire.begin(), wire.begin() + 12);
    EXPECT_EQ(header, (std::vector<std::uint8_t>{0, 0, 0x13, 0x90, 0, 0, 0, 3, 0, 0, 1, 2}));
    EXPECT_EQ(wire.size(), 12u + 5000);
    // The rest of the header, then body pieces of 2048, 2048 and 904.
    EXPECT_EQ(offers, (std::vector<std::size_t>{7, 2048, 2048, 904}));
    m->release();
}

namespace {

// Feeds the stream to a splitter in reads of `step` bytes; the frames it
// hands out as "session/type:body size", then "refused" when it refused one.
std::vector<std::string> splitInReads(const std::vector<std::uint8_t>& stream, std::size_t step) {
    TFrameSplitter splitter;
    std::vector<std::string> out;
    for (std::size_t fed = 0; fed < stream.size();) {
        const std::size_t n = std::min({step, splitter.SpaceSize(), stream.size() - fed});
        std::memcpy(splitter.Space(), stream.data() + fed, n);
        splitter.Received(n);
        fed += n;
        TQelMsg* m = nullptr;
        for (auto r = splitter.Next(m); r != TFrameSplitter::fsNeedMore; r = splitter.Next(m)) {
            if (r == TFrameSplitter::fsBadLength) {
                out.push_back("refused");
                return out;
            }
            out.push_back(std::to_string(m->sesNbr) + "/" + std::to_string(m->msgType) + ":" +
                          std::to_string(m->Size()));
            m->release();
        }
    }
    return out;
}

}  // namespace

TEST(FrameSplitter, FramesComeOutWholeHoweverTheReadsCutThem) {
    std::vector<std::uint8_t> stream = frame(1, 100, {});
    for (const auto& f : {frame(2, 101, std::vector<std::uint8_t>(3000, 7)), frame(3, 102, {1, 2, 3}),
                          frame(4, 1, std::vector<std::uint8_t>(40000, 9))})
        stream.insert(stream.end(), f.begin(), f.end());
    const std::vector<std::string> expected = {"1/100:0", "2/101:3000", "3/102:3", "4/1:40000"};
    // Byte by byte, across the header, in odd pieces, and all at once (the
    // 40000-byte body goes straight into its message).
    for (std::size_t step : {1u, 5u, 12u, 13u, 2047u, 65536u})
        EXPECT_EQ(splitInReads(stream, step), expected) << "reads of " << step;
}

TEST(FrameSplitter, ALengthBelowEightOrAboveTheLimitIsRefused) {
    auto good = frame(1, 100, {5});
    for (const std::vector<std::uint8_t>& bad :
         {std::vector<std::uint8_t>{0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 100},
          std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x09, 0, 0, 0, 1, 0, 0, 0, 100}}) {
        auto stream = good;
        stream.insert(stream.end(), bad.begin(), bad.end());
        EXPECT_EQ(splitInReads(stream, 4), (std::vector<std::string>{"1/100:1", "refused"}));
    }
}
