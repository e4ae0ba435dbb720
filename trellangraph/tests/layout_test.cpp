// The layout exchange: the DOT text against hand-written files, the plain
// reader over a table of cases, coordinates, debouncing on the manual clock,
// a real `dot` run, and the fuzz corpus.
#include "trellangraph/layout.h"

#include "layout_fuzz.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <signal.h>

using namespace TrellanGraph;

namespace {

std::vector<DotNode> sample_nodes() {
  std::vector<DotNode> nodes(3);
  nodes[0] = {12, true, "Tower", false, 10, 20};
  nodes[1] = {13, false, "", true, 120.5, -40};
  nodes[2] = {14, true, "Say \"hi\" <C:\\x> W\xc3\xa9ir", false, 0, 0};
  return nodes;
}

}  // namespace

TEST(DotWriter, MatchesTheHandWrittenFile) {
  const std::vector<DotLink> links = {{12, 13, 40}, {13, 14, 4294967295u}};
  const std::string text = write_dot(make_dot_attributes(12, "DejaVu Sans"), sample_nodes(), links);
  EXPECT_EQ(text, tgtest::read_file("tests/data/graph.dot"));
}

TEST(DotWriter, LabelsAndEscapes) {
  EXPECT_EQ(dot_node_label({12, true, "Tower", false, 0, 0}), "  12  Tower  ");
  EXPECT_EQ(dot_node_label({12, false, "Tower", false, 0, 0}), "  12   ");
  EXPECT_EQ(dot_escape("a\\\"b"), "a\\\\\\\"b");
  // A face name is escaped like any other value.
  EXPECT_NE(make_dot_attributes(9, "Odd\"Face").node_attributes.find("fontname = \"Odd\\\"Face\"\r\n"),
            std::string::npos);
}

TEST(PlainReader, SplitsTokens) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"node 12 1 2", {"node", "12", "1", "2"}},
      {"node   12  \"  12  Tower  \" x", {"node", "12", "  12  Tower  ", "x"}},
      {"edge 1 2 \"\" 3", {"edge", "1", "2", "", "3"}},
      {"a\"b c\"d", {"a", "b c", "d"}},
      {"\"open to the end", {"open to the end"}},
      {"x \"a \\\"b\\\\\" \\y", {"x", "a \"b\\", "\\y"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_plain_line(c.line), c.tokens) << c.line;
}

TEST(PlainReader, RecordsTable) {
  struct Case {
    const char* name;
    std::string text;
    size_t nodes, edges;
    bool has_graph;
  } cases[] = {
      {"full", "graph 1 5 2\nnode 12 1 2 1 1 \"  12  Tower  \" solid box black white\n"
               "edge 12 13 2 0 0 1 1 \"40\" 1 1 solid black\nstop\n", 1, 1, true},
      {"crlf", "graph 1 5 2\r\nnode 12 1 2 1 1 x solid box black white\r\n", 1, 0, true},
      {"stop without line end", "node 1 1 1 1 1 x solid box black white\nstop", 1, 0, false},
      {"after stop", "stop\nnode 1 1 1 1 1 x solid box black white\n", 0, 0, false},
      {"last line without line end", "node 1 1 1 1 1 x solid box black white", 0, 0, false},
      {"short records", "graph 1 5\nnode 1 2 3\nedge 1 2 1 0 0 \"l\"\n\n", 0, 0, false},
      {"control points beyond the record", "edge 1 2 9 0 0 l 1 1 solid black\n", 0, 0, false},
      {"negative count", "edge 1 2 -1 l 1 1 solid black\n", 0, 0, false},
      {"unknown record", "label 1 2 3\n", 0, 0, false},
  };
  for (const Case& c : cases) {
    const PlainGraph g = read_plain(c.text);
    EXPECT_EQ(g.nodes.size(), c.nodes) << c.name;
    EXPECT_EQ(g.edges.size(), c.edges) << c.name;
    EXPECT_EQ(g.has_graph, c.has_graph) << c.name;
  }
  const PlainGraph g = read_plain(cases[0].text);
  EXPECT_EQ(g.edges[0].label, "40");
  EXPECT_EQ(g.edges[0].tail, 12);
  const PlainGraph empty_label = read_plain("edge 3 4 1 0 0 \"\" 1 1 solid black\n");
  ASSERT_EQ(empty_label.edges.size(), 1u);
  EXPECT_EQ(empty_label.edges[0].label, "");
  // Numbers as atoi and atof read them: leading digits, else 0.
  const PlainGraph odd = read_plain("node 12abc 1.5e0x +2 1 1 x s b c f\n");
  ASSERT_EQ(odd.nodes.size(), 1u);
  EXPECT_EQ(odd.nodes[0].address, 12);
  EXPECT_EQ(odd.nodes[0].x, 1.5);
  EXPECT_EQ(odd.nodes[0].y, 2.0);
}

