// One layout round trip of a generated 500-node, 1000-link network (DOT
// text, dot -Tplain through the program runner, the plain reader, the
// placement and the node moves, the node list's rows, one full paint of the
// graph library's canvas on a memory DC) beside dot -Tplain alone on the
// same file, in one run; the round trip without dot's run (our share,
// measured directly); and the full paint alone, of the laid-out graph and,
// as the worst case, with every shape inside the view.
//
// The network is a radio field: nodes at random places, each linked to its
// nearest earlier node (a spanning tree), then the nearest further pairs,
// as neighbours that hear each other are linked in a real network. dot
// needs seconds for it (most of them for the edge labels, which carry the
// metrics); the benchmarks therefore run one iteration per repetition.
//
// The paint needs a display (run it under xvfb-run); without one the round
// trip leaves the paint out and says so in its label.
#include "trellangraph/layout.h"
#include "trellangraph/node_list.h"

#include "qel/platform/mainloop_wx.h"
#include "shapes/shapes.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

constexpr int layout_bench_nodes = 500;
constexpr std::size_t layout_bench_links = 1000;

struct BenchNetwork {
  std::vector<TrellanGraph::DotNode> nodes;
  std::vector<TrellanGraph::DotLink> links;
  std::string text;
};

const BenchNetwork& bench_network() {
  static const BenchNetwork network = [] {
    BenchNetwork n;
    std::mt19937 random(2016);
    std::uniform_real_distribution<double> place(0.0, 1.0);
    std::vector<std::pair<double, double>> at;
    for (int a = 1; a <= layout_bench_nodes; ++a) {
      TrellanGraph::DotNode node;
      node.address = uint16(a);
      node.has_device = a % 3 != 0;
      node.station_name = "Station " + std::to_string(a);
      n.nodes.push_back(node);
      at.emplace_back(place(random), place(random));
    }
    auto distance = [&](int i, int j) {
      const double dx = at[i].first - at[j].first, dy = at[i].second - at[j].second;
      return dx * dx + dy * dy;
    };
    std::vector<std::pair<int, int>> linked;
    for (int i = 1; i < layout_bench_nodes; ++i) {
      int nearest = 0;
      for (int j = 1; j < i; ++j)
        if (distance(i, j) < distance(i, nearest)) nearest = j;
      linked.emplace_back(nearest, i);
    }
    std::vector<std::tuple<double, int, int>> pairs;
    for (int i = 0; i < layout_bench_nodes; ++i)
      for (int j = i + 1; j < layout_bench_nodes; ++j) pairs.emplace_back(distance(i, j), i, j);
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [d, i, j] : pairs) {
      if (linked.size() >= layout_bench_links) break;
      if (std::find(linked.begin(), linked.end(), std::make_pair(i, j)) == linked.end()) linked.emplace_back(i, j);
    }
    for (const auto& [i, j] : linked)
      n.links.push_back({uint16(i + 1), uint16(j + 1), uint32(50 + random() % 400)});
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

// The graph library's canvas with a box per node and a line per link.
struct BenchCanvas {
  wxFrame* frame = nullptr;
  Shapes::CanvasBase* canvas = nullptr;
  std::vector<Shapes::ShapePtr> boxes;
  wxBitmap bitmap{1280, 1024, 24};

  BenchCanvas() {
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1280, 1024));
    canvas = new Shapes::CanvasBase(frame, 0xFF);
    const BenchNetwork& network = bench_network();
    for (const auto& node : network.nodes) {
      Shapes::ShapePtr box(new Shapes::ShapeBase(canvas));
      box->set_label(wxString::FromUTF8(TrellanGraph::dot_node_label(node)));
      canvas->add_shape(box, true);
      boxes.push_back(box);
    }
    for (const auto& link : network.links) {
      Shapes::ShapePtr line(
          new Shapes::LineBase(canvas, boxes[link.from - 1], boxes[link.to - 1], -1, -1));
      line->set_label(wxString::Format("%u", unsigned(link.metric)));
      canvas->add_shape(line, true);
    }
  }
  ~BenchCanvas() {
    boxes.clear();
    canvas->clear_shapes();
    frame->Destroy();
  }
  void move(const std::vector<TrellanGraph::DotNode>& placed) {
    for (std::size_t i = 0; i < placed.size(); ++i) boxes[i]->set_position(placed[i].x, placed[i].y, false);
  }
  void paint() {
    wxMemoryDC dc(bitmap);
    canvas->draw(dc);
    dc.SelectObject(wxNullBitmap);
  }
};

std::unique_ptr<BenchCanvas>& bench_canvas() {
  static std::unique_ptr<BenchCanvas> canvas;
  return canvas;
}

std::vector<TrellanGraph::NodeListInput> bench_list_input() {
  std::vector<TrellanGraph::NodeListInput> input;
  for (const auto& node : bench_network().nodes)
    input.push_back({node.address, node.address == 1, node.has_device, node.station_name, 40});
  return input;
}

