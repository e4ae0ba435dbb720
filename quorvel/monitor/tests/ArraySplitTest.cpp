// The array-split engine on files in a private temporary folder: outputs
// and counts, bad IDs, refused inputs, line ends, names, the clash list,
// cancel at a line start, the block-wise scanning against the line rules,
// and the replayed fuzz corpus.
#include "quorvel/monitor/ArraySplit.h"

#include "ArraySplitFuzz.h"
#include "NetmapRig.h"

#include "quorvel/netmap/StationTools.h"

#include "qel/platform/files.h"
#include "qel/platform/files_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace quorvel {
namespace {
namespace fs = std::filesystem;

class ArraySplit : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        dir = qel::platform::create_private_temporary_directory(fs::temp_directory_path().string(), "qel-split-", &err);
        ASSERT_FALSE(dir.empty()) << err;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary | std::ios::ate);
        std::string bytes(in ? std::size_t(in.tellg()) : 0, '\0');
        in.seekg(0);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        return bytes;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string dir;
};

TEST_F(ArraySplit, SplitsLinesByArrayId) {
    struct Case {
        std::string input;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        std::vector<std::string> entries;
    } cases[] = {
        {"101,1,2\n102,3\n101,4\n",
         {{"site101.csv", "101,1,2\r\n101,4\r\n"}, {"site102.csv", "102,3\r\n"}},
         {"New output files", "*\t101\tsite101.csv\t2 new arrays", "*\t102\tsite102.csv\t1 new arrays"}},
        // CR, LF, CR LF, empty lines, no final line end.
        {"7,a\r7,b\n\n\r\n7,c\r\n7,d", {{"site007.csv", "7,a\r\n7,b\r\n7,c\r\n7,d"}}, {}},
        // Not an integer, 1000 and more, below 0: the "$$$" file, listed as Bad.
        {"x1,a\n1000,b\n-1,c\n999,d\n-0,e\n",
         {{"site$$$.csv", "x1,a\r\n1000,b\r\n-1,c\r\n"}, {"site999.csv", "999,d\r\n"}, {"site000.csv", "-0,e\r\n"}},
         {"New output files", "*\t000\tsite000.csv\t1 new arrays", "*\t999\tsite999.csv\t1 new arrays",
          "*\tBad\tsite$$$.csv\t3 new arrays"}},
        // A comma at a line start is part of the ID; an ID without a comma is dropped.
        {",5,x\n12\n3,y\n44", {{"site$$$.csv", ",5,x\r\n"}, {"site003.csv", "3,y\r\n"}}, {}},
    };
    for (const Case& c : cases) {
        for (auto& n : Names()) {
            fs::remove(dir + "/" + n);
        }
        const std::string in = Write("site.dat", c.input);
        TArraySplitter split(in, TSplitNameMode::AddIdToFileName, "csv");
        ASSERT_EQ(split.Run(), TSplitOutcome::Done) << split.Error();
        std::vector<std::string> expectedNames{"site.dat"};
        for (auto& [name, bytes] : c.files) {
            EXPECT_EQ(Read(name), bytes) << c.input;
            expectedNames.push_back(name);
        }
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(Names(), expectedNames) << c.input;
        if (!c.entries.empty()) {
            EXPECT_EQ(split.Entries(), c.entries);
        }
    }
}

TEST_F(ArraySplit, RefusesInputsThatAreNotMixedArrays) {
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += "no comma here\n";
    const std::string bad = Write("bad.dat", lines);
    TArraySplitter split(bad, TSplitNameMode::AddIdToFileName, "csv");
    EXPECT_EQ(split.Run(), TSplitOutcome::Failed);
    EXPECT_EQ(split.Error(), "Input file ' " + bad + " ' is not a comma separated data file.");
    // After a first line with a comma, comma-less lines are only dropped.
    const std::string ok = Write("ok.dat", "1,a\n" + lines + "1,b\n");
    TArraySplitter later(ok, TSplitNameMode::AddIdToFileName, "prn");
    EXPECT_EQ(later.Run(), TSplitOutcome::Done);
    EXPECT_EQ(Read("ok001.prn"), "1,a\r\n1,b\r\n");

    EXPECT_EQ(ArraySplitCheckInput(Write("t.dat", "\"TQA5\",\"x\"\n")), TSplitInputCheck::OneRecordType);
    EXPECT_EQ(ArraySplitCheckInput(Write("u.dat", "TQA5,x\n")), TSplitInputCheck::Ok);
    EXPECT_EQ(ArraySplitCheckInput(Write("short.dat", "TQ")), TSplitInputCheck::Ok);
    EXPECT_EQ(ArraySplitCheckInput(dir + "/none.dat"), TSplitInputCheck::Missing);
    TArraySplitter missing(dir + "/none.dat", TSplitNameMode::AddIdToFileName, "csv");
    EXPECT_EQ(missing.Run(), TSplitOutcome::Failed);
    EXPECT_EQ(missing.Error(), "Input file ' " + dir + "/none.dat ' does not exist");
}

