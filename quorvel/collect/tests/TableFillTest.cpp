// The table list of the table fill view and the fill info window.
#include "quorvel/collect/TableFill.h"

#include "quorvel/client/QelLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

using namespace quorvel;
using Kind = TTableFillModel::TKind;

class TableFill : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatSettings();
        TFormatSettings pinned;  // "," thousands, "." decimals
        SetFormatSettings(pinned);
    }
    void TearDown() override { SetFormatSettings(saved); }

    // The last record of a table-information table.
    TTableFillModel::TValueLookup Lookup() {
        return [this](const std::string& element) -> TQelVariant {
            auto it = values.find(element);
            return it == values.end() ? TQelVariant{} : it->second;
        };
    }
    std::vector<std::string> Names(const TTableFillModel& m) {
        std::vector<std::string> out;
        for (auto& r : m.Rows()) out.push_back(r.info.tableName);
        return out;
    }

    TFormatSettings saved;
    std::map<std::string, TQelVariant> values;
};

TEST_F(TableFill, FillTimesAreFormattedInDaysHoursMinutesAndSeconds) {
    const std::int64_t minute = 60'000'000'000;
    struct Case {
        double days;
        const char* text;
    } cases[] = {
        {FillDays(10000, minute), "6 days 22 hours 40 mins 0.000 secs"},
        {2.5, "2 days 12 hours 0 mins 0.000 secs"},
        {1.0 / 86400000.0 * 1500, "0 days 0 hours 0 mins 1.500 secs"},
        // Four thousand million records a day apart: the product is far beyond 64 bits.
        {FillDays(4'000'000'000u, 86400 * 1'000'000'000LL), "4000000000 days 0 hours 0 mins 0.000 secs"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (auto& c : cases) EXPECT_EQ(FormatFillTime(c.days), c.text) << c.days;
    EXPECT_EQ(FillDays(1000, -1), 0);  // no interval reported (all bits set)
}

TEST_F(TableFill, PerTableRowsShowCountsFillTimesAndBars) {
    TTableFillModel m(Kind::TableFillView);
    m.AddTableInfo("Minute", 10000, 60'000'000'000);
    m.AddTableInfo("Event", 500, -1);
    m.AddTableInfo("Empty", 0, 1'000'000'000);
    ASSERT_EQ(m.Rows().size(), 3u);
    EXPECT_EQ(m.Rows()[0].records, "10,000");
    EXPECT_EQ(m.Rows()[0].fill, "6 days 22 hours 40 mins 0.000 secs");
    EXPECT_TRUE(m.Rows()[0].bar);
    EXPECT_EQ(m.Rows()[1].fill, "N/A");
    EXPECT_FALSE(m.Rows()[1].bar);
    EXPECT_EQ(m.Rows()[2].records, "Unknown");
    EXPECT_NEAR(m.AxisMax(), 1.1 * 10000.0 / 1440.0, 1e-9);

    TTableFillModel none(Kind::FillInfo);
    none.AddTableInfo("Event", 500, -1);
    EXPECT_EQ(none.AxisMax(), 0);
}

TEST_F(TableFill, TableInformationWithCardCopies) {
    // Two tables; "Hourly" has a card copy, "Public" has none (card count 0),
    // and "Public"'s fill time is not a number.
    values = {{"DataTableName(1)", std::string("Public")},  {"DataTableName(2)", std::string("Hourly")},
              {"DataRecordSize(1,1)", std::uint32_t(1000)}, {"DataRecordSize(1,2)", std::uint32_t(0)},
              {"DataRecordSize(2,1)", std::uint32_t(8760)}, {"DataRecordSize(2,2)", std::uint32_t(20000)},
              {"DataFillDays(1,1)", std::numeric_limits<double>::quiet_NaN()},
              {"DataFillDays(2,1)", 365.0},                 {"DataFillDays(2,2)", 2.5}};
    const std::vector<std::string> fields = {"DataTableName(1)", "DataTableName(2)", "DataRecordSize(1,1)"};
    TTableFillModel view(Kind::TableFillView), info(Kind::FillInfo);
    view.ShowStatusInfo(44, fields, false, Lookup());
    info.ShowStatusInfo(44, fields, false, Lookup());
    EXPECT_EQ(Names(view), (std::vector<std::string>{"Public", "Hourly", "CRD:Hourly"}));
    EXPECT_EQ(view.Rows()[0].fill, "N/A");
    EXPECT_EQ(view.Rows()[1].records, "8,760");
    EXPECT_EQ(info.Rows()[1].records, "8760");  // plain in the fill info window
    EXPECT_EQ(view.Rows()[2].fill, "2 days 12 hours 0 mins 0.000 secs");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(view.Rows()[i].fill, info.Rows()[i].fill);
    EXPECT_NEAR(view.AxisMax(), 365 * 1.1, 1e-9);

    // Type 64: card copies in the fill info window only; indexes without the card part.
    values = {{"DataTableName(1)", std::string("Public")}, {"DataTableName(2)", std::string("Hourly")},
              {"DataRecordSize(1)", std::uint32_t(1000)},  {"DataRecordSize(2)", std::uint32_t(0)}};
    view.ShowStatusInfo(64, fields, false, Lookup());
    info.ShowStatusInfo(64, fields, false, Lookup());
    EXPECT_EQ(Names(view), (std::vector<std::string>{"Public"}));  // "Hourly" has no records: dropped
    // The copies are read at the table's own index, so "CRD:Hourly" (0 records) goes.
    EXPECT_EQ(Names(info), (std::vector<std::string>{"Public", "CRD:Public", "Hourly"}));

    // Type 54 with a single table: no index at all.
    values = {{"DataTableName", std::string("Only")}, {"DataRecordSize", std::string("42")}};
    view.ShowStatusInfo(54, {"DataTableName"}, true, Lookup());
    ASSERT_EQ(Names(view), std::vector<std::string>{"Only"});
    EXPECT_EQ(view.Rows()[0].records, "42");
}

TEST_F(TableFill, CheckMarksSelectAllAndSorting) {
    TTableFillModel m(Kind::TableFillView);
    EXPECT_TRUE(m.AllChecked());  // an empty list
    values = {{"DataTableName(1)", std::string("b")}, {"DataTableName(2)", std::string("A")},
              {"DataRecordSize(1)", std::uint32_t(5)}, {"DataRecordSize(2)", std::uint32_t(7)},
              {"DataFillDays(1)", 3.0},               {"DataFillDays(2)", 1.0}};
    const std::vector<std::string> fields = {"DataTableName(1)", "DataTableName(2)"};
    // Type 66: no card copies; a pair's second entry with records stays.
    m.ShowStatusInfo(66, fields, false, Lookup());
    ASSERT_EQ(Names(m), (std::vector<std::string>{"b", "A"}));
    m.SetAllChecked(true);
    EXPECT_TRUE(m.AllChecked());
    m.SetChecked(0, false);
    EXPECT_FALSE(m.AllChecked());
    EXPECT_EQ(m.CheckedTables(), std::vector<std::string>{"A"});
    // An update keeps the check marks by name.
    m.ShowStatusInfo(66, fields, false, Lookup());
    EXPECT_EQ(m.CheckedTables(), std::vector<std::string>{"A"});

    m.SortBy(0);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"A", "b"}));
    m.SortBy(0);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"b", "A"}));
    m.SortBy(2);  // another column: ascending first
    EXPECT_EQ(Names(m), (std::vector<std::string>{"A", "b"}));
    m.SortBy(1);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"b", "A"}));
    m.RemoveTable("B");
    EXPECT_EQ(Names(m), std::vector<std::string>{"A"});
}

TEST_F(TableFill, ResetFailureTexts) {
    struct Case {
        std::uint32_t code;
        bool period;
        const char* text;
    } cases[] = {
        {1, true, ""},
        {2, true, "Attempt to reset the table has failed for T. "},
        {3, true, "Attempt to reset the table has failed for T. Datalogger communications failed."},
        {4, false, "Attempt to reset the table has failed for T. Datalogger communications are disabled"},
        {6, true, "Attempt to reset the table has failed for T. Security code rejected by the datalogger."},
        {9, true, ""},
    };
    for (auto& c : cases) EXPECT_EQ(TableResetFailureText(c.code, "T", c.period), c.text) << c.code;
}

}  // namespace
