// The stand-in server under load: 200 and 500 TCP links from two peers
// (half over 127.0.0.1, this user's, half over ::1, known by its address in
// mirex_two_peer_server, as the tests' limits allow: one peer may hold 250,
// and the server program counts a user's links over both as one), each logs on and
// then keeps one query (message 5) in flight, answered by message 6. Each benchmark
// iteration drives this server's mirex-server for one second, then the
// anchor's (MIREX_ANCHOR_SERVER: a mirex-server built from another commit)
// for one second, and reports both side by side: replies per second, the
// 99th percentile and the longest round trip, the share of a core the
// server used, and the ratios.
//
// Beside it, clients that would starve the others, each with a bystander
// that keeps one query in flight (its longest and 99th percentile round
// trip are reported, for both servers):
// - BM_SlowReaders/N: N links ask for all settings (with 4000 bytes of
//   user notes) over and over and read nothing, for five seconds; the
//   server's peak memory and how many of the readers it closed.
// - BM_TerminalFrame: one frame of 4 MB of carriage returns typed on a
//   logger's terminal (the tests' world), its echo read as it comes; the
//   time until the frame after it is answered.
// - BM_LinkChurn: one local client keeps 1,000 idle links open (one the
//   server closes is opened again), closes them all and opens them again
//   0.1 s later, every two seconds for ten seconds;
//   a bystander of another peer (over ::1) and one of the same user try a
//   fresh link every 50 ms: the share of tries served.
//
//   MIREX_ANCHOR_SERVER=/path/to/old/mirex-server mirex_load_bench
//   (--benchmark_filter=/500 for 500 links only)
#include "loopback.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kThreads = 4;   // client threads, links / kThreads each

// A mirex-server child process on a free port of the loopback.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& path, const std::vector<std::string>& extra = {}) {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            std::vector<std::string> args = {path, "--port", "0", "--security", "off"};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        ::close(out[0]);
        auto at = line.rfind(' ');
        if (line.rfind("listening on port", 0) != 0 || at == std::string::npos)
            throw std::runtime_error(path + " did not start: " + line);
        port_ = std::uint16_t(std::stoi(line.substr(at + 1)));
    }
    ~ServerProcess()
    {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::uint16_t port() const { return port_; }
    // CPU seconds the server has used so far (user and system).
    double cpu_seconds() const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto close = text.rfind(')');
        if (close == std::string::npos)
            return 0;
        std::istringstream fields(text.substr(close + 2));
        std::string f;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14)
                utime = std::stoull(f);
            if (i == 15)
                stime = std::stoull(f);
        }
        return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
    }

    // Resident memory in MB now and at its peak.
    double rss_mb(const char* field = "VmRSS:") const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
        return 0;
    }
    double peak_rss_mb() const { return rss_mb("VmHWM:"); }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

