// Round trips over the in-process link to the hosted server: a 100-byte
// message, 100 such messages in flight, and one 10 MB frame; beside them, in
// the same run, a bare round trip between two threads through a condition
// variable (the floor any hand-off between threads stands on). The table at
// the end sets the link beside the bare hand-off.
#include "quorvel/client/MirexServer.h"
#include "quorvel/client/QelDLLConnection.h"
#include "quorvel/client/QelMsg.h"

#include "qel/platform/mainloop.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// 100 requests kept in flight: every reply sends the next request.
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
void BM_BareHandoff(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable changed;
    int turn = 0;  // 1: request waiting, 2: reply waiting
    bool stop = false;
    char request[100] = {}, reply[100] = {};
    std::thread peer([&] {
        std::unique_lock l(lock);
        for (;;) {
            changed.wait(l, [&] { return turn == 1 || stop; });
            if (stop) return;
            std::memcpy(reply, request, sizeof reply);
            turn = 2;
            changed.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock l(lock);
        request[0] = static_cast<char>(request[0] + 1);
        turn = 1;
        changed.notify_all();
        changed.wait(l, [&] { return turn == 2; });
        turn = 0;
        benchmark::DoNotOptimize(reply[0]);
    }
    {
        std::lock_guard l(lock);
        stop = true;
    }
    changed.notify_all();
    peer.join();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareHandoff)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTrip100Bytes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_InFlight100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTrip10MBFrame)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Keeps the rate of every run for the closing table.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("items_per_second");
            if (found != run.counters.end()) rates[run.benchmark_name()] = found->second.value;
        }
    }
    std::map<std::string, double> rates;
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
    if (trip > 0 && flight > 0)
        std::printf("100 in flight: %.0f messages/s, %.2f times the round-trip rate (goal >= 10)\n", flight,
                    flight / trip);
    benchmark::Shutdown();
    return 0;
}
