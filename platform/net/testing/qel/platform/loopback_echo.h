// A bare loopback TCP peer for the transports' benchmarks: every connection
// it accepts gets a thread that writes back each byte it reads, with plain
// blocking calls and Nagle's delay off. bare_round_trip() is the anchor a
// transport's round trip stands beside: n bytes written and n read back
// over a blocking socket of its own, nothing else.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qel::platform::testing {

class LoopbackEcho {
public:
    LoopbackEcho() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept_all(); });
    }
    ~LoopbackEcho() {
        if (bare_ >= 0) ::close(bare_);
        ::shutdown(listener_, SHUT_RDWR);  // ends the blocking accept
        if (acceptor_.joinable()) acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (int fd : accepted_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : echoes_) t.join();
        for (int fd : accepted_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    LoopbackEcho(const LoopbackEcho&) = delete;
    LoopbackEcho& operator=(const LoopbackEcho&) = delete;

    // 0 when the listener could not be made.
    std::uint16_t port() const { return port_; }

    // Writes n bytes on the bare client's socket and reads n back.
    bool bare_round_trip(std::size_t n) {
        if (bare_ < 0 && !connect_bare()) return false;
        buffer_.resize(n);
        buffer_[0] = static_cast<char>(buffer_[0] + 1);
        return all(bare_, n, true) && all(bare_, n, false);
    }

private:
    static void no_delay(int fd) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    bool connect_bare() {
        bare_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        if (bare_ < 0 || ::connect(bare_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        no_delay(bare_);
        return true;
    }
    bool all(int fd, std::size_t n, bool sending) {
        for (std::size_t done = 0; done < n;) {
            const ssize_t r = sending ? ::send(fd, buffer_.data() + done, n - done, MSG_NOSIGNAL)
                                      : ::recv(fd, buffer_.data() + done, n - done, 0);
            if (r <= 0) return false;
            done += static_cast<std::size_t>(r);
        }
        return true;
    }
    void accept_all() {
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            no_delay(fd);
            std::lock_guard lock(mutex_);
            accepted_.push_back(fd);
            echoes_.emplace_back([fd] {
                char bytes[65536];
                for (;;) {
                    const ssize_t r = ::recv(fd, bytes, sizeof bytes, 0);
                    if (r <= 0) return;
                    for (ssize_t done = 0; done < r;) {
                        const ssize_t w = ::send(fd, bytes + done, std::size_t(r - done), MSG_NOSIGNAL);
                        if (w <= 0) return;
                        done += w;
                    }
                }
            });
        }
    }

    int listener_ = -1;
    int bare_ = -1;
    std::uint16_t port_ = 0;
    std::vector<char> buffer_ = std::vector<char>(1);
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> accepted_;
    std::vector<std::thread> echoes_;
};

// A benchmark's body that takes the bare round trip of `bytes` and the
// link's round trip (link_round_trip()) in turns of `turn` each within every
// iteration, so that a busy machine weighs on both alike. Counters: bare_us,
// link_us (one round trip each) and link_per_bare, the figure.
template <class State, class RoundTrip>
void interleave_round_trips(State& state, LoopbackEcho& echo, std::size_t bytes, RoundTrip&& link_round_trip,
                            int turn = 200) {
    using Clock = std::chrono::steady_clock;
    double bare_seconds = 0, link_seconds = 0;
    std::int64_t turns = 0;
    for ([[maybe_unused]] auto _ : state) {
        auto started = Clock::now();
        for (int i = 0; i < turn; ++i) echo.bare_round_trip(bytes);
        bare_seconds += std::chrono::duration<double>(Clock::now() - started).count();
        started = Clock::now();
        for (int i = 0; i < turn; ++i) link_round_trip();
        link_seconds += std::chrono::duration<double>(Clock::now() - started).count();
        ++turns;
    }
    const double trips = double(turns * turn);
    state.counters["bare_us"] = bare_seconds * 1e6 / trips;
    state.counters["link_us"] = link_seconds * 1e6 / trips;
    state.counters["link_per_bare"] = link_seconds / bare_seconds;
}

}  // namespace qel::platform::testing
