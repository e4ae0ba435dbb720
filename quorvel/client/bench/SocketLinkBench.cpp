// Quorvel's TCP transport against the bare socket: a 100-byte message (a
// frame of 112 bytes) sent through TSockConnection to a loopback peer that
// writes every byte back, and delivered to its session on the main loop,
// beside the same 112 bytes written and read back over a bare blocking
// socket to the same peer. BM_LinkInterleaved takes both in turns of 200
// round trips within each iteration, so that a busy machine weighs on both
// alike; its link_per_bare counter is the figure. BM_LinkInterleavedWx does
// the same on the GUI program's loop (the wxWidgets backend, its thread
// asleep in the toolkit's wait between round trips); it needs a display
// (xvfb-run). The /iterations:20000 runs have a fixed count for a
// system-call count (strace -f -c): the peer makes 2 calls a round trip,
// the bare client 2; BM_QuorvelLinkRoundTripWx is the GUI loop's.
#include "quorvel/client/QelMsg.h"
#include "quorvel/client/QelSockConnection.h"

#include "qel/platform/loopback_echo.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/wx_bench_loop.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace quorvel;

namespace {

constexpr std::size_t kBody = 100;
constexpr std::size_t kFrame = kBody + 12;
constexpr std::uint32_t kType = 4999;

// Runs the installed main loop until pred() holds or timeout_ms passed.
using TRunUntil = std::function<bool(const std::function<bool()>& pred, std::uint32_t timeout_ms)>;

// The transport connected to the echo peer, one session that counts what
// comes back, on the process's main loop.
struct Link {
    TRunUntil runUntil;
    TQelMsgRouter router;
    TQelSession session;
    int back = 0;
    bool connected = false;

    Link(qel::platform::testing::LoopbackEcho& peer, TRunUntil run) : runUntil(std::move(run)) {
        session.AddMessage(kType, [this](TQelMsg*) { ++back; });
        router.OnConnected = [this](TQelMsgRouter*) { connected = true; };
        router.SetConnection(TSockConnection::createClientSide("127.0.0.1", peer.port(), false, true));
        session.openSession(&router);
        runUntil([&] { return connected; }, 5000);
    }
    ~Link() {
        router.ReleaseConnection();
        runUntil([] { return false; }, 5);
    }
    bool roundTrip() {
        const int before = back;
        TQelMsg* m = TQelMsg::createMsg(kType);
        m->SetSize(kBody);
        session.sendMsg(m);
        m->release();
        return runUntil([&] { return back > before; }, 10000);
    }
};

// The headless loop of tests and console programs.
struct HeadlessLink {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    Link link;
    explicit HeadlessLink(qel::platform::testing::LoopbackEcho& peer)
        : link(peer, [this](const std::function<bool()>& pred, std::uint32_t ms) { return loop.run_until(pred, ms); }) {
    }
};

// The GUI program's loop, started by main() when there is a display.
bool wxStarted = false;

void BM_BarePingPong(benchmark::State& state) {
    qel::platform::testing::LoopbackEcho echo;
    for (auto _ : state)
        if (!echo.bare_round_trip(kFrame)) state.SkipWithError("no echo");
    state.SetItemsProcessed(state.iterations());
}

void BM_QuorvelLinkRoundTrip(benchmark::State& state) {
    qel::platform::testing::LoopbackEcho echo;
    HeadlessLink headless(echo);
    Link& link = headless.link;
    if (!link.connected) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state)
        if (!link.roundTrip()) state.SkipWithError("no reply");
    state.SetItemsProcessed(state.iterations());
}

void BM_LinkInterleaved(benchmark::State& state) {
    qel::platform::testing::LoopbackEcho echo;
    HeadlessLink headless(echo);
    Link& link = headless.link;
    if (!link.connected) {
        state.SkipWithError("no connection");
        return;
    }
    qel::platform::testing::interleave_round_trips(state, echo, kFrame, [&] { link.roundTrip(); });
}

void BM_LinkInterleavedWx(benchmark::State& state) {
    if (!wxStarted) {
        state.SkipWithError("no display");
        return;
    }
    qel::platform::testing::LoopbackEcho echo;
    Link link(echo, qel::platform::testing::WxBenchLoop::run_until);
    if (!link.connected) {
        state.SkipWithError("no connection");
        return;
    }
    qel::platform::testing::interleave_round_trips(state, echo, kFrame, [&] { link.roundTrip(); });
}

// Round trips one at a time on the GUI program's loop, for the system-call
// count of the fixed-count run.
void BM_QuorvelLinkRoundTripWx(benchmark::State& state) {
    if (!wxStarted) {
        state.SkipWithError("no display");
        return;
    }
    qel::platform::testing::LoopbackEcho echo;
    Link link(echo, qel::platform::testing::WxBenchLoop::run_until);
    if (!link.connected) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state)
        if (!link.roundTrip()) state.SkipWithError("no reply");
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_QuorvelLinkRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LinkInterleaved)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_LinkInterleavedWx)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_QuorvelLinkRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_QuorvelLinkRoundTripWx)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        qel::platform::testing::WxBenchLoop gui(argv[0]);
        wxStarted = gui.started();
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
