// Speed of the device-configuration model, each figure beside its anchor:
// - a 64 KB PEM key through TlsKey::input beside copying the same text out of
//   a string stream;
// - building the library over 300 generated 1 MB descriptions (warm cache)
//   beside reading the first 4 KB of each file; the counter "read_share" is
//   the share of the files' bytes the library read (from /proc/self/io).
#include "qel/device_config/components/tls.h"
#include "qel/device_config/library.h"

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

BENCHMARK_MAIN();