TEST(PlainPlacement, InchesToPixelsAndNegativeCoordinates) {
  std::mt19937 random(1234);
  const PlainGraph g = read_plain(
      "graph 1 3 5\nnode 1 0 5 1 1 a s b c f\nnode 2 1 0 1 1 a s b c f\n"
      "node 3 -1 6 1 1 a s b c f\nnode 70000 1 1 1 1 a s b c f\n");
  const Placement p = place_plain(g, 96, 96, 0, 0, random);
  EXPECT_EQ(p.graph_width, 288);
  EXPECT_EQ(p.graph_height, 480);
  ASSERT_EQ(p.nodes.size(), 3u);
  EXPECT_EQ(p.nodes[0].y, 0.0);
  EXPECT_EQ(p.nodes[1].x, 96.0);
  EXPECT_EQ(p.nodes[1].y, 480.0);
  // Negative coordinates land inside the graph, the same for one seed.
  EXPECT_GE(p.nodes[2].x, 0.0);
  EXPECT_LT(p.nodes[2].x, 288.0);
  EXPECT_GE(p.nodes[2].y, 0.0);
  EXPECT_LT(p.nodes[2].y, 480.0);
  std::mt19937 again(1234);
  const Placement q = place_plain(g, 96, 96, 0, 0, again);
  EXPECT_EQ(q.nodes[2].x, p.nodes[2].x);
  EXPECT_EQ(q.nodes[2].y, p.nodes[2].y);
  // Without a graph record the previous size holds.
  const Placement r = place_plain(read_plain("node 1 1 1 1 1 a s b c f\n"), 96, 96, 100, 200, random);
  EXPECT_EQ(r.graph_height, 200);
  EXPECT_EQ(r.nodes[0].y, 104.0);
}

// dot's label position travels with the edge: in pixels like the nodes, and
// relative to the line between the two nodes as placed.
TEST(PlainPlacement, EdgeLabelsKeepWhereDotPutThem) {
  std::mt19937 random(1);
  const PlainGraph g = read_plain(
      "graph 1 3 5\nnode 1 0 5 1 1 a s b c f\nnode 2 2 5 1 1 a s b c f\n"
      "edge 1 2 2 0 5 2 5 \"40\" 1 4.75 solid black\nedge 1 9 2 0 5 2 5 \"7\" 1 4 solid black\n"
      "edge 2 1 2 0 5 2 5 \"8\" nan 1 solid black\n");
  ASSERT_EQ(g.edges.size(), 3u);
  EXPECT_EQ(g.edges[0].label_x, 1.0);
  EXPECT_EQ(g.edges[0].label_y, 4.75);
  const Placement p = place_plain(g, 96, 96, 0, 0, random);
  ASSERT_EQ(p.edges.size(), 3u);
  EXPECT_TRUE(p.edges[0].has_label_point);
  EXPECT_EQ(p.edges[0].label_x, 96.0);
  EXPECT_EQ(p.edges[0].label_y, 24.0);
  EXPECT_FALSE(p.edges[2].has_label_point);
  // Nodes 1 (0, 0) and 2 (192, 0): the label halfway, 24 pixels below the
  // line, which is to the right of the line from 1 to 2 and to the left of
  // the line from 2 to 1.
  Shapes::LabelPlace place;
  ASSERT_TRUE(edge_label_place(p, p.edges[0], 1, 2, place));
  EXPECT_EQ(place, (Shapes::LabelPlace{0.5, 24}));
  ASSERT_TRUE(edge_label_place(p, p.edges[0], 2, 1, place));
  EXPECT_EQ(place, (Shapes::LabelPlace{0.5, -24}));
  EXPECT_FALSE(edge_label_place(p, p.edges[1], 1, 9, place));  // node 9 was not placed
  EXPECT_FALSE(edge_label_place(p, p.edges[2], 2, 1, place));  // no label position
}

