// The "Status Table" page's list: fields hidden through the ini section,
// the stored keys, values on one line, the sort and the saved list.
#include "quorvel/monitor/StatusTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quorvel::TStatusTableIni;
using quorvel::TStatusTableModel;

// Section "Status" of a logger's ini object as a plain map.
struct StatusIniMap {
    std::map<std::string, std::string> keys;
    TStatusTableIni Ini() {
        TStatusTableIni ini;
        ini.Read = [this](const std::string& k, const std::string& def) {
            auto it = keys.find(k);
            return it == keys.end() ? def : it->second;
        };
        ini.Write = [this](const std::string& k, const std::string& v) { keys[k] = v; };
        ini.Delete = [this](const std::string& k) { keys.erase(k); };
        ini.Keys = [this] {
            std::vector<std::string> out;
            for (auto& [k, v] : keys) out.push_back(k);
            return out;
        };
        return ini;
    }
};

std::vector<std::string> RowNames(const TStatusTableModel& m) {
    std::vector<std::string> out;
    for (auto& r : m.Rows()) out.push_back(r.name);
    return out;
}

}  // namespace

TEST(StatusTableList, HiddenFieldsFromTheIniSection) {
    struct Case {
        std::map<std::string, std::string> keys;
        bool withIni;
        std::vector<std::string> rows;
    } cases[] = {
        {{}, true, {"RecNum", "TimeStamp", "Battery", "OSVersion"}},  // first use: all but FileMark
        {{{"NumFields", "2"}, {"Field_0", "Gone"}}, true, {"RecNum", "Battery", "OSVersion"}},  // Field_1 missing
        {{{"NumFields", "1"}, {"Field_0", "Battery"}}, true, {"RecNum", "TimeStamp", "OSVersion"}},
        {{{"NumFields", "-7"}}, true, {"RecNum", "TimeStamp", "Battery", "OSVersion"}},
        // Names kept beyond today's field count (the table shrank) still hide theirs.
        {{{"NumFields", "6"}, {"Field_0", "Gone0"}, {"Field_1", "Gone1"}, {"Field_2", "Gone2"}, {"Field_3", "Gone3"},
          {"Field_4", "OSVersion"}, {"Field_5", "Battery"}},
         true,
         {"RecNum", "TimeStamp"}},
        // A huge count reads no further than the section can hold (missing keys hide by position).
        {{{"NumFields", "2000000000"}, {"Field_0", "Gone"}}, true, {"RecNum"}},
        {{}, false, {}},
    };
    for (auto& c : cases) {
        TStatusTableModel m;
        m.SetStatusFields("RecNum\nTimeStamp\nBattery\nFileMark\nOSVersion\n");
        StatusIniMap map{c.keys};
        TStatusTableIni ini = map.Ini();
        std::int32_t w0 = 0, w1 = 0;
        m.ArrangeRows(c.withIni ? &ini : nullptr, w0, w1);
        EXPECT_EQ(RowNames(m), c.rows);
        if (c.withIni) {
            EXPECT_EQ(std::make_pair(w0, w1), std::make_pair(175, 450));
        }
    }
}

TEST(StatusTableList, PrintedPagesAndTheSaveDialogsDefaultExtension) {
    std::vector<std::string> lines;
    for (int i = 0; i < 120; ++i) lines.push_back("Field" + std::to_string(i) + ": " + std::to_string(i));
    const auto pages = quorvel::StatusPages(lines, 50);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), 50u);
    EXPECT_EQ(pages[1].front(), "Field50: 50");
    EXPECT_EQ(pages[2].size(), 20u);
    EXPECT_EQ(quorvel::StatusPages({}, 50).size(), 1u);  // an empty list still prints its page
    EXPECT_EQ(quorvel::StatusPages(lines, 0).size(), 120u);
    const struct {
        const char* chosen;
        bool csv;
        const char* saved;
    } names[] = {
        {"/tmp/status", false, "/tmp/status.txt"},
        {"/tmp/status", true, "/tmp/status.csv"},
        {"/tmp/status.log", false, "/tmp/status.log"},
        {"/tmp/v1.2/status", false, "/tmp/v1.2/status.txt"},
        {"", false, ""},
    };
    for (auto& n : names) EXPECT_EQ(quorvel::StatusSaveFileName(n.chosen, n.csv), n.saved) << n.chosen;
}

