#include "quorvel/monitor/ArraySplit.h"

#include "quorvel/client/StringLoader.h"

#include "qel/platform/files.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {

namespace array_split {

namespace fs = std::filesystem;

constexpr int kBadId = 1000;
constexpr std::size_t kOutputBuffer = 64u << 10;

std::string SplitText(const char* id, const char* def) { return GetTranslatedString(id, "Split", def); }

std::string Replace1(std::string text, const std::string& value) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string Id3(int id) {
    if (id == kBadId) return "$$$";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%3.3d", id);
    return buf;
}

// A decimal integer filling the text (an optional sign, then digits); the
// ID it names, or kBadId when it is none or has no three-digit name.
int IdOf(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size()) return kBadId;
    long long v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return kBadId;
        v = std::min(v * 10 + (c - '0'), 1000000LL);
    }
    if (negative && v != 0) return kBadId;
    return v < 1000 ? int(v) : kBadId;
}

// The ID of a short first field: one to three digits are by far the most
// common and are read here; anything else goes through IdOf.
inline int ShortIdOf(const char* p, std::size_t n) {
    const auto digit = [](char c) { return unsigned(c - '0') <= 9u; };
    if (n == 3 && digit(p[0]) && digit(p[1]) && digit(p[2])) return (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
    if (n == 2 && digit(p[0]) && digit(p[1])) return (p[0] - '0') * 10 + (p[1] - '0');
    if (n == 1 && digit(p[0])) return p[0] - '0';
    return IdOf(std::string_view(p, n));
}

// The first CR or LF in [p, end), or end: one pass over the line, sixteen
// bytes at a time where the processor has SSE2, else eight bytes in a word.
inline const char* LineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (mask != 0) return p + std::countr_zero(unsigned(mask));
        p += 16;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        // A zero byte of w ^ pattern marks a match; the lowest flagged byte
        // is exact (a borrow only reaches the bytes above a true zero).
        constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t a = w ^ (ones * '\n'), b = w ^ (ones * '\r');
            const std::uint64_t m = (((a - ones) & ~a) | ((b - ones) & ~b)) & highs;
            if (m != 0) return p + (std::countr_zero(m) >> 3);
            p += 8;
        }
    }
#endif
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

// At a line start p: the line's first comma after its first byte, when it
// comes before the line end and within maxField bytes, and the line end.
// False when the line has no such comma or does not end before end (the
// caller then goes byte by byte across blocks).
inline bool WholeLineWithId(const char* p, const char* end, std::size_t maxField, const char*& comma,
                            const char*& le) {
#if defined(__SSE2__)
    // Most IDs and their comma lie in the first sixteen bytes: one load
    // finds the comma and any line end before it.
    if (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned commas = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')))) & ~1u;
        const unsigned ends = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
        if (commas != 0 || ends != 0) {
            const unsigned c = commas ? unsigned(std::countr_zero(commas)) : 16u;
            if (c == 16 || (ends & ((1u << c) - 1u)) != 0) return false;  // the line ends first
            comma = p + c;
            const unsigned after = ends & ~((2u << c) - 1u);
            le = after ? p + std::countr_zero(after) : LineEnd(p + 16, end);
            return le != end;
        }
    }
#endif
    const char* const fieldLimit = std::min(end, p + maxField + 1);
    const char* q = p;
    while (q < fieldLimit && *q != ',' && *q != '\r' && *q != '\n') ++q;
    if (q == fieldLimit || *q != ',' || q == p) return false;
    comma = q;
    le = LineEnd(q + 1, end);
    return le != end;
}

bool MatchesPattern(const std::string& name, const std::string& pattern, std::string& id3) {
    if (name.size() != pattern.size()) return false;
    const auto at = pattern.find("???");
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i < at || i >= at + 3) {
            if (name[i] != pattern[i]) return false;
        }
    id3 = name.substr(at, 3);
    return true;
}

}  // namespace array_split

