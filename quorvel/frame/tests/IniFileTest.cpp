// The in-memory ini file reads what it wrote, survives odd files, saves
// through a temporary file; the fuzz corpora replay cleanly.
#include "quorvel/frame/QelIniFile.h"
#include "frame_fuzz.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace quorvel;

TEST(MemIniFile, ValuesRoundTripThroughTheFileWithoutLeavingTemporaries) {
    const fs::path dir = fs::temp_directory_path() / ("qel_ini_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "Quorvel.ini").string();
    {
        TMemIniFile ini(file);
        ini.WriteInteger("MainForm", "left", -12);
        ini.WriteString("MainForm", "Title", "Grüße = hi");
        ini.WriteBool("Options", "Hints", true);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TMemIniFile back(file);
    EXPECT_EQ(back.ReadInteger("mainform", "LEFT", 0), -12);
    EXPECT_EQ(back.ReadString("MainForm", "Title", ""), "Grüße = hi");
    EXPECT_TRUE(back.ReadBool("Options", "Hints", false));
    EXPECT_EQ(back.ReadInteger("MainForm", "missing", 7), 7);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A folder in the way of the file: saving fails and reports it.
    TMemIniFile blocked((dir / "sub").string());
    fs::create_directories(dir / "sub");
    blocked.WriteInteger("a", "b", 1);
    EXPECT_FALSE(blocked.UpdateFile());
    fs::remove_all(dir);
}

TEST(MemIniFile, OddLinesAreDroppedAndNumbersChecked) {
    TMemIniFile ini;
    ini.SetText("orphan=1\n[s]\nnum=12x\nhex=0x1F\nbig=99999999999\n[broken\n=empty\n");
    EXPECT_FALSE(ini.ValueExists("", "orphan"));
    EXPECT_EQ(ini.ReadInteger("s", "num", -1), -1);
    EXPECT_EQ(ini.ReadInteger("s", "hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("s", "big", -1), -1);
    EXPECT_EQ(ini.ReadString("s", "", "x"), "empty");
    EXPECT_FALSE(ini.SetText(std::string(TMemIniFile::kMaxFileSize + 1, 'a')));
    EXPECT_TRUE(ini.ReadSections().empty());
}

TEST(FuzzCorpora, ReplayCleanly) {
    const std::pair<const char*, int (*)(const std::uint8_t*, std::size_t)> corpora[] = {
        {"fuzz/corpus/ini", quorvel::fuzz::ini_file_one_input},
        {"fuzz/corpus/number", quorvel::fuzz::number_text_one_input},
    };
    for (const auto& [folder, entry] : corpora) {
        int replayed = 0;
        for (const auto& file : fs::directory_iterator(folder)) {
            std::ifstream in(file.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
        EXPECT_GT(replayed, 0) << folder;
    }
}