TEST(ArraySplitNames, OutputNames) {
    EXPECT_EQ(ArraySplitOutputName("/d/a.b.dat", TSplitNameMode::AddIdToFileName, "csv", "007"), "/d/a.b007.csv");
    EXPECT_EQ(ArraySplitOutputName("/d/site.dat", TSplitNameMode::ReplaceExtension, "csv", "101"), "/d/site.101");
    EXPECT_EQ(ArraySplitOutputName("/d/site.dat", TSplitNameMode::AddIdToFileName, "", "###"), "/d/site###.csv");
    EXPECT_EQ(ArraySplitOutputName("site.dat", TSplitNameMode::AddIdToFileName, "prn", "$$$"), "site$$$.prn");
    EXPECT_THROW(ArraySplitOutputName("site.dat", TSplitNameMode::AddIdToFileName, "csv", "1000"), std::invalid_argument);
}

TEST_F(ArraySplit, ListsTheFilesASplitMayReplace) {
    const std::string in = Write("site.dat", "1,a\n");
    EXPECT_EQ(ArraySplitSimilarFiles(in, TSplitNameMode::ReplaceExtension, "csv"),
              (std::vector<std::string>{"\tThere are no similar files"}));
    for (const char* n : {"site.005", "site.600", "site.$$$", "site.1$2", "site.abc", "site.0050", "other.005"})
        Write(n, "");
    // IDs 0 to 511 (and the bad-ID file) may be overwritten; 600 will not.
    Write("site.511", "");
    Write("site.512", "");
    EXPECT_EQ(
        ArraySplitSimilarFiles(in, TSplitNameMode::ReplaceExtension, "csv"),
        (std::vector<std::string>{"These files might be overwritten", "!\tBad\tsite.$$$\tOld arrays",
                                  "!\t005\tsite.005\tOld arrays", "These files will not be overwritten",
                                  "x\t\tsite.1$2", "!\t511\tsite.511\tOld arrays", "x\t\tsite.512", "x\t\tsite.600"}));
    Write("site042.csv", "");
    EXPECT_EQ(ArraySplitSimilarFiles(in, TSplitNameMode::AddIdToFileName, "csv"),
              (std::vector<std::string>{"These files might be overwritten", "!\t042\tsite042.csv\tOld arrays"}));
}

TEST_F(ArraySplit, CancelTakesEffectAtTheNextLineStartAndKeepsTheFiles) {
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += "5,line" + std::to_string(i) + "\n";
    const std::string in = Write("c.dat", lines);
    Write("c005.csv", "old contents\r\n");
    TArraySplitter split(in, TSplitNameMode::AddIdToFileName, "csv");
    std::uint32_t clock = 0;
    split.Clock = [&] { return clock += 50; };  // every line start pumps
    int pumps = 0;
    split.OnPump = [&](std::uint64_t size, std::uint64_t pos) {
        EXPECT_EQ(size, lines.size());
        EXPECT_LE(pos, size);
        if (++pumps == 4) split.Abort = true;
    };
    EXPECT_EQ(split.Run(), TSplitOutcome::Cancelled);
    EXPECT_EQ(Read("c005.csv"), "5,line0\r\n5,line1\r\n5,line2\r\n");
    EXPECT_EQ(split.LinesOf(5), 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"c.dat", "c005.csv"}));  // no temporary file left
}

