// The Graphviz layout exchange: the graph written as DOT text, `dot` run on
// it with the "plain" output format in a private folder, the plain output
// read back and turned into canvas pixels, and layout requests debounced
// on the main loop's clock; dot itself runs on a thread of its own.
#pragma once

#include "qel/core/types.h"
#include "qel/platform/mainloop.h"
#include "shapes/geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Qel::Win32 {
class ProgramRunner;
}

namespace TrellanGraph {

// ---- DOT text ----------------------------------------------------------

// The text with "\" and "\"" escaped for a DOT quoted string.
std::string dot_escape(std::string_view text);

// The three attribute blocks: `graph_attributes` has no closing line (the
// writer adds it); the node and edge blocks end with "]". Every line ends
// with "\r\n".
struct DotAttributes {
  std::string graph_attributes;
  std::string node_attributes;
  std::string edge_attributes;
};
DotAttributes make_dot_attributes(int font_point_size, const std::string& font_face);

struct DotNode {
  uint16 address = 0;
  bool has_device = false;  // a network-map entry: its station name is shown
  std::string station_name;  // UTF-8
  bool locked = false;
  double x = 0, y = 0;  // the node's canvas position (its centre)
};

struct DotLink {
  uint16 from = 0;
  uint16 to = 0;
  uint32 metric = 0;
};

// The label value of a node: "  12  Tower  " or "  12   ".
std::string dot_node_label(const DotNode& node);
// The whole DOT file.
std::string write_dot(const DotAttributes& attributes, const std::vector<DotNode>& nodes,
                      const std::vector<DotLink>& links);

// ---- plain output ------------------------------------------------------

// Largest plain output read from `dot`.
inline constexpr std::size_t max_plain_bytes = 16u << 20;

// One line split into tokens: a double quote opens a token that the next
// one closes (emitted even when empty); outside quotes blanks separate.
// Inside quotes a back slash before a quote or a back slash stands for that character (dot
// writes the labels escaped as the DOT text gave them).
std::vector<std::string> split_plain_line(std::string_view line);

struct PlainNode {
  int address = 0;
  double x = 0, y = 0;  // inches, origin bottom left
};
struct PlainEdge {
  int tail = 0, head = 0;
  std::string label;
  double label_x = 0, label_y = 0;  // inches: where dot put the label
};
struct PlainGraph {
  bool has_graph = false;
  double scale = 0, width = 0, height = 0;  // inches
  std::vector<PlainNode> nodes;
  std::vector<PlainEdge> edges;
};

// Reads records up to end of text or a line that is exactly "stop"; a last
// line without a line feed is not read; records with fewer fields than
// their kind needs, and unknown records, are skipped.
PlainGraph read_plain(std::string_view text);

// Where the plain output puts things on the canvas.
struct NodePlace {
  uint16 address = 0;
  double x = 0, y = 0;  // canvas pixels, origin top left
};
struct EdgePlace {
  int tail = 0, head = 0;
  std::string label;
  bool has_label_point = false;     // dot's label position was finite
  double label_x = 0, label_y = 0;  // canvas pixels, as the nodes
};
struct Placement {
  int32 graph_width = 0;
  int32 graph_height = 0;
  std::vector<NodePlace> nodes;
  std::vector<EdgePlace> edges;
};

// Turns inches into pixels: a "graph" record sets the graph size (width x
// ppi x and height x ppi y, truncated), otherwise the previous size is kept;
// y is turned over (graph height - y x ppi y). A negative coordinate is
// replaced by a random one within the graph (0 when the graph has no size),
// and so is one that is not finite or beyond 10^9 pixels.
// Node names outside 0..65535 are dropped.
Placement place_plain(const PlainGraph& graph, double ppi_x, double ppi_y, int32 previous_width,
                      int32 previous_height, std::mt19937& random);

// Where dot put an edge's label, relative to the line from node `from` to
// node `to` (the edge's ends in either order) as placed in the same
// placement, so that the label follows the line when a locked node keeps
// its own place; false when a place is missing or the line has no length.
bool edge_label_place(const Placement& placement, const EdgePlace& edge, uint16 from, uint16 to,
                      Shapes::LabelPlace& place);

// Moves every unlocked node that the placement names to its new place;
// locked nodes and nodes the placement does not name stay. Returns how many
// nodes were given a position.
std::size_t apply_placement(std::vector<DotNode>& nodes, const Placement& placement);

// ---- running dot -------------------------------------------------------

struct DotRun {
  bool ok = false;
  std::string output;  // the plain output when ok
  std::string error;   // why not, for the log
};

// `dot` beside the program when it is there, else "dot" looked up on PATH.
std::string find_dot_program(const std::string& program_dir);

// Ends a dot run from another thread: the window closing while a large
// network is laid out does not wait for dot.
class DotStop {
public:
  void stop();
  bool stopped();
  // For run_dot: false when the stop came first.
  bool attach(Qel::Win32::ProgramRunner* runner);
  void detach();

private:
  std::mutex mutex_;
  bool stopped_ = false;
  Qel::Win32::ProgramRunner* runner_ = nullptr;
};

// Writes the DOT text as temp.dot into a new private folder made under
// base_folder, runs `dot -Tplain -o temp.tng temp.dot` there (an argument
// vector, no shell), ends it after time_limit_ms or when `stop` is stopped,
// and reads temp.tng only when dot exited with status 0. The folder is
// removed afterwards.
DotRun run_dot(const std::string& program, const std::string& dot_text, const std::string& base_folder,
               uint32 time_limit_ms = 30000, DotStop* stop = nullptr);

// ---- scheduling ----------------------------------------------------------

// A burst of requests gives one run, delay_ms after the last request.
class LayoutScheduler {
public:
  static constexpr uint32 delay_ms = 500;

