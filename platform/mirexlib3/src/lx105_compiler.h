// The LX105 family's compiler: a program sent to an LX105 logger (device
// type 43) is compiled by lumacomp as the logger would compile it. The
// compiler folder holds "lumacomp-lx105c" and "lumacomp-lx107"; the
// simulated logger's model ("model" of the world file's station, default
// "LX105c") picks one. It runs on a private scratch folder with the
// program's bare name and an argument vector, at most kLx105CompileLimitMs.
#pragma once

#include <cstdint>
#include <string>

#include "codec.h"

namespace qel::mirex {

inline constexpr std::uint32_t kLx105Family = 43;
inline constexpr std::uint32_t kLx105CompileLimitMs = 20000;

struct Lx105Compiled {
    bool ok = false;      // the compiler accepted the program: image holds it
    Bytes image;          // the program image it wrote
    std::string results;  // its results file, or why it could not run
};

// The compiler folder for every server of the process; empty: the folder of
// the module holding the stand-in (the library's or the program's bin/).
void set_lx105_compiler_directory(const std::string& folder);
std::string lx105_compiler_directory();

// The name the program is compiled under: the sent name without drive or
// folders, other characters than letters, digits, '.', '_' and '-' made
// '_', and never starting with '-' or '.' (no option, no hidden or parent
// name).
std::string lx105_source_name(const std::string& sent);

// Compiles source as the file name the client sent.
Lx105Compiled compile_lx105_program(const std::string& model, const std::string& sent_name, const Bytes& source);

}  // namespace qel::mirex
