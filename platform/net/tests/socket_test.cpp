#include "qel/platform/socket.h"
#include "qel/platform/files_testing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace qel::platform {
namespace {

// A listener on a loopback port of the system's choosing.
struct LoopbackListener {
    int socket = -1;
    std::uint16_t port = 0;
    LoopbackListener() {
        const Endpoint at = Endpoint::ipv4_loopback(0);
        socket = open_stream_socket(at);
        if (socket < 0 || bind_socket(socket, at) != 0 || listen_socket(socket, 4) != 0) return;
        int error = 0;
        port = local_endpoint(socket, error).port();
    }
    ~LoopbackListener() { close_socket(socket); }
};

int accept_waiting(int listener, int* error = nullptr) {
    SocketWait w{listener, kSocketReadable, 0};
    if (wait_sockets(&w, 1, 5000) != 1) return -1;
    return accept_socket(listener, error);
}

TEST(PlatformSocket, EndpointTextsPortsAndHosts) {
    std::vector<Endpoint> found;
    ASSERT_EQ(resolve_endpoints("127.0.0.1", 6789, kResolveNumericHost, found), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].is_ipv4());
    EXPECT_EQ(found[0].numeric_host(), "127.0.0.1");
    EXPECT_EQ(found[0].address_text(), "127.0.0.1");
    EXPECT_EQ(found[0].port(), 6789);
    found[0].set_port(1);
    EXPECT_EQ(found[0].port(), 1);
    EXPECT_TRUE(found[0].same_host(Endpoint::ipv4_loopback(7)));

    const std::uint8_t loop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const Endpoint v6 = Endpoint::ipv6(loop6);
    EXPECT_TRUE(v6.is_ipv6());
    EXPECT_EQ(v6.address_text(), "::1");
    std::uint8_t back[16] = {};
    ASSERT_TRUE(v6.ipv6_bytes(back));
    EXPECT_EQ(std::memcmp(back, loop6, 16), 0);
    EXPECT_FALSE(v6.same_host(Endpoint::ipv4_loopback(0)));
    EXPECT_FALSE(Endpoint::ipv4_loopback(0).ipv6_bytes(back));

    const Endpoint none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.numeric_host(), "");
    EXPECT_EQ(none.address_text(), "");
    EXPECT_EQ(none.port(), 0);

    EXPECT_NE(resolve_endpoints("not an address", 1, kResolveNumericHost, found), 0);
    EXPECT_TRUE(found.empty());

    const struct {
        const char* text;
        bool numeric;
    } kAddressCases[] = {{"127.0.0.1", true}, {"::1", true}, {"fe80::1", true},   {"localhost", false},
                         {"1.2.3", false},    {"", false},   {"300.1.1.1", false}};
    for (const auto& c : kAddressCases) EXPECT_EQ(is_numeric_address(c.text), c.numeric) << c.text;
}

// Without a free descriptor a waiting connection cannot be taken: the
// failure says why, and the connection is taken once one is free.
TEST(PlatformSocket, AcceptWithoutAFreeDescriptorSaysWhy) {
    LoopbackListener listener;
    ASSERT_NE(listener.port, 0);
    const int client = connect_wait(Endpoint::ipv4_loopback(listener.port));
    ASSERT_GE(client, 0);
    int error = 0;
    int refused = 0;
    {
        testing::NoFreeDescriptors none;
        ASSERT_TRUE(none.lowered());
        refused = accept_waiting(listener.socket, &error);
    }
    EXPECT_EQ(refused, kSocketFailed);
    EXPECT_TRUE(accept_lacks_resources(error)) << std::strerror(error);
    EXPECT_FALSE(accept_lacks_resources(ECONNABORTED));
    const int taken = accept_waiting(listener.socket);
    EXPECT_GE(taken, 0);
    close_socket(taken);
    close_socket(client);
}

