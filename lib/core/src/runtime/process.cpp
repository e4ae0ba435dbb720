#include "qel/core/process.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/os.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

namespace Qel {

uint32 get_tick_count() {
  if (qel::platform::has_main_loop()) return qel::platform::main_loop().tick_ms();
  using namespace std::chrono;
  return uint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32 elapsed_ticks(uint32 start, uint32 now) {
  return now >= start ? now - start : (0xFFFFFFFFu - start) + now;
}

StrAsc& get_program_file_name(StrAsc& out) {
  out = qel::platform::program_path().c_str();
  return out;
}

StrAsc& get_current_dir(StrAsc& out) {
  out = qel::platform::current_folder().c_str();
  return out;
}

StrAsc& get_local_app_data_dir(StrAsc& out, const StrAsc& subfolder) {
  out = "";
  const char* base = std::getenv("LOCALAPPDATA");
  if (base == nullptr) return out;
  out = base;
  if (out.last() != '/' && out.last() != '\\') out += '/';
  out += "Tarvell_Inc/";
  out += subfolder;
  return out;
}

StrAsc get_command_line() {
  static std::once_flag once;
  static StrAsc* line = new StrAsc;
  std::call_once(once, [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    bool first = true;
    while (std::getline(in, argument, '\0')) {
      if (!first) *line += ' ';
      first = false;
      if (argument.find_first_of(" \t\"") != std::string::npos || argument.empty()) {
        *line += '"';
        for (char c : argument) {
          if (c == '"') *line += '\\';
          *line += c;
        }
        *line += '"';
      } else {
        line->append(std::string_view(argument));
      }
    }
  });
  return *line;
}

uint64 get_avail_virtual_memory() {
  return qel::platform::available_virtual_memory();
}

uint32 get_local_ms_of_day() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const uint32 ms = uint32(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return uint32((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000) + ms;
}

namespace Win32 {
bool is_wow64_process() { return false; }
}  // namespace Win32

}  // namespace Qel
