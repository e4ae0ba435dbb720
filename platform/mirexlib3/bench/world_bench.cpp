// The stand-in's network map at 500 to 100,000 devices: listing it (the
// records a map notification carries, encoded as the notification does),
// loading a world file, and starting a server on a world file and a state
// file, in this process and as a process. Each figure is measured beside
// its anchors in the same iteration:
//   - a linear baseline: copying the device list and encoding it (listing),
//     reading the JSON text alone (loading, starting), a program that only
//     parses the same two files (starting mirex-server);
//   - the previous algorithm, kept here (up to 20,000 devices; it grows
//     with the square of the map).
// Ratios to the baseline that stay level from 500 to 100,000 devices show
// linear growth.
//
//   mirex_world_bench --benchmark_filter=List
//   MIREX_ANCHOR_SERVER=/path/to/old/mirex-server mirex_world_bench --benchmark_filter=StartProcess
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "codec.h"
#include "qel/platform/mirex_standin.h"
#include "world.h"

namespace {

using qel::mirex::Device;
using qel::mirex::DeviceRecord;
using qel::mirex::World;
using qel::mirex::Writer;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kOldUpTo = 20000;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A map in groups of 100 devices: a serial port with 29 loggers, an IP port
// with 39 loggers, a Trellan port with its router and 28 stations. Listed
// parents first, in map order (as the state file lists it).
std::string world_text(std::int64_t n) {
    std::string s = "{\"devices\": [";
    bool first = true;
    auto add = [&](int type, const std::string& name, const std::string& parent) {
        s += first ? "\n" : ",\n";
        first = false;
        s += "{\"type\": " + std::to_string(type) + ", \"name\": \"" + name + "\"";
        if (!parent.empty()) s += ", \"parent\": \"" + parent + "\"";
        s += "}";
    };
    for (std::int64_t g = 0; g < n / 100; ++g) {
        const std::string id = std::to_string(g);
        add(11, "ComPort_" + id, "");
        for (int k = 0; k < 29; ++k) add(18, "Com_" + id + "_Logger_" + std::to_string(k), "ComPort_" + id);
        add(23, "IPPort_" + id, "");
        for (int k = 0; k < 39; ++k) add(32, "Ip_" + id + "_Logger_" + std::to_string(k), "IPPort_" + id);
        add(36, "TrellanPort_" + id, "");
        add(45, "Router_" + id, "TrellanPort_" + id);
        for (int k = 0; k < 28; ++k) add(37, "Tn_" + id + "_Station_" + std::to_string(k), "Router_" + id);
    }
    return s + "\n]}";
}

const World& world_of(std::int64_t n) {
    static std::map<std::int64_t, World> worlds;
    auto it = worlds.find(n);
    if (it == worlds.end()) it = worlds.emplace(n, World::from_json_text(world_text(n))).first;
    return it->second;
}

// ---- the previous algorithm -------------------------------------------------

std::uint32_t old_level_of(const std::vector<Device>& devices, const Device& d) {
    std::uint32_t level = 0;
    std::uint32_t parent = d.parent;
    while (parent != 0 && level < devices.size()) {
        ++level;
        auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& x) { return x.id == parent; });
        if (it == devices.end()) break;
        parent = it->parent;
    }
    return level;
}

std::vector<DeviceRecord> old_records(const std::vector<Device>& devices) {
    std::vector<DeviceRecord> out;
    out.reserve(devices.size());
    for (auto& d : devices) {
        std::string parent;
        for (auto& p : devices)
            if (p.id == d.parent) parent = p.name;
        out.push_back({d.type, d.id, d.name, old_level_of(devices, d), parent});
    }
    return out;
}

const Device* old_find(const std::vector<Device>& devices, const std::string& name) {
    for (auto& d : devices)
        if (qel::mirex::same_name(d.name, name)) return &d;
    return nullptr;
}

std::size_t old_branch_end(const std::vector<Device>& devices, std::size_t index) {
    std::uint32_t level = old_level_of(devices, devices[index]);
    std::size_t end = index + 1;
    while (end < devices.size() && old_level_of(devices, devices[end]) > level) ++end;
    return end;
}