TEST(PlatformSocket, ConnectAcceptSendReceiveAndEnd) {
    LoopbackListener listener;
    ASSERT_NE(listener.port, 0);
    EXPECT_EQ(accept_socket(listener.socket), kSocketWouldBlock);

    bool in_progress = false;
    const Endpoint to = Endpoint::ipv4_loopback(listener.port);
    const int client = open_stream_socket(to);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(connect_start(client, to, in_progress));
    SocketWait w{client, kSocketWritable, 0};
    ASSERT_EQ(wait_sockets(&w, 1, 5000), 1);
    EXPECT_EQ(connect_error(client), 0);
    const int server = accept_waiting(listener.socket);
    ASSERT_GE(server, 0);
    set_no_delay(server);
    EXPECT_EQ(peer_endpoint(server).numeric_host(), "127.0.0.1");

    char buffer[16];
    EXPECT_EQ(socket_receive(server, buffer, sizeof buffer), kSocketWouldBlock);
    ASSERT_EQ(socket_send(client, "hello", 5), 5);
    SocketWait r{server, kSocketReadable, 0};
    ASSERT_EQ(wait_sockets(&r, 1, 5000), 1);
    EXPECT_TRUE(r.ready & kSocketReadable);
    ASSERT_EQ(socket_receive(server, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // Two pieces in one write arrive as one run of bytes, in order; an
    // empty second piece is allowed.
    ASSERT_EQ(socket_send_pair(client, "head", 4, "body", 4), 8);
    ASSERT_EQ(socket_send_pair(client, "!", 1, nullptr, 0), 1);
    std::string got;
    while (got.size() < 9 && wait_sockets(&r, 1, 5000) == 1) {
        const long n = socket_receive(server, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, std::size_t(n));
    }
    EXPECT_EQ(got, "headbody!");

    shutdown_socket(client);
    ASSERT_EQ(wait_sockets(&r, 1, 5000), 1);
    EXPECT_EQ(socket_receive(server, buffer, sizeof buffer), 0);
    close_socket(client);
    close_socket(server);
}

TEST(PlatformSocket, ConnectWaitAndRefusedConnect) {
    LoopbackListener listener;
    ASSERT_NE(listener.port, 0);
    const int client = connect_wait(Endpoint::ipv4_loopback(listener.port));
    ASSERT_GE(client, 0);
    char byte;
    EXPECT_EQ(socket_receive(client, &byte, 1), kSocketWouldBlock);  // non-blocking once connected
    close_socket(client);

    const std::uint16_t closed_port = listener.port;
    close_socket(listener.socket);
    listener.socket = -1;
    EXPECT_EQ(connect_wait(Endpoint::ipv4_loopback(closed_port)), -1);
    bool in_progress = false;
    const int late = open_stream_socket(Endpoint::ipv4_loopback(closed_port));
    ASSERT_GE(late, 0);
    if (connect_start(late, Endpoint::ipv4_loopback(closed_port), in_progress)) {
        ASSERT_TRUE(in_progress);
        SocketWait w{late, kSocketWritable, 0};
        wait_sockets(&w, 1, 5000);
        EXPECT_NE(connect_error(late), 0);
    }
    close_socket(late);
}

TEST(PlatformSocket, WakeEventWakesAWaitFromAnotherThread) {
    WakeEvent wake;
    ASSERT_TRUE(wake.valid());
    SocketWait w{wake.socket(), kSocketReadable, 0};
    EXPECT_EQ(wait_sockets(&w, 1, 0), 0);
    std::thread other([&wake] { wake.signal(); });
    EXPECT_EQ(wait_sockets(&w, 1, -1), 1);  // no time limit: only the signal ends it
    other.join();
    wake.drain();
    EXPECT_EQ(wait_sockets(&w, 1, 0), 0);
    SocketWait skipped{-1, kSocketReadable, 0};
    EXPECT_EQ(wait_sockets(&skipped, 1, 0), 0);
}

}  // namespace
}  // namespace qel::platform
