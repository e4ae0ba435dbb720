// The stand-in server under load: 200 and 500 TCP links, each logs on and
// then keeps one query (message 5) in flight, answered by message 6. Each benchmark
// iteration drives this server's mirex-server for one second, then the
// anchor's (MIREX_ANCHOR_SERVER: a mirex-server built from another commit)
// for one second, and reports both side by side: replies per second, the
// 99th percentile and the longest round trip, the share of a core the
// server used, and the ratios.
//
//   MIREX_ANCHOR_SERVER=/path/to/old/mirex-server mirex_load_bench
//   (--benchmark_filter=/500 for 500 links only)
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
    explicit ServerProcess(const std::string& path)
    {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execl(path.c_str(), path.c_str(), "--port", "0", "--security", "off", static_cast<char*>(nullptr));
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
        for (auto& l : links) {
            l.fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            int one = 1;
            ::setsockopt(l.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            if (::connect(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || !send_all(l.fd, kLogon))
                failed = true;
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
                ServerProcess server(QEL_MIREX_SERVER);
                now = drive(server, link_count, std::chrono::milliseconds(1000));
            }
            if (anchor) {
                ServerProcess server(anchor);
                before = drive(server, link_count, std::chrono::milliseconds(1000));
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

} // namespace

BENCHMARK_MAIN();
