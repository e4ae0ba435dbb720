// The device mapper keeping up with the network-map notification of 5,000
// and 50,000 devices (groups of 100: a port with 29 loggers, a port with 39
// loggers, a port with a router and 28 stations; or flat, one port with all
// the loggers), after it has mapped the stand-in's own map. Each iteration measures, side by side:
//   ms                the notification handled and its events delivered
//                     (the same map again: no change to report),
//   first_ms          the map arriving after an empty one (every device
//                     added, an event each),
//   baseline_ms       the anchor: the records only read from the message,
//                     the least any handling must do,
//   old_parents_ms    the parent pass as the mapper did it before (each
//                     device looked back over the devices before it), alone.
#include <benchmark/benchmark.h>

#include "qel/messaging/clients/device_mapper.h"
#include "standin_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Mirex::Orvane::DeviceMapper;
using Mirex::Orvane::DeviceMapperClient;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

[[noreturn]] void give_up(const std::string& why) { benchsupport::give_up("device_mapper_bench", why); }

class Counting : public DeviceMapperClient {
public:
  void on_change_complete(DeviceMapper*) override { ++completes; }
  void on_device_added(DeviceMapper*, device_handle&) override { ++added; }
  void on_failure(DeviceMapper*, uint32 code) override { failure = code; }
  int completes = 0;
  int added = 0;
  uint32 failure = 0xFFFFFFFF;
};

class FedMapper : public DeviceMapper {
public:
  void feed(const std::vector<uint8>& frame) {
    Qel::Messaging::Message message(frame.data(), uint32(frame.size()), true);
    message.set_read_position(Qel::Messaging::Message::header_size);
    on_message(nullptr, message);
  }
};

void put4(std::vector<uint8>& out, uint32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8(v >> shift));
}

// A notification frame (session 0, type 105) of n devices: in groups of
// 100, or one port with all the others as its loggers (flat).
std::vector<uint8> notification(uint32 n, uint32 version, bool flat = false) {
  std::vector<uint8> out;
  put4(out, 0);
  put4(out, DeviceMapper::type_network_map_notification);
  put4(out, version);
  put4(out, 0);
  put4(out, n);
  uint32 id = 1;
  auto device = [&](uint32 type, const std::string& name, uint32 level) {
    put4(out, type);
    put4(out, id++);
    put4(out, uint32(name.size()));
    for (char c : name) {
      out.push_back(0);
      out.push_back(uint8(c));
    }
    put4(out, level);
  };
  if (flat && n > 0) {
    device(23, "IPPort", 0);
    for (uint32 k = 1; k < n; ++k) device(32, "Logger_" + std::to_string(k), 1);
    return out;
  }
  for (uint32 g = 0; g < n / 100; ++g) {
    const std::string at = std::to_string(g);
    device(11, "ComPort_" + at, 0);
    for (int k = 0; k < 29; ++k) device(18, "Com_" + at + "_Logger_" + std::to_string(k), 1);
    device(23, "IPPort_" + at, 0);
    for (int k = 0; k < 39; ++k) device(32, "Ip_" + at + "_Logger_" + std::to_string(k), 1);
    device(36, "TrellanPort_" + at, 0);
    device(45, "Router_" + at, 1);
    for (int k = 0; k < 28; ++k) device(37, "Tn_" + at + "_Station_" + std::to_string(k), 2);
  }
  return out;
}

struct Mapped : benchsupport::StandInLoop {
  Counting client;
  FedMapper mapper;

  Mapped() : StandInLoop("device_mapper_bench") {
    mapper.set_logon_name(u"bench");
    mapper.set_application_name(u"Bench");
    auto connection = router();
    mapper.start(&client, connection);
    if (!loop.run_until([&] { return client.completes > 0 || client.failure != 0xFFFFFFFF; }, 60000) ||
        client.completes == 0)
      give_up("the mapper did not map the stand-in's map");
  }
  // Feeds a frame and delivers the events it posted.
  void handle(const std::vector<uint8>& frame) {
    const int before = client.completes;
    mapper.feed(frame);
    if (!loop.run_until([&] { return client.completes > before; }, 60000)) give_up("no change complete");
  }
};

Mapped& mapped() { return *new Mapped; }  // called once; lives to the end of the process

// The records only read from the message.
size_t read_records(const std::vector<uint8>& frame) {
  Qel::Messaging::Message message(frame.data(), uint32(frame.size()), true);
  message.set_read_position(Qel::Messaging::Message::header_size);
  uint32 version = 0, agent = 0, count = 0;
  message.read_uint4(version);
  message.read_uint4(agent);
  message.read_uint4(count);
  struct Record {
    uint32 type, id, level;
    StrUni name;
  };
  std::vector<Record> records;
  std::u16string units;
  for (uint32 i = 0; i < count; ++i) {
    Record r{};
    message.read_uint4(r.type);
    message.read_uint4(r.id);
    message.read_wstr(units);
    message.read_uint4(r.level);
    r.name = StrUni(std::u16string_view(units));
    records.push_back(std::move(r));
  }
  return records.size();
}

// The parent pass as it was: the nearest earlier device (after the first)
// at a lower level.
size_t old_parents(const std::vector<uint32>& levels) {
  size_t sum = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    size_t parent = 0;
    for (size_t j = i; j > 1; --j)
      if (levels[j - 1] < levels[i]) {
        parent = j - 1;
        break;
      }
    sum += parent;
  }
  return sum;
}

void BM_DeviceMapperNotification(benchmark::State& state) {
  static Mapped& m = mapped();
  const uint32 n = uint32(state.range(0));
  const auto full = notification(n, 7, state.range(1) != 0);
  const auto empty = notification(0, 8);
  std::vector<uint32> levels;
  m.handle(empty);
  m.handle(full);  // every device added
  for (const auto& d : m.mapper.get_devices()) levels.push_back(d->get_level());
  if (m.mapper.get_devices().size() != n) give_up("devices missing");
  double now = 0, first = 0, baseline = 0, old = 0;
  int rounds = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    m.handle(full);
    now += ms_since(t);

    m.handle(empty);
    t = Clock::now();
    const int added = m.client.added;
    m.handle(full);
    first += ms_since(t);
    if (m.client.added - added != int(n)) state.SkipWithError("not every device was added");

    t = Clock::now();
    benchmark::DoNotOptimize(read_records(full));
    baseline += ms_since(t);

    t = Clock::now();
    benchmark::DoNotOptimize(old_parents(levels));
    old += ms_since(t);
    ++rounds;
  }
  state.counters["ms"] = now / rounds;
  state.counters["first_ms"] = first / rounds;
  state.counters["baseline_ms"] = baseline / rounds;
  state.counters["ratio_to_baseline"] = now / baseline;
  state.counters["first_ratio_to_baseline"] = first / baseline;
  state.counters["old_parents_ms"] = old / rounds;
}

double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

// Second argument: 1 for the flat map (one port with every logger).
BENCHMARK(BM_DeviceMapperNotification)
    ->Args({5000, 0})->Args({50000, 0})->Args({5000, 1})->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", min_of);

BENCHMARK_MAIN();
