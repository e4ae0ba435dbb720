// The table list of the table fill view and the fill info window, and the
// model of both windows: against the in-process stand-in (Weir computes its
// fill times per table; Canyon, type 44, reports them in "DataTableInfo"
// with card copies), and without a server on a hand-moved clock.
#include "quorvel/collect/TableFill.h"

#include "NetmapRig.h"

#include "quorvel/client/QelLocale.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // Starting the view again forgets the last column: the same header
    // sorts ascending on its next click.
    m.Open(nullptr, "");
    m.ShowStatusInfo(66, fields, false, Lookup());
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

// Records what the model shows and asks; questions get answer.
class RecordingFillView : public iTableFillView {
public:
    void ShowTables() override { ++shown; }
    void TypeChanged() override { ++typed; }
    void ReadChecks() override { ++checksRead; }
    bool Ask(const std::string& text, const std::string& caption) override {
        asked.push_back(caption + "|" + text);
        return answer;
    }
    void Say(const std::string& text, const std::string& caption) override { said.push_back(caption + "|" + text); }
    void TableReset(const std::string& station, const std::string& table) override {
        reset.push_back(station + "/" + table);
    }

    int shown = 0, typed = 0, checksRead = 0;
    bool answer = true;
    std::vector<std::string> asked, said, reset;
};

class TableFillModelRig : public TableFill {
protected:
    void SetUp() override {
        TableFill::SetUp();
        rig.Connect();
        rig.stand().add_device(44, "Canyon", "IPPort_1");
    }
    bool Rows(const TTableFillModel& m, std::size_t n) {
        return rig.Until([&] { return m.Rows().size() == n; }, 10000);
    }
    netmaptest::Rig rig;
    RecordingFillView view;
};

// The table fill view's model: the logger's type, the table-information
// table seen after "Status", the rows with their card copies; the reset asks
// once, resets each checked table and reports each answer.
TEST_F(TableFillModelRig, TableFillViewReadsTableInformationAndResetsCheckedTables) {
    TTableFillModel m(view, Kind::TableFillView, TFillTexts{});
    m.Open(&rig.conn, "canyon");  // the map's "Canyon" in other letter case
    ASSERT_TRUE(Rows(m, 3)) << m.currType << " " << m.tableInfoTableName;
    EXPECT_EQ(m.currType, 44);
    EXPECT_EQ(m.tableInfoTableName, "DataTableInfo");
    EXPECT_TRUE(m.collecting);
    EXPECT_GE(view.typed, 1);
    EXPECT_GE(view.checksRead, 1);  // the user's checks are read before each update
    EXPECT_EQ(Names(m), (std::vector<std::string>{"Public", "Hourly", "CRD:Hourly"}));
    EXPECT_EQ(m.Rows()[2].records, "24,000");

    m.ResetTables();  // nothing checked
    EXPECT_EQ(view.said, (std::vector<std::string>{"Confirm Action|Please select the table(s) you wish to reset."}));
    EXPECT_TRUE(view.asked.empty());

    m.SetChecked(0, true);
    m.SetChecked(1, true);
    view.answer = false;
    m.ResetTables();
    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.asked[0].rfind("Confirm Action|This action will cause all of the data in the logger for the "
                                  "selected tables to be\rdeleted",
                                  0),
              0u);
    view.answer = true;
    rig.stand().fail_next(354, 1);
    rig.stand().fail_next(354, 6);
    m.ResetTables();
    EXPECT_EQ(view.asked.size(), 2u);  // asked once for both tables
    ASSERT_TRUE(rig.Until([&] { return view.said.size() == 2 && !view.reset.empty(); }, 10000));
    EXPECT_EQ(view.reset, (std::vector<std::string>{"Canyon/Public"}));
    EXPECT_EQ(view.said[1],
              "|Attempt to reset the table has failed for Hourly. Security code rejected by the "
              "datalogger.");

    // Closing stops the advise and forgets the logger: its data is no longer shown.
    m.Close();
    EXPECT_TRUE(m.currStation.empty());
    EXPECT_FALSE(m.collecting);
    const int shown = view.shown;
    rig.Settle(200);
    EXPECT_EQ(view.shown, shown);
}

