// Reading speed of our XML and JSON readers beside expat (building a tree),
// pugixml and nlohmann-json, on the same generated documents of about 100 KB
// and 10 MB, every reader under the same memory conditions, in a process of
// its own:
//   default: the allocator as programs use it, untuned (the headline figure);
//   kept:    freed memory stays in the process (the allocator neither trims
//            its heap nor serves large blocks by mmap), so no reading pays
//            for fresh pages;
//   cold:    before each reading the allocator gives every free page back to
//            the system (malloc_trim, untimed), so every reader pays for the
//            pages it touches.
// QEL_BENCH_SIZE (0: 100 KB, 1: the large one) and QEL_BENCH_CONDITIONS
// (default, kept, cold) keep one size or some conditions only.
// Each reading builds the tree and destroys it. The readers take turns for a
// few rounds (QEL_BENCH_ROUNDS, 5) of 3 repetitions each; the table gives
// the min and the median of all repetitions, the page faults of a reading,
// and (default conditions) what the process still holds after the last
// document is dropped and the heap trimmed, before and after the program's
// idle call (Qel::Xml::release_spare_memory).
#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/streams.h"
#include "qel/json/json.h"
#include "qel/xml/document_arena.h"
#include "qel/xml/element.h"

namespace {

// The two document sizes; QEL_BENCH_BYTES replaces the larger one (smaller
// documents make runs under an instruction counter short).
const size_t small_size = size_t(100) * 1024;
const size_t large_size = [] {
  const char* bytes = std::getenv("QEL_BENCH_BYTES");
  const long long n = bytes != nullptr ? std::atoll(bytes) : 0;
  return n > 0 ? size_t(n) : size_t(10) * 1024 * 1024;
}();

std::string make_xml(size_t target_size) {
  std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<summary version=\"3\">\n";
  for (int n = 0; d.size() < target_size; ++n) {
    d += "  <record id=\"" + std::to_string(n) + "\" station=\"Station " + std::to_string(n % 97) +
         "\" time=\"2026-12-16T04:" + std::to_string(n % 60) + ":00\">\n";
    for (int v = 0; v < 4; ++v) {
      d += "    <value name=\"temp_" + std::to_string(v) + "\" units=\"deg C\">" +
           std::to_string(n % 1000) + "." + std::to_string(v) + "</value>\n";
    }
    d += "    <note>R&amp;D &lt;lab&gt; reading " + std::to_string(n) + "</note>\n";
    d += "  </record>\n";
  }
  d += "</summary>\n";
  return d;
}

std::string make_json(size_t target_size) {
  std::string d = "[\n";
  for (int n = 0; d.size() < target_size; ++n) {
    if (n > 0) d += ",\n";
    d += "  {\"id\": " + std::to_string(n) + ", \"station\": \"Station " + std::to_string(n % 97) +
         "\", \"ok\": " + (n % 2 ? "true" : "false") + ", \"values\": [" + std::to_string(n % 1000) +
         ".5, -" + std::to_string(n % 77) + ".25, 1e-3, " + std::to_string(n) +
         "], \"note\": \"R&D \\\"lab\\\" \\u00e9\", " + "\"extra\": null}";
  }
  d += "\n]\n";
  return d;
}

const std::string& xml_document(int64_t index = 1) {
  static const std::string docs[2] = {make_xml(small_size), make_xml(large_size)};
  return docs[index == 0 ? 0 : 1];
}

const std::string& json_document(int64_t index = 1) {
  static const std::string docs[2] = {make_json(small_size), make_json(large_size)};
  return docs[index == 0 ? 0 : 1];
}

// The memory conditions of this process (set once, before any reading).
enum class Conditions { default_heap, kept_heap, cold };
Conditions conditions = Conditions::default_heap;

void set_memory_conditions(Conditions c) {
  conditions = c;
  if (c == Conditions::kept_heap) {
    // Largest threshold the allocator takes: blocks up to 32 MB come from
    // the heap, and the heap is never trimmed.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  }
}

long page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Resident bytes of this process after giving free heap pages back.
double resident_mb_after_trim() {
  malloc_trim(0);
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Runs read once per iteration (after one untimed reading); in the cold
// conditions every free page goes back to the system first, untimed.
// Counters: page faults per reading; under the default conditions the
// megabytes the process still holds after the last document is dropped and
// the heap trimmed, before (kept_MB) and after (idle_MB) the idle call.
template <class Read>
void measure(benchmark::State& state, size_t bytes, Read read) {
  const double before = resident_mb_after_trim();
  read();
  const long faults = page_faults();
  for (auto _ : state) {
    if (conditions == Conditions::cold) {
      state.PauseTiming();
      malloc_trim(0);
      state.ResumeTiming();
    }
    read();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["faults"] = double(page_faults() - faults) / double(state.iterations());
  if (conditions == Conditions::default_heap) {
    state.counters["kept_MB"] = resident_mb_after_trim() - before;
    Qel::Xml::release_spare_memory();
    state.counters["idle_MB"] = resident_mb_after_trim() - before;
  }
}

// ---- XML

void BM_XmlQel(benchmark::State& state) {
  const std::string& doc = xml_document(state.range(0));
  measure(state, doc.size(), [&] {
    Qel::IBuffStream in(doc.data(), uint32_t(doc.size()));
    Qel::Xml::Element root;
    root.input(in);
    benchmark::DoNotOptimize(root.size());
  });
}

struct ExpatNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<std::unique_ptr<ExpatNode>> children;
  ExpatNode* parent = nullptr;
};

struct ExpatBuilder {
  ExpatNode root;
  ExpatNode* current = nullptr;

  static void start(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* self = static_cast<ExpatBuilder*>(data);
    ExpatNode* node;
    if (self->current == nullptr) {
      node = &self->root;
    } else {
      self->current->children.push_back(std::make_unique<ExpatNode>());
      node = self->current->children.back().get();
      node->parent = self->current;
    }
    node->name = name;
    for (int i = 0; attrs[i] != nullptr; i += 2) node->attributes.emplace_back(attrs[i], attrs[i + 1]);
    self->current = node;
  }
  static void end(void* data, const XML_Char*) {
    auto* self = static_cast<ExpatBuilder*>(data);
    self->current = self->current->parent;
  }
  static void text(void* data, const XML_Char* s, int len) {
    auto* self = static_cast<ExpatBuilder*>(data);
    if (self->current != nullptr) self->current->text.append(s, size_t(len));
  }
};

bool read_expat_tree(const std::string& doc) {
  ExpatBuilder builder;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &builder);
  XML_SetElementHandler(parser, ExpatBuilder::start, ExpatBuilder::end);
  XML_SetCharacterDataHandler(parser, ExpatBuilder::text);
  const bool ok = XML_Parse(parser, doc.data(), int(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  benchmark::DoNotOptimize(builder.root.children.size());
  return ok;
}

void BM_XmlExpatTree(benchmark::State& state) {
  const std::string& doc = xml_document(state.range(0));
  measure(state, doc.size(), [&] {
    if (!read_expat_tree(doc)) state.SkipWithError("expat failed");
  });
}

void BM_XmlPugi(benchmark::State& state) {
  const std::string& doc = xml_document(state.range(0));
  measure(state, doc.size(), [&] {
    pugi::xml_document d;
    if (!d.load_buffer(doc.data(), doc.size())) state.SkipWithError("pugixml failed");
    benchmark::DoNotOptimize(d.first_child());
  });
}

// ---- JSON

void BM_JsonQel(benchmark::State& state) {
  const std::string& doc = json_document(state.range(0));
  measure(state, doc.size(), [&] {
    Qel::IBuffStream in(doc.data(), uint32_t(doc.size()));
    Qel::Json::ValuePtr value = Qel::Json::read_document(in);
    benchmark::DoNotOptimize(value.get_rep());
  });
}

void BM_JsonNlohmann(benchmark::State& state) {
  const std::string& doc = json_document(state.range(0));
  measure(state, doc.size(), [&] {
    nlohmann::json value = nlohmann::json::parse(doc);
    benchmark::DoNotOptimize(value.size());
  });
}

// Argument: 0 the 100 KB document, 1 the 10 MB one. Several repetitions:
// the ratios use the best of them, which is the least disturbed by other
// work on the machine.
#define QEL_READER_BENCHMARK(name) \
  BENCHMARK(name)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3)
QEL_READER_BENCHMARK(BM_XmlQel);
QEL_READER_BENCHMARK(BM_XmlExpatTree);
QEL_READER_BENCHMARK(BM_XmlPugi);
QEL_READER_BENCHMARK(BM_JsonQel);
QEL_READER_BENCHMARK(BM_JsonNlohmann);
#undef QEL_READER_BENCHMARK

// What one process measured of one reader: the time of each repetition,
// and the counters of the last one.
struct Measured {
  static constexpr int most = 16;
  double seconds[most] = {};
  int count = 0;
  double faults = 0, kept_mb = 0, idle_mb = 0;
};

// Prints the usual table and keeps what the runs measured.
class MeasuringReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      if (measured_.count < Measured::most) {
        measured_.seconds[measured_.count++] = run.GetAdjustedRealTime() / 1000.0;  // reported in ms
      }
      auto counter = [&](const char* name) {
        auto it = run.counters.find(name);
        return it != run.counters.end() ? double(it->second.value) : 0.0;
      };
      measured_.faults = counter("faults");
      measured_.kept_mb = counter("kept_MB");
      measured_.idle_mb = counter("idle_MB");
    }
  }
  const Measured& measured() const { return measured_; }

private:
  Measured measured_;
};

