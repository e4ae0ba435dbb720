// Runs lumacomp on a program sent to an LX105 logger (see lx105_compiler.h).
//
// Scratch folder (private, removed afterwards):
//   <tmp>/mirex-lx105-XXXXXX/src/<name>       the program as sent
//   <tmp>/mirex-lx105-XXXXXX/src/<stem>.bin   the image lumacomp writes
//   <tmp>/mirex-lx105-XXXXXX/results.txt      its results file
// lumacomp runs in src/ with the arguments "<name>" "../results.txt"; exit
// code 0 is a compiled program, anything else (1: errors) a failed one.
#include "lx105_compiler.h"

#include <cctype>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include "qel/platform/desktop.h"
#include "qel/platform/os.h"
#include "station_world.h"

namespace qel::mirex {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLx105MaxResults = 64u << 10;

std::mutex& lx105_folder_mutex() {
    static std::mutex m;
    return m;
}
std::string& lx105_folder() {
    static std::string folder;
    return folder;
}

// The folder of the module (library or program) this code is part of.
std::string lx105_own_module_folder() {
    std::error_code ec;
    const fs::path module =
        fs::canonical(qel::platform::module_path(reinterpret_cast<const void*>(&lx105_own_module_folder)), ec);
    return ec ? std::string() : module.parent_path().string();
}

// At most `limit` bytes of a file; nothing when it is missing or larger.
std::optional<std::string> lx105_read_bounded(const fs::path& path, std::size_t limit) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > limit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits for the child at most limit_ms; a child still running then is
// killed with its process group. Its exit code, or -1.
int lx105_wait(int pid, std::uint32_t limit_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        int code = 0;
        const int ended = qel::platform::poll_process_exit(pid, code);
        if (ended == 1) return code;
        if (ended < 0) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            qel::platform::kill_process_group(pid);
            qel::platform::wait_process_exit(pid);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A private scratch folder; empty when none could be made.
std::string lx105_scratch_folder() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "mirex-lx105-XXXXXX").string();
    if (ec) return {};
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

void set_lx105_compiler_directory(const std::string& folder) {
    std::lock_guard<std::mutex> lk(lx105_folder_mutex());
    lx105_folder() = folder;
}

std::string lx105_compiler_directory() {
    {
        std::lock_guard<std::mutex> lk(lx105_folder_mutex());
        if (!lx105_folder().empty()) return lx105_folder();
    }
    return lx105_own_module_folder();
}

std::string lx105_source_name(const std::string& sent) {
    const std::size_t cut = sent.find_last_of("/\\:");
    std::string name = cut == std::string::npos ? sent : sent.substr(cut + 1);
    if (name.size() > 128) name.erase(0, name.size() - 128);
    for (char& ch : name) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (!(std::isalnum(u) || ch == '.' || ch == '_' || ch == '-')) ch = '_';
    }
    if (name.empty() || name[0] == '-' || name[0] == '.') name.insert(0, "p");
    return name;
}

Lx105Compiled compile_lx105_program(const std::string& model, const std::string& sent_name, const Bytes& source) {
    Lx105Compiled out;
    const bool lx107 = model.rfind("LX107", 0) == 0;
    const fs::path compiler = fs::path(lx105_compiler_directory()) / (lx107 ? "lumacomp-lx107" : "lumacomp-lx105c");
    const std::string scratch = lx105_scratch_folder();
    if (scratch.empty()) {
        out.results = "The compiler could not be run: no scratch folder.";
        return out;
    }
    const fs::path folder = fs::path(scratch) / "src";
    const std::string name = lx105_source_name(sent_name);
    std::error_code ec;
    fs::create_directory(folder, ec);
    {
        std::ofstream program(folder / name, std::ios::binary);
        program.write(reinterpret_cast<const char*>(source.data()), std::streamsize(source.size()));
        if (!program) ec = std::make_error_code(std::errc::io_error);
    }
    qel::platform::SpawnOptions options;
    options.folder = folder.string();
    options.discard_output = true;
    const int pid = ec ? -1 : qel::platform::spawn_process(compiler.string(), {name, "../results.txt"}, options);
    if (pid <= 0) {
        out.results = "The compiler could not be run: " + compiler.string();
    } else {
        const int code = lx105_wait(pid, kLx105CompileLimitMs);
        out.results = lx105_read_bounded(fs::path(scratch) / "results.txt", kLx105MaxResults).value_or("");
        if (code == 0) {
            const std::size_t dot = name.find_last_of('.');
            const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
            if (auto image = lx105_read_bounded(folder / (stem + ".bin"), StationState::kMaxProgram)) {
                out.image.assign(image->begin(), image->end());
                out.ok = true;
            }
        } else if (code < 0) {
            out.results += "The compiler did not finish within " + std::to_string(kLx105CompileLimitMs / 1000) +
                           " seconds.";
        }
    }
    fs::remove_all(scratch, ec);
    return out;
}

}  // namespace qel::mirex
