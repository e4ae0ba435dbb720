// The first build of a 500-node, 1000-link graph on the real canvas: the
// tracker's reports (the server's node, then one report per link, as the
// network tracker gives them when it starts) through the graph model into
// node and link shapes, until the shape list is in z order and a paint of
// the window could begin. The window does not answer while this runs, so
// it has to stay well below what a user notices.
//
// Every repetition starts as a first build does: no label measured yet.
//
// BM_GraphBuild: the reports alone (the canvas and the model; the main
// window's log is a list of strings here). BM_GraphBuildAndPaint adds one
// full paint of the built graph on a memory DC (every node still at its
// first place, all in view: the worst paint). BM_GraphBuildInMainWindow:
// the reports in the program's main window, whose log shows a line for
// every link.
//
// Needs a display (run it under xvfb-run).
#include "trellangraph/component_list.h"
#include "trellangraph/my_canvas.h"
#include "trellangraph/my_frame.h"

#include "qel/core/events.h"
#include "qel/core/login_manager.h"
#include "qel/platform/mainloop_wx.h"
#include "qel/settings_panels/wx/status_bar.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int build_bench_nodes = 500;
constexpr std::size_t build_bench_links = 1000;

using TrackerNode = TrellanGraph::TrackerNode;

// The main window's part the canvas calls; the log is kept as strings.
class BenchFrame : public wxFrame, public GraphFrame {
public:
  BenchFrame() : wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1280, 1024)) {
    bar = new MyStatusBar(this, wxID_ANY, nullptr);
    SetStatusBar(bar);
  }
  wxString get_selected_router() override { return "Port"; }
  void add_router(const wxString&) override {}
  void remove_router(const wxString&) override {}
  void clear_routers() override {}
  void on_routers_listed() override {}
  std::string add_log_message_at(const Qel::LgrDate&, const wxString& text) override {
    log.push_back(text.utf8_string());
    return "12:00:00.000";
  }
  void clear_log() override { log.clear(); }
  MyStatusBar* get_status_bar() override { return bar; }
  ComponentList* get_node_list() override { return nullptr; }
  void set_graph_title(const wxString&) override {}
  void show_zoom(double) override {}
  void close_frame() override {}

  MyStatusBar* bar = nullptr;
  std::vector<std::string> log;
};

struct BenchLink {
  TrackerNode a, b;
  uint32 metric = 0;
};

// A radio field as in the layout benchmark: each node linked to a random
// earlier one (a tree), then further pairs up to twice the nodes; a third
// of the nodes are routers, two thirds have a station in the map.
const std::vector<BenchLink>& bench_links() {
  static const std::vector<BenchLink> links = [] {
    std::mt19937 random(2016);
    std::vector<TrackerNode> nodes(build_bench_nodes + 1);
    for (int a = 1; a <= build_bench_nodes; ++a) {
      TrackerNode& n = nodes[a];
      n.address = uint16(a);
      n.is_router = a == 1 || random() % 3 == 0;
      n.is_this_router = a == 1;
      if (a % 3 != 0) {
        n.device = Qel::SharedPtr<Mirex::Orvane::DeviceMapperHelpers::Device>(
            new Mirex::Orvane::DeviceMapperHelpers::Device(uint32(1000 + a), 44));
        n.device->set_name(StrUni(("Station " + std::to_string(a)).c_str()));
      }
    }
    std::vector<BenchLink> out;
    std::vector<std::pair<int, int>> linked;
    auto link = [&](int i, int j) {
      const std::pair<int, int> key = std::minmax(i, j);
      if (i == j || std::find(linked.begin(), linked.end(), key) != linked.end()) return;
      linked.push_back(key);
      out.push_back({nodes[i], nodes[j], uint32(20 + random() % 180)});
    };
    for (int i = 2; i <= build_bench_nodes; ++i) link(1 + int(random() % uint32(i - 1)), i);
    while (out.size() < build_bench_links)
      link(1 + int(random() % build_bench_nodes), 1 + int(random() % build_bench_nodes));
    return out;
  }();
  return links;
}

struct BenchCanvas {
  std::filesystem::path folder;
  BenchFrame* frame = nullptr;
  MyCanvas* canvas = nullptr;
  wxBitmap bitmap{1280, 1024, 24};