std::string ArraySplitOutputName(const std::string& input, TSplitNameMode mode, const std::string& ext,
                                 std::string_view id3) {
    if (id3.size() != 3) throw std::invalid_argument("Non-3 lengthed string for filename");
    const std::filesystem::path in(input);
    if (mode == TSplitNameMode::ReplaceExtension) {
        std::filesystem::path out = in;
        out.replace_extension("." + std::string(id3));
        return out.string();
    }
    const std::string stem = in.stem().string();
    const std::string name = stem + std::string(id3) + "." + (ext.empty() ? std::string("csv") : ext);
    return in.has_parent_path() ? (in.parent_path() / name).string() : name;
}

std::string ArraySplitIOErrorText() {
    return array_split::SplitText("STR_IOError",
                                  "The Specified file could not be opened!\r\n"
                                  "The file may currently be open or being written to.");
}

TSplitInputCheck ArraySplitCheckInput(const std::string& input) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(input, ec)) return TSplitInputCheck::Missing;
    std::FILE* f = std::fopen(input.c_str(), "rb");
    if (!f) return TSplitInputCheck::CannotOpen;
    char head[4] = {};
    const std::size_t n = std::fread(head, 1, 4, f);
    std::fclose(f);
    if (n == 4 && head[1] == 'T' && head[2] == 'Q' && head[3] == 'A') return TSplitInputCheck::OneRecordType;
    return TSplitInputCheck::Ok;
}

std::vector<std::string> ArraySplitSimilarFiles(const std::string& input, TSplitNameMode mode, const std::string& ext) {
    namespace fs = std::filesystem;
    const fs::path pattern(ArraySplitOutputName(input, mode, ext, "???"));
    const std::string patternName = pattern.filename().string();
    const fs::path folder = pattern.has_parent_path() ? pattern.parent_path() : fs::path(".");
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string id3;
        const std::string name = it->path().filename().string();
        if (array_split::MatchesPattern(name, patternName, id3)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> entries;
    for (const std::string& name : names) {
        std::string id3;
        array_split::MatchesPattern(name, patternName, id3);
        const bool allowed = std::all_of(id3.begin(), id3.end(), [](char c) { return (c >= '0' && c <= '9') || c == '$'; });
        if (!allowed) continue;
        const bool bad = id3 == "$$$";
        const bool digits = std::all_of(id3.begin(), id3.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Array IDs run from 0 to 511: a file of a higher ID, or one whose
        // name mixes "$" and digits, is no output of a logger's file.
        if (bad || (digits && std::stoi(id3) <= 511))
            entries.push_back("!\t" + std::string(bad ? "Bad" : id3) + "\t" + name + "\t" +
                              GetTranslatedString("STR_OldArrays", "split", "Old arrays"));
        else
            entries.push_back("x\t\t" + name);
    }
    if (entries.empty()) return {"\t" + array_split::SplitText("STR_NoSimilarFiles", "There are no similar files")};
    std::vector<std::string> out;
    bool xHeading = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 && entries[i][0] == '!')
            out.push_back(array_split::SplitText("STR_MightBeOverwritten", "These files might be overwritten"));
        if (i > 0 && entries[i][0] == 'x' && !xHeading) {
            out.push_back(array_split::SplitText("STR_WillNotBeOverwritten", "These files will not be overwritten"));
            xHeading = true;
        }
        out.push_back(entries[i]);
    }
    return out;
}

// ---- the splitter ---------------------------------------------------------------------------

namespace array_split {

// Writes the outputs' full buffers on a thread of its own while the split
// scans on, in the order they are handed over (so each file's bytes stay in
// order). At most kSpareBuffers buffers wait to be written; the split waits
// for one to come back when all are in use.
class SplitWriter {
public:
    using Buffer = std::unique_ptr<char[]>;
    static constexpr int kSpareBuffers = 8;

