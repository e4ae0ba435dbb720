// The send dialog's tables, destinations, routes and file compression.
#include "quorvel/ui/ProgramSend.h"
#include "quorvel/frame/QelIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using quorvel::TOvsDevType;

TOvsDevType PsType(int t) { return static_cast<TOvsDevType>(t); }

}  // namespace

TEST(ProgramSendTables, ExtensionsGiveFileAndExtraTypes) {
    const std::tuple<const char*, int, int, bool> cases[] = {
        {".qpa", 44, 0, false}, {".QPD", 8, 0, false},  {".qzd", 8, 0, true},   {".qpg", 53, 7, false},
        {".qzg", 53, 7, true},  {".qph", 53, 0, false}, {".qpc", 52, 0, false}, {".qpb", 43, 0, false},
        {".qpf", 54, 0, false}, {".qpe", 63, 0, false}, {".dld", 4, 0, false},  {".qpmnv", 66, 0, false},
        {".qpaw", 67, 0, false}, {".txt", 0, 0, false}, {"", 0, 0, false},
    };
    for (const auto& [ext, file, extra, wiring] : cases) {
        const auto t = quorvel::SendFileTypeFor(ext);
        EXPECT_EQ(static_cast<int>(t.fileType), file) << ext;
        EXPECT_EQ(static_cast<int>(t.extraType), extra) << ext;
        EXPECT_EQ(quorvel::IsWiringFile(ext), wiring) << ext;
    }
    EXPECT_EQ(quorvel::SendFileExtension("/a/b/prog.QPB"), ".QPB");
}

TEST(ProgramSendTables, DestinationsFollowTheFileType) {
    const std::vector<std::pair<std::string, TOvsDevType>> map = {
        {"A", PsType(53)}, {"B", PsType(7)}, {"C", PsType(44)}, {"D", PsType(43)}};
    EXPECT_EQ(quorvel::SendDestinations(quorvel::SendFileTypeFor(".dld"), map),
              (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(quorvel::SendDestinations(quorvel::SendFileTypeFor(".qpg"), map), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(quorvel::SendDestinations(quorvel::SendFileTypeFor(".qpa"), map), (std::vector<std::string>{"C"}));
    EXPECT_TRUE(quorvel::SendDestinations(quorvel::SendFileTypeFor(".xyz"), map).empty());
}

TEST(ProgramSendTables, RunOptionsRadioTextsAndRoutes) {
    // Run Now, erase, power-up -> action.
    EXPECT_EQ(quorvel::RunOptionsAction(true, false, true), 1);
    EXPECT_EQ(quorvel::RunOptionsAction(true, false, false), 10);
    EXPECT_EQ(quorvel::RunOptionsAction(true, true, true), 13);
    EXPECT_EQ(quorvel::RunOptionsAction(true, true, false), 14);
    EXPECT_EQ(quorvel::RunOptionsAction(false, true, true), 2);
    EXPECT_EQ(quorvel::RunOptionsAction(false, false, false), -1);
    for (int t : {7, 8, 53}) EXPECT_TRUE(quorvel::ErasesCardItself(PsType(t)));
    EXPECT_FALSE(quorvel::ErasesCardItself(PsType(44)));

    std::string keep = "k", erase = "e";
    EXPECT_TRUE(quorvel::SendRadioTexts(PsType(8), &keep, &erase));
    EXPECT_EQ(keep, "Do not erase the card data files");
    EXPECT_EQ(erase, "Erase all card data files");
    EXPECT_TRUE(quorvel::SendRadioTexts(PsType(67), &keep, &erase));
    EXPECT_EQ(keep, "Preserve data if no table changed");
    EXPECT_EQ(erase, "Delete associated data tables");
    keep = "k";
    EXPECT_FALSE(quorvel::SendRadioTexts(PsType(43), &keep, &erase));
    EXPECT_EQ(keep, "k");

    // The LX105 family always takes the program-send route.
    EXPECT_FALSE(quorvel::UsesFileControlRoute(true, PsType(43)));
    EXPECT_TRUE(quorvel::UsesFileControlRoute(true, PsType(44)));
    EXPECT_FALSE(quorvel::UsesFileControlRoute(false, PsType(44)));
}

TEST(ProgramSendCompress, StripsIndentCommentsAndEmptyLines) {
    const std::vector<std::string> in = {
        "\t  x = 1   ' set x",
        "PRINT \"it's here\" ' said",
        "   ' only a comment",
        " \t ",
        "",
        "y=2\t",
    };
    const auto out = quorvel::CompressProgramLines(in);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"x = 1", "PRINT \"it's here\"", "y=2"}));
    EXPECT_EQ(out.before, 18u + 24u + 19u + 3u + 0u + 4u + 2u * 5u);
    EXPECT_EQ(out.after, 5u + 17u + 3u + 2u * 2u);

    struct Case {
        std::size_t before, after;
        const char* percent;
    };
    // Halves round to even: 0.5 -> 0, 1.5 -> 2.
    const Case cases[] = {{1000, 750, "25"}, {3, 1, "66.67"}, {0, 0, "0"}, {8, 8, "0"}, {20000, 1, "100"},
                          {20000, 3, "99.98"}};
    for (const Case& c : cases) EXPECT_EQ(quorvel::CompressionPercent(c.before, c.after), c.percent) << c.before;
    EXPECT_EQ(quorvel::CompressionSummary("/w/p_str.qpa", 1000, 750),
              "Compressed File:  /w/p_str.qpa\r\n\r\nFile size before compressing: 1000\r\n\r\n"
              "File size after compressing: 750\r\n\r\nSize reduced by: 25 percent.");
}