TEST(LayoutScheduler, BurstGivesOneRunAfterTheLastRequest) {
  auto clock = std::make_shared<qel::platform::ManualClock>(0);
  qel::platform::HeadlessLoop loop(clock);
  qel::platform::ScopedMainLoop scope(loop);
  std::vector<uint64_t> runs;
  LayoutScheduler scheduler([&] { runs.push_back(clock->now_ms()); });
  scheduler.request_layout();  // not yet enabled: ignored
  loop.advance(1000);
  EXPECT_TRUE(runs.empty());
  scheduler.set_enabled(true);
  const uint64_t start = clock->now_ms();
  for (int i = 0; i < 10; ++i) {
    scheduler.request_layout();
    if (i < 9) loop.advance(400 / 9);
  }
  const uint64_t last = clock->now_ms();
  EXPECT_LE(last - start, 400u);
  loop.advance(499);
  EXPECT_TRUE(runs.empty());
  loop.advance(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], last + 500);
  loop.advance(2000);
  EXPECT_EQ(runs.size(), 1u);
  // Closing drops a pending run and refuses new requests.
  scheduler.request_layout();
  scheduler.mark_closing();
  scheduler.request_layout();
  loop.advance(2000);
  EXPECT_EQ(runs.size(), 1u);
}

// A layout whose work waits until the test lets it end.
struct GatedWork {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  int released = 0;
  LayoutWorker::Work work(const std::string& output) {
    return [this, output] {
      std::unique_lock lock(mutex);
      const int mine = started++;
      changed.notify_all();
      changed.wait(lock, [&] { return released > mine; });
      return DotRun{true, output, ""};
    };
  }
  void release() {
    std::lock_guard lock(mutex);
    ++released;
    changed.notify_all();
  }
};

TEST(LayoutWorker, RequestsDuringARunGiveOneMoreRunAfterIt) {
  auto clock = std::make_shared<qel::platform::ManualClock>(0);
  qel::platform::HeadlessLoop loop(clock);
  qel::platform::ScopedMainLoop scope(loop);
  GatedWork gate;
  std::vector<std::string> results;
  int reruns = 0;
  std::unique_ptr<LayoutWorker> worker;
  auto start = [&](const std::string& output) {
    return worker->start(gate.work(output), [&](DotRun run) {
      EXPECT_TRUE(loop.on_main_thread());
      EXPECT_FALSE(worker->is_running());
      results.push_back(run.output);
    });
  };
  worker = std::make_unique<LayoutWorker>([&] {
    ++reruns;
    EXPECT_TRUE(start("second"));
  });
  ASSERT_TRUE(start("first"));
  EXPECT_TRUE(worker->is_running());
  // Three requests while dot runs are remembered as one.
  EXPECT_FALSE(start("ignored"));
  EXPECT_FALSE(start("ignored"));
  EXPECT_FALSE(start("ignored"));
  EXPECT_TRUE(worker->has_pending());
  // The main loop keeps serving while the run is under way.
  bool served = false;
  loop.post([&] { served = true; });
  ASSERT_TRUE(loop.run_until([&] { return served; }, 5000));
  EXPECT_TRUE(results.empty());
  gate.release();
  ASSERT_TRUE(loop.run_until([&] { return results.size() == 1; }, 5000));
  EXPECT_EQ(results[0], "first");
  EXPECT_EQ(reruns, 1);
  EXPECT_TRUE(worker->is_running());
  EXPECT_FALSE(worker->has_pending());
  gate.release();
  ASSERT_TRUE(loop.run_until([&] { return results.size() == 2; }, 5000));
  EXPECT_EQ(results[1], "second");
  EXPECT_EQ(reruns, 1);
  EXPECT_FALSE(worker->is_running());
  // Idle again: the next request starts at once.
  gate.release();
  EXPECT_TRUE(start("third"));
  ASSERT_TRUE(loop.run_until([&] { return results.size() == 3; }, 5000));
}

