#include "qel/core/report.h"

#include "qel/core/process.h"

#include <atomic>
#include <cstdarg>
#include <ctime>
#include <mutex>

namespace Qel {

namespace {

std::atomic<TraceSink> trace_sink{nullptr};

struct ReportState {
  std::mutex lock;
  StrAsc file_name;
  StrAsc version;
};

ReportState& report_state() {
  static ReportState* state = new ReportState;
  return *state;
}

StrAsc limited(const char* text) {
  StrAsc result(text == nullptr ? "" : text);
  if (result.length() > 259) result.cut(259);
  return result;
}

}  // namespace

void trace(const char* format, ...) {
  TraceSink sink = trace_sink.load();
  if (sink == nullptr) return;
  char buffer[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  sink(buffer);
}

void set_trace_sink(TraceSink sink) { trace_sink = sink; }

StrAsc report_file_name() {
  ReportState& state = report_state();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.file_name.empty()) {
    StrAsc program;
    get_program_file_name(program);
    const size_t slash = program.view().rfind('/');
    const size_t dot = program.view().rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
      program.cut(uint32(dot));
    program += ".rpt";
    state.file_name = limited(program.c_str());
  }
  return state.file_name;
}

void set_report_file_name(const char* name) {
  ReportState& state = report_state();
  std::lock_guard<std::mutex> guard(state.lock);
  state.file_name = limited(name);
}

void set_version_info(const char* text) {
  ReportState& state = report_state();
  std::lock_guard<std::mutex> guard(state.lock);
  state.version = limited(text);
}

StrAsc get_version_info() {
  ReportState& state = report_state();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.version;
}

std::FILE* open_report_file() {
  const StrAsc name = report_file_name();
  std::FILE* file = std::fopen(name.c_str(), "a");
  if (file == nullptr) return nullptr;
  std::fputs("\n\n", file);
  for (int i = 0; i < 60; ++i) std::fputc('/', file);
  std::fputc('\n', file);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[64];
  std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y\n", &local);
  std::fprintf(file, "Current time: %s", when);
  const StrAsc version = get_version_info();
  if (!version.empty()) std::fprintf(file, "Version info: %s\n", version.c_str());
  return file;
}

}  // namespace Qel
