// One layout round trip of a generated 500-node, 1000-link network (DOT
// text, dot -Tplain through the program runner, the plain reader, the
// placement) beside dot -Tplain alone on the same file, in one run.
#include "trellangraph/layout.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct BenchNetwork {
  std::vector<TrellanGraph::DotNode> nodes;
  std::vector<TrellanGraph::DotLink> links;
  std::string text;
};

const BenchNetwork& bench_network() {
  static const BenchNetwork network = [] {
    BenchNetwork n;
    std::mt19937 random(2016);
    for (uint16 a = 1; a <= 500; ++a) {
      TrellanGraph::DotNode node;
      node.address = a;
      node.has_device = a % 3 != 0;
      node.station_name = "Station " + std::to_string(a);
      n.nodes.push_back(node);
    }
    // A spanning tree, then random extra links up to 1000.
    for (uint16 a = 2; a <= 500; ++a)
      n.links.push_back({a, uint16(1 + random() % (a - 1)), uint32(50 + random() % 400)});
    while (n.links.size() < 1000) {
      const uint16 a = uint16(1 + random() % 500), b = uint16(1 + random() % 500);
      if (a != b) n.links.push_back({a, b, uint32(50 + random() % 400)});
    }
    n.text = TrellanGraph::write_dot(TrellanGraph::make_dot_attributes(12, "Sans"), n.nodes, n.links);
    return n;
  }();
  return network;
}

std::string bench_folder() {
  static const std::string folder = [] {
    const auto path = std::filesystem::temp_directory_path() / ("tg_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string() + "/";
  }();
  return folder;
}

void BM_LayoutRoundTrip(benchmark::State& state) {
  const BenchNetwork& network = bench_network();
  const std::string program = TrellanGraph::find_dot_program("");
  std::mt19937 random(7);
  for (auto _ : state) {
    const std::string text = TrellanGraph::write_dot(TrellanGraph::make_dot_attributes(12, "Sans"), network.nodes,
                                                     network.links);
    const TrellanGraph::DotRun run = TrellanGraph::run_dot(program, text, bench_folder());
    if (!run.ok) state.SkipWithError(run.error.c_str());
    const TrellanGraph::Placement placement =
        TrellanGraph::place_plain(TrellanGraph::read_plain(run.output), 96, 96, 0, 0, random);
    std::vector<TrellanGraph::DotNode> placed = network.nodes;
    benchmark::DoNotOptimize(TrellanGraph::apply_placement(placed, placement));
  }
}

void BM_DotAlone(benchmark::State& state) {
  const std::string file = bench_folder() + "alone.dot";
  std::ofstream(file) << bench_network().text;
  const std::string command = "dot -Tplain '" + file + "' > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

}  // namespace

BENCHMARK(BM_DotAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_LayoutRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK_MAIN();
