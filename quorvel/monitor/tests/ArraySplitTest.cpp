// The array-split engine on files in a private temporary folder: outputs
// and counts, bad IDs, refused inputs, line ends, names, the clash list,
// cancel at a line start, and the replayed fuzz corpus.
#include "quorvel/monitor/ArraySplit.h"

#include "ArraySplitFuzz.h"

#include "qel/platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    // Every three-digit ID may be overwritten: a split writes 0 to 999.
    EXPECT_EQ(ArraySplitSimilarFiles(in, TSplitNameMode::ReplaceExtension, "csv"),
              (std::vector<std::string>{"These files might be overwritten", "!\tBad\tsite.$$$\tOld arrays",
                                        "!\t005\tsite.005\tOld arrays", "These files will not be overwritten",
                                        "x\t\tsite.1$2", "!\t600\tsite.600\tOld arrays"}));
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
