// A manual poll that appends one new record to a data file of 1 MB and of
// 200 MB (TQA5, Weir's "Public", in a scratch folder on the temporary
// disc): appending costs what it adds, so both take about the same time.
// Each iteration moves the virtual clock on by a second (one record) and
// polls; the time is the poll's round trip, its file append and sync and
// the state's save included.
//
// Beside it, a data advise (405, then 407 batches of the default 25
// records, each after a continue 408) reading 1,000 records of a table:
// BM_AdviseTable/0 the narrow "Public" of Weir (computed values, 14 a
// record with its two label texts), /1 a wide table of 200 fields (the
// anchor of the same run). The counter "values" is values read a second
// of real time (the server's thread does the work).
//
//   mirex_collect_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_tables.h"
#include "wire.h"

namespace {

namespace fs = std::filesystem;
using qel::mirex::StandInOptions;
using qel::mirex::StandInServer;

std::vector<std::uint8_t> be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

std::string u32(std::uint32_t v) {
    char b[10];
    std::snprintf(b, sizeof b, "%08X ", v);
    return b;
}

// A server whose "Public" area of Weir appends to a data file of the size.
class Logger {
public:
    explicit Logger(std::uint64_t bytes) {
        dir_ = fs::temp_directory_path() / ("mirex-collect-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        StandInOptions o;
        o.port = 0;
        o.support_ip = false;
        o.work_dir = dir_.string();
        o.log = [](const std::string&) {};
        std::string err;
        if (!server_.start(o, &err)) throw std::runtime_error(err);
        peer_ = std::make_unique<wire::InProc>(server_);
        peer_->send("00000001 00000005");
        peer_->frame();
        peer_->send("00000001 00000072 " + wire::ustr("Weir") + u32(9));
        peer_->frame();
        for (const char* other : {"Hourly", "Status"}) server_.set_area_setting("Weir", other, 2, {0});
        const std::string name = "%a/bench.dat";
        std::vector<std::uint8_t> file = be32(std::uint32_t(name.size()));
        file.insert(file.end(), name.begin(), name.end());
        server_.set_area_setting("Weir", "Public", 2, {0xFF});
        server_.set_area_setting("Weir", "Public", 16, be32(2));
        server_.set_area_setting("Weir", "Public", 17, file);
        server_.set_area_setting("Weir", "Public", 28, be32(3));
        server_.advance_clock(1000);
        poll();
        // Grown to the size with copies of its last record (older numbers
        // than the next poll's).
        const fs::path path = dir_ / "bench.dat";
        std::string last;
        {
            std::ifstream in(path, std::ios::binary);
            for (std::string line; std::getline(in, line);) last = line + "\n";
        }
        std::string block;
        while (block.size() < (1u << 20)) block += last;
        std::ofstream out(path, std::ios::binary | std::ios::app);
        for (std::uint64_t size = fs::file_size(path); size < bytes; size += block.size())
            out.write(block.data(), std::streamsize(std::min<std::uint64_t>(block.size(), bytes - size)));
        out.close();
        // A whole record at the end again.
        out.open(path, std::ios::binary | std::ios::app);
        out << last;
        out.close();
        // On the disc before the first poll, whose sync would flush it.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot sync " + path.string());
        ::close(fd);
    }
    ~Logger() {
        peer_.reset();
        server_.stop();
        fs::remove_all(dir_);
    }
    // One record more, polled; false when the poll failed.
    bool step() {
        server_.advance_clock(1000);
        return poll();
    }
    std::uint64_t file_size() const { return fs::file_size(dir_ / "bench.dat"); }

private:
    bool poll() {
        peer_->send("00000009 000000E6 " + u32(++transaction_) + "00");
        for (;;) {
            auto f = peer_->frame();
            if (!f) return false;
            if (f->size() >= 16 && (*f)[7] == 0xFE) return (*f)[15] == 1 && (*f)[14] == 0;
        }
    }

    fs::path dir_;
    StandInServer server_;
    std::unique_ptr<wire::InProc> peer_;
    std::uint32_t transaction_ = 0;
};

void BM_AppendPoll(benchmark::State& state) {
    Logger logger(std::uint64_t(state.range(0)) << 20);
    for (auto _ : state)
        if (!logger.step()) state.SkipWithError("the poll failed");
    state.counters["file_MB"] = double(logger.file_size()) / double(1u << 20);
}

BENCHMARK(BM_AppendPoll)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(200);

// A server with Weir's tables 1,000 records deep and a wide table beside
// them, a data-broker session (10) open on Weir.
class Broker {
public:
    static constexpr std::uint32_t kRecords = 1000, kBatch = 25;

    Broker() {
        StandInOptions o;
        o.port = 0;
        o.support_ip = false;
        o.log = [](const std::string&) {};
        std::string err;
        if (!server_.start(o, &err)) throw std::runtime_error(err);
        // Weir's tables made now and filled as the clock moves on; then the
        // wide one, as deep.
        qel::mirex::add_wide_logger_table(server_, "Weir", "Wide", 200, 1);
        server_.advance_clock((kRecords + 10) * 1000);
        if (!qel::mirex::add_wide_logger_table(server_, "Weir", "Wide", 200, kRecords))
            throw std::runtime_error("no wide table");
        peer_ = std::make_unique<wire::InProc>(server_);
        peer_->send("00000001 00000005");
        peer_->frame();
        peer_->send("00000001 00000097 00000000 " + wire::ustr("Weir") + u32(10));
        peer_->frame();
    }
    ~Broker() {
        peer_.reset();
        server_.stop();
    }
    // The table's newest 1,000 records through one advise; the values read,
    // 0 when it failed.
    std::uint64_t read(const std::string& table) {
        const std::uint32_t t = ++transaction_;
        // All columns, 25 records a batch, from the oldest (start option 2).
        peer_->send("0000000A 00000195 " + u32(t) + wire::ustr(table) + "00000000 " + u32(kBatch) +
                    "00000001 00 00000002 00000000 00000000 0000000000000000 00 00");
        std::uint64_t bytes = 0;
        for (std::uint32_t batches = 0; batches < kRecords / kBatch;) {
            auto f = peer_->frame();
            if (!f) return 0;
            if (f->size() < 8 || (*f)[6] != 0x01 || (*f)[7] != 0x97) continue;  // 407
            bytes += f->size();
            if (++batches < kRecords / kBatch) peer_->send("0000000A 00000198 " + u32(t) + "00");
        }
        peer_->send("0000000A 00000198 " + u32(t) + "FF");  // ended
        return bytes;
    }

private:
    StandInServer server_;
    std::unique_ptr<wire::InProc> peer_;
    std::uint32_t transaction_ = 0;
};

void BM_AdviseTable(benchmark::State& state) {
    static Broker broker;
    const bool wide = state.range(0) == 1;
    // Values a record carries: Weir's "Public" 9 numbers and 2 texts of
    // its label (and the Trellan address on some models: not on type 32);
    // the wide table 200.
    const double per_record = wide ? 200 : 11;
    double values = 0;
    for (auto _ : state) {
        if (broker.read(wide ? "Wide" : "Public") == 0) state.SkipWithError("the advise failed");
        values += per_record * Broker::kRecords;
    }
    state.counters["values"] = benchmark::Counter(values, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AdviseTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
