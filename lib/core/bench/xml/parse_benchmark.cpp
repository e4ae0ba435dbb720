// Reading speed of our XML and JSON readers beside expat (building a tree),
// pugixml and nlohmann-json, on the same generated documents of about 10 MB.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/streams.h"
#include "qel/json/json.h"
#include "qel/xml/element.h"

namespace {

// About 10 MB; QEL_BENCH_BYTES sets another size (smaller documents make
// runs under an instruction counter short).
const size_t target_size = [] {
  const char* bytes = std::getenv("QEL_BENCH_BYTES");
  const long long n = bytes != nullptr ? std::atoll(bytes) : 0;
  return n > 0 ? size_t(n) : size_t(10) * 1024 * 1024;
}();

const std::string& xml_document() {
  static const std::string doc = [] {
    std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<summary version=\"3\">\n";
    for (int n = 0; d.size() < target_size; ++n) {
      d += "  <record id=\"" + std::to_string(n) + "\" station=\"Station " +
           std::to_string(n % 97) + "\" time=\"2026-12-16T04:" + std::to_string(n % 60) +
           ":00\">\n";
      for (int v = 0; v < 4; ++v) {
        d += "    <value name=\"temp_" + std::to_string(v) + "\" units=\"deg C\">" +
             std::to_string(n % 1000) + "." + std::to_string(v) + "</value>\n";
      }
      d += "    <note>R&amp;D &lt;lab&gt; reading " + std::to_string(n) + "</note>\n";
      d += "  </record>\n";
    }
    d += "</summary>\n";
    return d;
  }();
  return doc;
}

const std::string& json_document() {
  static const std::string doc = [] {
    std::string d = "[\n";
    for (int n = 0; d.size() < target_size; ++n) {
      if (n > 0) d += ",\n";
      d += "  {\"id\": " + std::to_string(n) + ", \"station\": \"Station " +
           std::to_string(n % 97) + "\", \"ok\": " + (n % 2 ? "true" : "false") +
           ", \"values\": [" + std::to_string(n % 1000) + ".5, -" + std::to_string(n % 77) +
           ".25, 1e-3, " + std::to_string(n) + "], \"note\": \"R&D \\\"lab\\\" \\u00e9\", " +
           "\"extra\": null}";
    }
    d += "\n]\n";
    return d;
  }();
  return doc;
}

// ---- XML

// Each benchmark reads the document once untimed first, so that every
// reader is measured with the process's heap already grown.
void BM_XmlQel(benchmark::State& state) {
  const std::string& doc = xml_document();
  auto read = [&] {
    Qel::IBuffStream in(doc.data(), uint32_t(doc.size()));
    Qel::Xml::Element root;
    root.input(in);
    benchmark::DoNotOptimize(root.size());
  };
  read();
  for (auto _ : state) read();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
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

void BM_XmlExpatTree(benchmark::State& state) {
  const std::string& doc = xml_document();
  auto read = [&] {
    ExpatBuilder builder;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, ExpatBuilder::start, ExpatBuilder::end);
    XML_SetCharacterDataHandler(parser, ExpatBuilder::text);
    if (XML_Parse(parser, doc.data(), int(doc.size()), 1) != XML_STATUS_OK)
      state.SkipWithError("expat failed");
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(builder.root.children.size());
  };
  read();
  for (auto _ : state) read();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

void BM_XmlPugi(benchmark::State& state) {
  const std::string& doc = xml_document();
  auto read = [&] {
    pugi::xml_document d;
    if (!d.load_buffer(doc.data(), doc.size())) state.SkipWithError("pugixml failed");
    benchmark::DoNotOptimize(d.first_child());
  };
  read();
  for (auto _ : state) read();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

// ---- JSON

void BM_JsonQel(benchmark::State& state) {
  const std::string& doc = json_document();
  auto read = [&] {
    Qel::IBuffStream in(doc.data(), uint32_t(doc.size()));
    Qel::Json::ValuePtr value = Qel::Json::read_document(in);
    benchmark::DoNotOptimize(value.get_rep());
  };
  read();
  for (auto _ : state) read();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

void BM_JsonNlohmann(benchmark::State& state) {
  const std::string& doc = json_document();
  auto read = [&] {
    nlohmann::json value = nlohmann::json::parse(doc);
    benchmark::DoNotOptimize(value.size());
  };
  read();
  for (auto _ : state) read();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

// Several repetitions: the ratios use the best of them, which is the least
// disturbed by other work on the machine.
BENCHMARK(BM_XmlQel)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_XmlExpatTree)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_XmlPugi)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_JsonQel)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_JsonNlohmann)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

// Prints the usual table and remembers the best time of each benchmark.
class BestTimeReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double seconds = run.GetAdjustedRealTime() / 1000.0;  // reported in ms
      if (best_ == 0 || seconds < best_) best_ = seconds;
    }
  }
  double best() const { return best_; }