TEST(StatusTableList, StoringReplacesOnlyItsOwnKeys) {
    TStatusTableModel m;
    m.SetStatusFields("RecNum\nTimeStamp\nBattery\nOSVersion\n");
    m.SetRows({"Battery", "RecNum"});
    StatusIniMap map{{{"SummaryFilename", "/tmp/s.rtf"}, {"Width", "700"}, {"Field_7", "Old"}, {"NumFields", "9"}}};
    TStatusTableIni ini = map.Ini();
    m.StoreSettings(ini, 180, 460);
    EXPECT_EQ(map.keys, (std::map<std::string, std::string>{{"ColWidth_0", "180"},
                                                            {"ColWidth_1", "460"},
                                                            {"Field_0", "TimeStamp"},
                                                            {"Field_1", "OSVersion"},
                                                            {"NumFields", "2"},
                                                            {"SummaryFilename", "/tmp/s.rtf"},
                                                            {"Width", "700"}}));
}

TEST(StatusTableList, ValuesOnOneLineSortingCyclesAndSavedListsQuoteCommas) {
    TStatusTableModel m;
    m.SetStatusFields("RecNum\nTimeStamp\nb_Field\nA_Field\nC,Field\n");
    m.SetRows({"RecNum", "TimeStamp", "b_Field", "A_Field", "C,Field"});
    EXPECT_EQ(m.ShowValue("a_field", std::string("two\r\nlines\0hidden", 17)), 3);
    EXPECT_EQ(m.Rows()[3].value, "two  lines");
    EXPECT_EQ(m.ShowValue("Nothing", "x"), -1);
    m.ShowValue("C,Field", "say \"hi\"");
    m.ColumnClick(0);
    EXPECT_EQ(RowNames(m), (std::vector<std::string>{"a_field", "b_Field", "C,Field", "RecNum", "TimeStamp"}));
    m.ColumnClick(0);
    EXPECT_EQ(RowNames(m).front(), "TimeStamp");
    m.ColumnClick(0);  // the third click: the configured order
    EXPECT_EQ(RowNames(m), (std::vector<std::string>{"RecNum", "TimeStamp", "b_Field", "A_Field", "C,Field"}));
    // A new view counts clicks afresh but keeps the direction: one ascending
    // click, then after the reset the same header turns it descending.
    m.ColumnClick(0);
    m.ResetSortCount();
    m.ColumnClick(0);
    EXPECT_EQ(RowNames(m).front(), "TimeStamp");
    m.ColumnClick(0);
    m.ColumnClick(0);  // the third click since the reset
    EXPECT_EQ(RowNames(m).front(), "RecNum");
    EXPECT_EQ(m.Rows()[3].value, "two  lines");
    EXPECT_EQ(m.OutputLines("1/2/2026 3:04:05 PM", true),
              (std::vector<std::string>{"Status Summary", "1/2/2026 3:04:05 PM", " ", "RecNum,", "TimeStamp,",
                                        "b_Field,", "A_Field,two  lines", "\"C,Field\",\"say \"\"hi\"\"\""}));
    EXPECT_EQ(m.OutputLines("t", false).back(), "C,Field: say \"hi\"");
    const auto file = fs::temp_directory_path() / ("qel_status_table_" + std::to_string(::getpid()) + ".csv");
    std::string error;
    ASSERT_TRUE(m.Save(file.string(), "t", true, &error)) << error;
    std::ifstream in(file);
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_EQ(body.str(), "Status Summary\r\nt\r\n \r\nRecNum,\r\nTimeStamp,\r\nb_Field,\r\nA_Field,two  lines\r\n"
                          "\"C,Field\",\"say \"\"hi\"\"\"\r\n");
    fs::remove(file);
    EXPECT_FALSE(m.Save("/nonexistent-dir/x.csv", "t", true, &error));
    EXPECT_EQ(quorvel::StatusTableSetFailedText(8),
              "Failed to set the Status table value. Permission was denied by the station.");
    EXPECT_EQ(quorvel::StatusTableSetFailedText(13), "Failed to set the Status table value. ");
}
