#include "ArraySplitFuzz.h"

#include "quorvel/monitor/ArraySplit.h"

#include "qel/platform/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quorvel::fuzz {

namespace {

std::size_t SplitFuzzCountLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t lines = 0;
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i] == '\r' && all[i + 1] == '\n') ++lines;
    if (!all.empty() && (all.size() < 2 || all.compare(all.size() - 2, 2, "\r\n") != 0)) ++lines;
    return lines;
}

}  // namespace

int array_split_one_input(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    std::string err;
    const std::string dir = qel::platform::create_private_temporary_directory(
        fs::temp_directory_path().string(), "qel-split-fuzz-", &err);
    if (dir.empty()) std::abort();
    const std::string input = dir + "/in.dat";
    {
        std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    for (TSplitNameMode mode : {TSplitNameMode::AddIdToFileName, TSplitNameMode::ReplaceExtension}) {
        TArraySplitter split(input, mode, "csv");
        const TSplitOutcome outcome = split.Run();
        if (outcome == TSplitOutcome::Cancelled) std::abort();
        for (int id = 0; id <= 1000; ++id) {
            const std::int64_t lines = split.LinesOf(id);
            if (lines < 0) continue;
            if (outcome == TSplitOutcome::Done && std::int64_t(SplitFuzzCountLines(split.FileOf(id))) != lines)
                std::abort();
        }
        ArraySplitSimilarFiles(input, mode, "csv");
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".tmp") std::abort();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

}  // namespace quorvel::fuzz
