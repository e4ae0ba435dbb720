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
//
// The BM_HandOff* runs are the floor of any link that reads on a thread of
// its own: the same 112 bytes written from the main thread to the same peer
// and read back by a reader thread that only wakes the main thread, with no
// frames, queue or router. BM_HandOffInterleaved wakes a main thread that
// waits on a descriptor (no loop at all); BM_HandOffPostInterleavedWx wakes
// the GUI loop through the loop's post, as the transport does;
// BM_HandOffWatchInterleavedWx through a descriptor the GUI loop watches.
#include "quorvel/client/QelMsg.h"
#include "quorvel/client/QelSockConnection.h"

#include "qel/platform/loopback_echo.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/socket.h"
#include "qel/platform/wx_bench_loop.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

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

    Link(qel::platform::testing::LoopbackEcho& peer, TRunUntil run, bool watchdog = false) : runUntil(std::move(run)) {
        session.AddMessage(kType, [this](TQelMsg*) { ++back; });
        router.OnConnected = [this](TQelMsgRouter*) { connected = true; };
        router.SetConnection(TSockConnection::createClientSide("127.0.0.1", peer.port(), watchdog, true));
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

// A connection to the echo peer whose replies a reader thread takes: each
// whole reply wakes the main thread, through a descriptor it waits on or
// watches (Wake) or through the main loop's post (Post).
class HandOff {
public:
    enum TWay { Wake, Post };

    HandOff(qel::platform::testing::LoopbackEcho& peer, TWay way) : way(way) {
        fd = qel::platform::connect_wait(qel::platform::Endpoint::ipv4_loopback(peer.port()));
        if (fd < 0) return;
        qel::platform::set_no_delay(fd);
        reader = std::thread([this] { read(); });
    }
    ~HandOff() {
        stop = true;
        stopReader.signal();
        if (reader.joinable()) reader.join();
        if (fd >= 0) qel::platform::close_socket(fd);
    }
    bool connected() const { return fd >= 0; }
    // The descriptor that says a reply came (Wake).
    qel::platform::WakeEvent& replies() { return toMain; }
    int replied() const { return *back; }

    bool send() {
        std::uint8_t bytes[kFrame] = {};
        return qel::platform::socket_send(fd, bytes, sizeof bytes) == long(sizeof bytes);
    }

private:
    void read() {
        std::uint8_t buf[64 * 1024];
        std::size_t have = 0;
        while (!stop) {
            qel::platform::SocketWait w[2] = {{fd, qel::platform::kSocketReadable, 0},
                                              {stopReader.socket(), qel::platform::kSocketReadable, 0}};
            if (qel::platform::wait_sockets(w, 2, -1) <= 0 || stop) continue;
            const long n = qel::platform::socket_receive(fd, buf, sizeof buf);
            if (n == qel::platform::kSocketWouldBlock) continue;
            if (n <= 0) return;  // the peer went away
            have += std::size_t(n);
            for (; have >= kFrame; have -= kFrame) {
                if (way == Wake) {
                    ++*back;
                    toMain.signal();
                } else {
                    qel::platform::main_loop().post([back = back] { ++*back; });
                }
            }
        }
    }

    TWay way;
    // Replies seen; shared with the posts that may outlive the link.
    std::shared_ptr<std::atomic<int>> back = std::make_shared<std::atomic<int>>(0);
    int fd = -1;
    std::atomic<bool> stop{false};
    qel::platform::WakeEvent stopReader, toMain;
    std::thread reader;
};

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

void BM_HandOffInterleaved(benchmark::State& state) {
    qel::platform::testing::LoopbackEcho echo;
    HandOff link(echo, HandOff::Wake);
    if (!link.connected()) {
        state.SkipWithError("no connection");
        return;
    }
    qel::platform::testing::interleave_round_trips(state, echo, kFrame, [&] {
        const int before = link.replied();
        link.send();
        while (link.replied() == before) {
            qel::platform::SocketWait w{link.replies().socket(), qel::platform::kSocketReadable, 0};
            qel::platform::wait_sockets(&w, 1, 10000);
            link.replies().drain();
        }
    });
}

void handOffWx(benchmark::State& state, HandOff::TWay way) {
    if (!wxStarted) {
        state.SkipWithError("no display");
        return;
    }
    qel::platform::testing::LoopbackEcho echo;
    HandOff link(echo, way);
    if (!link.connected()) {
        state.SkipWithError("no connection");
        return;
    }
    auto& loop = qel::platform::main_loop();
    const auto watch =
        loop.watch(link.replies().socket(), qel::platform::IoReadable, [&](unsigned) { link.replies().drain(); });
    loop.set_watch_reentrant(watch, true);  // no re-arming of the descriptor around each call
    qel::platform::testing::interleave_round_trips(state, echo, kFrame, [&] {
        const int before = link.replied();
        link.send();
        qel::platform::testing::WxBenchLoop::run_until([&] { return link.replied() != before; }, 10000);
    });
    loop.unwatch(watch);
}

void BM_HandOffPostInterleavedWx(benchmark::State& state) { handOffWx(state, HandOff::Post); }
void BM_HandOffWatchInterleavedWx(benchmark::State& state) { handOffWx(state, HandOff::Wake); }

}  // namespace

BENCHMARK(BM_HandOffInterleaved)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_HandOffPostInterleavedWx)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_HandOffWatchInterleavedWx)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_QuorvelLinkRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LinkInterleaved)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_LinkInterleavedWx)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_QuorvelLinkRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_QuorvelLinkRoundTripWx)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();

// --idle_seconds=N: no benchmark; the link, heartbeat and watchdog on as
// the server connection has them, stays open and idle on the GUI loop for N
// seconds after "idle" is written to stderr, so that the wake-ups of an idle
// link can be counted from outside (the threads' context switches).
int idle(char* argv0, int seconds) {
    qel::platform::testing::WxBenchLoop gui(argv0);
    if (!gui.started()) return 1;
    qel::platform::testing::LoopbackEcho echo;
    Link link(echo, qel::platform::testing::WxBenchLoop::run_until, true);
    if (!link.connected) return 1;
    std::fprintf(stderr, "idle\n");
    qel::platform::testing::WxBenchLoop::run_until([] { return false; }, std::uint32_t(seconds) * 1000);
    return 0;
}

int main(int argc, char** argv) {
    constexpr std::string_view kIdle = "--idle_seconds=";
    if (argc == 2 && std::string_view(argv[1]).substr(0, kIdle.size()) == kIdle)
        return idle(argv[0], std::atoi(argv[1] + kIdle.size()));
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
