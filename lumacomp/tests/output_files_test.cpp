// The compiler's files on disc: an output that cannot be written whole
// leaves the previous file, and no output may replace the source or another
// output.
#include "lumacomp/lumacomp.h"
#include "qel/platform/files_testing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* kProgram = "Public x\r\nBeginProg\r\n  Scan(1,Sec)\r\n    x = 1\r\n  NextScan\r\nEndProg\r\n";

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

struct OutputCase {
    const char* id;
    const char* what;
    const char* sourceName;
    std::function<std::vector<std::string>(const fs::path& dir)> args;
    std::size_t fileSizeLimit;   // 0: none
    const char* console;         // part of what the console shows
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.what; }

class OutputFiles : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputFiles, RefusedOrFailedOutputKeepsEveryPreviousFile) {
    const OutputCase& c = GetParam();
    fs::path dir = fs::temp_directory_path() / ("lumacomp-out-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    put(dir / c.sourceName, kProgram);
    if (std::string(c.sourceName) != "prog.bin") put(dir / "prog.bin", "previous image");
    put(dir / "res.txt", "previous results");

    std::vector<std::string> args = {"lumacomp-lx107"};
    for (const std::string& a : c.args(dir)) args.push_back(a);
    lumacomp::DiskFileSystem disk;
    std::ostringstream console;
    int rc;
    {
        std::unique_ptr<qel::platform::testing::FileSizeLimit> limit;
        if (c.fileSizeLimit) limit = std::make_unique<qel::platform::testing::FileSizeLimit>(c.fileSizeLimit);
        rc = lumacomp::runDriver(args, lumacomp::lx107Build(), disk, console);
    }
    EXPECT_EQ(rc, 1) << c.what;
    EXPECT_NE(console.str().find(c.console), std::string::npos) << c.what << ": " << console.str();
    EXPECT_EQ(console.str().find("Compiled OK."), std::string::npos) << c.what;
    EXPECT_EQ(slurp(dir / c.sourceName), kProgram) << c.what;
    if (std::string(c.sourceName) != "prog.bin") {
        EXPECT_EQ(slurp(dir / "prog.bin"), "previous image") << c.what;
    }
    for (auto& e : fs::recursive_directory_iterator(dir))
        EXPECT_NE(e.path().extension(), ".tmp") << c.what << ": " << e.path();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Lumacomp, OutputFiles,
    ::testing::Values(
        OutputCase{"ImageWriteFails", "image cannot be written", "prog.bas",
                   [](const fs::path& d) {
                       return std::vector<std::string>{(d / "prog.bas").string(), (d / "res.txt").string()};
                   },
                   512, "Unable to create binary image file: "},
        OutputCase{"SourceNamedLikeItsImage", "source is named like its image", "prog.bin",
                   [](const fs::path& d) {
                       return std::vector<std::string>{(d / "prog.bin").string(), (d / "res.txt").string()};
                   },
                   0, "The binary image file "},
        OutputCase{"ListingNamesSource", "listing names the source", "prog.bas",
                   [](const fs::path& d) {
                       return std::vector<std::string>{"-l", "./prog.bas", (d / "prog.bas").string(),
                                                       (d / "res.txt").string()};
                   },
                   0, "The list file "},
        OutputCase{
            "ResultsNameSource", "results file names the source", "prog.bas",
            [](const fs::path& d) {
                return std::vector<std::string>{(d / "prog.bas").string(), (d / "sub" / ".." / "prog.bas").string()};
            },
            0, "The results file "},
        OutputCase{
            "ListingNamesImage", "listing names the image", "prog.bas",
            [](const fs::path& d) {
                return std::vector<std::string>{"-l", "prog.bin", (d / "prog.bas").string(), (d / "res.txt").string()};
            },
            0, "is the binary image file"},
        OutputCase{"ListingAndTableDefinitionsOneFile", "listing and table definitions name one file", "prog.bas",
                   [](const fs::path& d) {
                       return std::vector<std::string>{
                           "-l", "x", "-z", "sub/../x", (d / "prog.bas").string(), (d / "res.txt").string()};
                   },
                   0, "The table definition file "},
        OutputCase{"ResultsNameImage", "results file names the image", "prog.bas",
                   [](const fs::path& d) {
                       return std::vector<std::string>{(d / "prog.bas").string(), (d / "prog.bin").string()};
                   },
                   0, "is the binary image file"},
        OutputCase{
            "ResultsNameListing", "results file names the listing", "prog.bas",
            [](const fs::path& d) {
                return std::vector<std::string>{"-l", "out.lst", (d / "prog.bas").string(), (d / "out.lst").string()};
            },
            0, "is the list file"},
        OutputCase{"ResultsNameFolder", "results path is a folder", "prog.bas",
                   [](const fs::path& d) {
                       return std::vector<std::string>{(d / "prog.bas").string(), (d / "sub").string()};
                   },
                   0, "Unable to open file "}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.id); });

// A folder given as the program is one that cannot be opened, not an empty
// program.
TEST(LumacompDriver, FolderAsProgramCannotBeOpened) {
    fs::path dir = fs::temp_directory_path() / ("lumacomp-dir-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "prog");
    lumacomp::DiskFileSystem disk;
    std::ostringstream console;
    const std::string source = (dir / "prog").string();
    const int rc = lumacomp::runDriver({"lumacomp-lx107", source, (dir / "res.txt").string()}, lumacomp::lx107Build(),
                                       disk, console);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(slurp(dir / "res.txt"), source + " -- Compile Failed!\r\n\nCould not open " + source + ".");
    fs::remove_all(dir);
}

}  // namespace
