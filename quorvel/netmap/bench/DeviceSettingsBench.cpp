// The first map of a 500-device network against the hosted server: from
// connecting until the device-settings component reports that every device
// has sent its settings (code 31), beside its anchor, until the map alone
// has been read (code 3).
#include "quorvel/client/MirexServer.h"
#include "quorvel/client/ServerConnection.h"
#include "quorvel/netmap/QelDeviceSettings.h"
#include "quorvel/netmap/QelNetworkMap.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/os.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace quorvel;

namespace {

std::string libPath() {
    return (std::filesystem::path(qel::platform::program_path()).parent_path() / "libmirexlib3.so").string();
}

// 25 serial ports with 19 loggers each.
std::string World500() {
    std::string devices;
    for (int p = 1; p <= 25; ++p) {
        devices += std::string(devices.empty() ? "" : ",") + R"({"type": 11, "name": "Port)" + std::to_string(p) + "\"}";
        for (int l = 1; l <= 19; ++l)
            devices += R"(,{"type": 18, "name": "Log)" + std::to_string(p) + "_" + std::to_string(l) +
                       R"(", "parent": "Port)" + std::to_string(p) + "\"}";
    }
    return R"({"devices": [)" + devices + "]}";
}

struct Watch : iObserver {
    std::uint32_t code;
    bool seen = false;
    explicit Watch(std::uint32_t c) : code(c) {}
    void ObserverNotify(void*, std::uint32_t c, std::intptr_t) override { seen = seen || c == code; }
    TObsMessages GetSubscribedMessages() override {
        TObsMessages m;
        m.set(code);
        return m;
    }
};

void firstMap(benchmark::State& state, bool allSettings) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    const auto work = std::filesystem::temp_directory_path() /
                      ("qnetmap-bench-" + std::to_string(qel::platform::process_id()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::ofstream(work / "mirex-world.json") << World500();
    TMirexServer host;
    host.SetDLLFilename(libPath());
    host.SetWorkingDirectory(work.string());
    host.SetApplicationDirectory(work.string());
    host.SetSupportIPOnStartup(false);
    bool started = false;
    host.OnStartServerPaused = [&](bool, const std::string&) { started = true; };
    host.StartServerPaused();
    loop.run_until([&] { return started; }, 120000);
    if (!host.EnableServer()) {
        state.SkipWithError("server did not start");
        return;
    }
    for (auto _ : state) {
        TServerConnection conn;
        conn.SetUseLoopbackConnection(true);
        conn.SetDLLFilename(libPath());
        TQelNetworkMap map;
        TQelDeviceSettings settings;
        Watch done(allSettings ? std::uint32_t(dsAllSettingsRead) : std::uint32_t(nmMapRead));
        (allSettings ? static_cast<iSubject&>(settings) : static_cast<iSubject&>(map)).Subscribe(&done);
        map.SetServerConnection(&conn);
        if (allSettings) {
            settings.SetServerConnection(&conn);
            settings.SetNetworkMap(&map);
        }
        const auto t0 = std::chrono::steady_clock::now();
        conn.Connect();
        loop.run_until([&] { return done.seen; }, 20000);
        const auto t1 = std::chrono::steady_clock::now();
        if (!done.seen) state.SkipWithError("no code");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        state.counters["devices"] = map.DeviceList() ? map.DeviceList()->Count() : 0;
        (allSettings ? static_cast<iSubject&>(settings) : static_cast<iSubject&>(map)).UnSubscribe(&done);
        conn.Disconnect();
        loop.run_until([] { return false; }, 50);
    }
    host.StopServerNow();
    std::filesystem::remove_all(work);
}

void BM_FirstMap500_MapRead(benchmark::State& state) { firstMap(state, false); }
void BM_FirstMap500_AllSettings(benchmark::State& state) { firstMap(state, true); }

}  // namespace

BENCHMARK(BM_FirstMap500_MapRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstMap500_AllSettings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
