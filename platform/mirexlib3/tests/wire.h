// Raw protocol access for the tests: hand-written hex frames, a plain TCP
// client and an in-process client that collects frames from the callback.
#pragma once

#include "qel/platform/mirex_standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wire {

using Bytes = std::vector<std::uint8_t>;

// "00 00 00 08 ..." -> bytes; blanks and line breaks separate nothing.
inline Bytes hex(const std::string& text)
{
    Bytes out;
    int pending = -1;
    for (char c : text) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            continue;
        if (pending < 0) {
            pending = v;
        } else {
            out.push_back(std::uint8_t(pending * 16 + v));
            pending = -1;
        }
    }
    if (pending >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

// A UnicodeString field: count of UTF-16 units, then the ASCII text as UTF-16BE.
inline std::string ustr(const std::string& ascii)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X ", unsigned(ascii.size()));
    std::string out = buf;
    for (char c : ascii) {
        std::snprintf(buf, sizeof buf, "00%02X", unsigned(static_cast<unsigned char>(c)));
        out += buf;
    }
    return out + " ";
}

inline std::string show(const Bytes& b)
{
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (auto c : b) {
        s.push_back(d[c >> 4]);
        s.push_back(d[c & 15]);
        s.push_back(' ');
    }
    return s;
}

// How long a test waits for what it expects: a cap, not a measure. The
// server answers in milliseconds, but under sanitizers on a loaded machine
// it can take seconds, and only a failing test waits the cap out. A test
// that expects nothing passes a short wait of its own.
constexpr int kWaitMs = 30000;

// A TCP peer that reads whole frames (length field included).
class Tcp {
public:
    explicit Tcp(std::uint16_t port, const char* host = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &a.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        int one = 1;
        if (fd_ >= 0)
            ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Tcp()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void send(const Bytes& b) { (void)::send(fd_, b.data(), b.size(), MSG_NOSIGNAL); }
    void send(const std::string& h) { send(hex(h)); }

    // The next whole frame, or nullopt when the link closed or nothing came.
    std::optional<Bytes> frame(int wait_ms = kWaitMs)
    {
        for (;;) {
            if (buf_.size() >= 4) {
                std::size_t len = (std::size_t(buf_[0]) << 24) | (buf_[1] << 16) | (buf_[2] << 8) | buf_[3];
                if (buf_.size() >= 4 + len) {
                    Bytes f(buf_.begin(), buf_.begin() + std::ptrdiff_t(4 + len));
                    buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(4 + len));
                    return f;
                }
            }
            if (!fill(wait_ms))
                return std::nullopt;
        }
    }
    // True when the server closes the link (all pending frames skipped).
    bool closed(int wait_ms = kWaitMs)
    {
        while (fill(wait_ms))
            buf_.clear();
        return eof_;
    }

private:
    bool fill(int wait_ms)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0)
            return false;
        std::uint8_t chunk[65536];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        buf_.insert(buf_.end(), chunk, chunk + n);
        return true;
    }
    int fd_ = -1;
    Bytes buf_;
    bool eof_ = false;
};

// Collects what a server sends to one in-process connection.
class Inbox {
public:
    void put(std::uint32_t event, const std::uint8_t* f, std::size_t n)
    {
        std::lock_guard<std::mutex> lk(m_);
        if (event == 1)
            frames_.emplace_back(f, f + n);
        else
            closed_ = true;
        cv_.notify_all();
    }
    std::optional<Bytes> frame(int wait_ms = kWaitMs)
    {
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait_for(lk, std::chrono::milliseconds(wait_ms), [&] { return !frames_.empty() || closed_; });
        if (frames_.empty())
            return std::nullopt;
        Bytes f = std::move(frames_.front());
        frames_.pop_front();
        return f;
    }
    bool closed(int wait_ms = kWaitMs)
    {
        std::unique_lock<std::mutex> lk(m_);
        return cv_.wait_for(lk, std::chrono::milliseconds(wait_ms), [&] { return closed_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Bytes> frames_;
    bool closed_ = false;
};

// In-process peer over a StandInServer; frames without the length field.
class InProc {
public:
    explicit InProc(qel::mirex::StandInServer& s) : s_(s)
    {
        id_ = s.connect([this](std::uint32_t e, const std::uint8_t* f, std::size_t n) { inbox_.put(e, f, n); });
    }
    // Synchronous: the sink is not called after this.
    ~InProc() { s_.drop_connection(id_); }
    void send(const Bytes& b) { s_.send(id_, b.data(), b.size()); }
    void send(const std::string& h) { send(hex(h)); }
    std::optional<Bytes> frame(int wait_ms = kWaitMs) { return inbox_.frame(wait_ms); }
    bool closed(int wait_ms = kWaitMs) { return inbox_.closed(wait_ms); }
    std::uint32_t id() const { return id_; }

private:
    qel::mirex::StandInServer& s_;
    Inbox inbox_;
    std::uint32_t id_ = 0;
};

} // namespace wire