    SplitWriter() {
        for (int i = 0; i < kSpareBuffers; ++i) FSpare.emplace_back(new char[kOutputBuffer]);
        FThread = std::thread([this] { Loop(); });
    }
    ~SplitWriter() {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    SplitWriter(const SplitWriter&) = delete;
    SplitWriter& operator=(const SplitWriter&) = delete;

    // Queues the first n bytes of buffer for file; returns an empty buffer.
    Buffer Hand(qel::platform::AtomicFile& file, Buffer buffer, std::size_t n) {
        std::unique_lock<std::mutex> lock(FMutex);
        FJobs.push_back({&file, std::move(buffer), n});
        FWake.notify_one();
        FBack.wait(lock, [this] { return !FSpare.empty(); });
        Buffer spare = std::move(FSpare.back());
        FSpare.pop_back();
        return spare;
    }
    // Waits until every buffer handed over is written.
    void Drain() {
        std::unique_lock<std::mutex> lock(FMutex);
        FBack.wait(lock, [this] { return FJobs.empty() && !FBusy; });
    }
    // A write failed (the file says why; it takes no more bytes).
    bool Failed() const { return FFailed.load(std::memory_order_relaxed); }

private:
    struct Job {
        qel::platform::AtomicFile* file;
        Buffer buffer;
        std::size_t n;
    };
    void Loop() {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
            if (FJobs.empty()) return;
            Job job = std::move(FJobs.front());
            FJobs.pop_front();
            FBusy = true;
            lock.unlock();
            const bool ok = job.file->write(std::string_view(job.buffer.get(), job.n));
            lock.lock();
            if (!ok) FFailed.store(true, std::memory_order_relaxed);
            FBusy = false;
            FSpare.push_back(std::move(job.buffer));
            FBack.notify_all();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;  // a job or the stop for the thread
    std::condition_variable FBack;  // a buffer back, or all written
    std::deque<Job> FJobs;
    std::vector<Buffer> FSpare;
    bool FBusy = false;
    bool FStop = false;
    std::atomic<bool> FFailed{false};
    std::thread FThread;
};

}  // namespace array_split

struct TArraySplitter::Output {
    std::string path;
    qel::platform::AtomicFile file;
    array_split::SplitWriter* writer = nullptr;
    // A fixed buffer filled by memcpy: the split appends a few short pieces
    // per line, so this path must stay cheap. A full one goes to the writer.
    std::unique_ptr<char[]> buffer{new char[array_split::kOutputBuffer]};
    std::size_t used = 0;
    std::int64_t lines = 0;
    bool open = false;