// The devices of a world file as the previous World::load_devices_json
// added them.
std::vector<Device> old_load(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text);
    std::vector<Device> devices;
    std::uint32_t next_id = 1;
    for (auto& e : j.at("devices")) {
        Device d;
        d.type = e.at("type").get<std::uint32_t>();
        d.name = e.at("name").get<std::string>();
        const std::string parent = e.value("parent", std::string());
        if (!World::valid_device_name(d.name) || old_find(devices, d.name)) std::abort();
        std::size_t insert_at = devices.size();
        if (!parent.empty()) {
            const Device* p = old_find(devices, parent);
            if (!p) std::abort();
            d.parent = p->id;
            insert_at = old_branch_end(devices, std::size_t(p - devices.data()));
        }
        while (std::any_of(devices.begin(), devices.end(), [&](const Device& x) { return x.id == next_id; }))
            ++next_id;
        d.id = next_id++;
        devices.insert(devices.begin() + std::ptrdiff_t(insert_at), d);
    }
    return devices;
}

// ---- the figures ------------------------------------------------------------

// The body of a map notification, as the engine writes it.
qel::mirex::Bytes encode(const std::vector<DeviceRecord>& records) {
    Writer w;
    w.u32(1).u32(0).u32(std::uint32_t(records.size()));
    for (auto& r : records) w.u32(r.type).u32(r.id).wstr(r.name).u32(r.level);
    return w.take();
}

void set_ratios(benchmark::State& state, double now, double baseline, double old, int rounds) {
    state.counters["ms"] = now / rounds;
    state.counters["baseline_ms"] = baseline / rounds;
    state.counters["ratio_to_baseline"] = now / baseline;
    if (old > 0) {
        state.counters["old_ms"] = old / rounds;
        state.counters["old_over_new"] = old / now;
    }
}

void BM_ListMap(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const World& world = world_of(n);
    double now = 0, baseline = 0, old = 0;
    int rounds = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        auto body = encode(world.records());
        now += ms_since(t);
        benchmark::DoNotOptimize(body.data());

        // Baseline: the same records from a plain copy of the list.
        t = Clock::now();
        std::vector<Device> copy = world.devices();
        std::vector<DeviceRecord> plain;
        plain.reserve(copy.size());
        for (auto& d : copy) plain.push_back({d.type, d.id, d.name, 0, std::string()});
        auto plain_body = encode(plain);
        baseline += ms_since(t);
        benchmark::DoNotOptimize(plain_body.data());

        if (n <= kOldUpTo) {
            t = Clock::now();
            auto old_body = encode(old_records(world.devices()));
            old += ms_since(t);
            if (old_body != body) state.SkipWithError("the previous listing differs");
        }
        ++rounds;
    }
    set_ratios(state, now, baseline, old, rounds);
}

void BM_LoadWorld(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::string text = world_text(n);
    double now = 0, baseline = 0, old = 0;
    int rounds = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        World w = World::from_json_text(text);
        now += ms_since(t);
        if (w.devices().size() != std::size_t(n)) state.SkipWithError("devices missing");

        t = Clock::now();
        auto parsed = nlohmann::json::parse(text);
        baseline += ms_since(t);
        benchmark::DoNotOptimize(parsed.size());

        if (n <= kOldUpTo) {
            t = Clock::now();
            auto devices = old_load(text);
            old += ms_since(t);
            if (devices.size() != w.devices().size() ||
                !std::equal(devices.begin(), devices.end(), w.devices().begin(), [](auto& a, auto& b) {
                    return a.id == b.id && a.parent == b.parent && a.name == b.name && a.type == b.type;
                }))
                state.SkipWithError("the previous loading differs");
        }
        ++rounds;
    }
    set_ratios(state, now, baseline, old, rounds);
}

// A world file of n devices and the state file a server leaves on it (a
// work folder), in a temporary folder that goes with it.
struct StartFiles {
    std::filesystem::path dir, work;
    std::string world_file, state_file;
    explicit StartFiles(std::int64_t n)
        : dir(std::filesystem::temp_directory_path() / ("mirex-world-bench-" + std::to_string(::getpid()))),
          work(dir / "work"),
          world_file((dir / "world.json").string()),
          state_file((work / "mirex-state.json").string()) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(work);
        std::ofstream(world_file) << world_text(n);
        std::ofstream(state_file) << world_of(n).state_json();
    }
    ~StartFiles() { std::filesystem::remove_all(dir); }
    StartFiles(const StartFiles&) = delete;
    StartFiles& operator=(const StartFiles&) = delete;
};