TEST(LayoutWorker, DestroyedDuringARunDropsTheResult) {
  auto clock = std::make_shared<qel::platform::ManualClock>(0);
  qel::platform::HeadlessLoop loop(clock);
  qel::platform::ScopedMainLoop scope(loop);
  GatedWork gate;
  int done = 0, reruns = 0;
  {
    LayoutWorker worker([&] { ++reruns; });
    ASSERT_TRUE(worker.start(gate.work("lost"), [&](DotRun) { ++done; }));
    EXPECT_FALSE(worker.start(gate.work("lost"), [&](DotRun) { ++done; }));
    {
      std::unique_lock lock(gate.mutex);
      gate.changed.wait(lock, [&] { return gate.started == 1; });
    }
    gate.release();
  }  // waits for the thread; its posted result finds the worker gone
  loop.run_until([] { return false; }, 200);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(reruns, 0);
}

// Closing the window while dot lays out a large network ends dot rather
// than waiting for its time limit; a stop made before dot starts runs
// nothing.
TEST(LayoutWorker, DestroyingItEndsARunningDot) {
  auto clock = std::make_shared<qel::platform::ManualClock>(0);
  qel::platform::HeadlessLoop loop(clock);
  qel::platform::ScopedMainLoop scope(loop);
  tgtest::TempFolder folder("dotstop");
  const std::string slow = folder.path() + "slow";
  const std::string pid_file = folder.path() + "pid";
  tgtest::write_file(slow, "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 60\n");
  std::filesystem::permissions(slow, std::filesystem::perms::owner_all);

  DotStop early;
  early.stop();
  const DotRun never = run_dot(slow, "graph \"g\" {}\r\n", folder.path(), 120000, &early);
  EXPECT_FALSE(never.ok);
  EXPECT_NE(never.error.find("stopped"), std::string::npos) << never.error;
  EXPECT_FALSE(std::filesystem::exists(pid_file));

  std::atomic<bool> ended{false};
  auto worker = std::make_unique<LayoutWorker>(nullptr);
  ASSERT_TRUE(worker->start(
      [&, stop = &worker->stopper()] {
        DotRun run = run_dot(slow, "graph \"g\" {}\r\n", folder.path(), 120000, stop);
        ended = true;
        return run;
      },
      [](DotRun) { ADD_FAILURE() << "a dropped result was delivered"; }));
  for (int i = 0; i < 1000 && !std::filesystem::exists(pid_file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(pid_file)) << "dot did not start";
  const auto before = std::chrono::steady_clock::now();
  worker.reset();
  EXPECT_TRUE(ended);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30)) << "the worker waited for dot";
  int pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_NE(::kill(pid, 0), 0) << "dot still runs";
  loop.run_until([] { return false; }, 100);
}

