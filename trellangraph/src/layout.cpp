#include "trellangraph/layout.h"

#include "qel/core/file_utils.h"
#include "qel/core/program_runner.h"
#include "qel/core/text_lines.h"
#include "qel/platform/desktop.h"
#include "qel/platform/files.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace TrellanGraph {

namespace {

const char* const crlf = "\r\n";

void attribute_line(std::string& out, const char* name, std::string_view value) {
  out += name;
  out += " = \"";
  out += dot_escape(value);
  out += '"';
  out += crlf;
}

std::string format_g(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;  // at most six significant digits, like %g
  return out.str();
}

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The C library's atoi: leading digits, 0 when there are none.
long long c_atoll(std::string_view text) {
  text = skip_blanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) return text.front() == '-' ? LLONG_MIN : LLONG_MAX;
  return result.ec == std::errc() ? value : 0;
}

int c_atoi(std::string_view text) {
  const long long value = c_atoll(text);
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return int(value);
}

// The C library's atof in the classic locale: a leading number, 0 when none.
double c_atof(std::string_view text) {
  text = skip_blanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0.0;
}

}  // namespace

std::string dot_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

DotAttributes make_dot_attributes(int font_point_size, const std::string& font_face) {
  DotAttributes a;
  const std::string size = std::to_string(font_point_size);
  a.graph_attributes = std::string("graph [") + crlf;
  attribute_line(a.graph_attributes, "overlap", "false");
  attribute_line(a.graph_attributes, "orientation", "portrait");
  attribute_line(a.graph_attributes, "epsilon", ".001");
  attribute_line(a.graph_attributes, "splines", "false");
  attribute_line(a.graph_attributes, "pack", "false");
  attribute_line(a.graph_attributes, "sep", ".25");
  a.node_attributes = std::string("node [") + crlf;
  attribute_line(a.node_attributes, "fontsize", size);
  attribute_line(a.node_attributes, "fontname", font_face);
  attribute_line(a.node_attributes, "shape", "rectangle");
  a.node_attributes += std::string("]") + crlf;
  a.edge_attributes = std::string("edge [") + crlf;
  attribute_line(a.edge_attributes, "fontsize", size);
  attribute_line(a.edge_attributes, "fontname", font_face);
  attribute_line(a.edge_attributes, "splines", "false");
  a.edge_attributes += std::string("]") + crlf;
  return a;
}

std::string dot_node_label(const DotNode& node) {
  std::string label = "  " + std::to_string(node.address) + "  ";
  if (node.has_device) label += node.station_name + " ";
  label += " ";
  return label;
}

std::string write_dot(const DotAttributes& attributes, const std::vector<DotNode>& nodes,
                      const std::vector<DotLink>& links) {
  std::string out = std::string("graph \"g\" {") + crlf;
  out += attributes.graph_attributes;
  out += std::string("]") + crlf;
  out += attributes.node_attributes;
  out += attributes.edge_attributes;
  for (const DotNode& node : nodes) {
    out += "\"" + std::to_string(node.address) + "\" [" + crlf;
    attribute_line(out, "label", dot_node_label(node));
    if (node.locked) {
      attribute_line(out, "pos", format_g(node.x) + "," + format_g(node.y) + "!");
      attribute_line(out, "pin", "true");
    }
    out += std::string("];") + crlf;
  }
  for (const DotLink& link : links) {
    out += "\"" + std::to_string(link.from) + "\" -- \"" + std::to_string(link.to) + "\" [" + crlf;
    attribute_line(out, "label", std::to_string(link.metric));
    out += std::string("];") + crlf;
  }
  out += std::string("}") + crlf;
  return out;
}

