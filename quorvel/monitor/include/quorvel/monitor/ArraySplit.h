// The array-split engine: splits a mixed-array data file (one output array
// per line, the array ID in the first comma-separated field) into one file
// per array ID, and names the existing files a split may replace.
//
// The input is read in blocks, never whole; full output buffers are written
// by a thread of the split's own while it scans on; each output file is written
// under a temporary name and renamed into place when it closes (also after
// a cancel or an error, keeping what was written).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

namespace array_split {
class SplitWriter;
}

enum class TSplitNameMode { AddIdToFileName, ReplaceExtension };

// The output name for a three-character ID text ("###", "???", "007",
// "$$$"). Raises std::invalid_argument "Non-3 lengthed string for filename"
// for any other length. ext: "csv" or "prn" ("csv" when empty).
std::string ArraySplitOutputName(const std::string& input, TSplitNameMode mode, const std::string& ext,
                                 std::string_view id3);

// What choosing an input file finds.
enum class TSplitInputCheck { Ok, OneRecordType, CannotOpen, Missing };
TSplitInputCheck ArraySplitCheckInput(const std::string& input);
// The whole text shown when the input cannot be opened or read, both of its
// lines through the string loader.
std::string ArraySplitIOErrorText();

// The list entries (tab-separated columns, see ArraySplitEntries) of the
// existing files whose names match the output name with "???": IDs 0 to
// 511 and "$$$" may be overwritten ("!"), other names of the pattern will
// not ("x"), in name order, with their headings.
std::vector<std::string> ArraySplitSimilarFiles(const std::string& input, TSplitNameMode mode, const std::string& ext);

enum class TSplitOutcome { Done, Cancelled, Failed };

class TArraySplitter {
public:
    static constexpr std::size_t kBlockSize = 1u << 20;
    static constexpr std::size_t kMaxIdText = 4096;
    static constexpr int kBadFormatLines = 20;
    static constexpr std::uint32_t kPumpIntervalMs = 50;

    TArraySplitter(std::string input, TSplitNameMode mode, std::string ext);
    ~TArraySplitter();
    TArraySplitter(const TArraySplitter&) = delete;
    TArraySplitter& operator=(const TArraySplitter&) = delete;

    // Called at a line start at most every kPumpIntervalMs of Clock: the
    // window shows progress and handles its events (a cancel sets Abort).
    std::function<void(std::uint64_t size, std::uint64_t position)> OnPump;
    std::function<std::uint32_t()> Clock;  // ms; the steady clock when empty
    // Takes effect at the next line start.
    bool Abort = false;

    TSplitOutcome Run();
    // Why the split failed (empty otherwise).
    const std::string& Error() const { return FError; }

    // The output list: the heading "New output files", then per output
    // "*", the ID as three digits or "Bad", the file name and the count
    // followed by " new arrays", tab-separated, by ID.
    std::vector<std::string> Entries() const;
    // Lines written for an ID (0-999; 1000 the "$$$" file); -1 when it has
    // no output.
    std::int64_t LinesOf(int id) const;
    std::string FileOf(int id) const;

private:
    struct Output;
    Output* OutputOf(int id);   // the open output of an ID, opening it when needed
    Output* OutputFor(int id);  // opens it
    bool Fail(const std::string& text);
    bool CloseAll();

    std::string FInput;
    TSplitNameMode FMode;
    std::string FExt;
    std::string FError;
    std::vector<std::unique_ptr<Output>> FOutputs;  // by ID, 1000 the "$$$" file
    // Writes full output buffers beside the scan during Run; last, so that
    // it stops before the outputs go.
    std::unique_ptr<array_split::SplitWriter> FWriter;
};

}  // namespace quorvel