// The fill info window's model: per-table fill times for Weir, the table
// information chosen from the logger's tables at once when the collector is
// connected, plain counts, and card copies.
TEST_F(TableFillModelRig, FillInfoChoosesItsTableInformationAndComputesPerTable) {
    TTableFillModel m(view, Kind::FillInfo, TFillTexts{});
    m.Open(&rig.conn, "Weir");
    // The collector learns the loggers' table definitions one by one: each
    // rebuilds the rows, a table not yet defined shows "Unknown". Wait for
    // all of Weir's.
    ASSERT_TRUE(rig.Until(
        [&] {
            const auto& rows = m.Rows();
            return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](auto& r) { return r.info.numRecs != 0; });
        },
        10000));
    auto status = std::find_if(m.Rows().begin(), m.Rows().end(), [](auto& r) { return r.info.tableName == "Status"; });
    ASSERT_NE(status, m.Rows().end());
    EXPECT_EQ(status->fill, "0 days 2 hours 46 mins 40.000 secs");
    EXPECT_EQ(m.tableInfoTableName, "DataTableInfo");  // Weir has one, but is no table-information logger
    EXPECT_FALSE(m.collecting);
    for (auto& r : m.Rows()) EXPECT_EQ(r.records, "1,000") << r.info.tableName;
    m.SortBy(0);
    const std::string first = m.Rows().front().info.tableName;
    m.SortBy(0);
    ASSERT_NE(m.Rows().front().info.tableName, first);

    // Connected now: the next logger's type is known at once, the sorting
    // starts afresh, and the advise starts at once when the collector
    // already holds the logger's table-information table (a definition
    // still on its way starts it when it comes).
    ASSERT_TRUE(rig.Until([&] {
        const TTable* info = m.DataCollector.FindTable("Canyon", "DataTableInfo");
        return info && info->HaveDefs;
    }));
    m.Open(&rig.conn, "Canyon");
    EXPECT_TRUE(m.Rows().empty());
    EXPECT_EQ(m.currType, 44);
    EXPECT_TRUE(m.collecting);
    ASSERT_TRUE(Rows(m, 3));
    EXPECT_EQ(m.Rows()[2].info.tableName, "CRD:Hourly");
    EXPECT_EQ(m.Rows()[2].records, "24000");  // table information: no separators here
    m.SortBy(0);
    EXPECT_EQ(m.Rows().front().info.tableName, "CRD:Hourly");  // ascending on the first click
    EXPECT_TRUE(view.reset.empty());
    EXPECT_TRUE(view.asked.empty());
}

// Without a server, on the headless loop with a clock moved by hand.
class TableFillModelOffline : public TableFill {
protected:
    std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(0);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
    RecordingFillView view;
};

// Reset answers for the logger shown: success fires the table fill view's
// event (the fill info window says nothing), failures say why in each
// window's words; another logger's answers and other codes show nothing.
// The collector's error 4 is the table fill view's access message.
TEST_F(TableFillModelOffline, ResetAnswersAndAccessErrorsByKind) {
    TTableFillModel view1(view, Kind::TableFillView, TFillTexts{});
    RecordingFillView infoView;
    TTableFillModel info(infoView, Kind::FillInfo, TFillTexts{});
    view1.currStation = info.currStation = "Canyon";
    for (std::uint32_t code : {1u, 2u, 3u, 4u, 5u, 6u, 7u})
        for (TTableFillModel* m : {&view1, &info}) {
            m->DataCollector.OnTableReset(nullptr, "Mesa", "Hourly", code);
            m->DataCollector.OnTableReset(nullptr, "CANYON", "Hourly", code);
        }
    EXPECT_EQ(view.reset, (std::vector<std::string>{"CANYON/Hourly"}));
    EXPECT_TRUE(infoView.reset.empty());
    const std::string head = "|Attempt to reset the table has failed for Hourly. ";
    EXPECT_EQ(view.said, (std::vector<std::string>{head, head + "Datalogger communications failed.",
                                                   head + "Datalogger communications are disabled.", head,
                                                   head + "Security code rejected by the datalogger."}));
    EXPECT_EQ(infoView.said, (std::vector<std::string>{head, head + "Datalogger communications failed",
                                                       head + "Datalogger communications are disabled", head,
                                                       head + "Security code rejected by the datalogger"}));
    view.said.clear();
    infoView.said.clear();
    for (TTableFillModel* m : {&view1, &info}) {
        m->DataCollector.OnError(nullptr, 3, "other");
        m->DataCollector.OnError(nullptr, 4, "access");
    }
    EXPECT_EQ(view.said, (std::vector<std::string>{"Confirm Action|The attempt to reset the table(s) has failed. "
                                                   "Your security access level may not be sufficent."}));
    EXPECT_TRUE(infoView.said.empty());

    // A deleted table's row goes, for the logger shown only.
    view1.AddTableInfo("Hourly", 10, 60000000000);
    view1.DataCollector.OnTableDeleted(nullptr, "Mesa", "HOURLY", 1);
    EXPECT_EQ(view1.Rows().size(), 1u);
    view1.DataCollector.OnTableDeleted(nullptr, "Canyon", "HOURLY", 1);
    EXPECT_TRUE(view1.Rows().empty());
    loop.advance(1000);  // nothing waits on the clock
    EXPECT_TRUE(view.asked.empty());
}

// A logger of type 43 resets all its tables at once, after its own question.
TEST_F(TableFillModelOffline, TypeFortyThreeAsksItsOwnQuestion) {
    TTableFillModel m(view, Kind::TableFillView, TFillTexts{});
    m.currStation = "Lx105";
    m.currType = 43;
    m.AddTableInfo("Public", 10, 60000000000);
    m.AddTableInfo("Hourly", 10, 60000000000);
    m.SetAllChecked(true);
    view.answer = false;
    m.ResetTables();
    ASSERT_EQ(view.asked.size(), 1u);  // once, not per table
    EXPECT_EQ(view.asked[0],
              "Confirm Action|This action will cause all of the data in the logger to be deleted "
              "and\rthe record number will be reset to 0. Are you sure you want to do this?");
}

}  // namespace