std::vector<std::string> split_plain_line(std::string_view line) {
  std::vector<std::string> tokens;
  std::string current;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // dot writes the quotes and back slashes of a label escaped, as we
    // wrote them.
    if (quoted && c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
      current += line[++i];
    } else if (c == '"') {
      if (quoted) {
        tokens.push_back(current);
        current.clear();
        quoted = false;
      } else {
        if (!current.empty()) tokens.push_back(current);
        current.clear();
        quoted = true;
      }
    } else if (c == ' ' && !quoted) {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

PlainGraph read_plain(std::string_view text) {
  PlainGraph graph;
  if (text.size() > max_plain_bytes) text = text.substr(0, max_plain_bytes);
  std::string_view line;
  bool complete = false;
  while (Qel::next_line(text, line, &complete)) {
    if (!complete) break;  // a last line without a line feed
    if (line == "stop") break;
    const std::vector<std::string> t = split_plain_line(line);
    if (t.empty()) continue;
    if (t[0] == "graph") {
      if (t.size() < 4) continue;
      graph.has_graph = true;
      graph.scale = c_atof(t[1]);
      graph.width = c_atof(t[2]);
      graph.height = c_atof(t[3]);
    } else if (t[0] == "node") {
      if (t.size() < 11) continue;
      graph.nodes.push_back({c_atoi(t[1]), c_atof(t[2]), c_atof(t[3])});
    } else if (t[0] == "edge") {
      if (t.size() < 4) continue;
      const long long points = c_atoll(t[3]);
      // tail head n, 2n coordinates, label, its x and y, style, colour
      if (points < 0 || points > (long long)(t.size())) continue;
      const std::size_t label = 4 + 2 * std::size_t(points);
      if (t.size() < label + 5) continue;
      graph.edges.push_back({c_atoi(t[1]), c_atoi(t[2]), t[label], c_atof(t[label + 1]), c_atof(t[label + 2])});
    }
  }
  return graph;
}

Placement place_plain(const PlainGraph& graph, double ppi_x, double ppi_y, int32 previous_width,
                      int32 previous_height, std::mt19937& random) {
  Placement placement;
  placement.graph_width = previous_width;
  placement.graph_height = previous_height;
  auto to_int = [](double value) -> int32 {
    if (!(value > INT32_MIN && value < INT32_MAX)) return 0;
    return int32(value);
  };
  if (graph.has_graph) {
    placement.graph_width = to_int(graph.width * ppi_x);
    placement.graph_height = to_int(graph.height * ppi_y);
  }
  auto random_below = [&](int32 limit) -> double {
    if (limit <= 0) return 0;
    return double(std::uniform_int_distribution<int32>(0, limit - 1)(random));
  };
  for (const PlainNode& node : graph.nodes) {
    if (node.address < 0 || node.address > 65535) continue;
    double x = node.x * ppi_x;
    double y = placement.graph_height - node.y * ppi_y;
    // Negative, and (from a damaged file) not finite, coordinates.
    if (!(x >= 0 && x < 1e9)) x = random_below(placement.graph_width);
    if (!(y >= 0 && y < 1e9)) y = random_below(placement.graph_height);
    placement.nodes.push_back({uint16(node.address), x, y});
  }
  for (const PlainEdge& edge : graph.edges) {
    EdgePlace place{edge.tail, edge.head, edge.label};
    const double x = edge.label_x * ppi_x, y = placement.graph_height - edge.label_y * ppi_y;
    if (std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e9 && std::fabs(y) < 1e9) {
      place.has_label_point = true;
      place.label_x = x;
      place.label_y = y;
    }
    placement.edges.push_back(std::move(place));
  }
  return placement;
}

bool edge_label_place(const Placement& placement, const EdgePlace& edge, uint16 from, uint16 to,
                      Shapes::LabelPlace& place) {
  if (!edge.has_label_point) return false;
  const NodePlace* a = nullptr;
  const NodePlace* b = nullptr;
  for (const NodePlace& node : placement.nodes) {
    if (node.address == from && a == nullptr) a = &node;
    if (node.address == to && b == nullptr) b = &node;
  }
  if (a == nullptr || b == nullptr) return false;
  return Shapes::find_label_place(a->x, a->y, b->x, b->y, edge.label_x, edge.label_y, place);
}

std::size_t apply_placement(std::vector<DotNode>& nodes, const Placement& placement) {
  std::size_t moved = 0;
  for (const NodePlace& place : placement.nodes)
    for (DotNode& node : nodes)
      if (node.address == place.address && !node.locked) {
        node.x = place.x;
        node.y = place.y;
        ++moved;
        break;
      }
  return moved;
}

std::string find_dot_program(const std::string& program_dir) {
  std::string beside = program_dir;
  if (!beside.empty() && beside.back() != '/') beside += '/';
  beside += "dot";
  if (!program_dir.empty() && qel::platform::is_executable_file(beside)) return beside;
  return "dot";
}

void DotStop::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  if (runner_) runner_->request_stop();
}

bool DotStop::stopped() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

bool DotStop::attach(Qel::Win32::ProgramRunner* runner) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopped_) return false;
  runner_ = runner;
  return true;
}