Bytes frame(std::uint32_t session, std::uint32_t type, const Bytes& body)
{
    Bytes f;
    for (std::uint32_t v : {std::uint32_t(body.size() + 8), session, type})
        for (int s = 24; s >= 0; s -= 8)
            f.push_back(std::uint8_t(v >> s));
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// Plain logon of "ann" with password "pw" from application "Q", transaction 7.
const Bytes kLogon = frame(1, 124, {0, 0, 0, 7, 0, 0, 0, 3, 0, 'a', 0, 'n', 0, 'n', 0, 0, 0, 2, 0, 'p', 0, 'w', 0, 0, 0, 1, 0, 'Q'});
const Bytes kQuery = frame(1, 5, {});

struct Link {
    int fd = -1;
    Bytes in;
    Clock::time_point sent;
    bool logged_on = false;
    bool timed = false;   // the query in flight was sent in the measured stretch
};

bool send_all(int fd, const Bytes& b)
{
    std::size_t done = 0;
    while (done < b.size()) {
        ssize_t n = ::send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

struct Result {
    double replies_per_s = 0;
    double p99_us = 0;
    double max_us = 0;
    double server_cpu = 0;   // share of one core the server used
};

// Opens the links, logs each on, then runs query round trips for the time given.
Result drive(const ServerProcess& server, int link_count, std::chrono::milliseconds length)
{
    const std::uint16_t port = server.port();
    std::vector<std::vector<double>> latencies(kThreads);
    std::vector<std::size_t> replies(kThreads, 0);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    Clock::time_point start, stop;
    auto client = [&](int t) {
        std::vector<Link> links(std::size_t(link_count / kThreads));
        // Half the threads over 127.0.0.1 (this user's links), half over ::1
        // (a peer known by its address): no peer holds more than its share.
        const bool ipv6 = t >= kThreads / 2;
        for (auto& l : links) {
            l.fd = wire::connect_loopback(port, ipv6, 0, true);
            if (l.fd < 0 || !send_all(l.fd, kLogon)) failed = true;
        }
        std::vector<pollfd> fds(links.size());
        auto pump = [&](bool measuring, Clock::time_point until) {
            while (!failed && Clock::now() < until) {
                for (std::size_t i = 0; i < links.size(); ++i)
                    fds[i] = {links[i].fd, POLLIN, 0};
                if (::poll(fds.data(), fds.size(), 100) <= 0)
                    continue;
                for (std::size_t i = 0; i < links.size(); ++i) {
                    if (!(fds[i].revents & POLLIN))
                        continue;
                    Link& l = links[i];
                    std::uint8_t buf[4096];
                    ssize_t n = ::recv(l.fd, buf, sizeof buf, 0);
                    if (n <= 0) {
                        failed = true;
                        return;
                    }
                    l.in.insert(l.in.end(), buf, buf + n);
                    std::size_t pos = 0;
                    while (l.in.size() - pos >= 12) {
                        std::size_t len = (std::size_t(l.in[pos]) << 24) | (l.in[pos + 1] << 16) |
                                          (l.in[pos + 2] << 8) | l.in[pos + 3];
                        if (l.in.size() - pos < 4 + len)
                            break;
                        std::uint32_t type = l.in[pos + 11];
                        pos += 4 + len;
                        if (type == 189) {   // access level: the logon is through
                            l.logged_on = true;
                        } else if (type == 6) {
                            auto now = Clock::now();
                            if (measuring && l.timed) {
                                latencies[t].push_back(std::chrono::duration<double, std::micro>(now - l.sent).count());
                                ++replies[t];
                            }
                        } else {
                            continue;
                        }
                        if (measuring || l.logged_on) {
                            l.timed = measuring;
                            l.sent = Clock::now();
                            if (!send_all(l.fd, kQuery))
                                failed = true;
                        }
                    }
                    l.in.erase(l.in.begin(), l.in.begin() + std::ptrdiff_t(pos));
                }
            }
        };
        // Logons and a short warm-up, then the measured stretch.
        pump(false, Clock::now() + std::chrono::milliseconds(300));
        ++ready;
        while (!go)
            std::this_thread::yield();
        pump(true, stop);
        for (auto& l : links)
            ::close(l.fd);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(client, t);
    while (ready < kThreads)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    start = Clock::now();
    stop = start + length;
    double cpu_before = server.cpu_seconds();
    go = true;
    for (auto& th : threads)
        th.join();
    double cpu_used = server.cpu_seconds() - cpu_before;
    if (failed)
        throw std::runtime_error("a link failed");
    std::vector<double> all;
    std::size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        all.insert(all.end(), latencies[t].begin(), latencies[t].end());
        total += replies[t];
    }
    Result r;
    if (all.empty())
        return r;
    std::sort(all.begin(), all.end());
    r.replies_per_s = double(total) / std::chrono::duration<double>(length).count();
    r.p99_us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    r.max_us = all.back();
    r.server_cpu = cpu_used / std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

void BM_LoadLinks(benchmark::State& state)
{
    const int link_count = int(state.range(0));
    const char* anchor = std::getenv("MIREX_ANCHOR_SERVER");
    try {
        for (auto _ : state) {
            Result now, before;
            {
                ServerProcess server(QEL_MIREX_TWO_PEER_SERVER);
                now = drive(server, link_count, std::chrono::milliseconds(1000));
            }
            if (anchor) {
                // An anchor's server program may count ::1 as this user.
                try {
                    ServerProcess server(anchor);
                    before = drive(server, link_count, std::chrono::milliseconds(1000));
                } catch (const std::exception&) {
                    state.counters["anchor_failed"] = 1;
                }
            }
            state.counters["replies_per_s"] = now.replies_per_s;
            state.counters["p99_us"] = now.p99_us;
            state.counters["max_us"] = now.max_us;
            state.counters["server_cpu"] = now.server_cpu;
            if (anchor && before.replies_per_s > 0) {
                state.counters["anchor_replies_per_s"] = before.replies_per_s;
                state.counters["anchor_p99_us"] = before.p99_us;
                state.counters["anchor_max_us"] = before.max_us;
                state.counters["anchor_server_cpu"] = before.server_cpu;
                state.counters["replies_ratio"] = now.replies_per_s / before.replies_per_s;
                state.counters["p99_ratio"] = now.p99_us / before.p99_us;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_LoadLinks)
    ->Arg(200)
    ->Arg(500)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- Clients that would starve the others --------------------------------

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}

// A blocking TCP link to the server over 127.0.0.1 or ::1, without delay
// for small writes; -1 when it could not connect.
int connect_to(std::uint16_t port, bool ipv6 = false, int rcvbuf = 0) {
    return wire::connect_loopback(port, ipv6, rcvbuf, true);
}

// Reads frames until one of the type (and, when given, the transaction
// first in its body) has come; false when the link ended or wait_ms passed.
bool await_frame(int fd, Bytes& in, std::uint32_t type, int wait_ms, std::int64_t transaction = -1) {
    const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        std::size_t pos = 0;
        bool found = false;
        while (!found && in.size() - pos >= 12) {
            const std::size_t len = be32(in.data() + pos);
            if (in.size() - pos < 4 + len) break;
            found = be32(in.data() + pos + 8) == type &&
                    (transaction < 0 || (len >= 12 && be32(in.data() + pos + 12) == std::uint32_t(transaction)));
            pos += 4 + len;
        }
        in.erase(in.begin(), in.begin() + std::ptrdiff_t(pos));
        if (found) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) return false;
        std::uint8_t buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        in.insert(in.end(), buf, buf + n);
    }
}

// Sends the bytes, waiting for room at most while `stop` is not set; false
// when the link failed or stop was set first.
bool send_while(int fd, const Bytes& b, const std::atomic<bool>& stop) {
    std::size_t done = 0;
    while (done < b.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (stop) return false;
        if (::poll(&p, 1, 100) <= 0) continue;
        if (p.revents & (POLLERR | POLLHUP)) return false;
        const ssize_t n = ::send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// A logged-on client that keeps one query in flight and notes its round
// trips (an answer that does not come in a minute ends it).
class Bystander {
public:
    explicit Bystander(std::uint16_t port) : fd_(connect_to(port)) {
        Bytes in;
        if (fd_ < 0 || !send_all(fd_, kLogon) || !await_frame(fd_, in, 189, 10000))
            throw std::runtime_error("the bystander could not log on");
        thread_ = std::thread([this] {
            Bytes in;
            while (!stop_) {
                const auto t0 = Clock::now();
                if (!send_all(fd_, kQuery) || !await_frame(fd_, in, 6, 60000)) {
                    failed_ = true;
                    return;
                }
                trips_ms_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Bystander() {
        stop();
        ::close(fd_);
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The longest and the 99th percentile round trip in ms (stop first).
    double longest() const {
        return failed_ || trips_ms_.empty() ? 60000 : *std::max_element(trips_ms_.begin(), trips_ms_.end());
    }
    double p99() const {
        if (failed_ || trips_ms_.empty()) return 60000;
        std::vector<double> all = trips_ms_;
        std::sort(all.begin(), all.end());
        return all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }

private:
    int fd_;
    std::atomic<bool> stop_{false};
    bool failed_ = false;
    std::vector<double> trips_ms_;
    std::thread thread_;
};

using Figures = std::vector<std::pair<std::string, double>>;

// Runs one scenario on this tree's server and on the anchor's, and reports
// both and the ratios of the first figure... of each.
template <class Run>
void beside_anchor(benchmark::State& state, const std::vector<std::string>& args, Run run) {
    const char* anchor = std::getenv("MIREX_ANCHOR_SERVER");
    try {
        for (auto _ : state) {
            Figures now, before;
            {
                ServerProcess server(QEL_MIREX_SERVER, args);
                now = run(server);
            }
            if (anchor) {
                ServerProcess server(anchor, args);
                before = run(server);
            }
            for (std::size_t i = 0; i < now.size(); ++i) {
                state.counters[now[i].first] = now[i].second;
                if (i < before.size()) {
                    state.counters["anchor_" + before[i].first] = before[i].second;
                    if (before[i].second != 0)
                        state.counters[now[i].first + "_ratio"] = now[i].second / before[i].second;
                }
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

Figures slow_readers(const ServerProcess& server, int readers) {
    const std::uint16_t port = server.port();
    // userNotes (27) of 4000 bytes: every answer to "all settings" is large.
    Bytes notes;
    for (std::uint32_t v : {9u, 1u, 27u, 4004u, 4000u}) put32(notes, v);
    notes.resize(notes.size() + 4000, 'x');
    const int setter = connect_to(port);
    Bytes in;
    if (setter < 0 || !send_all(setter, kLogon) || !send_all(setter, frame(1, 103, notes)) ||
        !await_frame(setter, in, 123, 10000))
        throw std::runtime_error("could not set the user notes");
    const double base = server.rss_mb();
    Bystander bystander(port);
    std::atomic<bool> stop{false};
    std::atomic<int> closed{0};
    Bytes asks = kLogon;
    for (int i = 0; i < 1000; ++i) {
        Bytes g = frame(1, 101, {});
        asks.insert(asks.end(), g.begin(), g.end());
    }
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
        threads.emplace_back([&] {
            const int fd = connect_to(port, false, 4096);
            while (fd >= 0 && !stop) {
                if (!send_while(fd, asks, stop)) {
                    if (!stop) ++closed;
                    break;
                }
            }
            if (fd >= 0) ::close(fd);
        });
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double peak = server.peak_rss_mb();
    bystander.stop();
    stop = true;
    for (auto& t : threads) t.join();
    ::close(setter);
    return {{"peak_mb", peak},
            {"base_mb", base},
            {"max_ms", bystander.longest()},
            {"p99_ms", bystander.p99()},
            {"readers_closed", double(closed)}};
}

void BM_SlowReaders(benchmark::State& state) {
    const int readers = int(state.range(0));
    beside_anchor(state, {}, [&](const ServerProcess& server) { return slow_readers(server, readers); });
}

Figures terminal_frame(const ServerProcess& server) {
    const std::uint16_t port = server.port();
    const int term = connect_to(port);
    Bytes in;
    Bytes open = kLogon;  // a link that does not log on is closed after 30 s
    for (const Bytes& f :
         {frame(1, 114, {0, 0, 0, 3, 0, 'L', 0, 'o', 0, 'g', 0, 0, 0, 9}), frame(9, 268, {0, 0, 0, 1})})
        open.insert(open.end(), f.begin(), f.end());
    if (term < 0 || !send_all(term, open) || !await_frame(term, in, 269, 10000))
        throw std::runtime_error("could not open the terminal");
    Bystander bystander(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Bytes typing;
    put32(typing, 2);
    put32(typing, 4u << 20);
    typing.resize(typing.size() + (4u << 20), '\r');
    Bytes all = frame(9, 270, typing);
    Bytes after = frame(9, 270, {0, 0, 0, 3, 0, 0, 0, 4, 'V', 'E', 'R', '\r'});
    all.insert(all.end(), after.begin(), after.end());
    const auto t0 = Clock::now();
    std::thread sender([&] { send_all(term, all); });
    const bool done = await_frame(term, in, 284, 600000, 3);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    sender.join();
    bystander.stop();
    ::close(term);
    if (!done) throw std::runtime_error("the frame after the carriage returns was not answered");
    return {{"max_ms", bystander.longest()}, {"p99_ms", bystander.p99()}, {"frame_s", seconds}};
}

void BM_TerminalFrame(benchmark::State& state) {
    beside_anchor(state, {"--world", QEL_MIREX_TEST_WORLD}, terminal_frame);
}

Figures link_churn(const ServerProcess& server) {
    const std::uint16_t port = server.port();
    std::atomic<bool> stop{false};
    std::thread churner([&] {
        while (!stop) {
            const auto next = Clock::now() + std::chrono::seconds(2);
            std::vector<int> fds;
            // It keeps 1,000 open: a link the server closed is opened again.
            while (!stop && Clock::now() < next) {
                std::vector<pollfd> polled;
                for (int fd : fds) polled.push_back({fd, POLLIN, 0});
                ::poll(polled.data(), polled.size(), 0);
                fds.clear();
                for (const pollfd& p : polled)
                    if (p.revents != 0)
                        ::close(p.fd);
                    else
                        fds.push_back(p.fd);
                while (fds.size() < 1000 && !stop)
                    if (int fd = connect_to(port); fd >= 0) fds.push_back(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            for (int fd : fds) ::close(fd);
            // The server has seen them go before they come again.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int tries = 0, other_in = 0, same_in = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        ++tries;
        for (bool ipv6 : {true, false}) {
            const int fd = connect_to(port, ipv6);
            Bytes in;
            if (fd >= 0 && send_all(fd, kQuery) && await_frame(fd, in, 6, 1000)) ++(ipv6 ? other_in : same_in);
            if (fd >= 0) ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop = true;
    churner.join();
    return {{"other_peer_served", double(other_in) / tries},
            {"same_user_served", double(same_in) / tries},
            {"tries", double(tries)}};
}

void BM_LinkChurn(benchmark::State& state) { beside_anchor(state, {}, link_churn); }

template <class B>
B* repeated(B* b, int repetitions) {
    return b->Iterations(1)
        ->Repetitions(repetitions)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

BENCHMARK(BM_SlowReaders)->Arg(1)->Arg(4)->Arg(12)->Arg(50)->Apply([](benchmark::internal::Benchmark* b) {
    repeated(b, 3);
});
BENCHMARK(BM_TerminalFrame)->Apply([](benchmark::internal::Benchmark* b) { repeated(b, 3); });
BENCHMARK(BM_LinkChurn)->Apply([](benchmark::internal::Benchmark* b) { repeated(b, 3); });

} // namespace

BENCHMARK_MAIN();
