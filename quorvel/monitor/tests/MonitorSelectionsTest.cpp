// Input-location ranges, offered field lists and the ports-and-flags layouts.
#include "quorvel/monitor/MonitorSelections.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

using namespace quorvel;

TEST(MonitorSelections, InputLocationRanges) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> chosen;
        bool ok;
    } cases[] = {
        {"11-15,25", {11, 12, 13, 14, 15, 25}, true},
        {"5-3", {3}, true},
        {"0,65535,7", {7}, true},
        {"3,3", {3}, true},
        {"", {}, true},
        {"2,x-4,9", {2}, false},  // a bound that is no integer ends the reading
        {"65530-70000", {65530, 65531, 65532, 65533, 65534}, true},
    };
    for (auto& c : cases) {
        std::vector<std::int32_t> chosen;
        EXPECT_EQ(ParseInLocIds(c.text, chosen), c.ok) << c.text;
        EXPECT_EQ(chosen, c.chosen) << c.text;
    }
    std::vector<std::int32_t> chosen;
    std::string bad;
    EXPECT_FALSE(ParseInLocIds("2,x-4", chosen, &bad));
    EXPECT_EQ(bad, "x");
    EXPECT_FALSE(ParseInLocIds("7-", chosen, &bad));
    EXPECT_EQ(bad, "");
}

TEST(MonitorSelections, OfferedFieldsAndTables) {
    const std::vector<std::string> expanded = {"FileMark", "RecNum", "TimeStamp", "BattV", "Flag(1)", "Flag(2)"};
    auto typeOf = [](const std::string& base) { return base == "Flag" ? 10 : 9; };
    TSelectionOptions monitor;
    EXPECT_EQ(SelectionFields(expanded, typeOf, monitor),
              (std::vector<std::string>{"RecNum", "TimeStamp", "BattV", "Flag(1)", "Flag(2)"}));
    TSelectionOptions bools;
    bools.BoolsOnly = true;
    EXPECT_EQ(SelectionFields(expanded, typeOf, bools), (std::vector<std::string>{"Flag(1)", "Flag(2)"}));
    EXPECT_TRUE(SelectionFields({"BattV"}, typeOf, bools).empty());
    const auto inlocs = InputLocationFields({}, monitor);
    ASSERT_EQ(inlocs.size(), 30u);
    EXPECT_EQ(inlocs[0], "RecNum");
    EXPECT_EQ(inlocs[29], "InputLocation_28");
    // "List Alphabetically" sorts without regard to case.
    std::vector<std::string> names = {"PTemp_C", "batt", "Panel", "RecNum", "BattV"};
    SortFieldsAlphabetically(names);
    EXPECT_EQ(names, (std::vector<std::string>{"batt", "BattV", "Panel", "PTemp_C", "RecNum"}));
    // Persistence: array-based loggers drop 4, others keep only 1 and 2.
    EXPECT_TRUE(SelectionKeepsTable(true, 3));
    EXPECT_FALSE(SelectionKeepsTable(true, 4));
    EXPECT_TRUE(SelectionKeepsTable(false, 2));
    EXPECT_FALSE(SelectionKeepsTable(false, 3));
    // The table list: unknown areas (-1) and clones (4) left out; "Input_Locations" last for arrays.
    const std::map<std::string, std::int64_t> persist = {{"Public", 1}, {"Hourly", 2}, {"Public_Clone", 4},
                                                         {"final_storage_1", 3}};
    auto persistence = [&](const std::string& t) { return persist.count(t) ? persist.at(t) : -1; };
    const std::vector<std::string> tables = {"Public", "Hourly", "Public_Clone", "final_storage_1", "Odd"};
    EXPECT_EQ(SelectionTables(tables, false, persistence), (std::vector<std::string>{"Public", "Hourly"}));
    EXPECT_EQ(SelectionTables(tables, true, persistence),
              (std::vector<std::string>{"Public", "Hourly", "final_storage_1", "Odd", "Input_Locations"}));
}

// Element names of fields with the given element counts.
TExpandField LayoutFields(std::map<std::string, int> counts) {
    return [counts](const std::string& table, const std::string& field) {
        std::vector<std::string> out;
        auto it = counts.find(table + "." + field);
        for (int i = 1; it != counts.end() && i <= it->second; ++i) out.push_back(field + "(" + std::to_string(i) + ")");
        return out;
    };
}

