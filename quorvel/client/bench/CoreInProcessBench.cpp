// Round trips over the in-process link to the hosted server: a 100-byte
// message, and one 10 MB frame.
#include "quorvel/client/MirexServer.h"
#include "quorvel/client/QelDLLConnection.h"
#include "quorvel/client/QelMsg.h"

#include "qel/platform/mainloop.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace quorvel;

namespace {

// One session that counts replies (the server rejects the unknown type).
struct Counter : TQelSession {
    int replies = 0;
    Counter() {
        OnMessageRejectedNotification = [this](TQelMsg*, std::uint32_t, const std::string&) { ++replies; };
    }
};

void roundTrips(benchmark::State& state, std::size_t bodySize) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    const auto work = std::filesystem::temp_directory_path() / "qcore-bench";
    std::filesystem::create_directories(work);
    TMirexServer host;
    host.SetWorkingDirectory(work.string());
    host.SetSupportIPOnStartup(false);
    bool started = false;
    host.OnStartServerPaused = [&](bool, const std::string&) { started = true; };
    host.StartServerPaused();
    loop.run_until([&] { return started; });
    if (!host.EnableServer()) {
        state.SkipWithError("server did not start");
        return;
    }
    TQelMsgRouter router(new TQelDLLConnection());
    Counter session;
    session.openSession(&router);
    loop.run_until([&] { return router.IsConnected(); });
    for (auto _ : state) {
        const int before = session.replies;
        TQelMsg* m = TQelMsg::createMsg(4999);
        m->SetSize(bodySize);
        session.sendMsg(m);
        m->release();
        loop.run_until([&] { return session.replies > before; }, 10000);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bodySize));
    router.ReleaseConnection();
    host.StopServerNow();
}

void BM_RoundTrip100Bytes(benchmark::State& state) { roundTrips(state, 100); }
void BM_RoundTrip10MBFrame(benchmark::State& state) { roundTrips(state, 10u * 1024 * 1024); }

BENCHMARK(BM_RoundTrip100Bytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip10MBFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
