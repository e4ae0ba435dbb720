// The file manager and the server-computer file dialog's reader:
// - Retrieve1MB: a 1 MB file retrieved from a logger of the in-process
//   stand-in in 2048-byte fragments, written to a local file; anchor: the
//   same bytes written to a local file (temporary file and rename).
// - DecodeListing10000: a folder listing of 10,000 elements decoded; anchor:
//   memcpy of its bytes.
// Run with --benchmark_repetitions=N for the min, median and ratio lines.
#include "bench_report.h"

#include "quorvel/client/MirexServer.h"
#include "quorvel/client/ServerConnection.h"
#include "quorvel/collect/FileManager.h"
#include "quorvel/collect/RemoteFileDialog.h"

#include "qel/platform/files.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_files.h"
#include "qel/platform/os.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

constexpr std::size_t kFbFileBytes = 1u << 20;

struct FbServer {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    fs::path work =
        fs::temp_directory_path() / ("qfiles-bench-" + std::to_string(qel::platform::process_id()));
    TMirexServer host;
    TServerConnection conn;
    TFileManager fm;
    std::string bytes = std::string(kFbFileBytes, '\0');
    bool ok = false;

    FbServer() {
        fs::create_directories(work);
        const char* bin = std::getenv("QEL_BIN_DIR");
        const std::string lib =
            (bin ? fs::path(bin) : fs::path(qel::platform::program_path()).parent_path()) / "libmirexlib3.so";
        host.SetDLLFilename(lib);
        host.SetWorkingDirectory(work.string());
        host.SetApplicationDirectory(work.string());
        host.SetSupportIPOnStartup(false);
        bool started = false;
        host.OnStartServerPaused = [&](bool r, const std::string&) { started = true, ok = r; };
        host.StartServerPaused();
        if (!loop.run_until([&] { return started; }, 10000) || !ok || !host.EnableServer()) return;
        conn.SetUseLoopbackConnection(true);
        conn.SetDLLFilename(lib);
        fm.SetServerConnection(&conn);
        qel::mirex::library_server().add_device(44, "Canyon", "IPPort_1");
        conn.Connect();
        ok = loop.run_until([&] { return fm.Stations() == "Canyon\n"; }, 10000);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
        ok = ok && qel::mirex::put_logger_file(qel::mirex::library_server(), "Canyon", "CPU:big.bin",
                                               std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        bool listed = false;
        fm.OnFilesUpdated = [&](void*, const std::string&, std::uint32_t) { listed = true; };
        ok = ok && fm.UpdateFilesList("Canyon") && loop.run_until([&] { return listed; }, 10000);
    }
    ~FbServer() {
        conn.Disconnect();
        loop.run_until([] { return false; }, 20);
        bool stopped = false;
        host.OnStopServer = [&](bool) { stopped = true; };
        host.StopServer();
        loop.run_until([&] { return stopped; }, 5000);
        std::error_code ec;
        fs::remove_all(work, ec);
    }
};

FbServer& TheServer() {
    static FbServer server;
    return server;
}

void Retrieve1MB(benchmark::State& state) {
    FbServer& s = TheServer();
    if (!s.ok) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const std::string dest = (s.work / "retrieved.bin").string();
    std::uint32_t outcome = 0;
    s.fm.OnFileReceived = [&](void*, const std::string&, std::uint32_t code, std::uint32_t) {
        if (code != 2) outcome = code;
    };
    for (auto _ : state) {
        outcome = 0;
        if (!s.fm.RetrieveFile("Canyon", "CPU", "big.bin", dest) ||
            !s.loop.run_until([&] { return outcome != 0; }, 10000) || outcome != 1) {
            state.SkipWithError("retrieve failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kFbFileBytes));
}

void WriteAnchor1MB(benchmark::State& state) {
    FbServer& s = TheServer();
    const std::string dest = (s.work / "written.bin").string();
    for (auto _ : state) {
        std::string error;
        if (!qel::platform::write_file_atomically(dest, s.bytes, 0600, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kFbFileBytes));
}

void DecodeListing10000(benchmark::State& state) {
    static const std::vector<std::uint8_t> bytes = quorvel::bench::ElementListing(10000);
    TQelStream m(bytes);
    std::vector<TElementRecord> out;
    for (auto _ : state) {
        m.rewind();
        out.clear();
        if (!TRemoteFileModel::ReadElements(m, out) || out.size() != 10000) state.SkipWithError("listing refused");
        benchmark::DoNotOptimize(out.data());
    }
}

void CopyListingAnchor(benchmark::State& state) {
    static const std::vector<std::uint8_t> bytes = quorvel::bench::ElementListing(10000);
    std::vector<std::uint8_t> out(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(Retrieve1MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteAnchor1MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeListing10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyListingAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    quorvel::bench::RunAndCompare(argc, argv,
                                  {{"Retrieve1MB", "WriteAnchor1MB"}, {"DecodeListing10000", "CopyListingAnchor"}});
    return 0;
}
