// The program file summary's rows, free space and sort.
#include "quorvel/ui/SendSummary.h"

#include "quorvel/client/QelLocale.h"

#include <gtest/gtest.h>

#include <map>

TEST(SendSummary, RowsFreeSpaceAndTheCPUPass) {
    std::map<std::string, std::vector<std::string>> lists = {
        {"CRD", {"", "data.dat"}},
        {"CPU", {"prog.qpa", "", "empty.txt", "boot.qpa"}},
    };
    std::map<std::string, quorvel::TSummaryFile> attrs;
    attrs["CPU:prog.qpa"] = {true, true, false, true, 1536, "2026-12-16 10:00:00"};
    attrs["CPU:"] = {false, false, false, false, 12500, ""};
    attrs["CPU:empty.txt"] = {false, false, true, false, 0, "x"};
    attrs["CPU:boot.qpa"] = {false, true, false, false, 1000, "y"};
    attrs["CRD:"] = {false, false, false, false, 2000000, ""};
    attrs["CRD:data.dat"] = {true, false, false, false, 999, "z"};
    const auto files = [&](const std::string& d) { return lists[d]; };
    const auto attributes = [&](const std::string& d, const std::string& n) { return attrs[d + ":" + n]; };

    quorvel::TFormatSettings fs = quorvel::FormatSettings();
    const quorvel::TFormatSettings keep = fs;
    fs.DecimalSeparator = ".";
    quorvel::SetFormatSettings(fs);
    // A drive list without "CPU" still gets its pass; drives in sorted order.
    const auto s = quorvel::BuildSendSummary({"CRD"}, files, attributes);
    ASSERT_EQ(s.rows.size(), 4u);
    EXPECT_EQ(s.rows[0].caption, "CPU:prog.qpa");
    EXPECT_EQ(s.rows[0].runOptions, "Run Always (Stopped)");
    EXPECT_EQ(s.rows[0].size, "1.536 KB");
    EXPECT_EQ(s.rows[0].attributes, "RW");
    EXPECT_TRUE(s.rows[0].selected);
    EXPECT_EQ(s.rows[1].runOptions, " ");
    EXPECT_EQ(s.rows[1].size, "");
    EXPECT_EQ(s.rows[1].attributes, "R");
    EXPECT_EQ(s.rows[2].runOptions, "Run On Power-up");
    EXPECT_EQ(s.rows[2].size, "1 KB");
    EXPECT_EQ(s.rows[3].caption, "CRD:data.dat");
    EXPECT_EQ(s.rows[3].runOptions, "Run Now");
    EXPECT_EQ(s.freeBytes, "CPU Bytes Free: 12.5 KB  CRD Bytes Free: 2000 KB  ");

    // The user's decimal separator.
    fs.DecimalSeparator = ",";
    quorvel::SetFormatSettings(fs);
    EXPECT_EQ(quorvel::SummaryKilobytes(1536), "1,536");
    quorvel::SetFormatSettings(keep);
}

TEST(SendSummary, HeaderClicksSortAscendingThenFlip) {
    std::vector<quorvel::TSummaryRow> rows(3);
    rows[0].caption = "b";
    rows[0].runOptions = "Run Now";
    rows[1].caption = "A";
    rows[1].runOptions = " ";
    rows[2].caption = "c";
    rows[2].runOptions = "run always";
    const auto captions = [&] { return rows[0].caption + rows[1].caption + rows[2].caption; };
    quorvel::TSummarySort fresh;
    fresh.ColumnClick(1, rows);
    EXPECT_EQ(captions(), "Acb");
    fresh.ColumnClick(1, rows);
    EXPECT_EQ(captions(), "Acb");
    fresh.ColumnClick(1, rows);
    EXPECT_EQ(captions(), "bcA");
    quorvel::TSummarySort byName;
    byName.ColumnClick(0, rows);
    EXPECT_EQ(captions(), "Abc");
    byName.ColumnClick(0, rows);
    EXPECT_EQ(captions(), "cbA");
}
