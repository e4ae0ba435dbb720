// Speed of the device-configuration model, each figure beside its anchor
// (the settings manager's figures are described further down):
// - a 64 KB PEM key through TlsKey::input beside copying the same text out of
//   a string stream;
// - building the library over 300 generated 1 MB descriptions (warm cache)
//   beside reading the first 4 KB of each file; the counter "read_share" is
//   the share of the files' bytes the library read (from /proc/self/io).
#include "qel/device_config/components/tls.h"
#include "qel/device_config/library.h"
#include "qel/device_config/settings_manager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace Qel::Devorra;

std::string pem_key(size_t size) {
  std::string key = "-----BEGIN PRIVATE KEY-----\n";
  while (key.size() < size - 64) key += std::string(63, 'Q') + "\n";
  return key + "-----END PRIVATE KEY-----\n";
}

void BM_TlsKeyInput64K(benchmark::State& state) {
  SettingComp::DescHandle desc(new SettingComp::TlsKeyDesc);
  SettingComp::TlsKey key(desc);
  const std::string text = pem_key(64 * 1024);
  for (auto _ : state) {
    std::istringstream in(text);
    key.input(in, false);
    benchmark::DoNotOptimize(key.value.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TlsKeyInput64K);

void BM_Anchor_CopyText64K(benchmark::State& state) {
  const std::string text = pem_key(64 * 1024);
  for (auto _ : state) {
    std::istringstream in(text);
    std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Anchor_CopyText64K);

constexpr int description_count = 300;
constexpr size_t description_size = 1 << 20;

// 300 descriptions of 1 MB: a header, then catalogues of many settings.
const fs::path& library_folder() {
  static const fs::path folder = [] {
    fs::path dir = fs::temp_directory_path() / "qeldevorra_bench_library";
    fs::create_directories(dir);
    std::string setting;
    for (int i = 0; i < 40; ++i)
      setting += "    <setting id=\"" + std::to_string(i + 1) + "\" name=\"Setting" + std::to_string(i) +
                 "\" repeat-count=\"4\"><uint2 name=\"a\" min=\"1\" max=\"9\"/><string name=\"s\" length=\"32\"/>"
                 "<enum name=\"e\"><item name=\"One\" value=\"1\"/><item name=\"Two\" value=\"2\"/></enum></setting>\n";
    for (int n = 0; n < description_count; ++n) {
      const fs::path file = dir / ("device" + std::to_string(1000 + n) + ".dd");
      if (fs::exists(file) && fs::file_size(file) >= description_size) continue;
      std::ofstream out(file, std::ios::binary);
      out << "<device-description model-no=\"Gen" << n << "\" device-type=\"" << n + 1
          << "\" description=\"generated\" refresh-interval=\"1000\">\n"
          << "  <os-config protocol=\"devorra\" baud-rate=\"115200\"/>\n";
      size_t written = 200;
      int major = 1;
      while (written < description_size) {
        out << "  <setting-catalog major-version=\"" << major++ << "\">\n" << setting << "  </setting-catalog>\n";
        written += setting.size() + 64;
      }
      out << "</device-description>\n";
    }
    return dir;
  }();
  return folder;
}

uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

void BM_LibraryStartUp300(benchmark::State& state) {
  const std::string folder = library_folder().string();
  uint64_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder)) total += fs::file_size(entry.path());
  { LibraryManager warm(folder); }
  double share = 0;
  for (auto _ : state) {
    const uint64_t before = bytes_read_so_far();
    LibraryManager library(folder);
    share = double(bytes_read_so_far() - before) / double(total);
    benchmark::DoNotOptimize(library.descriptions.size());
    if (library.descriptions.size() != description_count) state.SkipWithError("descriptions missing");
  }
  state.counters["read_share"] = share;
}
BENCHMARK(BM_LibraryStartUp300)->Unit(benchmark::kMillisecond);

void BM_Anchor_Read4KOfEach300(benchmark::State& state) {
  const fs::path folder = library_folder();
  char block[4096];
  for (auto _ : state) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      in.read(block, sizeof block);
      benchmark::DoNotOptimize(block[0]);
    }
  }
}
BENCHMARK(BM_Anchor_Read4KOfEach300)->Unit(benchmark::kMillisecond);

}  // namespace


