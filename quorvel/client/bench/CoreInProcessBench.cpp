// Round trips over the in-process link to the hosted server: a 100-byte
// message, 100 such messages in flight, and one 10 MB frame; beside them, in
// the same run, a bare round trip between two threads through a condition
// variable (the floor any hand-off between threads stands on). The same
// 100-byte round trip over TCP loopback to the stand-in server, beside a bare
// ping-pong of 100 bytes between two threads over a loopback TCP socket. The
// lines at the end give the ratios; the last line those of a benchmark that
// takes the bare hand-off, the round trip and 100 in flight in turns, so that
// a busy machine weighs on all of them alike.
#include "quorvel/client/MirexServer.h"
#include "quorvel/client/QelDLLConnection.h"
#include "quorvel/client/QelMsg.h"
#include "quorvel/client/QelSockConnection.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// One session that counts replies (the server rejects the unknown type).
struct Counter : TQelSession {
    int replies = 0;
    Counter() {
        OnMessageRejectedNotification = [this](TQelMsg*, std::uint32_t, const std::string&) { ++replies; };
    }
};

// The hosted server started and one session connected over the in-process
// link, for the length of a benchmark.
struct Link {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    TMirexServer host;
    std::unique_ptr<TQelMsgRouter> router;
    Counter session;
    bool ok = false;

    Link() {
        const auto work = std::filesystem::temp_directory_path() / "qcore-bench";
        std::filesystem::create_directories(work);
        host.SetWorkingDirectory(work.string());
        host.SetSupportIPOnStartup(false);
        bool started = false;
        host.OnStartServerPaused = [&](bool, const std::string&) { started = true; };
        host.StartServerPaused();
        loop.run_until([&] { return started; });
        if (!host.EnableServer()) return;
        router = std::make_unique<TQelMsgRouter>(new TQelDLLConnection());
        session.openSession(router.get());
        ok = loop.run_until([&] { return router->IsConnected(); });
    }
    ~Link() {
        if (router) router->ReleaseConnection();
        host.StopServerNow();
    }
    void send(std::size_t bodySize) {
        TQelMsg* m = TQelMsg::createMsg(4999);
        m->SetSize(bodySize);
        session.sendMsg(m);
        m->release();
    }
};

void roundTrips(benchmark::State& state, std::size_t bodySize) {
    Link link;
    if (!link.ok) {
        state.SkipWithError("server did not start");
        return;
    }
    for (auto _ : state) {
        const int before = link.session.replies;
        link.send(bodySize);
        link.loop.run_until([&] { return link.session.replies > before; }, 10000);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bodySize));
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundTrip100Bytes(benchmark::State& state) { roundTrips(state, 100); }
void BM_RoundTrip10MBFrame(benchmark::State& state) { roundTrips(state, 10u * 1024 * 1024); }

// 100 requests in flight: all sent at once, then their replies awaited.
void BM_InFlight100(benchmark::State& state) {
    Link link;
    if (!link.ok) {
        state.SkipWithError("server did not start");
        return;
    }
    constexpr int kInFlight = 100;
    for (auto _ : state) {
        const int target = link.session.replies + kInFlight;
        for (int i = 0; i < kInFlight; ++i) link.send(100);
        link.loop.run_until([&] { return link.session.replies >= target; }, 10000);
    }
    state.SetItemsProcessed(state.iterations() * kInFlight);
}

// The bare hand-off: a 100-byte request to a second thread and its reply,
// through one mutex and condition variable.
class BareHandoff {
public:
    BareHandoff() : peer([this] { serve(); }) {}
    ~BareHandoff() {
        {
            std::lock_guard l(lock);
            stop = true;
        }
        changed.notify_all();
        peer.join();
    }
    void roundTrip() {
        std::unique_lock l(lock);
        request[0] = static_cast<char>(request[0] + 1);
        turn = 1;
        changed.notify_all();
        changed.wait(l, [&] { return turn == 2; });
        turn = 0;
        benchmark::DoNotOptimize(reply[0]);
    }

private:
    void serve() {
        std::unique_lock l(lock);
        for (;;) {
            changed.wait(l, [&] { return turn == 1 || stop; });
            if (stop) return;
            std::memcpy(reply, request, sizeof reply);
            turn = 2;
            changed.notify_all();
        }
    }
    std::mutex lock;
    std::condition_variable changed;
    int turn = 0;  // 1: request waiting, 2: reply waiting
    bool stop = false;
    char request[100] = {}, reply[100] = {};
    std::thread peer;
};

void BM_BareHandoff(benchmark::State& state) {
    BareHandoff bare;
    for (auto _ : state) bare.roundTrip();
    state.SetItemsProcessed(state.iterations());
}

