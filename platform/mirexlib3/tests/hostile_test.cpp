// The server under hostile, slow and failing peers: a peer that resets its
// link while the server answers it, a flooding peer, a slow reader, idle
// half-sent frames, oversized settings and a state file that cannot be saved.
#include "loopback.h"
#include "peer.h"

#include "qel/platform/files_testing.h"

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace wire;
using qel::mirex::StandInOptions;
using qel::mirex::StandInServer;

namespace {

const char* kQuery = "00000008 00000001 00000005";
const char* kQueryAck = "0000002A 00000001 00000006 00000005 0053 0074 0061 006E 0064"
                        "00000008 0031002E0033002E00310034002E0032";
const char* kLogon = "00000024 00000001 0000007C 00000007 00000003 0061006E006E 00000002 00700077 00000001 0051";

// A plain TCP socket the test steers byte by byte.
class RawLink {
public:
    // ipv6: over ::1, where the server knows its peer by address only.
    explicit RawLink(std::uint16_t port, int rcvbuf = 0, bool ipv6 = false)
        : fd_(wire::connect_loopback(port, ipv6, rcvbuf)) {}
    // True when the server closed the link (whatever it sent is skipped).
    bool closed(int wait_ms = kWaitMs) {
        std::uint8_t buf[4096];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, wait_ms) <= 0) return false;
            if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
        }
    }
    // Sends a query and waits for its answer.
    bool served() {
        if (!send_all(hex(kQuery))) return false;
        Bytes got;
        std::uint8_t buf[256];
        for (ssize_t n = 0; got.size() < 46;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) <= 0 || (n = ::recv(fd_, buf, sizeof buf, 0)) <= 0) return false;
            got.insert(got.end(), buf, buf + n);
        }
        return show(got) == show(hex(kQueryAck));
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

// Set Settings (103) of userNotes (27) to a text of n bytes, transaction 9.
Bytes set_user_notes(std::uint32_t n)
{
    Bytes req;
    for (std::uint32_t v : {n + 28, 1u, 0x67u, 9u, 1u, 27u, n + 4, n})
        for (int s = 24; s >= 0; s -= 8)
            req.push_back(std::uint8_t(v >> s));
    req.resize(req.size() + n, 'x');
    return req;
}

// Logs on, sets userNotes (27) to 4000 bytes and asks for all settings a
// thousand times: about 4 MB of answers.
Bytes settings_flood() {
    Bytes req = hex(std::string(kQuery) + kLogon);
    Bytes notes = set_user_notes(4000);
    req.insert(req.end(), notes.begin(), notes.end());
    for (int i = 0; i < 1000; ++i) {
        Bytes g = hex("00000008 00000001 00000065");
        req.insert(req.end(), g.begin(), g.end());
    }
    return req;
}

StandInOptions open_world()
{
    return test_world(false);
}

// Opens session 1 and logs on (security off: any account will do): the
// answers to the query and the logon, and the access level.
bool log_on(Tcp& t)
{
    t.send(std::string(kQuery) + kLogon);
    for (int i = 0; i < 3; ++i)
        if (!t.frame())
            return false;
    return true;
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
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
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
        // A new link after the resets: one made before would have passed the
        // log-on time-out on a slow machine, and be closed for that.
        Tcp bystander(server.port());
        bystander.send(kQuery);
        EXPECT_EQ(show(bystander.frame().value_or(Bytes{})), show(hex(kQueryAck))) << c.what;
    }
}

// An in-process host that drops its connection from inside the callback
// of a reply: the handler that sent it goes on with its session, and the
// connection is closed after it returns.
TEST(ResetUnderLoad, InProcessDropFromTheCallbackWaitsForTheHandler)
{
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    wire::Inbox inbox;
    std::uint32_t id = 0;
    std::atomic<int> frames{0};
    id = server.connect([&](std::uint32_t event, const std::uint8_t* f, std::size_t n) {
        inbox.put(event, f, n);
        if (event == 1 && ++frames == 2)
            server.drop_connection(id);   // on the server thread, mid-handler
    });
    ASSERT_NE(id, 0u);
    for (const char* f : {"00000001 00000005",
                          "00000001 0000007C 00000007 00000003 0061006E006E 00000002 00700077 00000001 0051"})
        server.send(id, hex(f).data(), hex(f).size());
    EXPECT_TRUE(inbox.closed());
    EXPECT_EQ(frames.load(), 2) << "nothing after the drop";
    Tcp bystander(server.port());
    bystander.send(kQuery);
    EXPECT_EQ(show(bystander.frame().value_or(Bytes{})), show(hex(kQueryAck)));
}