  BenchCanvas() {
    folder = std::filesystem::temp_directory_path() / ("tg_build_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Qel::SharedPtr<Qel::LoginManager> logins(new Qel::LoginManager(StrAsc(folder.string().c_str()), true));
    logins->set_login(StrAsc("127.0.0.1:1"), StrUni(u""), StrUni(u""), false, false);
    Qel::SharedPtr<TrellanGraph::AppConfig> config(
        new TrellanGraph::AppConfig((folder / "work").string() + "/", logins));
    frame = new BenchFrame;
    canvas = new MyCanvas(frame, logins, frame, config);
    frame->Show();
  }
  ~BenchCanvas() {
    frame->Destroy();
    wxTheApp->ProcessIdle();
    std::filesystem::remove_all(folder);
  }

  // The tracker's first report of the network.
  void build() {
    auto* tracker = static_cast<Mirex::TnRouter::NetworkTracker*>(nullptr);
    canvas->get_session().on_node_added(tracker, bench_links().front().a);
    for (const BenchLink& l : bench_links()) canvas->get_session().on_link_added(tracker, l.a, l.b, l.metric, false);
    benchmark::DoNotOptimize(canvas->get_shapes().size());  // in z order from here on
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

void run_build(benchmark::State& state, bool with_paint) {
  BenchCanvas* bench = bench_canvas().get();
  if (bench == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    bench->canvas->clear_graph();
    bench->canvas->forget_label_extents();
    bench->frame->clear_log();
    state.ResumeTiming();
    bench->build();
    if (with_paint) bench->paint();
  }
  if (bench->canvas->get_model().nodes().size() != std::size_t(build_bench_nodes) ||
      bench->canvas->get_shapes().size() != build_bench_nodes + build_bench_links)
    state.SkipWithError("the graph was not built whole");
}

void BM_GraphBuildInMainWindow(benchmark::State& state) {
  BenchCanvas* bench = bench_canvas().get();
  if (bench == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  Qel::SharedPtr<Qel::LoginManager> logins(new Qel::LoginManager(StrAsc(bench->folder.string().c_str()), true));
  logins->set_login(StrAsc("127.0.0.1:1"), StrUni(u""), StrUni(u""), false, false);
  Qel::SharedPtr<TrellanGraph::AppConfig> config(
      new TrellanGraph::AppConfig((bench->folder / "frame").string() + "/", logins));
  auto* frame = new MyFrame(logins, config, MyFrame::title_text, wxPoint(0, 0), wxSize(1280, 1000));
  frame->Show();
  MyCanvas* canvas = frame->get_canvas();
  canvas->disarm_connect_timers();
  auto* tracker = static_cast<Mirex::TnRouter::NetworkTracker*>(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    canvas->clear_graph();
    canvas->forget_label_extents();
    frame->clear_log();
    state.ResumeTiming();
    canvas->get_session().on_node_added(tracker, bench_links().front().a);
    for (const BenchLink& l : bench_links()) canvas->get_session().on_link_added(tracker, l.a, l.b, l.metric, false);
    benchmark::DoNotOptimize(canvas->get_shapes().size());
    // What the window does with the reports before it answers again (the
    // log's rows fitted and shown).
    wxTheApp->ProcessPendingEvents();
  }
  if (canvas->get_shapes().size() != build_bench_nodes + build_bench_links)
    state.SkipWithError("the graph was not built whole");
  canvas->mark_closing();
  frame->Destroy();
  wxTheApp->ProcessIdle();
}

void BM_GraphBuild(benchmark::State& state) { run_build(state, false); }
void BM_GraphBuildAndPaint(benchmark::State& state) { run_build(state, true); }

}  // namespace

BENCHMARK(BM_GraphBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_GraphBuildAndPaint)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_GraphBuildInMainWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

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
      Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
      Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
      bench_canvas() = std::make_unique<BenchCanvas>();
    }
    benchmark::RunSpecifiedBenchmarks();
    bench_canvas().reset();
    if (display) {
      Qel::Event::set_dispatcher(nullptr);
      qel::platform::set_main_loop(nullptr);
    }
  }
  if (display) wxEntryCleanup();
  benchmark::Shutdown();
  return 0;
}