void DotStop::detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  runner_ = nullptr;
}

DotRun run_dot(const std::string& program, const std::string& dot_text, const std::string& base_folder,
               uint32 time_limit_ms, DotStop* stop) {
  DotRun run;
  // A fresh folder of our own: names inside it cannot be taken over.
  std::string error;
  const std::string folder = qel::platform::create_private_temporary_directory(base_folder, "layout-", &error);
  if (folder.empty()) {
    run.error = "cannot create a layout folder in " + base_folder;
    return run;
  }
  const std::string dot_file = folder + "/temp.dot";
  const std::string plain_file = folder + "/temp.tng";
  if (!qel::platform::write_file_atomically(dot_file, dot_text, 0600, &error)) {
    run.error = "cannot write temp.dot: " + error;
  } else {
    qel::platform::remove_file(plain_file);
    Qel::Win32::ProgramRunner runner(nullptr, program.c_str(), "-Tplain -o temp.tng temp.dot",
                                     time_limit_ms, 0, false, false, "open");
    runner.set_working_directory(folder.c_str());
    const bool go = !stop || stop->attach(&runner);
    if (go) runner.start();
    if (stop) stop->detach();
    if (!go || (stop && stop->stopped())) {
      run.error = "the layout was stopped";
    } else if (runner.get_outcome() == Qel::Win32::ProgramRunner::outcome_start_failed) {
      run.error = "dot could not be started (" + program + ")";
    } else if (runner.get_outcome() != Qel::Win32::ProgramRunner::outcome_ended) {
      run.error = "dot did not end within " + std::to_string(time_limit_ms / 1000) + " s";
    } else if (runner.get_exit_code() != 0) {
      run.error = "dot failed with exit status " + std::to_string(runner.get_exit_code());
    } else {
      std::ifstream in(plain_file, std::ios::binary);
      if (!in) {
        run.error = "dot wrote no output";
      } else {
        std::string text(max_plain_bytes + 1, '\0');
        in.read(text.data(), std::streamsize(text.size()));
        text.resize(std::size_t(in.gcount()));
        if (text.size() > max_plain_bytes) {
          run.error = "the layout output is too large";
        } else {
          run.output = std::move(text);
          run.ok = true;
        }
      }
    }
  }
  Qel::remove_directory(folder.c_str(), true);
  return run;
}

LayoutScheduler::LayoutScheduler(std::function<void()> run_layout) : run_layout_(std::move(run_layout)) {}

LayoutScheduler::~LayoutScheduler() {
  if (timer_ != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(timer_);
}

void LayoutScheduler::request_layout() {
  if (closing_ || !enabled_) return;
  arm();
}

void LayoutScheduler::arm() {
  auto& loop = qel::platform::main_loop();
  if (timer_ != 0) loop.cancel(timer_);
  timer_ = loop.schedule(delay_ms, [this] { fire(); });
}

void LayoutScheduler::mark_closing() {
  closing_ = true;
  if (timer_ != 0) qel::platform::main_loop().cancel(timer_);
  timer_ = 0;
}

void LayoutScheduler::fire() {
  timer_ = 0;
  if (run_layout_) run_layout_();
}

LayoutWorker::LayoutWorker(std::function<void()> rerun) : rerun_(std::move(rerun)) {}

LayoutWorker::~LayoutWorker() {
  *alive_ = false;
  stop_.stop();
  if (thread_.joinable()) thread_.join();
}

bool LayoutWorker::start(Work work, Done done) {
  if (running_) {
    pending_ = true;
    return false;
  }
  if (thread_.joinable()) thread_.join();  // the previous run has posted its result
  running_ = true;
  done_ = std::move(done);
  auto& loop = qel::platform::main_loop();
  thread_ = std::thread([this, &loop, alive = alive_, work = std::move(work)] {
    DotRun result = work();
    // Read and written on the main thread only: the worker may be gone.
    loop.post([this, alive, result = std::move(result)]() mutable {
      if (*alive) finish(std::move(result));
    });
  });
  return true;
}

void LayoutWorker::finish(DotRun result) {
  if (thread_.joinable()) thread_.join();
  running_ = false;
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(std::move(result));
  if (pending_ && !running_) {
    pending_ = false;
    if (rerun_) rerun_();
  }
}

}  // namespace TrellanGraph
