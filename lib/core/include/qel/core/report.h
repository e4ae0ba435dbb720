// Start-up objects of the library: the trace hook and the report file.
#pragma once

#include "qel/core/strings.h"

#include <cstdio>

namespace Qel {

// The library's trace hook. Every trace point calls it with a printf-style
// format; it does nothing unless a sink is installed (a debugging aid).
void trace(const char* format, ...);
using TraceSink = void (*)(const char* text);
void set_trace_sink(TraceSink sink);

// The report file: the program's path with the extension ".rpt", unless set.
StrAsc report_file_name();
void set_report_file_name(const char* name);
void set_version_info(const char* text);
StrAsc get_version_info();
// Opens the report file for appending and writes the header; null when it
// cannot be opened. The caller writes its report and closes the file.
std::FILE* open_report_file();

}  // namespace Qel