TEST(ProgramSendCompress, WritesTheStrCopyBesideTheFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qsend-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "prog.qpa", std::ios::binary) << "BeginProg\r\n  Scan ' every second\r\n\r\nEndProg";
    std::ofstream(dir / "empty.qpa", std::ios::binary).flush();
    std::string name, error;
    quorvel::TCompressedProgram result;
    ASSERT_TRUE(quorvel::CompressProgramFile((dir / "prog.qpa").string(), &name, &result, &error)) << error;
    EXPECT_EQ(name, (dir / "prog_str.qpa").string());
    std::ifstream in(name, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "BeginProg\r\nScan\r\nEndProg\r\n");
    // An empty file compresses to nothing and reports 0 percent.
    ASSERT_TRUE(quorvel::CompressProgramFile((dir / "empty.qpa").string(), &name, &result, &error));
    EXPECT_EQ(quorvel::CompressionPercent(result.before, result.after), "0");
    EXPECT_FALSE(quorvel::CompressProgramFile((dir / "none.qpa").string(), &name, &result, &error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(dir);
}

TEST(ProgramSendOptions, ReadWithDefaultsAndWrittenBackAtOnce) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("qsendopts-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(file) << "[DownloadOptions]\nCompress=1\nTargetStation=Cr1000\n";
    quorvel::TMemIniFile ini(file.string());
    quorvel::TDownloadOptions o;
    o.EraseData = true;
    quorvel::LoadDownloadOptions(ini, o);
    EXPECT_TRUE(o.Compress);
    EXPECT_TRUE(o.EraseData);   // absent: the dialog's own value stays
    EXPECT_TRUE(o.RunNow);
    EXPECT_EQ(o.TargetStation, "Cr1000");
    o.RunOnStart = true;
    o.TargetStation = "Cr10x";
    ASSERT_TRUE(quorvel::SaveDownloadOptions(ini, o));
    quorvel::TMemIniFile back(file.string());
    quorvel::TDownloadOptions r;
    quorvel::LoadDownloadOptions(back, r);
    EXPECT_TRUE(r.RunOnStart);
    EXPECT_TRUE(r.EraseData);
    EXPECT_EQ(r.TargetStation, "Cr10x");
    fs::remove(file);
}