private:
  double best_ = 0;
};

// Runs one benchmark in a child process, so that no reader works on a heap
// that another one has shaped, and returns its best time in seconds.
double run_isolated(const char* name) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, std::string("^") + name + "/");
    std::fflush(stdout);
    const double best = reporter.best();
    ssize_t written = write(fds[1], &best, sizeof(best));
    _exit(written == sizeof(best) ? 0 : 1);
  }
  close(fds[1]);
  double best = 0;
  if (child < 0 || read(fds[0], &best, sizeof(best)) != sizeof(best)) best = 0;
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return best;
}

// "--once NAME" reads the document once with one reader and prints nothing
// else, for counting its instructions under callgrind.
int read_with(const std::string& which) {
  if (which == "BM_XmlQel") {
    const std::string& doc = xml_document();
    Qel::IBuffStream in(doc.data(), uint32_t(doc.size()));
    Qel::Xml::Element root;
    root.input(in);
    return root.size() > 0 ? 0 : 1;
  }
  if (which == "BM_XmlExpatTree") {
    const std::string& doc = xml_document();
    ExpatBuilder builder;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, ExpatBuilder::start, ExpatBuilder::end);
    XML_SetCharacterDataHandler(parser, ExpatBuilder::text);
    const bool ok = XML_Parse(parser, doc.data(), int(doc.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok ? 0 : 1;
  }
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
  warm_up(name);
  const int r = read_once(name);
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
  std::map<std::string, double> seconds;
  for (const char* name : names) seconds[name] = run_isolated(name);
  auto mb_per_s = [&](const char* name, size_t bytes) {
    const double s = seconds[name];
    return s > 0 ? bytes / 1048576.0 / s : 0.0;
  };
  const size_t xml = xml_document().size(), json = json_document().size();
  const double qel_xml = mb_per_s("BM_XmlQel", xml), expat = mb_per_s("BM_XmlExpatTree", xml),
               pugi = mb_per_s("BM_XmlPugi", xml), qel_json = mb_per_s("BM_JsonQel", json),
               nlohmann = mb_per_s("BM_JsonNlohmann", json);
  std::printf("\nbest of the repetitions, each reader in a process of its own\n");
  std::printf("XML document %.1f MB, JSON document %.1f MB\n", xml / 1048576.0, json / 1048576.0);
  std::printf("XML  ours %8.1f MB/s | expat tree %8.1f MB/s (ours x%.2f) | pugixml %8.1f MB/s "
              "(ours x%.2f)\n",
              qel_xml, expat, expat > 0 ? qel_xml / expat : 0, pugi, pugi > 0 ? qel_xml / pugi : 0);
  std::printf("JSON ours %8.1f MB/s | nlohmann   %8.1f MB/s (ours x%.2f)\n", qel_json, nlohmann,
              nlohmann > 0 ? qel_json / nlohmann : 0);
  benchmark::Shutdown();
  return 0;
}
