// Loopback helpers for the local IPC tests: block names private to the run
// and a raw frame-level peer.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "qel/platform/mainloop.h"
#include "qel/platform/shm.h"

namespace ipctest {

using Bytes = std::vector<std::uint8_t>;

struct MapNames {
    std::string global;
    std::string local;
    explicit MapNames(const std::string& tag)
        : global("Global\\ipctest-" + tag + "-" + std::to_string(getpid())),
          local("ipctest-" + tag + "-" + std::to_string(getpid())) {
        clear();
    }
    ~MapNames() { clear(); }
    void clear() const {
        qel::platform::SharedMemory::remove(global);
        qel::platform::SharedMemory::remove(local);
    }
};

struct Frame {
    std::uint32_t session;
    std::uint32_t type;
    Bytes body;
};

inline Bytes be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes str(const std::string& s) { return cat({be32(std::uint32_t(s.size())), Bytes(s.begin(), s.end())}); }

// A peer speaking raw frames over a non-blocking loopback socket.
class RawPeer {
public:
    explicit RawPeer(std::uint32_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
    }
    // Takes over a socket accepted by a RawListener.
    struct Accepted {
        int fd;
    };
    explicit RawPeer(Accepted accepted) : fd_(accepted.fd), connected_(accepted.fd >= 0) {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    ~RawPeer() { ::close(fd_); }
    bool connected() const { return connected_; }
    void sendRaw(const Bytes& b) { (void)::send(fd_, b.data(), b.size(), MSG_NOSIGNAL); }
    void send(std::uint32_t session, std::uint32_t type, const Bytes& body) {
        sendRaw(cat({be32(std::uint32_t(body.size() + 8)), be32(session), be32(type), body}));
    }
    // Reads what has arrived; true once the server closed the link.
    bool poll() {
        std::uint8_t buf[4096];
        while (true) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n == 0) closed_ = true;
            if (n <= 0) break;
            in_.insert(in_.end(), buf, buf + n);
        }
        while (in_.size() >= 12) {
            std::uint32_t len = get(0);
            if (in_.size() < 4 + len) break;
            frames_.push_back({get(4), get(8), Bytes(in_.begin() + 12, in_.begin() + 4 + len)});
            in_.erase(in_.begin(), in_.begin() + 4 + len);
        }
        return closed_;
    }
    // Waits (running the loop) for the next frame.
    bool next(qel::platform::HeadlessLoop& loop, Frame& f, std::uint32_t timeout_ms = 10000) {
        if (!loop.run_until([&] { poll(); return !frames_.empty(); }, timeout_ms)) return false;
        f = frames_.front();
        frames_.pop_front();
        return true;
    }
    bool waitClosed(qel::platform::HeadlessLoop& loop) {
        return loop.run_until([&] { return poll(); }, 10000);
    }
    std::size_t pending() const { return frames_.size(); }

private:
    std::uint32_t get(std::size_t at) const {
        return std::uint32_t(in_[at]) << 24 | std::uint32_t(in_[at + 1]) << 16 |
               std::uint32_t(in_[at + 2]) << 8 | in_[at + 3];
    }
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    Bytes in_;
    std::deque<Frame> frames_;
};

// A loopback listener on a free port that stands in for the IPC server.
class RawListener {
public:
    RawListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    ~RawListener() { ::close(fd_); }
    std::uint32_t port() const { return port_; }
    // Waits (running the loop) for the next connection; -1 when none came.
    RawPeer::Accepted accept(qel::platform::HeadlessLoop& loop, std::uint32_t timeout_ms = 10000) {
        int got = -1;
        loop.run_until([&] { return (got = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; }, timeout_ms);
        return {got};
    }
    // A connection already waiting, without running the loop; -1 when none.
    RawPeer::Accepted acceptWaiting() { return {::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)}; }

private:
    int fd_ = -1;
    std::uint32_t port_ = 0;
};

}  // namespace ipctest
