// The one command line of the fuzz replay programs: inputs from files run
// through a program's fuzz entry points, outside libFuzzer, so that a
// finding can be run again under a debugger or a sanitizer build.
//
//   PROGRAM [ENTRY] FILE...
//
// ENTRY names one entry point; without it every entry point of the program
// takes every file. Each file's line says what its entry points made of it
// ("FILE: ok", or what an entry point reports); the last line counts the
// inputs. A crash, an abort or a sanitizer report is the finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace qel::platform::fuzz_replay {

struct Entry {
    std::string name;
    // Runs one input; returns what the file's line shows after its name
    // (empty: "ok").
    std::function<std::string(const std::uint8_t* data, std::size_t size)> one_input;
};

// An entry point of the usual form, whose result says nothing.
Entry entry(std::string name, int (*one_input)(const std::uint8_t*, std::size_t));

// Runs the command line above over entries; 0 when every file was read,
// 1 when one could not be (the files before it have run), 2 for a command
// line without files.
int replay(int argc, char** argv, const std::vector<Entry>& entries, std::ostream& out, std::ostream& err);

// Defined by each replay program: its entry points. The program's main is
// the one of qel_replay_main, which calls replay with them.
std::vector<Entry> replay_entries();

}  // namespace qel::platform::fuzz_replay
