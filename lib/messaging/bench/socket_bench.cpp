// The tools' TCP connection against the bare socket: a 100-byte message body
// (a frame of 112 bytes) sent through a router over Qel::Win32::SocketConnection
// to a loopback peer that writes every byte back, and delivered to its node
// on the main loop, beside the same 112 bytes written and read back over a
// bare blocking socket to the same peer. BM_SocketInterleaved takes both in
// turns of 200 round trips within each iteration, so that a busy machine
// weighs on both alike; its link_per_bare counter is the figure.
// BM_SocketInterleavedWx does the same on the GUI programs' loop (the
// wxWidgets backend, its thread asleep in the toolkit's wait between round
// trips); it needs a display (xvfb-run). The /iterations:20000 runs have a
// fixed count for a system-call count (strace -f -c): the peer makes 2
// calls a round trip, the bare client 2; BM_SocketConnectionRoundTripWx is
// the GUI loop's.
#include <benchmark/benchmark.h>

#include "qel/messaging/router.h"
#include "qel/messaging/socket_connection.h"
#include "qel/platform/loopback_echo.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/wx_bench_loop.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using Qel::Messaging::Message;
using Qel::Messaging::Router;

constexpr uint32 body_size = 100;
constexpr std::size_t frame_size = body_size + 12;
constexpr uint32 echo_type = 4999;

class Counting : public Qel::Messaging::Node {
public:
  void on_session_broken(Router*, uint32, uint32, const char*) override { broken = true; }
  void on_message(Router*, Message&) override { ++back; }
  int back = 0;
  bool broken = false;
};

// Runs the installed main loop until pred() holds or timeout_ms passed.
using RunUntil = std::function<bool(const std::function<bool()>& pred, std::uint32_t timeout_ms)>;

// The router over a socket connection to the echo peer, one session, on the
// process's main loop.
struct Link {
  RunUntil run_until;
  Counting node;
  std::unique_ptr<Router> router;
  Qel::Win32::SocketConnection* connection = nullptr;
  uint32 session = 0;
  std::vector<uint8> body = std::vector<uint8>(body_size, 0x5A);

  Link(uint16 port, RunUntil run) : run_until(std::move(run)) {
    connection = new Qel::Win32::SocketConnection("127.0.0.1", port);
    router = std::make_unique<Router>(connection);
    session = router->open_session(&node);
    run_until([&] { return connection->is_connected(); }, 5000);
  }
  bool ok() const { return session != 0 && connection->is_connected(); }
  bool round_trip() {
    const int before = node.back;
    Message m(session, echo_type);
    m.write(body.data(), body_size, false);
    router->send(m);
    return run_until([&] { return node.back > before || node.broken; }, 10000) && !node.broken;
  }
};

// The headless loop of tests and console programs.
struct HeadlessLink {
  qel::platform::HeadlessLoop loop;
  qel::platform::ScopedMainLoop scope{loop};
  Link link;
  explicit HeadlessLink(uint16 port)
      : link(port, [this](const std::function<bool()>& pred, std::uint32_t ms) { return loop.run_until(pred, ms); }) {}
};

// The GUI programs' loop, started by main() when there is a display.
bool wx_started = false;

void BM_BarePingPong(benchmark::State& state) {
  qel::platform::testing::LoopbackEcho echo;
  for (auto _ : state)
    if (!echo.bare_round_trip(frame_size)) state.SkipWithError("no echo");
  state.SetItemsProcessed(state.iterations());
}

void BM_SocketConnectionRoundTrip(benchmark::State& state) {
  qel::platform::testing::LoopbackEcho echo;
  HeadlessLink headless(echo.port());
  Link& link = headless.link;
  if (!link.ok()) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state)
    if (!link.round_trip()) state.SkipWithError("no reply");
  state.SetItemsProcessed(state.iterations());
}

void BM_SocketInterleaved(benchmark::State& state) {
  qel::platform::testing::LoopbackEcho echo;
  HeadlessLink headless(echo.port());
  Link& link = headless.link;
  if (!link.ok()) {
    state.SkipWithError("no connection");
    return;
  }
  qel::platform::testing::interleave_round_trips(state, echo, frame_size, [&] { link.round_trip(); });
}

void BM_SocketInterleavedWx(benchmark::State& state) {
  if (!wx_started) {
    state.SkipWithError("no display");
    return;
  }
  qel::platform::testing::LoopbackEcho echo;
  Link link(echo.port(), qel::platform::testing::WxBenchLoop::run_until);
  if (!link.ok()) {
    state.SkipWithError("no connection");
    return;
  }
  qel::platform::testing::interleave_round_trips(state, echo, frame_size, [&] { link.round_trip(); });
}

// Round trips one at a time on the GUI programs' loop, for the system-call
// count of the fixed-count run.
void BM_SocketConnectionRoundTripWx(benchmark::State& state) {
  if (!wx_started) {
    state.SkipWithError("no display");
    return;
  }
  qel::platform::testing::LoopbackEcho echo;
  Link link(echo.port(), qel::platform::testing::WxBenchLoop::run_until);
  if (!link.ok()) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state)
    if (!link.round_trip()) state.SkipWithError("no reply");
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SocketConnectionRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SocketInterleaved)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_SocketInterleavedWx)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_SocketConnectionRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_SocketConnectionRoundTripWx)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    qel::platform::testing::WxBenchLoop gui(argv[0]);
    wx_started = gui.started();
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
