// The TCP transport against raw sockets of the test: framing, bad lengths,
// close reports and the fallback from one resolved address to the next.
#include "test_support.h"

#include "qel/core/exceptions.h"
#include "qel/core/report.h"
#include "qel/messaging/socket_connection.h"
#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace msgtest;
using Qel::Messaging::Message;
using Qel::Messaging::Router;
using Qel::Win32::SocketConnection;

namespace {

struct Broken {
  uint32 reason;
  std::string text;
};

class Recorder : public Qel::Messaging::Node {
public:
  void on_session_broken(Router*, uint32, uint32 reason, const char* text) override {
    broken.push_back({reason, text});
  }
  void on_message(Router*, Message& m) override {
    received.push_back(m.to_bytes());
    if (then) then(received.size());
  }
  std::vector<Broken> broken;
  std::vector<Bytes> received;
  // Runs after each message is recorded, with the count so far.
  std::function<void(size_t)> then;
};

int listen_on(const char* address, int family, uint16& port) {
  const int fd = ::socket(family, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_storage storage{};
  socklen_t length;
  if (family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    inet_pton(AF_INET, address, &a->sin_addr);
    length = sizeof(sockaddr_in);
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    inet_pton(AF_INET6, address, &a->sin6_addr);
    length = sizeof(sockaddr_in6);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
  port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                 : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  return fd;
}

Qel::SocketAddress numeric(const char* host, uint16 port) {
  std::vector<Qel::SocketAddress> all;
  Qel::SocketAddress::resolve(all, host, port, false, true);
  return all.at(0);
}

class SocketTest : public ::testing::Test {
protected:
  void SetUp() override {
    listener = listen_on("127.0.0.1", AF_INET, port);
    ASSERT_GE(listener, 0);
  }
  void TearDown() override {
    SocketConnection::set_resolver(nullptr);
    if (peer >= 0) ::close(peer);
    ::close(listener);
  }

  // Opens a session over a new connection to host and accepts the link.
  void connect(const std::string& host = "127.0.0.1") {
    router = std::make_unique<Router>(new SocketConnection(host, port));
    ASSERT_EQ(router->open_session(&node), 1u);
    ASSERT_TRUE(loop.run_until([&] {
      pollfd p{listener, POLLIN, 0};
      return ::poll(&p, 1, 0) == 1;
    }, 2000));
    peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
  }
  void write_peer(const std::string& bytes) {
    const Bytes b = hex(bytes);
    ASSERT_EQ(::send(peer, b.data(), b.size(), 0), ssize_t(b.size()));
  }
  Bytes read_peer(size_t n) {
    Bytes b(n);
    size_t got = 0;
    for (int turns = 0; got < n && turns < 2000; ++turns) {
      loop.run_until_idle();
      const ssize_t r = ::recv(peer, b.data() + got, n - got, MSG_DONTWAIT);
      if (r > 0) got += size_t(r);
      else if (r == 0) break;
      else loop.run_for(5);
    }
    b.resize(got);
    return b;
  }

  qel::platform::HeadlessLoop loop;
  qel::platform::ScopedMainLoop scoped{loop};
  uint16 port = 0;
  int listener = -1;
  int peer = -1;
  Recorder node;
  std::unique_ptr<Router> router;
};

TEST_F(SocketTest, SendsFramedMessages) {
  connect();
  Message m(1, 0x65);
  m.write_uint2(0xABCD);
  router->send(m);
  EXPECT_EQ(read_peer(14), hex("0000000A 00000001 00000065 ABCD"));
  EXPECT_EQ(router->get_peer_address(), "127.0.0.1:" + std::to_string(port));
  EXPECT_FALSE(router->is_remote());
}

TEST_F(SocketTest, LargeMessagesLeaveWholeWhenTheSocketPushesBack) {
  connect();
  Message m(1, 0x65);
  Bytes body(1 << 20);
  for (size_t i = 0; i < body.size(); ++i) body[i] = uint8(i * 7);
  m.write_bytes(body.data(), uint32(body.size()));
  Message after(1, 0x66);
  router->send(m);
  router->send(after);
  const Bytes got = read_peer(4 + 8 + body.size() + 12);
  ASSERT_EQ(got.size(), 4 + 8 + body.size() + 12);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 12), hex("00100008 00000001 00000065"));
  EXPECT_TRUE(std::equal(body.begin(), body.end(), got.begin() + 12));
  EXPECT_EQ(Bytes(got.end() - 12, got.end()), hex("00000008 00000001 00000066"));
}

TEST_F(SocketTest, SplitAndJoinedFramesArriveOnceInOrder) {
  connect();
  write_peer("0000000C 00000001");
  loop.run_for(20);
  write_peer("00000065 AA");
  loop.run_for(20);
  write_peer("BBCCDD");
  // A heartbeat and two frames in one write.
  write_peer("00000008 00000000 00000001  00000008 00000001 00000066  00000009 00000001 00000067 EE");
  ASSERT_TRUE(loop.run_until([&] { return node.received.size() >= 3; }, 2000));
  loop.run_for(20);
  ASSERT_EQ(node.received.size(), 3u);
  EXPECT_EQ(node.received[0], hex("00000001 00000065 AABBCCDD"));
  EXPECT_EQ(node.received[1], hex("00000001 00000066"));
  EXPECT_EQ(node.received[2], hex("00000001 00000067 EE"));
}

// Frames are handled in the turn that read them, from inside the socket's
// watch: what a handler does to the link must leave the rest safe.
TEST_F(SocketTest, AHandlerThatClosesTheLinkEndsItAfterTheFramesAlreadyRead) {
  connect();
  std::string order;
  node.then = [&](size_t n) {
    order += std::to_string(n);
    if (n == 1) router->close_session(1);  // the last session: the socket closes
  };
  write_peer("00000008 00000001 00000065  00000008 00000001 00000066");
  ASSERT_TRUE(loop.run_until([&] { return !node.received.empty(); }, 2000));
  loop.run_for(20);
  // The second frame found no session any more: nothing reaches the node.
  EXPECT_EQ(order, "1");
  EXPECT_TRUE(node.broken.empty());
  // The peer reads the close command, then the end of the link.
  EXPECT_EQ(read_peer(16), hex("00000008 00000001 00000002"));
  EXPECT_EQ(router->session_count(), 0u);
}

TEST_F(SocketTest, AHandlerThatDestroysTheRouterStopsTheDelivery) {
  connect();
  node.then = [&](size_t n) {
    if (n == 1) router.reset();  // takes the connection with it
  };
  write_peer("00000008 00000001 00000065  00000008 00000001 00000066");
  ASSERT_TRUE(loop.run_until([&] { return router == nullptr; }, 2000));
  loop.run_for(20);
  EXPECT_EQ(node.received.size(), 1u);
  ASSERT_EQ(node.broken.size(), 1u);  // from the router's destructor
  EXPECT_EQ(node.broken[0].text, "remote disconnect");
}

// A handler that runs a nested loop (a modal dialog) still receives the
// frames after its own, in order, whether they came in the same read or
// later; those it did not wait for follow once it returned.
TEST_F(SocketTest, AHandlerRunningANestedLoopReceivesTheNextFramesInOrder) {
  connect();
  bool nested_saw_them = false;
  node.then = [&](size_t n) {
    if (n != 1) return;
    write_peer("00000008 00000001 00000068");
    nested_saw_them = loop.run_until([&] { return node.received.size() >= 4; }, 2000);
    write_peer("00000008 00000001 00000069");
  };
  write_peer("00000008 00000001 00000065  00000008 00000001 00000066  00000008 00000001 00000067");
  ASSERT_TRUE(loop.run_until([&] { return node.received.size() >= 5; }, 4000));
  EXPECT_TRUE(nested_saw_them);
  ASSERT_EQ(node.received.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(node.received[i], hex("00000001 0000006" + std::to_string(5 + i))) << i;
  EXPECT_TRUE(node.broken.empty());
}

// The end of the link follows every frame read before it, also when a
// handler of one of them runs a nested loop that reads the end itself; the
// router hears of it once.
TEST_F(SocketTest, TheEndOfTheLinkFollowsItsFramesOnceEvenFromANestedLoop) {
  for (bool nested : {false, true}) {
    node.received.clear();
    node.broken.clear();
    connect();
    std::string order;
    node.then = [&](size_t n) {
      order += std::to_string(n);
      if (nested && n == 1) loop.run_for(30);
    };
    write_peer("00000008 00000001 00000065  00000008 00000001 00000066");
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(loop.run_until([&] { return !node.broken.empty(); }, 2000)) << nested;
    loop.run_for(30);
    EXPECT_EQ(order, "12") << nested;
    ASSERT_EQ(node.broken.size(), 1u) << nested;
    EXPECT_EQ(node.broken[0].text, "remote disconnect") << nested;
    node.then = nullptr;
    router.reset();
  }
}

TEST_F(SocketTest, BadLengthsEndTheLink) {
  for (const char* length : {"00000000", "00000003", "00000007", "01000001"}) {
    node.broken.clear();
    connect();
    write_peer(std::string(length) + " 00000001 00000065");
    ASSERT_TRUE(loop.run_until([&] { return !node.broken.empty(); }, 2000)) << length;
    loop.run_for(20);
    ASSERT_EQ(node.broken.size(), 1u) << length;
    EXPECT_EQ(node.broken[0].text, "unrecognised failure") << length;
    // The link itself is closed.
    char c;
    EXPECT_EQ(::recv(peer, &c, 1, 0), 0) << length;
    ::close(peer);
    peer = -1;
    router.reset();
  }
}

TEST_F(SocketTest, PeerCloseIsReportedOnce) {
  connect();
  write_peer("00000008 00000001 00000065");
  ::close(peer);
  peer = -1;
  ASSERT_TRUE(loop.run_until([&] { return !node.broken.empty(); }, 2000));
  loop.run_for(30);
  EXPECT_EQ(node.received.size(), 1u);  // data ahead of the close is kept
  ASSERT_EQ(node.broken.size(), 1u);
  EXPECT_EQ(node.broken[0].reason, 4u);
  EXPECT_EQ(node.broken[0].text, "remote disconnect");
}

TEST_F(SocketTest, ResetIsReportedOnce) {
  connect();
  linger hard{1, 0};
  setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(peer);
  peer = -1;
  static std::vector<std::string> traced;
  traced.clear();
  Qel::set_trace_sink([](const char* text) { traced.emplace_back(text); });
  ASSERT_TRUE(loop.run_until([&] { return !node.broken.empty(); }, 2000));
  loop.run_for(30);
  Qel::set_trace_sink(nullptr);
  EXPECT_EQ(node.broken.size(), 1u);
  // The trace names the failure in the socket library's words.
  bool named = false;
  for (const auto& line : traced)
    named = named || line.find("onReceive -- connect failure: receive failure\",\"10054\",\"connection reset by peer") !=
                         std::string::npos;
  EXPECT_TRUE(named) << (traced.empty() ? std::string("no trace") : traced.back());
}

TEST_F(SocketTest, LocalhostFallsBackFromIpv6ToIpv4) {
  // "localhost" resolving to ::1 first, where nothing listens on our port.
  const uint16 p = port;
  SocketConnection::set_resolver([p](const std::string& host, uint16) {
    EXPECT_EQ(host, "localhost");
    return std::vector<Qel::SocketAddress>{numeric("::1", p), numeric("127.0.0.1", p)};
  });
  connect("localhost");
  Message m(1, 2);
  router->send(m);
  EXPECT_EQ(read_peer(12), hex("00000008 00000001 00000002"));
  EXPECT_EQ(router->get_peer_address(), "127.0.0.1:" + std::to_string(port));
}

TEST_F(SocketTest, UnresolvableHostThrowsFromOpenSession) {
  SocketConnection::set_resolver([](const std::string&, uint16) { return std::vector<Qel::SocketAddress>{}; });
  Router r(new SocketConnection("nowhere.invalid", 1));
  EXPECT_THROW(r.open_session(&node), Qel::Win32::OsException);
}

TEST_F(SocketTest, AFailedLookUpReadsInTheSocketLibrarysCodes) {
  std::vector<Qel::SocketAddress> all;
  try {
    Qel::SocketAddress::resolve(all, "not-a-number", 80, false, true);
    FAIL() << "a name is no numeric address";
  } catch (const Qel::Win32::OsException& e) {
    EXPECT_EQ(e.error_code, 11001u);
    EXPECT_NE(std::string(e.what()).find("no such host is known"), std::string::npos) << e.what();
  }
}

TEST_F(SocketTest, AddressForms) {
  EXPECT_EQ(numeric("::1", 6789).format(), "[::1]:6789");
  EXPECT_EQ(numeric("127.0.0.1", 6789).format(), "127.0.0.1:6789");
  EXPECT_TRUE(numeric("127.0.0.1", 1) == numeric("127.0.0.1", 2));
  EXPECT_FALSE(numeric("127.0.0.1", 1) == numeric("::1", 1));
}

}  // namespace