// A server started on a world file and the state file it left (the start
// of a program with a large network); baseline: reading and parsing both
// files.
void BM_StartServer(benchmark::State& state) {
    namespace fs = std::filesystem;
    const StartFiles files(state.range(0));
    const std::string& world_file = files.world_file;
    const fs::path& work = files.work;
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    double now = 0, baseline = 0;
    int rounds = 0;
    for (auto _ : state) {
        qel::mirex::StandInOptions options;
        options.support_ip = false;
        options.world_file = world_file;
        options.work_dir = work.string();
        options.log = [](const std::string&) {};
        qel::mirex::StandInServer server;
        std::string error;
        auto t = Clock::now();
        if (!server.start(options, &error)) state.SkipWithError(error.c_str());
        now += ms_since(t);
        server.stop();

        t = Clock::now();
        auto a = nlohmann::json::parse(read(world_file));
        auto b = nlohmann::json::parse(read(work / "mirex-state.json"));
        baseline += ms_since(t);
        benchmark::DoNotOptimize(a.size() + b.size());
        ++rounds;
    }
    set_ratios(state, now, baseline, 0, rounds);
}

// A program run as a child process, whose first line of output is awaited.
// Whatever happens, the child is ended (SIGTERM, SIGKILL if it has not
// ended 10 s later) and reaped when this goes, and it is killed should the
// benchmark end first.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> args) {
        std::vector<char*> argv;  // made before the fork: the child only calls the system
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) {
            ::close(out[0]);
            ::close(out[1]);
            throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
        }
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~ChildProcess() {
        ::close(out_);
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 1000; ++i) {
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno != EINTR)) return;
            ::usleep(10000);
        }
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first line the child writes; empty when it ends its output or
    // says nothing for a minute.
    std::string first_line() {
        std::string line;
        char buffer[256];
        pollfd p{out_, POLLIN, 0};
        for (;;) {
            const int ready = ::poll(&p, 1, 60000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::string();
            const ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return std::string();
            line.append(buffer, std::size_t(got));
            const auto end = line.find('\n');
            if (end != std::string::npos) return line.substr(0, end);
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// mirex-server started as a program is started (its own process, threads
// and allocator, the live clock, a free port of the loopback) on the world
// and state files, timed from the spawn until it says it listens; anchor:
// mirex_parse_files, a program that only reads and parses the same two
// files, timed from its spawn until it says so. With MIREX_ANCHOR_SERVER
// (another build of mirex-server), that one too, in the same iteration
// (old_ms). The programs take turns in front. The time reported is the server's
// (manual time); each child is ended and reaped after its time is taken.
void BM_StartProcess(benchmark::State& state) {
    const StartFiles files(state.range(0));
    const char* anchor_server = std::getenv("MIREX_ANCHOR_SERVER");
    auto server_args = [&](const std::string& program) {
        return std::vector<std::string>{program,     "--port",           "0", "--world", files.world_file,
                                        "--workdir", files.work.string()};
    };
    // Milliseconds until the child's first line, or -1 when it is not the
    // expected one.
    auto until_line = [&](std::vector<std::string> args, const std::string& expected) {
        const auto t = Clock::now();
        ChildProcess child(std::move(args));
        const std::string line = child.first_line();
        const double ms = ms_since(t);
        return line.rfind(expected, 0) == 0 ? ms : -1.0;
    };
    double now = 0, baseline = 0, old = 0;
    int rounds = 0;
    for (auto _ : state) {
        double server = 0, parse = 0, anchor = 0;
        const int programs = anchor_server ? 3 : 2;
        for (int turn = 0; turn < programs; ++turn) {
            const int program = (turn + rounds) % programs;
            if (program == 0)
                server = until_line(server_args(QEL_MIREX_SERVER), "listening on port ");
            else if (program == 1)
                parse = until_line({QEL_MIREX_PARSE_FILES, files.world_file, files.state_file}, "parsed 2");
            else
                anchor = until_line(server_args(anchor_server), "listening on port ");
        }
        if (server < 0 || parse < 0 || anchor < 0) {
            state.SkipWithError("a program did not start");
            break;
        }
        state.SetIterationTime(server / 1000);
        now += server;
        baseline += parse;
        old += anchor;
        ++rounds;
    }
    if (rounds > 0) set_ratios(state, now, baseline, old, rounds);
}

double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_ListMap)
    ->Arg(500)->Arg(5000)->Arg(20000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", min_of);
BENCHMARK(BM_LoadWorld)
    ->Arg(500)->Arg(5000)->Arg(20000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", min_of);
BENCHMARK(BM_StartServer)
    ->Arg(500)->Arg(5000)->Arg(20000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", min_of);
BENCHMARK(BM_StartProcess)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ComputeStatistics("min", min_of);

BENCHMARK_MAIN();
