// The network tracker's merge of one node list, as each 3000 ms tick does
// it, on a network of 4,094 nodes (the router and 4,093 others, each linked
// to the node it is reached through, beside the world's own two links: about
// 4,095 links), tracked from the stand-in server. Beside it in the same run:
//   MergeSteadyList   the same list again (nothing changes),
//   MergeChangedList  50 nodes leave and come back on alternate ticks (links
//                     and nodes deleted and added, events posted),
//   CopyNodeList      the anchor: the same records only copied into an
//                     ordered map by address, the least a merge must do.
// The budget for one tick is 50 ms.
#include <benchmark/benchmark.h>

#include "qel/messaging/clients/network_tracker.h"
#include "qel/platform/mirex_standin_trellan.h"
#include "standin_loop.h"

#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>

namespace {

using Mirex::TnRouter::NetworkTracker;
using Mirex::TnRouter::NetworkTrackerClient;
using Mirex::TnRouter::NodesListerNode;

constexpr uint16 router_address = 7;  // Router_1 of the built-in world
constexpr uint16 last_address = 4094;

class Quiet : public NetworkTrackerClient {
public:
  void on_started(NetworkTracker*) override { started = true; }
  void on_failure(NetworkTracker*, uint32 code) override { failure = code; }
  bool started = false;
  uint32 failure = 0xFFFFFFFF;
};

uint16 via_of(uint16 address) {
  const uint16 up = uint16(address / 2);
  return up == 0 || up == router_address ? address : up;
}

// The tracked network, started once for every benchmark of the run.
struct Tracked : benchsupport::StandInLoop {
  Quiet client;
  NetworkTracker tracker;
  std::list<NodesListerNode> full, fewer;

  Tracked() : StandInLoop("tracker_bench") {
    for (uint16 a = 1; a <= last_address; ++a) {
      if (a == router_address) continue;
      const uint16 via = via_of(a);
      qel::mirex::add_trellan_node(server, "TrellanPort_1", {a, via, 20, ""});
      const uint16 from = via == a ? router_address : via;
      qel::mirex::change_trellan_link(server, "TrellanPort_1", 1,
                                      {from, 0, from == router_address, a, 0, false, 20});
      NodesListerNode n{a, via, 20, StrUni()};
      full.push_back(n);
      if (a < 4000 || a > 4049) fewer.push_back(n);
    }
    tracker.set_router_name(u"TrellanPort_1");
    tracker.set_logon_name(u"bench");
    tracker.set_application_name(u"Bench");
    auto connection = router();
    tracker.start(&client, connection);
    if (!loop.run_until([&] { return client.started || client.failure != 0xFFFFFFFF; }, 60000) || !client.started)
      fail("the tracker did not start");
    if (tracker.get_nodes().size() != last_address || tracker.get_links().size() < 4000u)
      fail("unexpected network: " + std::to_string(tracker.get_nodes().size()) + " nodes, " +
           std::to_string(tracker.get_links().size()) + " links");
  }
  static void fail(const std::string& why) { benchsupport::give_up("tracker_bench", why); }
};

Tracked& tracked() {
  static Tracked* t = new Tracked;  // lives to the end of the process
  return *t;
}

void MergeSteadyList(benchmark::State& state) {
  Tracked& t = tracked();
  for (auto _ : state) t.tracker.on_complete(nullptr, 1, t.full);
  state.counters["nodes"] = double(t.tracker.get_nodes().size());
  state.counters["links"] = double(t.tracker.get_links().size());
}

void MergeChangedList(benchmark::State& state) {
  Tracked& t = tracked();
  bool fewer = true;
  for (auto _ : state) {
    t.tracker.on_complete(nullptr, 1, fewer ? t.fewer : t.full);
    fewer = !fewer;
    state.PauseTiming();
    t.loop.run_until_idle();  // deliver the posted events
    state.ResumeTiming();
  }
  if (!fewer) t.tracker.on_complete(nullptr, 1, t.full);
}

void CopyNodeList(benchmark::State& state) {
  Tracked& t = tracked();
  for (auto _ : state) {
    std::map<uint16, NodesListerNode> copy;
    for (const auto& n : t.full) copy.emplace(n.address, n);
    benchmark::DoNotOptimize(copy);
  }
}

BENCHMARK(MergeSteadyList)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeChangedList)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyNodeList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