// A peer that sends as fast as it can (and reads its replies) takes turns
// with the others: a bystander's round trip stays short.
TEST(Fairness, FloodingPeerDoesNotHoldOffABystander)
{
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    RawLink flood(server.port());
    ASSERT_GE(flood.fd(), 0);
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> answered{0};
    std::thread drain([&] {
        std::uint8_t buf[65536];
        while (!stop) {
            pollfd p{flood.fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(flood.fd(), buf, sizeof buf, 0);
            if (n <= 0) break;
            answered += std::size_t(n);
        }
    });
    std::thread send([&] {
        Bytes batch;
        for (int i = 0; i < 20000; ++i) {
            Bytes q = hex(kQuery);
            batch.insert(batch.end(), q.begin(), q.end());
        }
        while (!stop && flood.send_all(batch)) {
        }
    });
    // The flood is on once the server answers it.
    for (int i = 0; i < kWaitMs && answered < (1u << 20); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(answered.load(), std::size_t(1) << 20);
    Tcp bystander(server.port());
    std::vector<double> rtt_ms;
    for (int i = 0; i < 20; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        bystander.send(kQuery);
        auto f = bystander.frame();
        rtt_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        EXPECT_EQ(show(f.value_or(Bytes{})), show(hex(kQueryAck)));
    }
    stop = true;
    ::shutdown(flood.fd(), SHUT_RDWR);
    send.join();
    drain.join();
    std::sort(rtt_ms.begin(), rtt_ms.end());
    EXPECT_LT(rtt_ms[rtt_ms.size() / 2], 100.0) << "median round trip in ms";
    EXPECT_LT(rtt_ms.back(), 1000.0) << "longest round trip in ms";
}

// A client that keeps one query in flight over TCP, one after the other,
// and notes its round trips until it is stopped.
class Bystander {
public:
    explicit Bystander(std::uint16_t port) : tcp_(port), thread_([this] { run(); }) {}
    ~Bystander() { stop(); }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // In ms; an answer that did not come counts as an hour.
    double longest() const { return longest_ms_.load(); }
    double median()
    {
        std::lock_guard<std::mutex> lk(m_);
        std::vector<double> all = trips_ms_;
        if (all.empty())
            return 3.6e6;
        std::nth_element(all.begin(), all.begin() + std::ptrdiff_t(all.size() / 2), all.end());
        return all[all.size() / 2];
    }
    // Waits until it has had this many answers.
    bool served(int n) const
    {
        for (int i = 0; i < kWaitMs && trips_ < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return trips_ >= n;
    }

private:
    void run()
    {
        while (!stop_) {
            auto t0 = std::chrono::steady_clock::now();
            tcp_.send(kQuery);
            auto f = tcp_.frame();
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (!f || show(*f) != show(hex(kQueryAck))) {
                longest_ms_ = 3.6e6;
                return;
            }
            longest_ms_ = std::max(longest_ms_.load(), ms);
            {
                std::lock_guard<std::mutex> lk(m_);
                trips_ms_.push_back(ms);
            }
            ++trips_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    Tcp tcp_;
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_ms_{0};
    std::atomic<int> trips_{0};
    std::mutex m_;
    std::vector<double> trips_ms_;
    std::thread thread_;
};

// The frame of a terminal's output (271) on session 9 for transaction 1:
// transaction, more (true), count of bytes, the bytes.
std::string terminal_output(const std::string& text)
{
    char count[16];
    std::snprintf(count, sizeof count, "%08X", unsigned(text.size()));
    std::string out = "00000009 0000010F 00000001 FF " + std::string(count) + " ";
    for (char ch : text) {
        std::snprintf(count, sizeof count, "%02X", unsigned(static_cast<unsigned char>(ch)));
        out += count;
    }
    return out;
}

// One frame that types "DATA 10000" a thousand times: the terminal holds
// ten thousand lines at most, sends them one per 100 ms of the virtual
// clock, and another client is answered at once all the while.
TEST(TerminalFlood, DataLinesAreBoundedAndABystanderIsServedThroughout)
{
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    wire::InProc term(server);
    term.send("00000001 00000005");
    ASSERT_TRUE(term.frame());
    term.send("00000001 00000072 00000003 004C006F0067 00000009");   // device session 9 on Log
    ASSERT_TRUE(term.frame());
    term.send("00000009 0000010C 00000001");   // terminal start, transaction 1: 269, the prompt
    ASSERT_EQ(show(term.frame().value_or(Bytes{})), show(hex("00000009 0000010D 00000001 00000001")));
    ASSERT_EQ(show(term.frame().value_or(Bytes{})), show(hex(terminal_output("\r\nLog>"))));

    std::string typed;
    for (int i = 0; i < 1000; ++i)
        typed += "DATA 10000\r";
    Bytes flood = hex("00000009 0000010E 00000002");
    for (int s = 24; s >= 0; s -= 8)
        flood.push_back(std::uint8_t(typed.size() >> s));
    flood.insert(flood.end(), typed.begin(), typed.end());
    Bystander bystander(server.port());
    ASSERT_TRUE(bystander.served(5));
    term.send(flood);
    EXPECT_EQ(show(term.frame().value_or(Bytes{})), show(hex("00000009 0000011C 00000002 00000001")));
    // Each command's echo and answer; the lines beyond the bound are not taken.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(show(term.frame().value_or(Bytes{})), show(hex(terminal_output("DATA 10000\r\n")))) << i;
        // The prompt of the command whose lines are waiting comes after them.
        const char* answer = i == 0 ? "Sending 10000 lines\r\n" : "Sending 0 lines\r\nLog>";
        ASSERT_EQ(show(term.frame().value_or(Bytes{})), show(hex(terminal_output(answer)))) << i;
    }
    // (The old way took tens of seconds here; a loaded machine adds its own delays.)
    ASSERT_LT(bystander.longest(), 1000.0) << "longest round trip in ms while the commands ran";

    // The lines leave in order as the clock moves on, and no more.
    int lines = 0;
    for (int step = 0; step < 10; ++step) {
        server.advance_clock(100000);
        for (int i = 0; i < 1000; ++i, ++lines) {
            const std::uint32_t n = std::uint32_t(lines + 1);
            const std::string line = std::to_string(n) + "," + std::to_string(12 + (n * 7) % 10) + "." +
                                     std::to_string(n % 10) + ",OK\r\n";
            ASSERT_EQ(show(term.frame().value_or(Bytes{})), show(hex(terminal_output(line)))) << n;
        }
    }
    EXPECT_EQ(lines, 10000);
    EXPECT_EQ(show(term.frame().value_or(Bytes{})), show(hex(terminal_output("Log>"))));
    server.advance_clock(100000);
    EXPECT_FALSE(term.frame(100)) << "more than the lines announced";

    // A stopped terminal (272) drops the lines it has not sent.
    Bytes again = hex("00000009 0000010E 00000003 00000007");
    for (char ch : std::string("DATA 5\r"))
        again.push_back(std::uint8_t(ch));
    term.send(again);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(term.frame());
    server.advance_clock(100);
    EXPECT_EQ(show(term.frame().value_or(Bytes{})), show(hex(terminal_output("1,19.1,OK\r\n"))));
    term.send("00000009 00000110 00000004");
    server.advance_clock(1000);
    EXPECT_FALSE(term.frame(100)) << "a line after the stop";
    bystander.stop();
    EXPECT_LT(bystander.median(), 100.0) << "median round trip in ms";
    EXPECT_LT(bystander.longest(), 1000.0) << "longest round trip in ms";
}

// A peer that asks for much and reads slowly: the server keeps only about
// the cap of unsent output, pausing its reading until the peer catches up,
// and every reply still arrives.
TEST(BackPressure, SlowReaderKeepsServerMemoryBounded)
{
    StandInOptions o = open_world();
    o.world_file.clear();   // the built-in world
    o.limits.max_pending_output = 256u << 10;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    RawLink slow(server.port(), 16384);
    ASSERT_GE(slow.fd(), 0);
    // userNotes (27) of 4000 bytes makes every settings notification large.
    Bytes req = hex(kQuery);
    Bytes notes = set_user_notes(4000);
    req.insert(req.end(), notes.begin(), notes.end());
    const int asks = 2000;
    for (int i = 0; i < asks; ++i) {
        Bytes g = hex("00000008 00000001 00000065");
        req.insert(req.end(), g.begin(), g.end());
    }
    ASSERT_TRUE(slow.send_all(req));
    std::size_t most_held = 0, total = 0;
    int notifications = 0;
    Bytes buf;
    std::uint8_t chunk[8192];
    while (notifications < asks) {
        pollfd p{slow.fd(), POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, kWaitMs), 0) << notifications << " notifications";
        ssize_t n = ::recv(slow.fd(), chunk, sizeof chunk, 0);
        ASSERT_GT(n, 0);
        total += std::size_t(n);
        buf.insert(buf.end(), chunk, chunk + n);
        std::size_t pos = 0;
        while (buf.size() - pos >= 12) {
            std::size_t len = (std::size_t(buf[pos]) << 24) | (buf[pos + 1] << 16) | (buf[pos + 2] << 8) | buf[pos + 3];
            if (buf.size() - pos < 4 + len)
                break;
            if (buf[pos + 11] == 0x66)
                ++notifications;
            pos += 4 + len;
        }
        buf.erase(buf.begin(), buf.begin() + std::ptrdiff_t(pos));
        if (total % (64u << 10) < sizeof chunk) {
            most_held = std::max(most_held, server.buffered_bytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_GT(total, std::size_t(asks) * 4000);
    EXPECT_LT(most_held, std::size_t(3) << 19) << "bytes held for " << total << " sent";
}

struct Clocked {
    std::atomic<std::uint64_t> now{1000};
    std::mutex m;
    std::vector<std::string> lines;
    StandInOptions options()
    {
        StandInOptions o = test_world(false);
        o.clock_ms = [this] { return now.load(); };
        o.log = [this](const std::string& l) {
            std::lock_guard<std::mutex> lk(m);
            lines.push_back(l);
        };
        return o;
    }
    bool logged(const std::string& part)
    {
        std::lock_guard<std::mutex> lk(m);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    }
    // Waits for the server to log the line: it says what the server did, on
    // its own thread, however busy the machine is (a minute at the most).
    bool wait_logged(const std::string& part) {
        for (int i = 0; i < 60000 && !logged(part); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return logged(part);
    }
};

// A peer that asks for much and reads nothing: once its unsent output is
// over the cap it is not read from, and it is closed when it has not
// drained for the time-out.
TEST(BackPressure, PeerThatNeverReadsIsClosedAfterTheDrainTimeOut)
{
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_pending_output = 1u << 20;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    RawLink deaf(server.port(), 4096);
    const Bytes req = settings_flood();
    ASSERT_TRUE(deaf.send_all(req));
    // Paused at the clock's 1000 ms, whenever the server got that far: the
    // time-out counts from then, on the test's clock alone.
    ASSERT_TRUE(c.wait_logged("pausing link"));
    c.now += 59999;
    server.connections();  // a turn of the server's loop at the new time
    EXPECT_EQ(server.connections().size(), 1u);
    c.now += 1;
    server.connections();
    EXPECT_TRUE(server.connections().empty());
    EXPECT_TRUE(c.logged("its peer read too little"));
    EXPECT_LT(server.buffered_bytes(), std::size_t(64) << 10);
}

// A frame that stops part-way closes its link once it has made no progress
// for the time-out; logged-on links that are merely idle stay.
TEST(Limits, StalledPartialFrameClosesItsLinkAfterTheTimeOut)
{
    Clocked c;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(c.options(), &err)) << err;
    Tcp idle(server.port());
    ASSERT_TRUE(log_on(idle));
    Tcp stalled(server.port());
    ASSERT_TRUE(log_on(stalled));
    // A heartbeat and the first half of a query: once the heartbeat is
    // answered the server holds the half.
    stalled.send("00000008 00000000 00000001 00000008 00000001");
    ASSERT_TRUE(stalled.frame());
    c.now += 59000;
    server.connections();   // a turn of the server's loop at the new time
    stalled.send("00000005");   // the rest: the link is still served
    EXPECT_EQ(show(stalled.frame().value_or(Bytes{})), show(hex(kQueryAck)));
    stalled.send("00000008 00000000 00000001 00000008");
    ASSERT_TRUE(stalled.frame());
    c.now += 59000;
    server.connections();
    EXPECT_EQ(server.connections().size(), 2u);
    c.now += 1000;
    server.connections();
    EXPECT_TRUE(stalled.closed());
    EXPECT_TRUE(c.logged("a frame stayed incomplete for 60 s"));
    idle.send(kQuery);
    EXPECT_EQ(show(idle.frame().value_or(Bytes{})), show(hex(kQueryAck)));
}

// Beyond the most links new connections are refused with a line in the log.
TEST(Limits, NewConnectionsRefusedBeyondTheLimits)
{
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_links = 2;
    o.limits.max_buffered_input = 64u << 10;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    auto served = [&](Tcp& t) {
        t.send(kQuery);
        return show(t.frame().value_or(Bytes{})) == show(hex(kQueryAck));
    };
    auto a = std::make_unique<Tcp>(server.port());
    Tcp b(server.port());
    ASSERT_TRUE(served(*a) && served(b));
    Tcp third(server.port());
    EXPECT_TRUE(third.closed());
    EXPECT_TRUE(c.logged("refusing new connections: 2 links are open, the most allowed"));
    a.reset();
    // The slot is free once the server has seen the link go: tries made
    // before that are refused, however many.
    for (int i = 0; i < kWaitMs && server.connections().size() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool again = false;
    for (int i = 0; i < 50 && !again; ++i) {
        Tcp t(server.port());
        again = served(t);
    }
    EXPECT_TRUE(again);
    EXPECT_TRUE(c.logged("accepting new connections again after refusing"));
}

// Links that never log on fill the most links allowed: they are closed once
// the logon time-out has passed, and a new client is served; a link that
// logged on stays however long it is idle.
TEST(Limits, LinksThatDoNotLogOnAreClosedAfterTheTimeOut)
{
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_links = 3;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    Tcp user(server.port());
    ASSERT_TRUE(log_on(user));
    RawLink idle(server.port()), half(server.port());
    ASSERT_TRUE(half.send_all(hex("00000008 00000001")));   // part of a frame, then nothing
    for (int i = 0; i < kWaitMs && server.connections().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.connections().size(), 3u);
    Tcp refused(server.port());
    EXPECT_TRUE(refused.closed());
    c.now += 29999;
    server.connections();   // a turn of the server's loop at the new time
    EXPECT_EQ(server.connections().size(), 3u);
    c.now += 1;
    server.connections();
    EXPECT_EQ(server.connections().size(), 1u);
    EXPECT_TRUE(c.logged("did not log on within 30 s")) << ::testing::PrintToString(c.lines);
    Tcp next(server.port());
    EXPECT_TRUE(log_on(next));
    c.now += 600000;
    server.connections();
    user.send(kQuery);
    EXPECT_EQ(show(user.frame().value_or(Bytes{})), show(hex(kQueryAck)));
}

// Unfinished frames that spend the server's budget of input hold off
// neither a new client's logon nor the small frames of the links open.
TEST(Limits, ANewClientLogsOnWhileTheInputBudgetIsSpent)
{
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_buffered_input = 64u << 10;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    Tcp open(server.port());
    ASSERT_TRUE(log_on(open));
    // 200 KiB each of 1 MiB frames: more than the budget of input.
    Bytes part = hex("00100000 00000001 00000005");
    part.resize(200u << 10);
    std::vector<std::unique_ptr<RawLink>> big;
    for (int i = 0; i < 4; ++i) {
        big.push_back(std::make_unique<RawLink>(server.port()));
        ASSERT_TRUE(big.back()->send_all(part));
    }
    bool spent = false;
    for (int i = 0; i < 500 && !spent; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        spent = server.buffered_bytes() >= o.limits.max_buffered_input;
    }
    ASSERT_TRUE(spent);
    for (int i = 0; i < 3; ++i) {
        Tcp t(server.port());
        EXPECT_TRUE(log_on(t)) << i;
    }
    open.send(kQuery);
    EXPECT_EQ(show(open.frame().value_or(Bytes{})), show(hex(kQueryAck))) << "links already open are served";
    EXPECT_LT(server.buffered_bytes(), std::size_t(2) << 20) << "the unfinished frames are not read on";
}

// Out of descriptors, a connection cannot be accepted: the server stops
// polling its listeners (it would find them readable at once, over and
// over) until a link closes, then takes the waiting client.
TEST(Limits, OutOfDescriptorsTheServerWaitsForALinkToClose)
{
    Clocked c;   // its log takes no descriptor, as standard error under a sanitizer may
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(c.options(), &err)) << err;
    auto keeper = std::make_unique<Tcp>(server.port());
    ASSERT_TRUE(log_on(*keeper));
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);   // made while descriptors are free
    ASSERT_GE(client, 0);
    auto none = std::make_unique<qel::platform::testing::NoFreeDescriptors>();
    ASSERT_TRUE(none->lowered());
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server.port());
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    auto cpu_ms = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    const double before = cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double used = cpu_ms() - before;
    keeper.reset();   // the server's end of it closes: a descriptor is free
    Bytes answer;
    if (connected) {
        Bytes q = hex(kQuery);
        (void)::send(client, q.data(), q.size(), MSG_NOSIGNAL);
        pollfd p{client, POLLIN, 0};
        std::uint8_t buf[256];
        for (ssize_t n = 0; answer.size() < 46 && ::poll(&p, 1, kWaitMs) > 0 &&
                            (n = ::recv(client, buf, sizeof buf, 0)) > 0;)
            answer.insert(answer.end(), buf, buf + n);
    }
    ::close(client);
    none.reset();
    ASSERT_TRUE(connected);
    EXPECT_LT(used, 100.0) << "ms of CPU time in 500 ms while the client waited";
    EXPECT_EQ(show(answer), show(hex(kQueryAck))) << "the waiting client is served once a link closed";
    EXPECT_TRUE(c.logged("cannot accept new connections until a link closes")) << ::testing::PrintToString(c.lines);
    EXPECT_TRUE(c.logged("accepting new connections again"));
}

// A value larger than its setting's kind allows is refused with outcome 2
// ("invalid value"), and every client can still read all settings.
TEST(SettingSizes, OversizedValueRefusedAndSettingsStillFitOneFrame)
{
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    Tcp setter(server.port());
    setter.send(kQuery);
    ASSERT_TRUE(setter.frame());
    setter.send(set_user_notes(15u << 20));
    EXPECT_EQ(show(setter.frame(30000).value_or(Bytes{})),
              show(hex("00000018 00000001 0000007B 00000009 00000001 0000001B 00000002")));
    setter.send(set_user_notes(4000));
    EXPECT_EQ(show(setter.frame().value_or(Bytes{})),
              show(hex("00000018 00000001 0000007B 00000009 00000001 0000001B 00000000")));
    setter.send(set_user_notes(4097));
    EXPECT_EQ(show(setter.frame().value_or(Bytes{})),
              show(hex("00000018 00000001 0000007B 00000009 00000001 0000001B 00000002")));
    EXPECT_EQ(server.setting(27).size(), 4004u);

    Tcp bystander(server.port());
    bystander.send(kQuery);
    ASSERT_TRUE(bystander.frame());
    bystander.send("00000008 00000001 00000065");
    auto settings = bystander.frame();
    ASSERT_TRUE(settings);
    EXPECT_GT(settings->size(), 4004u);
    EXPECT_LT(settings->size(), 8192u);
}

namespace fs = std::filesystem;

using qel::platform::testing::FileSizeLimit;
using qel::platform::testing::mode_of;

// A change is acknowledged only once it is stored. When the state cannot be
// saved the client hears the failure and the old value stays, also after a
// restart. The state file and its folder are the owner's only; a temporary
// file left by an interrupted save is removed at start.
TEST(StateFile, SavedBeforeTheAcknowledgementAndPrivate)
{
    fs::path dir = fs::temp_directory_path() / ("mirex-save-" + std::to_string(::getpid())) / "work";
    fs::remove_all(dir.parent_path());
    Clocked c;
    StandInOptions o = c.options();
    o.work_dir = dir.string();
    {
        StandInServer server;
        std::string err;
        ASSERT_TRUE(server.start(o, &err)) << err;
        EXPECT_EQ(mode_of(dir.string()), 0700u);
        InProc in(server);
        in.send("00000001 00000005");
        ASSERT_TRUE(in.frame());
        // trellanComputerId (11) := 4092, then 2730 with the disc "full".
        in.send("00000001 00000067 00000001 00000001 0000000B 00000002 0FFC");
        EXPECT_EQ(show(in.frame().value_or(Bytes{})), show(hex("00000001 0000007B 00000001 00000001 0000000B 00000000")));
        EXPECT_EQ(mode_of((dir / "mirex-state.json").string()), 0600u);
        {
            FileSizeLimit full(64);
            in.send("00000001 00000067 00000002 00000001 0000000B 00000002 0AAA");
            EXPECT_EQ(show(in.frame().value_or(Bytes{})),
                      show(hex("00000001 0000007B 00000002 00000001 0000000B 00000005")));
            EXPECT_EQ(show(server.setting(11)), show(hex("0FFC")));
        }
        EXPECT_TRUE(c.logged("the state was not saved"));
        in.send("00000001 00000065");
        auto all = in.frame();
        ASSERT_TRUE(all);
        EXPECT_NE(show(*all).find(show(hex("0000000B 00000002 0FFC"))), std::string::npos);
    }
    { std::ofstream(dir / "mirex-state.json.tmp") << "{ half"; }
    fs::permissions(dir / "mirex-state.json", fs::perms(0644));
    StandInServer again;
    ASSERT_TRUE(again.start(o));
    EXPECT_EQ(show(again.setting(11)), show(hex("0FFC")));
    EXPECT_FALSE(fs::exists(dir / "mirex-state.json.tmp"));
    EXPECT_FALSE(fs::exists(dir / "mirex-state.json.bad"));
    EXPECT_EQ(mode_of((dir / "mirex-state.json").string()), 0600u);
    again.stop();
    fs::remove_all(dir.parent_path());
}

// A state file written by an older server that took a value beyond today's
// bounds: the value is dropped, the rest of the state is kept.
TEST(StateFile, OversizedValueOfAnOlderServerIsDroppedNotTheState)
{
    fs::path dir = fs::temp_directory_path() / ("mirex-old-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::ofstream(dir / "mirex-state.json")
            << R"({"netmapVersion": 7, "devices": [{"type": 11, "id": 1, "name": "Com9", "parent": ""}],)"
            << R"( "settings": {"11": 4093, "27": ")" << std::string(20000, 'x') << R"("}})";
    }
    StandInOptions o = open_world();
    o.work_dir = dir.string();
    StandInServer server;
    ASSERT_TRUE(server.start(o));
    EXPECT_EQ(server.netmap_version(), 7u);
    EXPECT_EQ(show(server.setting(11)), show(hex("0FFD")));
    EXPECT_TRUE(server.setting(27).empty());
    EXPECT_FALSE(fs::exists(dir / "mirex-state.json.bad"));
    server.stop();
    fs::remove_all(dir);
}

// Slow readers share the server's budget of unsent output: each is paused
// at its share (half the budget over four), where each alone would hold its
// own cap, the whole budget; a reader is still served throughout.
TEST(BackPressure, SlowReadersShareTheServerBudgetOfUnsentOutput) {
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_pending_output = 4u << 20;
    o.limits.max_total_output = 4u << 20;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    Tcp reader(server.port());
    ASSERT_TRUE(log_on(reader));
    // Each asks for about 4 MB of settings and reads none of it.
    const Bytes req = settings_flood();
    std::vector<std::unique_ptr<RawLink>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<RawLink>(server.port(), 4096));
        ASSERT_TRUE(slow.back()->send_all(req)) << i;
    }
    // Each one paused (or closed) in its turn.
    auto stopped = [&] {
        std::lock_guard<std::mutex> lk(c.m);
        return std::count_if(c.lines.begin(), c.lines.end(), [](const std::string& l) {
            return l.rfind("pausing link", 0) == 0 || l.rfind("closing link", 0) == 0;
        });
    };
    for (int i = 0; i < 60000 && stopped() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(stopped(), 4) << ::testing::PrintToString(c.lines);
    server.connections();  // a turn after the last one stopped
    // About half the budget unsent (each over its share by a turn's answers
    // at most); the buffers' storage may be up to twice what they hold, and
    // each link holds a read of input. Without the shares each would hold
    // all it asked for, 4 MB.
    EXPECT_LT(server.buffered_bytes(), std::size_t(6) << 20) << ::testing::PrintToString(c.lines);
    reader.send(kQuery);
    EXPECT_EQ(show(reader.frame().value_or(Bytes{})), show(hex(kQueryAck)));
    c.now += 60000;
    server.connections();
    server.connections();
    EXPECT_EQ(server.connections().size(), 1u) << "the slow readers are closed after the drain time-out";
}

// However many peers stop reading, one turn of the server serves no more of
// their frames than it would for one, so a reading client's next answer
// waits for one such share of work, not for one per slow reader. The
// server is held (in its clock) while all of them send their asks, so that
// every turn after has all of them waiting to be served.
TEST(BackPressure, SlowReadersShareOneTurnsWorkWhateverTheirNumber) {
    constexpr int kReaders = 12;
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_pending_output = 12u << 20;
    o.limits.max_total_output = 12u << 20;  // each pauses at 512 KiB
    std::atomic<bool> hold{false}, held{false};
    o.clock_ms = [&] {
        while (hold) {
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return c.now.load();
    };
    struct Release {
        std::atomic<bool>& hold;
        ~Release() { hold = false; }
    } release{hold};
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    Tcp reader(server.port());
    ASSERT_TRUE(log_on(reader));
    std::vector<std::unique_ptr<RawLink>> slow;
    for (int i = 0; i < kReaders; ++i) slow.push_back(std::make_unique<RawLink>(server.port(), 4096));
    for (int i = 0; i < 60000 && server.connections().size() < kReaders + 1u; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.connections().size(), kReaders + 1u);
    hold = true;
    for (int i = 0; i < 60000 && !held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(held);
    // Each asks for about 4 MB of settings and reads none of it.
    const Bytes req = settings_flood();
    for (auto& s : slow) ASSERT_TRUE(s->send_all(req));
    hold = false;
    reader.send(kQuery);
    EXPECT_EQ(show(reader.frame().value_or(Bytes{})), show(hex(kQueryAck)));
    auto stopped = [&] {
        std::lock_guard<std::mutex> lk(c.m);
        return std::count_if(c.lines.begin(), c.lines.end(), [](const std::string& l) {
            return l.rfind("pausing link", 0) == 0 || l.rfind("closing link", 0) == 0;
        });
    };
    for (int i = 0; i < 60000 && stopped() < kReaders; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(stopped(), kReaders) << ::testing::PrintToString(c.lines);
    // Served one after the other: one turn's worth in a turn, where each
    // would have had its own (twelve times as many).
    EXPECT_LE(server.busiest_backlog_turn(), o.limits.frames_per_turn);
    EXPECT_GT(server.busiest_backlog_turn(), 0u);
    reader.send(kQuery);
    EXPECT_EQ(show(reader.frame().value_or(Bytes{})), show(hex(kQueryAck)));
}

// 270 on session 9, transaction t, typing the text.
Bytes terminal_typing(std::uint32_t t, const std::string& typed) {
    Bytes f = hex("00000009 0000010E");
    for (std::uint32_t v : {t, std::uint32_t(typed.size())})
        for (int s = 24; s >= 0; s -= 8) f.push_back(std::uint8_t(v >> s));
    f.insert(f.end(), typed.begin(), typed.end());
    return f;
}

// A frame of 100,000 carriage returns is handled a slice a turn: what was
// posted after it is served after the first slice, not after the last. The
// echo and prompts all come, in order, and the link's next frame is served
// after them.
TEST(TerminalFlood, CarriageReturnsAreHandledASliceATurn) {
    std::mutex m;  // before the server: its sink is called until it stops
    std::vector<Bytes> got;
    std::atomic<std::size_t> count{0};
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(open_world(), &err)) << err;
    const std::uint32_t id = server.connect([&](std::uint32_t event, const std::uint8_t* f, std::size_t n) {
        if (event != 1) return;
        std::lock_guard<std::mutex> lk(m);
        got.emplace_back(f, f + n);
        ++count;
    });
    ASSERT_NE(id, 0u);
    auto send = [&](const Bytes& f) { server.send(id, f.data(), f.size()); };
    send(hex("00000001 00000005"));
    send(hex("00000001 00000072 00000003 004C006F0067 00000009"));  // device session 9 on Log
    send(hex("00000009 0000010C 00000001"));                        // terminal start: 269, the prompt
    server.connections();
    ASSERT_EQ(count.load(), 4u);
    const std::size_t returns = 100000;
    send(terminal_typing(2, std::string(returns, '\r')));
    send(terminal_typing(3, "VER\r"));
    const std::size_t at_hook = (server.connections(), count.load()) - 4;
    EXPECT_LT(at_hook, returns / 10) << "frames sent before a hook posted after the typing was served";
    const std::size_t all = 4 + 1 + 2 * returns + 1 + 2;  // the 284s, echoes and prompts
    for (int i = 0; i < 60000 && count < all; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.connections();
    std::lock_guard<std::mutex> lk(m);
    ASSERT_EQ(got.size(), all);
    EXPECT_EQ(show(got[4]), show(hex("00000009 0000011C 00000002 00000001")));
    for (std::size_t i = 0; i < returns; ++i) {
        ASSERT_EQ(show(got[5 + 2 * i]), show(hex(terminal_output("\r\n")))) << i;
        ASSERT_EQ(show(got[6 + 2 * i]), show(hex(terminal_output("Log>")))) << i;
    }
    EXPECT_EQ(show(got[all - 3]), show(hex("00000009 0000011C 00000003 00000001")));
    EXPECT_EQ(show(got[all - 2]), show(hex(terminal_output("VER\r\n"))));
    EXPECT_NE(show(got[all - 1]).find(show(hex(terminal_output("Log>"))).substr(0, 20)), std::string::npos);
}

// A TCP terminal client that types a megabyte of carriage returns and reads
// nothing: the echo counts against the link's unsent output like any
// answer, so the typing pauses at the cap and the drain time-out ends it.
TEST(TerminalFlood, EchoCountsAgainstTheLinksOutputCap) {
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_pending_output = 1u << 20;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    RawLink deaf(server.port(), 4096);
    ASSERT_GE(deaf.fd(), 0);
    Bytes all = hex(std::string(kQuery) + kLogon + "00000016 00000001 00000072 00000003 004C006F0067 00000009" +
                    "0000000C 00000009 0000010C 00000001");
    Bytes typing = terminal_typing(2, std::string(1u << 20, '\r'));
    for (int s = 24; s >= 0; s -= 8) all.push_back(std::uint8_t(typing.size() >> s));
    all.insert(all.end(), typing.begin(), typing.end());
    ASSERT_TRUE(deaf.send_all(all));
    ASSERT_TRUE(c.wait_logged("pausing link")) << ::testing::PrintToString(c.lines);
    server.connections();
    EXPECT_LT(server.buffered_bytes(), std::size_t(3) << 20) << "about 50 MB of echo were asked for";
    EXPECT_FALSE(c.logged("closing link")) << "paused, not closed at once";
    c.now += 60000;
    server.connections();
    server.connections();
    EXPECT_TRUE(server.connections().empty());
    EXPECT_TRUE(c.logged("its peer read too little"));
}

// One peer (here all links of this user over the IPv4 loopback) holds at
// most its share of the links: its next link takes the place of its oldest
// that has not logged on, or is refused when all have. Another peer (over
// ::1, here known by its address) is let in beside it, also with every
// link taken, in place of a link of the peer holding the most, while it
// holds fewer.
TEST(Limits, OnePeerHoldsAtMostItsShareAndAnotherIsLetIn) {
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_links = 4;
    o.limits.max_links_per_peer = 3;
    o.limits.ipv6_loopback_by_address = true;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    auto open = [&](bool ipv6) { return std::make_unique<RawLink>(server.port(), 0, ipv6); };
    auto links_become = [&](std::size_t n) {
        for (int i = 0; i < kWaitMs && server.connections().size() != n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return server.connections().size() == n;
    };
    Tcp first(server.port());
    ASSERT_TRUE(log_on(first));  // logged on: it is kept
    std::vector<std::unique_ptr<RawLink>> mine;
    for (int i = 0; i < 2; ++i) {
        mine.push_back(open(false));
        ASSERT_TRUE(links_become(std::size_t(i) + 2));
    }
    // A fourth link of the same peer: its oldest idle one makes room.
    mine.push_back(open(false));
    EXPECT_TRUE(mine[0]->closed()) << ::testing::PrintToString(c.lines);
    EXPECT_TRUE(mine[2]->served());
    EXPECT_TRUE(c.logged("closing links of user ")) << ::testing::PrintToString(c.lines);
    ASSERT_TRUE(links_become(3));

    auto other = open(true);
    if (other->fd() < 0) GTEST_SKIP() << "no IPv6 loopback";
    ASSERT_TRUE(other->served()) << "another peer beside one at its share";
    ASSERT_TRUE(links_become(4));
    // Every link taken: the next of the other peer (holding 1 against 3)
    // takes the place of the first peer's oldest link that did not log on.
    auto second = open(true);
    ASSERT_TRUE(second->served()) << ::testing::PrintToString(c.lines);
    EXPECT_TRUE(mine[1]->closed());
    EXPECT_TRUE(c.logged("to let address ::1 in")) << ::testing::PrintToString(c.lines);
    // Two against two: no one gives up a link.
    auto third = open(true);
    EXPECT_TRUE(third->closed());
    EXPECT_TRUE(c.logged("refusing new connections: 4 links are open, the most allowed"));
    EXPECT_TRUE(other->served() && second->served() && mine[2]->served());
    first.send(kQuery);
    EXPECT_EQ(show(first.frame().value_or(Bytes{})), show(hex(kQueryAck))) << "a link that logged on stays";
}

// Over the IPv6 loopback a local user is the same peer as over the IPv4
// one: its links count towards one share, whichever loopback they use.
TEST(Limits, OneUserIsOnePeerOverBothLoopbacks) {
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_links_per_peer = 2;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    auto v4 = std::make_unique<RawLink>(server.port(), 0, false);
    auto v6 = std::make_unique<RawLink>(server.port(), 0, true);
    if (v6->fd() < 0) GTEST_SKIP() << "no IPv6 loopback";
    ASSERT_TRUE(v4->served() && v6->served());
    // A third link of the user, over ::1: its oldest idle link makes room.
    auto third = std::make_unique<RawLink>(server.port(), 0, true);
    EXPECT_TRUE(third->served());
    EXPECT_TRUE(v4->closed()) << ::testing::PrintToString(c.lines);
    EXPECT_TRUE(c.logged("closing links of user ")) << ::testing::PrintToString(c.lines);
}

// A peer at its share whose links have all logged on is refused, and said
// so once.
TEST(Limits, APeerAtItsShareWithEveryLinkLoggedOnIsRefused) {
    Clocked c;
    StandInOptions o = c.options();
    o.limits.max_links_per_peer = 2;
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    Tcp a(server.port()), b(server.port());
    ASSERT_TRUE(log_on(a) && log_on(b));
    for (int i = 0; i < 2; ++i) {
        Tcp refused(server.port());
        EXPECT_TRUE(refused.closed()) << i;
    }
    EXPECT_TRUE(c.logged("refusing new connections of user ")) << ::testing::PrintToString(c.lines);
    std::lock_guard<std::mutex> lk(c.m);
    EXPECT_EQ(std::count_if(c.lines.begin(), c.lines.end(),
                            [](const std::string& l) { return l.find("refusing new connections of") != l.npos; }),
              1);
}

} // namespace