// Runs one benchmark on one document in a child process under the given
// memory conditions, so that no reader works on a heap another one has
// shaped.
Measured run_isolated(const char* name, int size_index, Conditions c) {
  Measured m;
  int fds[2];
  if (pipe(fds) != 0) return m;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    set_memory_conditions(c);
    MeasuringReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, std::string("^") + name + "/" + std::to_string(size_index) + "/");
    std::fflush(stdout);
    const Measured& result = reporter.measured();
    ssize_t written = write(fds[1], &result, sizeof(result));
    _exit(written == sizeof(result) ? 0 : 1);
  }
  close(fds[1]);
  if (child < 0 || read(fds[0], &m, sizeof(m)) != sizeof(m)) m = Measured{};
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return m;
}

// All repetitions of one reader over the rounds.
struct Gathered {
  std::vector<double> seconds;
  double faults = 0, kept_mb = 0, idle_mb = 0;

  void add(const Measured& m) {
    seconds.insert(seconds.end(), m.seconds, m.seconds + m.count);
    faults = m.faults;
    kept_mb = m.kept_mb;
    idle_mb = m.idle_mb;
  }
  double min() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
  double median() const {
    if (seconds.empty()) return 0;
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
};

// "--once NAME" reads the document once with one reader and prints nothing
// else, for counting its instructions under callgrind (or, with
// QEL_BENCH_REPEAT, several times for a sampling profiler).
int read_with(const std::string& which) {
  if (which == "BM_XmlQel") {
    const std::string& doc = xml_document();
    Qel::IBuffStream in(doc.data(), uint32_t(doc.size()));
    Qel::Xml::Element root;
    root.input(in);
    return root.size() > 0 ? 0 : 1;
  }
  if (which == "BM_XmlExpatTree") return read_expat_tree(xml_document()) ? 0 : 1;
  if (which == "BM_XmlPugi") {
    const std::string& doc = xml_document();
    pugi::xml_document d;
    return d.load_buffer(doc.data(), doc.size()) ? 0 : 1;
  }
  if (which == "BM_JsonQel") {
    const std::string& doc = json_document();
    Qel::IBuffStream in(doc.data(), uint32_t(doc.size()));
    return Qel::Json::read_document(in).get_rep() != nullptr ? 0 : 1;
  }
  if (which == "BM_JsonNlohmann") {
    return nlohmann::json::parse(json_document()).size() > 0 ? 0 : 1;
  }
  return 2;
}

// Like the benchmarks, a first untimed reading grows the heap; the document
// is made before, so that --toggle-collect=*read_once* counts the second
// reading alone.
[[gnu::noinline]] void warm_up(const std::string& which) { read_with(which); }
[[gnu::noinline]] int read_once(const std::string& which) {
  int r = read_with(which);
  benchmark::DoNotOptimize(r);  // keeps this frame (no tail call) for the counter
  return r;
}

int run_once(const char* name) {
  xml_document();
  json_document();
  // QEL_BENCH_REPEAT: read that many times, warm, for a sampling profiler.
  const char* repeat_text = std::getenv("QEL_BENCH_REPEAT");
  const int repeat = repeat_text != nullptr ? std::atoi(repeat_text) : 0;
  if (repeat > 0) set_memory_conditions(Conditions::kept_heap);
  warm_up(name);
  int r = read_once(name);
  for (int i = 1; i < repeat && r == 0; ++i) r = read_once(name);
  if (r == 2) std::fprintf(stderr, "unknown reader %s\n", name);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--once") == 0) return run_once(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* names[] = {"BM_XmlQel", "BM_XmlExpatTree", "BM_XmlPugi", "BM_JsonQel",
                         "BM_JsonNlohmann"};
  // QEL_BENCH_ROUNDS: how many times each reader takes its turn (5).
  const char* rounds_text = std::getenv("QEL_BENCH_ROUNDS");
  const int rounds = rounds_text != nullptr && std::atoi(rounds_text) > 0 ? std::atoi(rounds_text) : 5;
  std::printf("min and median of the repetitions in %d rounds, each reader in a process of its own\n", rounds);
  // QEL_BENCH_ONLY: only the readers whose names hold this text ("Xml").
  const char* only = std::getenv("QEL_BENCH_ONLY");
  // QEL_BENCH_SIZE: only the 100 KB (0) or the large (1) document;
  // QEL_BENCH_CONDITIONS: only these memory conditions (default, kept, cold).
  const char* size_text = std::getenv("QEL_BENCH_SIZE");
  const char* conditions_text = std::getenv("QEL_BENCH_CONDITIONS");
  std::string table;
  for (int size_index = 0; size_index < 2; ++size_index) {
    if (size_text != nullptr && std::atoi(size_text) != size_index) continue;
    for (const Conditions c : {Conditions::default_heap, Conditions::kept_heap, Conditions::cold}) {
      const char* condition_name = c == Conditions::default_heap ? "default"
                                   : c == Conditions::kept_heap  ? "kept"
                                                                 : "cold";
      if (conditions_text != nullptr && std::strstr(conditions_text, condition_name) == nullptr) continue;
      // The readers take turns, a process each, for a few rounds, so that a
      // busy moment on the machine does not fall on one reader alone.
      std::map<std::string, Gathered> gathered;
      for (int round = 0; round < rounds; ++round) {
        for (const char* name : names) {
          if (only != nullptr && std::strstr(name, only) == nullptr) continue;
          gathered[name].add(run_isolated(name, size_index, c));
        }
      }
      const size_t xml = xml_document(size_index).size(), json = json_document(size_index).size();
      const char* title = c == Conditions::default_heap ? "default allocator"
                          : c == Conditions::kept_heap  ? "kept heap (mallopt)"
                                                        : "cold (trimmed before each reading)";
      char line[256];
      std::snprintf(line, sizeof line, "%s, XML %.2f MB, JSON %.2f MB\n", title, xml / 1048576.0,
                    json / 1048576.0);
      table += line;
      // One line per reader: MB/s at the min and median time, the ratios of
      // ours to it (min, median), page faults per reading, memory held.
      auto row = [&](const char* label, const char* name, const char* ours, size_t bytes) {
        const Gathered& g = gathered[name];
        const Gathered& q = gathered[ours];
        const double lo = g.min(), med = g.median();
        if (lo <= 0) return;
        std::snprintf(line, sizeof line,
                      "  %-10s min %8.1f MB/s  median %8.1f MB/s", label, bytes / 1048576.0 / lo,
                      bytes / 1048576.0 / med);
        table += line;
        if (std::strcmp(name, ours) != 0 && q.min() > 0) {
          std::snprintf(line, sizeof line, "  ours x%.2f (min) x%.2f (median)", lo / q.min(), med / q.median());
        } else {
          std::snprintf(line, sizeof line, "  %-30s", "");
        }
        table += line;
        std::snprintf(line, sizeof line, "  %8.0f faults/reading", g.faults);
        table += line;
        if (c == Conditions::default_heap) {
          std::snprintf(line, sizeof line, "  after drop+trim %+6.1f MB, after idle call %+6.1f MB", g.kept_mb,
                        g.idle_mb);
          table += line;
        }
        table += "\n";
      };
      row("XML ours", "BM_XmlQel", "BM_XmlQel", xml);
      row("expat tree", "BM_XmlExpatTree", "BM_XmlQel", xml);
      row("pugixml", "BM_XmlPugi", "BM_XmlQel", xml);
      row("JSON ours", "BM_JsonQel", "BM_JsonQel", json);
      row("nlohmann", "BM_JsonNlohmann", "BM_JsonQel", json);
    }
  }
  std::printf("\n%s", table.c_str());
  benchmark::Shutdown();
  return 0;
}
