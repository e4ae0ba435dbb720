// One test body for both transports: frames are written as the in-process
// form (session, type, body); over TCP the length field is added on send
// and checked and removed on receipt.
#pragma once

#include "wire.h"

#include <memory>

namespace wire {

class Peer {
public:
    virtual ~Peer() = default;
    virtual void send(const Bytes& f) = 0;
    virtual std::optional<Bytes> frame(int wait_ms = kWaitMs) = 0;
    void send(const std::string& h) { send(hex(h)); }
    std::string next(int wait_ms = kWaitMs)
    {
        auto f = frame(wait_ms);
        return f ? show(*f) : std::string("(nothing)");
    }
};

class TcpPeer : public Peer {
public:
    explicit TcpPeer(std::uint16_t port) : tcp_(port) {}
    void send(const Bytes& f) override
    {
        Bytes b(4);
        std::uint32_t n = std::uint32_t(f.size());
        b = {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
        b.insert(b.end(), f.begin(), f.end());
        tcp_.send(b);
    }
    std::optional<Bytes> frame(int wait_ms) override
    {
        auto f = tcp_.frame(wait_ms);
        if (!f)
            return f;
        std::size_t len = (std::size_t((*f)[0]) << 24) | ((*f)[1] << 16) | ((*f)[2] << 8) | (*f)[3];
        if (len != f->size() - 4)
            throw std::runtime_error("length field does not match the frame");
        return Bytes(f->begin() + 4, f->end());
    }
    Tcp& raw() { return tcp_; }

private:
    Tcp tcp_;
};

class InProcPeer : public Peer {
public:
    explicit InProcPeer(qel::mirex::StandInServer& s) : p_(s) {}
    void send(const Bytes& f) override { p_.send(f); }
    std::optional<Bytes> frame(int wait_ms) override { return p_.frame(wait_ms); }

private:
    InProc p_;
};

// The test world of world.json on a free port.
inline qel::mirex::StandInOptions test_world(bool security = true)
{
    qel::mirex::StandInOptions o;
    o.port = 0;
    o.world_file = "world.json";
    o.security = security;
    return o;
}

enum class Transport { Tcp, InProcess };

inline std::unique_ptr<Peer> make_peer(Transport t, qel::mirex::StandInServer& s)
{
    if (t == Transport::Tcp)
        return std::make_unique<TcpPeer>(s.port());
    return std::make_unique<InProcPeer>(s);
}

} // namespace wire
