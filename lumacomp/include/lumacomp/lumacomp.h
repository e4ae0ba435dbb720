// Public interface of the logger program compiler.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacomp {

// What distinguishes the two model builds of the compiler.
struct ModelBuild {
    std::string model;          // written to the results header and the image
    std::string date;           // build date string
    bool rejectSatellite = false;  // refuse the four satellite-transmitter instructions
};

ModelBuild lx107Build();
ModelBuild lx105cBuild();

// A file being written. finish() makes it complete under its name and says
// whether that worked; a file on disc destroyed without finish() leaves the
// previous file of that name as it was.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual bool finish() { return true; }
};

// Every file the compiler reads or writes goes through this interface, so a
// compile can run against memory in tests.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Whole contents of a file, or nothing when it cannot be read.
    virtual std::optional<std::string> read(const std::string& path) = 0;
    // Starts a file to be written; nothing when that fails.
    virtual std::unique_ptr<OutputFile> create(const std::string& path) = 0;
    // True when both names lead to one file, written already or not.
    virtual bool sameFile(const std::string& a, const std::string& b) { return a == b; }
};

// The real disk. Source files larger than maxSourceBytes are refused.
class DiskFileSystem : public FileSystem {
public:
    static constexpr std::size_t maxSourceBytes = 4u << 20;
    std::optional<std::string> read(const std::string& path) override;
    // Written under a temporary name beside the file and renamed over it
    // only when complete.
    std::unique_ptr<OutputFile> create(const std::string& path) override;
    bool sameFile(const std::string& a, const std::string& b) override;
};

// Compiles `source` as a program held in memory and writes nothing; returns
// the number of errors. Any bytes at all are a valid input.
int compileSource(std::string_view source, const ModelBuild& build);

// Runs the whole command-line program: args[0] is the invoking name.
// Returns the process exit code.
int runDriver(const std::vector<std::string>& args, const ModelBuild& build,
              FileSystem& fs, std::ostream& console);

}  // namespace lumacomp