// What the program does with dot's output: read, place, move the nodes,
// refill the node list, paint.
void bench_after_dot(const std::string& output, std::mt19937& random,
                     const std::vector<TrellanGraph::NodeListInput>& list_input) {
  const TrellanGraph::Placement placement =
      TrellanGraph::place_plain(TrellanGraph::read_plain(output), 96, 96, 0, 0, random);
  std::vector<TrellanGraph::DotNode> placed = bench_network().nodes;
  benchmark::DoNotOptimize(TrellanGraph::apply_placement(placed, placement));
  benchmark::DoNotOptimize(TrellanGraph::make_node_list(list_input, false));
  if (BenchCanvas* canvas = bench_canvas().get()) {
    canvas->move(placed);
    canvas->paint();
  }
}

void BM_LayoutRoundTrip(benchmark::State& state) {
  const BenchNetwork& network = bench_network();
  const std::string program = TrellanGraph::find_dot_program("");
  const auto list_input = bench_list_input();
  std::mt19937 random(7);
  for (auto _ : state) {
    const std::string text = TrellanGraph::write_dot(TrellanGraph::make_dot_attributes(12, "Sans"), network.nodes,
                                                     network.links);
    const TrellanGraph::DotRun run = TrellanGraph::run_dot(program, text, bench_folder());
    if (!run.ok) state.SkipWithError(run.error.c_str());
    bench_after_dot(run.output, random, list_input);
  }
  if (!bench_canvas()) state.SetLabel("no display: without the paint");
}

// The round trip without dot's own run: our share, measured directly.
void BM_RoundTripWithoutDot(benchmark::State& state) {
  const BenchNetwork& network = bench_network();
  const TrellanGraph::DotRun run = TrellanGraph::run_dot(TrellanGraph::find_dot_program(""), network.text, bench_folder());
  if (!run.ok) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  const auto list_input = bench_list_input();
  std::mt19937 random(7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        TrellanGraph::write_dot(TrellanGraph::make_dot_attributes(12, "Sans"), network.nodes, network.links));
    bench_after_dot(run.output, random, list_input);
  }
  if (!bench_canvas()) state.SetLabel("no display: without the paint");
}

void BM_DotAlone(benchmark::State& state) {
  const std::string file = bench_folder() + "alone.dot";
  std::ofstream(file) << bench_network().text;
  const std::string command = "dot -Tplain '" + file + "' > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

// One full paint of the laid-out graph at 100 %, as the window shows it
// after a layout (a 1280 x 1024 view of the graph's top left).
void BM_FullPaint(benchmark::State& state) {
  BenchCanvas* canvas = bench_canvas().get();
  const TrellanGraph::DotRun run =
      TrellanGraph::run_dot(TrellanGraph::find_dot_program(""), bench_network().text, bench_folder());
  if (canvas == nullptr || !run.ok) {
    state.SkipWithError(canvas == nullptr ? "no display" : run.error.c_str());
    return;
  }
  std::mt19937 random(7);
  std::vector<TrellanGraph::DotNode> placed = bench_network().nodes;
  TrellanGraph::apply_placement(placed, TrellanGraph::place_plain(TrellanGraph::read_plain(run.output), 96, 96, 0, 0,
                                                                  random));
  canvas->move(placed);
  for (auto _ : state) canvas->paint();
}

// The worst case: every node and link inside the view (zoomed out).
void BM_FullPaintAllInView(benchmark::State& state) {
  BenchCanvas* canvas = bench_canvas().get();
  if (canvas == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  std::vector<TrellanGraph::DotNode> placed = bench_network().nodes;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    placed[i].x = double(40 + (i * 53) % 1200);
    placed[i].y = double(20 + (i * 37) % 980);
  }
  canvas->move(placed);
  for (auto _ : state) canvas->paint();
}

}  // namespace

BENCHMARK(BM_DotAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_LayoutRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RoundTripWithoutDot)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
BENCHMARK(BM_FullPaintAllInView)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int wx_argc = 1;
  char* wx_argv[] = {argv[0], nullptr};
  wxApp::SetInstance(new wxApp);
  const bool display = std::getenv("DISPLAY") != nullptr && wxEntryStart(wx_argc, wx_argv);
  {
    qel::platform::WxMainLoop loop;
    if (display) {
      qel::platform::set_main_loop(&loop);
      bench_canvas() = std::make_unique<BenchCanvas>();
    }
    benchmark::RunSpecifiedBenchmarks();
    bench_canvas().reset();
    if (display) qel::platform::set_main_loop(nullptr);
  }
  if (display) wxEntryCleanup();
  benchmark::Shutdown();
  std::filesystem::remove_all(bench_folder());
  return 0;
}