TEST_F(ArraySplit, AFailedSplitLeavesOldFilesWhole) {
    // The "$$$" output cannot be put in place (a folder has its name): the
    // split fails, and every other file is complete under its own name.
    fs::create_directory(dir + "/f$$$.csv");
    const std::string in = Write("f.dat", "1,a\nbad,b\n1,c\n");
    Write("f001.csv", "old\r\n");
    TArraySplitter split(in, TSplitNameMode::AddIdToFileName, "csv");
    EXPECT_EQ(split.Run(), TSplitOutcome::Failed);
    EXPECT_NE(split.Error().find("f$$$.csv"), std::string::npos) << split.Error();
    EXPECT_EQ(Read("f001.csv"), "1,a\r\n1,c\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"f$$$.csv", "f.dat", "f001.csv"}));
}

TEST_F(ArraySplit, AWriteFailingMidwayFailsTheSplitAndKeepsTheOldFile) {
    // Output 005 outgrows the file-size limit while the scan goes on (its
    // full buffers are written beside the scan): the split fails, the old
    // 005 file stays whole and no temporary file is left.
    std::string lines = "1,a\n";
    while (lines.size() < (1u << 20)) lines += "5," + std::string(60, 'v') + "\r\n";
    lines += "1,b\n";
    const std::string in = Write("w.dat", lines);
    Write("w005.csv", "old\r\n");
    TArraySplitter split(in, TSplitNameMode::AddIdToFileName, "csv");
    {
        qel::platform::testing::FileSizeLimit limit(200u << 10);
        EXPECT_EQ(split.Run(), TSplitOutcome::Failed);
    }
    EXPECT_FALSE(split.Error().empty());
    EXPECT_EQ(Read("w005.csv"), "old\r\n");
    for (const std::string& n : Names()) EXPECT_EQ(fs::path(n).extension(), n == "w.dat" ? ".dat" : ".csv") << n;
}

// The split's rules spelled out line by line on the whole input: what each
// output file must hold, to compare with the engine's block-wise scanning.
struct SplitOracleResult {
    std::map<int, std::string> files;  // by ID, 1000 the "$$$" file
    std::map<int, std::int64_t> lines;
    bool failed = false;
};

int SplitOracleId(const std::string& field) {
    if (field.size() > TArraySplitter::kMaxIdText) return 1000;
    std::size_t i = 0;
    bool negative = false;
    if (field[0] == '+' || field[0] == '-') negative = field[i++] == '-';
    if (i == field.size()) return 1000;
    long long v = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return 1000;
        v = std::min(v * 10 + (field[i] - '0'), 1000000LL);
    }
    return (negative && v != 0) || v >= 1000 ? 1000 : int(v);
}

SplitOracleResult SplitOracle(const std::string& in) {
    SplitOracleResult r;
    int commaless = 0;
    std::int64_t written = 0;
    std::size_t p = 0;
    while (p < in.size()) {
        if (in[p] == '\r' || in[p] == '\n') {
            ++p;
            continue;
        }
        const std::size_t le = std::min(in.find_first_of("\r\n", p), in.size());
        const std::string line = in.substr(p, le - p);
        const bool ended = le < in.size();
        p = le;
        // The first character always belongs to the ID field.
        const std::size_t comma = line.find(',', 1);
        if (comma == std::string::npos) {
            if (ended && ++commaless >= TArraySplitter::kBadFormatLines && written == 0) {
                r.failed = true;
                return r;
            }
            continue;
        }
        const std::string field = line.substr(0, comma);
        const int id = SplitOracleId(field);
        r.files[id] += field.substr(0, TArraySplitter::kMaxIdText) + line.substr(comma) + (ended ? "\r\n" : "");
        ++r.lines[id];
        if (ended) ++written;
    }
    return r;
}

