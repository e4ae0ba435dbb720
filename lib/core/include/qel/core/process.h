// Facts of the running process and the millisecond tick counter.
#pragma once

#include "qel/core/strings.h"

namespace Qel {

// The 32-bit millisecond tick: the main loop's tick when one is installed
// (so tests move it with their clock), else the steady clock's.
uint32 get_tick_count();

// Milliseconds from start to now on the wrapping tick counter.
uint32 elapsed_ticks(uint32 start, uint32 now);
inline uint32 elapsed_ticks(uint32 start) { return elapsed_ticks(start, get_tick_count()); }

StrAsc& get_program_file_name(StrAsc& out);
StrAsc& get_current_dir(StrAsc& out);
// $LOCALAPPDATA, a separator, "Tarvell_Inc\" and the subfolder; empty when
// the variable is not set.
StrAsc& get_local_app_data_dir(StrAsc& out, const StrAsc& subfolder);
// The process command line as UTF-8, arguments joined by blanks, those with
// blanks or quotes quoted.
StrAsc get_command_line();
uint64 get_avail_virtual_memory();
uint32 get_local_ms_of_day();

namespace Win32 {
// A native 64-bit process here: never a 32-bit one on a 64-bit system.
bool is_wow64_process();
}  // namespace Win32

}  // namespace Qel