  explicit LayoutScheduler(std::function<void()> run_layout);
  ~LayoutScheduler();
  LayoutScheduler(const LayoutScheduler&) = delete;
  LayoutScheduler& operator=(const LayoutScheduler&) = delete;

  // Nothing while closing or disabled; else (re)arms the timer.
  void request_layout();
  // Arms the timer whatever the state (the first run after start).
  void arm();
  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool is_enabled() const { return enabled_; }
  // Disarms the timer; no run happens after this.
  void mark_closing();
  bool is_armed() const { return timer_ != 0; }

private:
  void fire();
  std::function<void()> run_layout_;
  qel::platform::TimerId timer_ = 0;
  bool enabled_ = false;
  bool closing_ = false;
};

// Runs one layout at a time on a thread of its own, so that the window
// stays responsive while dot works, and hands the result to the main loop.
// A start while a run is under way is remembered; however many came, one
// more run follows (through `rerun`, on the main loop) after the result.
// Destroying the worker stops a dot run through `stopper()`, waits for the
// layout's thread and drops its result. Everything but the work itself
// happens on the main thread.
class LayoutWorker {
public:
  using Work = std::function<DotRun()>;
  using Done = std::function<void(DotRun)>;

  explicit LayoutWorker(std::function<void()> rerun);
  ~LayoutWorker();
  LayoutWorker(const LayoutWorker&) = delete;
  LayoutWorker& operator=(const LayoutWorker&) = delete;

  // Runs work on the worker thread and then done(result) on the main loop;
  // true when it started, false when a run is under way (the request is
  // then remembered).
  bool start(Work work, Done done);
  bool is_running() const { return running_; }
  bool has_pending() const { return pending_; }
  // The work passes it to run_dot, so that destroying the worker ends dot.
  DotStop& stopper() { return stop_; }

private:
  void finish(DotRun result);
  std::function<void()> rerun_;
  Done done_;
  std::thread thread_;
  // Shared with the posted result: false once the worker is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool running_ = false;
  bool pending_ = false;
  DotStop stop_;
};

}  // namespace TrellanGraph