    bool Write(const char* p, std::size_t n) {
        if (n <= array_split::kOutputBuffer - used) [[likely]] {
            std::memcpy(buffer.get() + used, p, n);
            used += n;
            return true;
        }
        return WriteThrough(p, n);
    }
    bool WriteThrough(const char* p, std::size_t n) {
        while (n > 0) {
            if (used == array_split::kOutputBuffer && !Hand()) return false;
            const std::size_t take = std::min(n, array_split::kOutputBuffer - used);
            std::memcpy(buffer.get() + used, p, take);
            used += take;
            p += take;
            n -= take;
        }
        return true;
    }
    // Hands what the buffer holds to the writer; false once a write failed.
    bool Hand() {
        if (used > 0) buffer = writer->Hand(file, std::move(buffer), used);
        used = 0;
        return !writer->Failed();
    }
};

TArraySplitter::TArraySplitter(std::string input, TSplitNameMode mode, std::string ext)
    : FInput(std::move(input)), FMode(mode), FExt(std::move(ext)) {
    FOutputs.resize(array_split::kBadId + 1);
}

TArraySplitter::~TArraySplitter() { CloseAll(); }

inline TArraySplitter::Output* TArraySplitter::OutputOf(int id) {
    Output* const o = FOutputs[std::size_t(id)].get();
    return o && o->open ? o : OutputFor(id);
}

TArraySplitter::Output* TArraySplitter::OutputFor(int id) {
    auto& slot = FOutputs[std::size_t(id)];
    if (slot && slot->open) return slot.get();
    auto out = std::make_unique<Output>();
    out->writer = FWriter.get();
    out->path = ArraySplitOutputName(FInput, FMode, FExt, array_split::Id3(id));
    out->open = out->file.open(out->path);
    // Each output is made again from the input by another split; renaming
    // it into place when it closes keeps the old file whole until then.
    out->file.set_durable(false);
    if (!out->open) {
        if (id != array_split::kBadId) return OutputFor(array_split::kBadId);
        Fail(out->file.error());
        return nullptr;
    }
    slot = std::move(out);
    return slot.get();
}

bool TArraySplitter::Fail(const std::string& text) {
    if (FError.empty()) FError = text;
    return false;
}

bool TArraySplitter::CloseAll() {
    // What the buffers still hold goes to the writer, and all it was given
    // is written before any file is renamed into place.
    if (FWriter) {
        for (auto& o : FOutputs)
            if (o && o->open) o->Hand();
        FWriter->Drain();
    }
    bool ok = true;
    for (auto& o : FOutputs) {
        if (!o || !o->open) continue;
        o->open = false;
        if (!o->file.commit()) ok = Fail(o->file.error());
    }
    return ok;
}

std::vector<std::string> TArraySplitter::Entries() const {
    std::vector<std::string> out;
    for (int id = 0; id <= array_split::kBadId; ++id) {
        const auto& o = FOutputs[std::size_t(id)];
        if (!o) continue;
        if (out.empty()) out.push_back(array_split::SplitText("STR_NewOutputFiles", "New output files"));
        const std::string count = o->lines ? std::to_string(o->lines) : std::string();
        out.push_back("*\t" + (id == array_split::kBadId ? std::string("Bad") : array_split::Id3(id)) + "\t" +
                      std::filesystem::path(o->path).filename().string() + "\t" + count + " new arrays");
    }
    return out;
}

std::int64_t TArraySplitter::LinesOf(int id) const {
    if (id < 0 || id > array_split::kBadId || !FOutputs[std::size_t(id)]) return -1;
    return FOutputs[std::size_t(id)]->lines;
}

std::string TArraySplitter::FileOf(int id) const {
    if (id < 0 || id > array_split::kBadId || !FOutputs[std::size_t(id)]) return {};
    return FOutputs[std::size_t(id)]->path;
}

TSplitOutcome TArraySplitter::Run() {
    FError.clear();
    std::FILE* in = std::fopen(FInput.c_str(), "rb");
    if (!in) {
        Fail(array_split::Replace1(array_split::SplitText("STR_InputFileNoExist", "Input file ' %s ' does not exist"),
                                   FInput));
        return TSplitOutcome::Failed;
    }
    std::uint64_t size = 0;
    {
        std::error_code ec;
        size = std::filesystem::file_size(FInput, ec);
    }
    auto now = [this]() -> std::uint32_t {
        if (Clock) return Clock();
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
    std::uint32_t lastPump = now();
    bool first = true;
    enum class State { LineStart, Id, Copy } state = State::LineStart;
    std::string idText;
    bool idTooLong = false;
    Output* out = nullptr;
    int commaless = 0;
    std::int64_t written = 0;
    std::uint64_t position = 0;
    bool cancelled = false, failed = false;
    std::vector<char> block(kBlockSize);
    FWriter = std::make_unique<array_split::SplitWriter>();
    const std::string crlf = "\r\n";
    while (!failed && !cancelled) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got == 0) break;
        const char* p = block.data();
        const char* const end = p + got;
        while (p < end) {
            if (state == State::LineStart) {
                while (p < end && (*p == '\r' || *p == '\n')) ++p;
                if (p == end) break;
                if (OnPump) {
                    const std::uint32_t t = now();
                    if (first || t - lastPump >= kPumpIntervalMs) {
                        lastPump = t;
                        OnPump(size, position + std::uint64_t(p - block.data()));
                    }
                }
                first = false;
                if (Abort) {
                    cancelled = true;
                    break;
                }
                // A whole line in the block with a short ID before its first
                // comma goes out in one piece.
                {
                    const char* comma = nullptr;
                    const char* le = nullptr;
                    if (array_split::WholeLineWithId(p, end, kMaxIdText, comma, le)) {
                        out = OutputOf(array_split::ShortIdOf(p, std::size_t(comma - p)));
                        if (!out) {
                            failed = true;
                            break;
                        }
                        // A line already ending in CR LF is copied with it.
                        const bool crlfEnd = le[0] == '\r' && le + 1 < end && le[1] == '\n';
                        const bool ok = crlfEnd ? out->Write(p, std::size_t(le + 2 - p))
                                                : out->Write(p, std::size_t(le - p)) && out->Write(crlf.data(), 2);
                        if (!ok) {
                            Fail(array_split::SplitText("STR_ErrorWritingCopyingLine",
                                                        "Error writing to output file while copying line"));
                            failed = true;
                            break;
                        }
                        ++out->lines;
                        ++written;
                        p = crlfEnd ? le + 2 : le;
                        continue;
                    }
                }
                idText.clear();
                idTooLong = false;
                idText += *p++;
                state = State::Id;
                continue;
            }
            if (state == State::Id) {
                const char* idStart = p;
                while (p < end && *p != ',' && *p != '\r' && *p != '\n') ++p;
                // The text kept of a first field is bounded; a longer one is
                // no ID (the "$$$" file) and is written cut at the bound.
                const std::size_t n = std::size_t(p - idStart);
                const std::size_t room = kMaxIdText - std::min(idText.size(), kMaxIdText);
                idText.append(idStart, std::min(n, room));
                if (n > room) idTooLong = true;
                if (p == end) break;
                if (*p == ',') {
                    out = OutputOf(idTooLong ? array_split::kBadId : array_split::IdOf(idText));
                    if (!out || !out->Write(idText.data(), idText.size()) || !out->Write(",", 1)) {
                        if (out)
                            Fail(array_split::SplitText("STR_ErrorWritingArrayID",
                                                        "Error writing to output file while writing array ID"));
                        failed = true;
                        break;
                    }
                    ++p;
                    state = State::Copy;
                } else {
                    // A line without a comma is dropped.
                    if (++commaless >= kBadFormatLines && written == 0) {
                        Fail(array_split::Replace1(
                            array_split::SplitText("STR_InputFileBadFormat",
                                                   "Input file ' %s ' is not a comma separated data file."),
                            FInput));
                        failed = true;
                        break;
                    }
                    state = State::LineStart;
                }
                continue;
            }
            if (!out) {  // a line being copied always has its output
                Fail(array_split::SplitText("STR_EndUnknownArray", "End of line for unknown array"));
                failed = true;
                break;
            }
            const char* run = p;
            p = array_split::LineEnd(p, end);
            if (p > run && !out->Write(run, std::size_t(p - run))) {
                Fail(array_split::SplitText("STR_ErrorWritingCopyingLine",
                                            "Error writing to output file while copying line"));
                failed = true;
                break;
            }
            if (p == end) break;
            if (!out->Write(crlf.data(), 2)) {
                Fail(array_split::SplitText("STR_ErrorWritingEndLine", "Error writing to output file while ending line"));
                failed = true;
                break;
            }
            ++out->lines;
            ++written;
            state = State::LineStart;
        }
        position += got;
    }
    if (!failed && !cancelled && std::ferror(in)) {
        Fail(ArraySplitIOErrorText());
        failed = true;
    }
    std::fclose(in);
    if (!failed && !cancelled && state == State::Copy && out) ++out->lines;  // the last line had no line end
    if (OnPump) OnPump(size, size);
    const bool closed = CloseAll();
    FWriter.reset();
    if (failed || !closed) return TSplitOutcome::Failed;
    return cancelled ? TSplitOutcome::Cancelled : TSplitOutcome::Done;
}

}  // namespace quorvel
