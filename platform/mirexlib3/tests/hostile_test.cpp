// The server under hostile, slow and failing peers: a peer that resets its
// link while the server answers it, a flooding peer, a slow reader, idle
// half-sent frames, oversized settings and a state file that cannot be saved.
#include "peer.h"

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <atomic>
#include <thread>

using namespace wire;
using qel::mirex::StubOptions;
using qel::mirex::StubServer;

namespace {

const char* kQuery = "00000008 00000001 00000005";
const char* kQueryAck = "0000002A 00000001 00000006 00000005 0053 0074 0061 006E 0064"
                        "00000008 0031002E0033002E00310034002E0032";

// A plain TCP socket the test steers byte by byte.
class RawLink {
public:
    explicit RawLink(std::uint16_t port, int rcvbuf = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (rcvbuf > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawLink()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd() const { return fd_; }
    bool send_all(const Bytes& b)
    {
        std::size_t done = 0;
        while (done < b.size()) {
            ssize_t n = ::send(fd_, b.data() + done, b.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }
    // Waits until the peer's kernel has taken every byte sent.
    bool flushed(int wait_ms = kWaitMs)
    {
        for (int i = 0; i < wait_ms; ++i) {
            int queued = 0;
            if (::ioctl(fd_, SIOCOUTQ, &queued) != 0)
                return false;
            if (queued == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Closes with a reset instead of an orderly end.
    void reset()
    {
        linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Frames the server takes without an answer: a peer's session-closed notice.
Bytes silent_frames(std::size_t bytes)
{
    Bytes one = hex("00000008 00000001 00000003");
    Bytes out;
    out.reserve(bytes + one.size());
    while (out.size() < bytes)
        out.insert(out.end(), one.begin(), one.end());
    return out;
}

StubOptions open_world()
{
    return test_world(false);
}

// The answer to a request arrives on a link that the peer has reset: the
// handler goes on with its session after the failed send.
TEST(ResetUnderLoad, HandlerKeepsItsSessionWhenTheSendFails)
{
    struct Case {
        const char* what;
        const char* request;
    } cases[] = {
        {"logon", "00000024 00000001 0000007C 00000007 00000003 0061006E006E 00000002 00700077 00000001 0051"},
        {"device session by id", "00000014 00000001 00000389 00000007 00000001 00000002"},
    };
    StubServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    Tcp bystander(server.port());
    for (auto& c : cases) {
        for (int round = 0; round < 3; ++round) {
            RawLink link(server.port());
            ASSERT_GE(link.fd(), 0);
            Bytes all = hex(kQuery);   // opens session 1
            Bytes load = silent_frames(4u << 20);
            all.insert(all.end(), load.begin(), load.end());
            Bytes req = hex(c.request);
            all.insert(all.end(), req.begin(), req.end());
            ASSERT_TRUE(link.send_all(all)) << c.what;
            ASSERT_TRUE(link.flushed()) << c.what;
            link.reset();
        }
        bystander.send(kQuery);
        EXPECT_EQ(show(bystander.frame().value_or(Bytes{})), show(hex(kQueryAck))) << c.what;
    }
}

} // namespace
