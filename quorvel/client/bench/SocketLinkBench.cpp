// Quorvel's TCP transport against the bare socket: a 100-byte message (a
// frame of 112 bytes) sent through TSockConnection to a loopback peer that
// writes every byte back, and delivered to its session on the main loop,
// beside the same 112 bytes written and read back over a bare blocking
// socket to the same peer. BM_LinkInterleaved takes both in turns of 200
// round trips within each iteration, so that a busy machine weighs on both
// alike; its link_per_bare counter is the figure. The /iterations:20000
// runs have a fixed count for a system-call count (strace -f -c): the peer
// makes 2 calls a round trip, the bare client 2.
#include "quorvel/client/QelMsg.h"
#include "quorvel/client/QelSockConnection.h"

#include "qel/platform/loopback_echo.h"
#include "qel/platform/mainloop.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

constexpr std::size_t kBody = 100;
constexpr std::size_t kFrame = kBody + 12;
constexpr std::uint32_t kType = 4999;

// The transport connected to the echo peer, one session that counts what
// comes back.
struct Link {
    qel::platform::testing::LoopbackEcho& echo;
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    TQelMsgRouter router;
    TQelSession session;
    int back = 0;
    bool connected = false;

    explicit Link(qel::platform::testing::LoopbackEcho& peer) : echo(peer) {
        session.AddMessage(kType, [this](TQelMsg*) { ++back; });
        router.OnConnected = [this](TQelMsgRouter*) { connected = true; };
        router.SetConnection(TSockConnection::createClientSide("127.0.0.1", peer.port(), false, true));
        session.openSession(&router);
        loop.run_until([&] { return connected; });
    }
    ~Link() {
        router.ReleaseConnection();
        loop.run_for(5);
    }
    bool roundTrip() {
        const int before = back;
        TQelMsg* m = TQelMsg::createMsg(kType);
        m->SetSize(kBody);
        session.sendMsg(m);
        m->release();
        return loop.run_until([&] { return back > before; }, 10000);
    }
};

void BM_BarePingPong(benchmark::State& state) {
    qel::platform::testing::LoopbackEcho echo;
    for (auto _ : state)
        if (!echo.bare_round_trip(kFrame)) state.SkipWithError("no echo");
    state.SetItemsProcessed(state.iterations());
}

void BM_QuorvelLinkRoundTrip(benchmark::State& state) {
    qel::platform::testing::LoopbackEcho echo;
    Link link(echo);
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
    Link link(echo);
    if (!link.connected) {
        state.SkipWithError("no connection");
        return;
    }
    qel::platform::testing::interleave_round_trips(state, echo, kFrame, [&] { link.roundTrip(); });
}

}  // namespace

BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_QuorvelLinkRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LinkInterleaved)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_QuorvelLinkRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();

BENCHMARK_MAIN();