TEST(DotRun, RealDotMovesEveryUnlockedNodeAndNoLockedOne) {
  const std::string program = find_dot_program("");
  tgtest::TempFolder folder("dotrun");
  std::vector<DotNode> nodes;
  std::vector<DotLink> links;
  for (int i = 0; i < 50; ++i) {
    nodes.push_back({uint16(100 + i), i % 2 == 0, "Station \"" + std::to_string(i) + "\\", i % 7 == 0,
                     -1.0, -1.0});
    if (nodes.back().locked) nodes.back().x = nodes.back().y = 5.0 * i;
    if (i > 0) links.push_back({uint16(100 + i), uint16(100 + (i * 7) % i), uint32(i)});
  }
  const DotRun run = run_dot(program, write_dot(make_dot_attributes(12, "DejaVu Sans"), nodes, links),
                             folder.path());
  ASSERT_TRUE(run.ok) << run.error;
  std::mt19937 random(5);
  const Placement placement = place_plain(read_plain(run.output), 96, 96, 0, 0, random);
  EXPECT_GT(placement.graph_height, 0);
  std::map<uint16, NodePlace> placed;
  for (const NodePlace& p : placement.nodes) placed[p.address] = p;
  ASSERT_EQ(placed.size(), nodes.size());
  // Unlocked nodes (all at -1, -1) move; the eight locked ones stay.
  const std::vector<DotNode> before = nodes;
  EXPECT_EQ(apply_placement(nodes, placement), 42u);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (before[i].locked) {
      EXPECT_EQ(nodes[i].x, before[i].x);
      EXPECT_EQ(nodes[i].y, before[i].y);
    } else {
      EXPECT_EQ(nodes[i].x, placed[nodes[i].address].x);
      EXPECT_GE(nodes[i].y, 0.0);
    }
  }
  EXPECT_EQ(placement.edges.size(), links.size());
  // dot places the link labels: each has its own place, clear of the other
  // labels and of the node boxes (as drawn: text and a margin, at most about
  // 24 pixels high), so none is drawn over another or hidden behind a box.
  std::vector<const EdgePlace*> labelled;
  for (const EdgePlace& edge : placement.edges) {
    ASSERT_TRUE(edge.has_label_point) << edge.tail << "-" << edge.head;
    labelled.push_back(&edge);
  }
  for (size_t i = 0; i < labelled.size(); ++i) {
    for (size_t j = i + 1; j < labelled.size(); ++j)
      EXPECT_TRUE(std::fabs(labelled[i]->label_x - labelled[j]->label_x) >= 16 ||
                  std::fabs(labelled[i]->label_y - labelled[j]->label_y) >= 14)
          << "labels of " << labelled[i]->tail << "-" << labelled[i]->head << " and " << labelled[j]->tail << "-"
          << labelled[j]->head;
    for (const NodePlace& node : placement.nodes)
      EXPECT_FALSE(std::fabs(labelled[i]->label_x - node.x) < 20 && std::fabs(labelled[i]->label_y - node.y) < 12)
          << "label of " << labelled[i]->tail << "-" << labelled[i]->head << " on node " << node.address;
  }
  // The private folder is gone.
  size_t left = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++left;
  EXPECT_EQ(left, 0u);
}

TEST(DotRun, FailuresAreReportedAndReadNothing) {
  tgtest::TempFolder folder("dotfail");
  // A program that is not there.
  DotRun missing = run_dot(folder.path() + "no-such-dot", "graph \"g\" {}\r\n", folder.path());
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("could not be started"), std::string::npos) << missing.error;
  // dot refusing its input exits with a failure status.
  DotRun bad = run_dot(find_dot_program(""), "graph {{{ broken", folder.path());
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("exit status"), std::string::npos) << bad.error;
  EXPECT_TRUE(bad.output.empty());
  // A program that outlives the time limit is ended.
  const std::string slow = folder.path() + "slow";
  tgtest::write_file(slow, "#!/bin/sh\nexec sleep 20\n");
  std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
  DotRun late = run_dot(slow, "graph \"g\" {}\r\n", folder.path(), 300);
  EXPECT_FALSE(late.ok);
  EXPECT_NE(late.error.find("did not end"), std::string::npos) << late.error;
  // A folder that cannot be made.
  DotRun nowhere = run_dot("dot", "", folder.path() + "missing/deeper");
  EXPECT_FALSE(nowhere.ok);
}

TEST(DotRun, DotBesideTheProgramComesFirst) {
  tgtest::TempFolder folder("dotfind");
  EXPECT_EQ(find_dot_program(folder.path()), "dot");
  tgtest::write_file(folder.path() + "dot", "#!/bin/sh\n");
  std::filesystem::permissions(folder.path() + "dot", std::filesystem::perms::owner_all);
  EXPECT_EQ(find_dot_program(folder.path()), folder.path() + "dot");
}

TEST(FuzzCorpus, PlainReaderReplaysWithoutBreakingAProperty) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("fuzz/corpus/plain")) {
    const std::string bytes = tgtest::read_file(entry.path().string());
    Fuzz::plain_reader_one_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  EXPECT_GT(files, 0);
}