TEST(MonitorSelections, DefaultLayoutsByLoggerType) {
    // LX105: 20 flags -> 8 x 3; 30 flags still 8 x 3, the last 6 not shown.
    TBoolLayout l = DefaultBoolLayout(43, LayoutFields({{"Public.Flag", 20}}));
    EXPECT_EQ(l.NumRows, 8);
    EXPECT_EQ(l.NumCols, 3);
    l = DefaultBoolLayout(43, LayoutFields({{"Public.Flag", 30}}));
    EXPECT_EQ(l.NumCols, 3);
    ASSERT_EQ(l.Entries.size(), 24u);
    EXPECT_EQ(l.Entries[23].FieldName, "Flag(24)");
    EXPECT_EQ(DefaultBoolLayout(43, LayoutFields({})).NumCols, 1);
    // LX103: four ports at the top of the first column, the flags from the second on.
    l = DefaultBoolLayout(1, LayoutFields({{"ports_and_flags.ports", 4}, {"ports_and_flags.flags", 8}}));
    EXPECT_EQ(l.Entries[3].FieldName, "ports(4)");
    EXPECT_EQ(l.Entries[4].FieldName, "");
    EXPECT_EQ(l.Entries[8].FieldName, "flags(1)");
    EXPECT_EQ(l.Entries[8].TableName, "ports_and_flags");
    // LX106g: FlagsA and FlagsB named like elements of one "Flags" field.
    l = BuildBoolLayout(21, false, LayoutFields({{"Inlocs.ports", 8}, {"Inlocs.FlagsA", 8}, {"Inlocs.FlagsB", 8}}),
                        nullptr);
    EXPECT_EQ(l.Entries[10].FieldName, "FlagsA(3)");
    EXPECT_EQ(l.Entries[10].AliasName, "Flags(3)");
    EXPECT_EQ(l.Entries[18].FieldName, "FlagsB(3)");
    EXPECT_EQ(l.Entries[18].AliasName, "Flags(13)");
    // Any other type: 8 x 2, blank without input-location ports and flags,
    // with them as types 6, 22 and 40.
    l = DefaultBoolLayout(57, LayoutFields({}));
    EXPECT_EQ(l.Entries.size(), 16u);
    EXPECT_EQ(l.Entries[0].AliasName, "");
    l = DefaultBoolLayout(32, LayoutFields({{"Inlocs.Ports", 4}, {"Inlocs.Flags", 8}}));
    ASSERT_EQ(l.Entries.size(), 16u);
    EXPECT_EQ(l.Entries[3].TableName + "." + l.Entries[3].FieldName, "Inlocs.Ports(4)");
    EXPECT_EQ(l.Entries[4].FieldName, "Flags(1)");
    EXPECT_EQ(l.Entries[12].FieldName, "");
}

TEST(MonitorSelections, LayoutFilesRoundTrip) {
    const auto dir = std::filesystem::temp_directory_path() / ("qbdc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto fields = LayoutFields({{"Status.PortStatus", 8}, {"Public.Flag", 8}});
    // A configurable logger (type 8) keeps tables, fields and names.
    TBoolLayout l = BuildBoolLayout(8, true, fields, nullptr);
    l.Entries[0] = {"Public", "Flag(5)", "Pump"};
    l.Entries[17] = {"Other", "Valve", "Valve"};
    l.Showing = true;
    {
        TMemIniFile f((dir / "pumps.bdc").string());
        WriteBoolLayout(f, l, true);
        ASSERT_TRUE(f.UpdateFile());
    }
    TMemIniFile back((dir / "pumps.bdc").string());
    EXPECT_EQ(back.ReadString("BoolDisplay", "BoolRow_17", ""), "1");
    EXPECT_EQ(back.ReadString("BoolDisplay", "BoolColumn_17", ""), "2");
    TBoolLayout r = BuildBoolLayout(8, true, fields, &back);
    EXPECT_TRUE(r.Showing);
    EXPECT_EQ(r.Entries[0].TableName, "Public");
    EXPECT_EQ(r.Entries[0].FieldName, "Flag(5)");
    EXPECT_EQ(r.Entries[0].AliasName, "Pump");
    EXPECT_EQ(r.Entries[17].FieldName, "Valve");
    EXPECT_EQ(r.Entries[9].FieldName, "Flag(2)");
    // A display without an alias key is named after its default entry's field.
    back.WriteString("BoolDisplay", "BoolField_3", "Other");
    back.DeleteKey("BoolDisplay", "BoolAlias_3");
    const TBoolLayout d = BuildBoolLayout(8, true, fields, &back);
    EXPECT_EQ(d.Entries[3].FieldName, "Other");
    EXPECT_EQ(d.Entries[3].AliasName, "PortStatus(4)");
    // A logger that is not configurable takes the names only.
    TBoolLayout n = BuildBoolLayout(43, false, LayoutFields({{"Public.Flag", 8}}), &back);
    EXPECT_EQ(n.Entries[0].TableName, "Public");
    EXPECT_EQ(n.Entries[0].FieldName, "Flag(1)");
    EXPECT_EQ(n.Entries[0].AliasName, "Pump");
    // Written without tables for such a logger.
    TMemIniFile plain((dir / "plain.bdc").string());
    WriteBoolLayout(plain, n, false);
    EXPECT_FALSE(plain.ValueExists("BoolDisplay", "BoolTable_0"));
    EXPECT_EQ(plain.ReadString("BoolDisplay", "BoolAlias_0", ""), "Pump");
    std::filesystem::remove_all(dir);
}

}  // namespace
