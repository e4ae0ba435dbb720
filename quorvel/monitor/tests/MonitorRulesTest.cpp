// The Monitor tab's rules: per-logger settings, the default fill, poll
// retries counted per area, set-variable texts.
#include "quorvel/monitor/MonitorRules.h"

#include <gtest/gtest.h>

namespace {

using namespace quorvel;

TEST(MonitorRules, SettingsWithFewerAndMoreKeysThanCells) {
    TMemIniFile ini;
    ASSERT_TRUE(ini.SetText("[Monitor]\nDigits=3\nPollInterval=2000\nNumRows=2\nNumCols=2\n"
                            "[Tables]\nTable_0=Public@\nTable_1=Public@\nTable_2=Hourly#\n"
                            "[Fields]\nField_0=BattV@\nField_1=Temp(2)@\nField_2=Rain!\n"
                            "[DataWidths]\nCell_1=70\n"));
    TDataCells cells;
    TMonitorSettings s;
    LoadMonitorSettings(ini, cells, s);
    EXPECT_EQ(s.Digits, 3);
    EXPECT_EQ(s.PollInterval, 2000u);
    EXPECT_EQ(cells.CellCount(), 4);
    EXPECT_EQ(cells.GetDataCell(1)->Caption, "Temp(2)");
    EXPECT_EQ(cells.GetDataCell(2)->TableName, "Hourly");  // the last character goes, whatever it is
    EXPECT_EQ(cells.GetDataCell(2)->FieldName, "Rain");
    EXPECT_EQ(cells.GetDataCell(1)->DataWidth(), 70);
    EXPECT_EQ(cells.GetDataCell(3)->Caption, "");  // fewer keys than cells

    // More keys than cells: the rest is ignored.
    TMemIniFile more;
    ASSERT_TRUE(more.SetText("[Monitor]\nNumRows=1\nNumCols=1\n[Tables]\nTable_0=A@\nTable_1=B@\n"
                             "[Fields]\nField_0=X@\nField_1=Y@\n"));
    LoadMonitorSettings(more, cells, s);
    EXPECT_EQ(cells.CellCount(), 1);
    EXPECT_EQ(cells.GetDataCell(0)->FieldName, "X");

    TMemIniFile out;
    SaveMonitorSettings(out, cells, s);
    EXPECT_EQ(out.ReadString("Tables", "Table_0", ""), "A@");
    EXPECT_EQ(out.ReadString("Fields", "Field_0", ""), "X@");
    EXPECT_EQ(out.ReadString("Monitor", "PollInterval", ""), "2000");
}

TEST(MonitorRules, DefaultFillAndAssignment) {
    auto tb = DefaultMonitorFill(true, "Public", {"RecNum", "TimeStamp", "FileMark", "BattV"}, {});
    EXPECT_EQ(tb, (std::vector<TCellField>{{"Public", "RecNum"}, {"Public", "TimeStamp"}, {"Public", "BattV"}}));
    auto ma = DefaultMonitorFill(false, "Input_Locations", {}, {});
    ASSERT_EQ(ma.size(), 30u);
    EXPECT_EQ(ma[2].field, "InputLocation_1");
    auto labelled = DefaultMonitorFill(false, "Input_Locations", {}, {"Batt", "Temp"});
    EXPECT_EQ(labelled.back().field, "Temp");

    TDataCells cells;
    cells.SetRowsAndCols(2, 1);
    cells.GetDataCell(1)->SetSelection("Public", "TimeStamp");
    cells.GetDataCell(1)->SetDataValue(std::string("kept"));
    AssignMonitorFields(cells, 0, tb);  // more names than cells stop at the last
    EXPECT_EQ(cells.GetDataCell(0)->Caption, "RecNum");
    EXPECT_EQ(cells.GetDataCell(1)->ShownText(), "kept");  // same table and field keep the value
}

TEST(MonitorRules, PollRetriesCountOneAreaAndThenRetryEveryFailure) {
    TPollRetries r;
    // The first area to fail is the retry table: notices 1, 2, 3 of 3; the fourth stops with event 3.
    for (int i = 1; i <= 3; ++i) {
        TPollAnswer a = r.Result("Public_Clone", 6, false);
        EXPECT_TRUE(a.pollAgain);
        EXPECT_EQ(a.retryNotice, i);
        EXPECT_EQ(r.Table, "Public_Clone");
        // Another area failing meanwhile is polled again, uncounted and without a notice.
        TPollAnswer other = r.Result("Hourly_Clone", 7, false);
        EXPECT_TRUE(other.pollAgain);
        EXPECT_EQ(other.retryNotice, 0);
        EXPECT_EQ(r.Count(), i);
    }
    TPollAnswer last = r.Result("Public_Clone", 7, false);
    EXPECT_FALSE(last.pollAgain);
    EXPECT_TRUE(last.stopMonitoring);
    EXPECT_EQ(last.collectEvent, 3);
    EXPECT_EQ(r.Table, "");
    // Used up: the count stays at 3 and every later failure of any area is polled again
    // at once, without a notice and without a limit, until Reset.
    for (const char* area : {"Public_Clone", "Hourly_Clone", "Public_Clone", "Public_Clone", "Public_Clone"}) {
        TPollAnswer a = r.Result(area, 6, false);
        EXPECT_TRUE(a.pollAgain) << area;
        EXPECT_EQ(a.retryNotice, 0) << area;
        EXPECT_FALSE(a.stopMonitoring) << area;
    }
    EXPECT_EQ(r.Count(), 3);
    r.Reset();
    EXPECT_EQ(r.Count(), 0);
    // A success of another area leaves the count; one of the retry table sets it back to 0.
    r.Result("Status_Clone", 6, false);
    r.Result("Public_Clone", 1, false);
    EXPECT_EQ(r.Count(), 1);
    r.Result("status_clone", 8, false);
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(r.Table, "Status_Clone");
    struct Case {
        std::uint32_t code;
        bool updating;
        bool stop;
        std::int32_t event;
    } cases[] = {{0, false, true, 5}, {5, false, true, 5}, {12, false, true, 5}, {9, false, false, 4},
                 {9, true, false, 0},  {2, false, false, 0}, {11, false, false, 0}};
    for (auto& c : cases) {
        TPollAnswer a = r.Result("X", c.code, c.updating);
        EXPECT_EQ(a.stopMonitoring, c.stop) << c.code;
        EXPECT_EQ(a.collectEvent, c.event) << c.code;
    }
}

TEST(MonitorRules, SetValueTextsAndConfirmation) {
    EXPECT_EQ(SetValueOutcomeText(0), "Unable to set the value.\nError code: 0");
    EXPECT_EQ(SetValueOutcomeText(4), "Unable to set the value.\nThis field cannot be set.");
    EXPECT_EQ(SetValueOutcomeText(13), "Unable to set the value.\nError code: 13");
    for (std::uint32_t quiet : {1u, 9u, 10u, 11u, 12u}) EXPECT_EQ(SetValueOutcomeText(quiet), "") << quiet;
    EXPECT_TRUE(SetValueNeedsConfirmation("trellanADDRESS"));
    EXPECT_FALSE(SetValueNeedsConfirmation("Trellan"));
    EXPECT_TRUE(IsInLocsArea("moninlocs", "MonInLocs"));
}

}  // namespace