TEST_F(ArraySplit, BlockWiseScanningWritesWhatTheLineRulesSay) {
    std::vector<std::string> inputs;
    for (const auto& entry : fs::directory_iterator(QEL_ARRAY_SPLIT_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Lines of every kind placed so that the end of the first block falls at
    // each of their bytes in turn (a CR LF cut between blocks, a field or a
    // comma at the cut, an ID longer than the bound across it).
    const std::string longField(TArraySplitter::kMaxIdText + 3, '9');
    const std::string tails[] = {"123,ab,cd\r\n7,x", "12345,ab\r\n", "-7,a\rb\n\n", ",x,y\n",
                                 "nocomma\r\n8,z\r", "+5,q\r\r\n", longField + ",long\r\n1,a"};
    for (const std::string& tail : tails) {
        std::vector<std::size_t> cuts;
        for (std::size_t cut = 0; cut <= std::min<std::size_t>(tail.size(), 12); ++cut) cuts.push_back(cut);
        if (tail.size() > TArraySplitter::kMaxIdText)
            for (std::size_t cut = TArraySplitter::kMaxIdText - 1; cut <= TArraySplitter::kMaxIdText + 2; ++cut)
                cuts.push_back(cut);
        for (std::size_t cut : cuts) {
            std::string in = "1,first\r\n";
            const std::size_t fill = TArraySplitter::kBlockSize - cut - in.size() - 4;
            in += "42," + std::string(fill - 3, 'f') + "\r\n";
            in += "\r\n" + tail;  // the block ends after cut bytes of the tail
            inputs.push_back(std::move(in));
        }
    }
    // Random short lines over more than two blocks.
    std::string mixed;
    unsigned seed = 7;
    const char* const ends[] = {"\r\n", "\n", "\r", "\r\n\r\n", ""};
    const char* const ids[] = {"5", "17", "999", "1000", "0007", "-0", "-3", "x", "", "+12"};
    while (mixed.size() < 2 * TArraySplitter::kBlockSize + 5000) {
        seed = seed * 1103515245u + 12345u;
        mixed += ids[(seed >> 8) % 10];
        if ((seed >> 12) % 8 != 0) mixed += ",";
        mixed += std::string((seed >> 16) % 60, char('a' + (seed >> 4) % 26));
        mixed += ends[(seed >> 20) % 5];
    }
    inputs.push_back(std::move(mixed));

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (auto& n : Names()) fs::remove(dir + "/" + n);
        const std::string in = Write("in.dat", inputs[i]);
        TArraySplitter split(in, TSplitNameMode::ReplaceExtension, "csv");
        const TSplitOutcome outcome = split.Run();
        const SplitOracleResult want = SplitOracle(inputs[i]);
        ASSERT_EQ(outcome, want.failed ? TSplitOutcome::Failed : TSplitOutcome::Done) << "input " << i;
        if (want.failed) continue;
        std::vector<std::string> names{"in.dat"};
        for (const auto& [id, bytes] : want.files) {
            const std::string id3 = id == 1000 ? "$$$" : (id < 10 ? "00" : id < 100 ? "0" : "") + std::to_string(id);
            names.push_back("in." + id3);
            EXPECT_EQ(Read("in." + id3), bytes) << "input " << i << ", ID " << id3;
            EXPECT_EQ(split.LinesOf(id), want.lines.at(id)) << "input " << i << ", ID " << id3;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(), names) << "input " << i;
    }
}

// A file the server collected from a mixed-array logger (both final-storage
// areas appended to one file) splits into one file per array id, each
// holding that id's arrays.
TEST(ArraySplitCollected, SplitsAServerCollectedFileByItsArrayIds) {
    netmaptest::Rig rig;
    TStationTools tools;
    tools.SetServerConnection(&rig.conn);
    std::vector<std::int32_t> polled;
    tools.OnStationPolled = [&](void*, const std::string&, std::int32_t code) { polled.push_back(code); };
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return tools.GetStationId("Riverside") != 0; }));
    auto u32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                                         std::uint8_t(v)};
    };
    auto text = [&](const std::string& t) {
        auto out = u32(std::uint32_t(t.size()));
        out.insert(out.end(), t.begin(), t.end());
        return out;
    };
    for (const char* area : {"final_storage_1", "final_storage_2"}) {
        ASSERT_TRUE(rig.stand().set_area_setting("Riverside", area, 2, {0xFF})) << area;      // scheduled
        ASSERT_TRUE(rig.stand().set_area_setting("Riverside", area, 16, u32(2))) << area;     // append
        ASSERT_TRUE(rig.stand().set_area_setting("Riverside", area, 17, text("%a/mixed.dat"))) << area;
    }
    rig.stand().advance_clock(2 * 3600 * 1000);  // minute arrays and hourly ones
    ASSERT_TRUE(tools.PollStation("Riverside", false));
    ASSERT_TRUE(rig.Until([&] { return !polled.empty(); }));
    EXPECT_EQ(polled, std::vector<std::int32_t>{1});

    const std::string file = (rig.work / "mixed.dat").string();
    std::map<std::string, std::int64_t> arrays;  // by the first field
    {
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) ++arrays[line.substr(0, line.find(','))];
    }
    ASSERT_EQ(arrays.size(), 2u) << "two array ids, one per area";
    ASSERT_EQ(ArraySplitCheckInput(file), TSplitInputCheck::Ok);
    TArraySplitter split(file, TSplitNameMode::AddIdToFileName, "csv");
    ASSERT_EQ(split.Run(), TSplitOutcome::Done) << split.Error();
    for (const auto& [id, count] : arrays) EXPECT_EQ(split.LinesOf(std::stoi(id)), count) << id;
    EXPECT_EQ(split.Entries().size(), 1u + arrays.size()) << "the heading and one output per id";
}

TEST(ArraySplitFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(QEL_ARRAY_SPLIT_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::array_split_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace quorvel
