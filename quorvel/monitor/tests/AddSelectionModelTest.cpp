// "Add Selection" without widgets: against the in-process stand-in (Weir, a
// table logger), and without a server on a hand-moved clock.
#include "quorvel/monitor/AddSelectionModel.h"

#include "NetmapRig.h"

#include "quorvel/client/CaseBlindText.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

// Records what the model shows; the table list holds what it was given.
class RecordingSelectionView : public iAddSelectionView {
public:
    bool WindowShown() const override { return shown; }
    void ShowTables(const std::vector<std::string>& t, bool inLocs) override {
        tables = t;
        inLocsButton = inLocs;
        ++listed;
    }
    bool SelectTable(const std::string& table) override {
        selected = std::find(tables.begin(), tables.end(), table) != tables.end() ? table : std::string();
        return !selected.empty();
    }
    bool RemoveTable(const std::string& table) override {
        tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
        if (selected == table) selected.clear();
        return !selected.empty();
    }
    void ShowFields(const std::vector<std::string>& f) override { fields = f; }

    bool shown = true, inLocsButton = false;
    int listed = 0;
    std::string selected;
    std::vector<std::string> tables, fields;
};

struct Handed {
    std::vector<std::pair<std::string, std::string>> seen;
    void Wire(TAddSelectionModel& m) {
        m.OnSelection = [this](const std::string& t, const std::string& f) { seen.emplace_back(t, f); };
    }
};

// A table-based logger's tables once its definitions pause, a table's fields
// by the options, alphabetically on request, and the selection handed over:
// the chosen fields, or every listed one.
TEST(AddSelectionModel, ListsTablesAndFieldsAndHandsTheSelectionOver) {
    netmaptest::Rig rig;
    rig.Connect();
    RecordingSelectionView view;
    TAddSelectionModel model(view, &rig.conn);
    Handed handed;
    handed.Wire(model);
    model.StnType = TOvsDevType(32);
    model.SetCurrStation("Weir");
    ASSERT_TRUE(rig.Until([&] { return std::count(view.tables.begin(), view.tables.end(), "Public") == 1; }));
    EXPECT_FALSE(view.inLocsButton);  // a table-based logger

    model.ChooseTable("Public");
    EXPECT_EQ(model.CurrentTable(), "Public");
    ASSERT_GT(view.fields.size(), 4u);
    EXPECT_EQ(view.fields[0], "RecNum");
    EXPECT_EQ(std::count(view.fields.begin(), view.fields.end(), "FileMark"), 0);
    model.SetAlphabetical(true);
    EXPECT_TRUE(std::is_sorted(view.fields.begin(), view.fields.end(),
                               [](const std::string& a, const std::string& b) { return text::less(a, b); }));
    model.SetAlphabetical(false);
    EXPECT_EQ(view.fields[0], "RecNum");
    EXPECT_EQ(view.selected, "Public");  // the current table selected again
    const std::size_t all = view.fields.size();
    model.Options.BoolsOnly = true;
    model.ChooseTable("Public");
    EXPECT_GT(view.fields.size(), 0u);
    EXPECT_LT(view.fields.size(), all);  // the Boolean fields only
    const long bools = long(view.fields.size());

    EXPECT_TRUE(model.HandOver("", {"BattV", "PTemp_C"}));
    EXPECT_TRUE(model.HandOver("Public", {}));
    ASSERT_EQ(handed.seen.size(), 2u);
    EXPECT_EQ(handed.seen[0], (std::pair<std::string, std::string>{"Public", "BattV\nPTemp_C\n"}));
    EXPECT_EQ(std::count(handed.seen[1].second.begin(), handed.seen[1].second.end(), '\n'), bools);
    model.Release();
}

// Without a server, on the headless loop with a clock moved by hand.
class AddSelectionModelOffline : public ::testing::Test {
protected:
    std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(0);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
    RecordingSelectionView view;
    TAddSelectionModel model{view, nullptr};
    Handed handed;
    void SetUp() override {
        handed.Wire(model);
        model.SetCurrStation("Weir");
    }
};

// The table list is read 350 ms after the logger's last definition, only
// while the window is shown, and not for another logger.
TEST_F(AddSelectionModelOffline, TablesAreListedOnceTheDefinitionsPause) {
    model.FastData.OnStationDefined(nullptr, "WEIR");
    loop.advance(300);
    model.FastData.OnStationDefined(nullptr, "Weir");  // the wait starts again
    loop.advance(300);
    EXPECT_EQ(view.listed, 0);
    loop.advance(50);
    EXPECT_EQ(view.listed, 1);
    loop.advance(1000);
    EXPECT_EQ(view.listed, 1);

    model.FastData.OnStationDefined(nullptr, "Mesa");
    view.shown = false;
    model.FastData.OnStationDefined(nullptr, "Weir");
    loop.advance(1000);
    EXPECT_EQ(view.listed, 1);
    view.shown = true;
    model.FastData.OnStationDefined(nullptr, "Weir");
    model.StopWaiting();  // hidden or closed meanwhile
    loop.advance(1000);
    EXPECT_EQ(view.listed, 1);
}

// A deleted table of the logger: while a row stays selected nothing else
// changes; without one the fields empty and no table is current. A table
// gone at the next listing is forgotten; without a current table nothing is
// handed over; chosen input locations are.
TEST_F(AddSelectionModelOffline, DeletedTablesSelectionsAndInputLocations) {
    view.tables = {"Public", "Hourly"};
    view.SelectTable("Public");
    model.ChooseTable("Public");
    view.fields = {"x"};
    model.FastData.OnTableDeleted(nullptr, "Mesa", "Public", 2);
    EXPECT_EQ(view.tables.size(), 2u);
    model.FastData.OnTableDeleted(nullptr, "weir", "Hourly", 2);
    EXPECT_EQ(model.CurrentTable(), "Public");
    EXPECT_EQ(view.fields, std::vector<std::string>{"x"});
    model.FastData.OnTableDeleted(nullptr, "Weir", "Public", 2);
    EXPECT_EQ(model.CurrentTable(), "");
    EXPECT_TRUE(view.fields.empty());

    model.ChooseTable("Gone");
    model.RefreshTables();  // no definitions without a server: an empty list
    EXPECT_TRUE(view.tables.empty());
    EXPECT_EQ(model.CurrentTable(), "");
    view.fields = {"x"};
    EXPECT_FALSE(model.HandOver("", {"x"}));
    EXPECT_TRUE(view.fields.empty());
    model.InputLocationsChosen({3, 15});
    EXPECT_EQ(
        handed.seen,
        (std::vector<std::pair<std::string, std::string>>{{"Input_Locations", "InputLocation_3\nInputLocation_15\n"}}));
}

}  // namespace