// ---------------------------------------------------------------------------
// The settings manager over a session that answers at once:
// - loading 2000 settings from 64 KB of get-settings replies (pages of about
//   1000 bytes with "more") beside copying the same reply bytes;
// - validating 1000 settings with one rule each, the first time (compiling)
//   and later, beside formatting the same settings as text.
namespace {

class InstantSession : public SessionBase {
public:
  std::vector<MessageHandle> replies;
  size_t next = 0;
  void send(TransactionClient* client, MessageHandle command, uint32_t, uint32_t, bool) override {
    MessageHandle reply = replies[next++ % replies.size()];
    reply->set_read_position(3);
    client->on_message(command, reply);
  }
};

constexpr int manager_settings = 2000;

std::string many_settings_dd(int count, bool with_rule) {
  std::string dd = "<device-description model-no=\"BENCH\" device-type=\"90\"><setting-catalog major-version=\"1\">";
  for (int id = 1; id <= count; ++id) {
    dd += "<setting id=\"" + std::to_string(id) + "\" name=\"S" + std::to_string(id) + "\"><string name=\"T\" length=\"40\">";
    if (with_rule) dd += "<validate><rule><predicate>value = $\"bad\"</predicate><message>bad</message></rule></validate>";
    dd += "</string></setting>";
  }
  return dd + "</setting-catalog></device-description>";
}

LibraryHandle library_of(const std::string& dd) {
  return LibraryHandle(new LibraryManager(dd.data(), uint32_t(dd.size()), ""));
}

// Pages of get-settings replies: 2000 values of 28 bytes (64 KB in all).
std::vector<MessageHandle> reply_pages() {
  std::vector<MessageHandle> pages;
  int id = 1;
  while (id <= manager_settings) {
    MessageHandle page(new Message);
    page->set_message_type(Message::type_get_settings_ack);
    page->write_byte(1);
    page->write_uint2(90);
    page->write_byte(1);
    page->write_byte(0);
    page->write_byte(0);  // "more", set below
    while (id <= manager_settings && page->bytes_stored() < 1000) {
      page->write_uint2(uint16_t(id++));
      page->write_uint2(28);
      page->write_bytes(std::string(27, 'v').c_str(), 28);
    }
    if (id <= manager_settings) page->replace_byte(1, 8);
    pages.push_back(page);
  }
  return pages;
}

void BM_ManagerLoad2000(benchmark::State& state) {
  const LibraryHandle library = library_of(many_settings_dd(manager_settings, false));
  const std::vector<MessageHandle> pages = reply_pages();
  size_t bytes = 0;
  for (const auto& p : pages) bytes += p->bytes_stored();
  for (auto _ : state) {
    InstantSession* session = new InstantSession;
    session->replies = pages;
    SettingsManager manager(library, false);
    manager.start(SessionHandle(session), 0);
    if (manager.settings.size() != size_t(manager_settings)) state.SkipWithError("load incomplete");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_ManagerLoad2000)->Unit(benchmark::kMillisecond);

void BM_Anchor_CopyReplies64K(benchmark::State& state) {
  const std::vector<MessageHandle> pages = reply_pages();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& p : pages) {
      p->set_read_position(3);
      Message copy;
      p->read_into(copy, p->bytes_left());
      bytes += copy.bytes_stored();
      benchmark::DoNotOptimize(copy.get_data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Anchor_CopyReplies64K)->Unit(benchmark::kMillisecond);

std::unique_ptr<SettingsManager> loaded_manager(const LibraryHandle& library) {
  InstantSession* session = new InstantSession;
  session->replies = reply_pages();
  auto manager = std::make_unique<SettingsManager>(library, false);
  manager->start(SessionHandle(session), 0);
  while (manager->settings.size() > 1000) manager->settings.pop_back();
  return manager;
}

void BM_Validate1000First(benchmark::State& state) {
  const LibraryHandle library = library_of(many_settings_dd(manager_settings, true));
  for (auto _ : state) {
    state.PauseTiming();
    auto manager = loaded_manager(library);
    std::list<std::string> list;
    state.ResumeTiming();
    manager->validate(list);
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_Validate1000First)->Unit(benchmark::kMillisecond);

void BM_Validate1000Later(benchmark::State& state) {
  const LibraryHandle library = library_of(many_settings_dd(manager_settings, true));
  auto manager = loaded_manager(library);
  std::list<std::string> list;
  manager->validate(list);
  for (auto _ : state) {
    manager->validate(list);
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_Validate1000Later)->Unit(benchmark::kMillisecond);

void BM_Anchor_Format1000(benchmark::State& state) {
  const LibraryHandle library = library_of(many_settings_dd(manager_settings, true));
  auto manager = loaded_manager(library);
  for (auto _ : state) {
    std::ostringstream out;
    for (auto& s : manager->settings) s->format(out, false);
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(BM_Anchor_Format1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
