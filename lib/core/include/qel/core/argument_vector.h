// The program's argument vector as the command-line parser reads it, and the
// password taken out of it: the two programs that take a login on their
// command line share these.
#pragma once

#include <string>

namespace Qel {

// Which items join_arguments groups (in double quotes, or in braces when the
// value holds a double quote) so that the parser reads each item whole.
struct ArgumentGrouping {
  // Items holding a double quote are grouped too, not only items holding a
  // blank.
  bool quotes = true;
  // A value that already opens with '{' or '"' is kept as the user wrote it.
  bool keep_grouped = false;
};

// The command line re-joined from the argument vector, items separated by
// one blank. For a "--name=value" or "--name:value" item only the value is
// grouped.
std::string join_arguments(int argc, char** argv, ArgumentGrouping grouping = {});

// Overwrites the value of every "--password=" or "--password:" item (the
// name in any case) with 'x' in the argument memory itself, so that process
// listings no longer show it. argv[0] is left alone.
void scrub_password_arguments(int argc, char** argv);

}  // namespace Qel
