#include "qel/platform/peer_user.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TEST(LoopbackPeerUser, OwnConnectionIsSameUserAndNonTcpIsNot) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);

    EXPECT_TRUE(qel::platform::loopback_peer_is_same_user(accepted));
    EXPECT_EQ(qel::platform::loopback_peer_user(accepted), long(::getuid()));
    EXPECT_EQ(qel::platform::loopback_peer_user(client), long(::getuid())) << "either end";

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_FALSE(qel::platform::loopback_peer_is_same_user(pair[0]));
    EXPECT_EQ(qel::platform::loopback_peer_user(pair[0]), -1);
    for (int fd : {accepted, client, listener, pair[0], pair[1]}) ::close(fd);
}

// The same over the IPv6 loopback, where there is one.
TEST(LoopbackPeerUser, OwnIpv6ConnectionIsSameUser) {
    int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(listener);
        GTEST_SKIP() << "no IPv6 loopback";
    }
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    int client = ::socket(AF_INET6, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_TRUE(qel::platform::loopback_peer_is_same_user(accepted));
    EXPECT_EQ(qel::platform::loopback_peer_user(accepted), long(::getuid()));
    EXPECT_EQ(qel::platform::loopback_peer_user(client), long(::getuid())) << "either end";
    for (int fd : {accepted, client, listener}) ::close(fd);
}