// The bare hand-off, the link's round trip and 100 requests in flight taken
// in turns of a few milliseconds each within every iteration, so that all
// three see the same load on the machine; the counters are the time of one
// round trip each way (microseconds) and the two ratios.
void BM_InterleavedRatios(benchmark::State& state) {
    Link link;
    if (!link.ok) {
        state.SkipWithError("server did not start");
        return;
    }
    BareHandoff bare;
    using Clock = std::chrono::steady_clock;
    constexpr int kTrips = 100;
    constexpr int kInFlight = 100;
    double bareSeconds = 0, tripSeconds = 0, flightSeconds = 0;
    std::int64_t turns = 0;
    for (auto _ : state) {
        auto started = Clock::now();
        for (int i = 0; i < kTrips; ++i) bare.roundTrip();
        bareSeconds += std::chrono::duration<double>(Clock::now() - started).count();
        started = Clock::now();
        for (int i = 0; i < kTrips; ++i) {
            const int before = link.session.replies;
            link.send(100);
            link.loop.run_until([&] { return link.session.replies > before; }, 10000);
        }
        tripSeconds += std::chrono::duration<double>(Clock::now() - started).count();
        started = Clock::now();
        const int target = link.session.replies + kInFlight;
        for (int i = 0; i < kInFlight; ++i) link.send(100);
        link.loop.run_until([&] { return link.session.replies >= target; }, 10000);
        flightSeconds += std::chrono::duration<double>(Clock::now() - started).count();
        ++turns;
    }
    const double bareUs = bareSeconds * 1e6 / double(turns * kTrips);
    const double tripUs = tripSeconds * 1e6 / double(turns * kTrips);
    const double flightRate = double(turns * kInFlight) / flightSeconds;
    state.counters["bare_us"] = bareUs;
    state.counters["trip_us"] = tripUs;
    state.counters["trip_per_bare"] = tripUs / bareUs;
    state.counters["flight_per_trip_rate"] = flightRate / (1e6 / tripUs);
}

// The same round trip over TCP loopback to a stand-in server of its own.
void BM_TcpRoundTrip100Bytes(benchmark::State& state) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    const auto work = std::filesystem::temp_directory_path() / "qcore-bench-tcp";
    std::filesystem::create_directories(work);
    qel::mirex::StandInServer server;
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.work_dir = work.string();
    std::string error;
    if (!server.start(options, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        TQelMsgRouter router(TSockConnection::createClientSide("127.0.0.1", server.port(), false, true));
        Counter session;
        session.openSession(&router);
        if (!loop.run_until([&] { return router.IsConnected(); })) {
            state.SkipWithError("no connection");
        } else {
            for (auto _ : state) {
                const int before = session.replies;
                TQelMsg* m = TQelMsg::createMsg(4999);
                m->SetSize(100);
                session.sendMsg(m);
                m->release();
                loop.run_until([&] { return session.replies > before; }, 10000);
            }
        }
        router.ReleaseConnection();
        loop.run_for(10);
    }
    server.stop();
    state.SetItemsProcessed(state.iterations());
}

// The bare ping-pong: 100 bytes to a second thread over a loopback TCP
// connection and 100 bytes back, blocking reads and writes.
void BM_BareSocketPingPong(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no loopback socket");
        if (listener >= 0) ::close(listener);
        return;
    }
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int server = ::accept(listener, nullptr, nullptr);
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto exchange = [](int fd, char* buffer, bool send_first) {
        auto all = [&](auto call) {
            for (std::size_t done = 0; done < 100;) {
                const ssize_t n = call(buffer + done, 100 - done);
                if (n <= 0) return false;
                done += static_cast<std::size_t>(n);
            }
            return true;
        };
        auto send = [&](char* p, std::size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); };
        auto receive = [&](char* p, std::size_t n) { return ::recv(fd, p, n, 0); };
        return send_first ? all(send) && all(receive) : all(receive) && all(send);
    };
    std::thread peer([&] {
        char buffer[100];
        while (exchange(server, buffer, false)) {
        }
    });
    char buffer[100] = {};
    for (auto _ : state) exchange(client, buffer, true);
    ::shutdown(client, SHUT_RDWR);
    peer.join();
    for (int fd : {client, server, listener}) ::close(fd);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareHandoff)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTrip100Bytes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_InFlight100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareSocketPingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TcpRoundTrip100Bytes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTrip10MBFrame)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_InterleavedRatios)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Keeps the rate of every run for the closing table.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("items_per_second");
            if (found != run.counters.end()) rates[run.benchmark_name()] = found->second.value;
            for (const char* name : {"trip_per_bare", "flight_per_trip_rate"}) {
                const auto counter = run.counters.find(name);
                if (counter != run.counters.end()) interleaved[name] = counter->second.value;
            }
        }
    }
    std::map<std::string, double> rates;
    std::map<std::string, double> interleaved;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.rates["BM_BareHandoff/real_time"];
    const double trip = reporter.rates["BM_RoundTrip100Bytes/real_time"];
    const double flight = reporter.rates["BM_InFlight100/real_time"];
    if (bare > 0 && trip > 0)
        std::printf("\nround trip: %.2f us, bare hand-off %.2f us, ratio %.3f (goal <= 1.3)\n", 1e6 / trip,
                    1e6 / bare, bare / trip);
    const double socket = reporter.rates["BM_BareSocketPingPong/real_time"];
    const double tcp = reporter.rates["BM_TcpRoundTrip100Bytes/real_time"];
    if (socket > 0 && tcp > 0)
        std::printf("TCP round trip: %.2f us, bare socket ping-pong %.2f us, ratio %.3f\n", 1e6 / tcp,
                    1e6 / socket, socket / tcp);
    if (trip > 0 && flight > 0)
        std::printf("100 in flight: %.0f messages/s, %.2f times the round-trip rate (goal >= 10)\n", flight,
                    flight / trip);
    if (reporter.interleaved.count("trip_per_bare"))
        std::printf("taken in turns: round trip / bare hand-off %.3f (goal <= 1.3), 100 in flight %.2f times "
                    "the round-trip rate (goal >= 10)\n",
                    reporter.interleaved["trip_per_bare"], reporter.interleaved["flight_per_trip_rate"]);
    benchmark::Shutdown();
    return 0;
}
