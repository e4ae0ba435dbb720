// The value cell's display rules and the grid's numbering, selection, drops
// and edits, without windows.
#include "quorvel/monitor/ValueCells.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace quorvel;

class Cells : public ::testing::Test {
protected:
    void SetUp() override {
        TFormatSettings fs;
        fs.ShortDateFormat = "yyyy-mm-dd";
        fs.LongTimeFormat = "hh:nn:ss";
        SetFormatSettings(fs);
    }
    // The settings are the program's own: the tests that follow, in any
    // order, find them as they were.
    void TearDown() override { SetFormatSettings(FSaved); }

private:
    const TFormatSettings FSaved = FormatSettings();
};

TEST_F(Cells, FormatterTable) {
    struct Case {
        const char* what;
        TQelVariant value;
        TFormatType format;
        std::int32_t digits;
        std::int32_t precision;
        const char* shown;
    } cases[] = {
        {"integer, automatic", std::int32_t(1234), TFormatType::Automatic, 2, 7, "1234"},
        {"integer, decimal", std::int32_t(1234), TFormatType::Decimal, 2, 7, "1234"},
        {"double, decimal", 1234.5678, TFormatType::Decimal, 2, 7, "1,234.57"},
        {"double, decimal, precision 3", 1234.5678, TFormatType::Decimal, 2, 3, "1,230.00"},
        {"double, automatic", 0.000001, TFormatType::Automatic, 2, 7, "1E-06"},
        {"double, automatic, precision", 3.14159265, TFormatType::Automatic, 2, 4, "3.142"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), TFormatType::Decimal, 2, 7, "NAN"},
        {"boolean", true, TFormatType::Automatic, 2, 7, "true "},
        {"text with a line break", std::string("a\nb"), TFormatType::Automatic, 2, 7, "a b"},
        {"time stamp", std::int64_t(60000000000LL), TFormatType::Automatic, 2, 7, "1990-01-01 00:01:00"},
        {"empty", TQelVariant{}, TFormatType::Automatic, 2, 7, ""},
    };
    for (auto& c : cases) {
        TQelDataCell cell;
        cell.FormatType = c.format;
        cell.SetValueDigits(c.digits);
        cell.SetValuePrecision(c.precision);
        cell.SetDataValue(c.value);
        EXPECT_EQ(cell.ShownText(), c.shown) << c.what;
    }
    TQelDataCell text;
    text.SetDataValue(std::string("a\nb"));
    EXPECT_EQ(text.DataCaption(), "a\nb");
    // A time stamp reads back as a date-time; milliseconds and dates on demand.
    TQelDataCell stamp;
    stamp.SetDataValue(std::int64_t(60123000000LL));
    EXPECT_TRUE(stamp.IsDateTime());
    EXPECT_EQ(stamp.DataType(), 7);
    stamp.SetShowDates(false);
    stamp.SetShowMilliseconds(true);
    EXPECT_EQ(stamp.ShownText(), "00:01:00.123");
    // Digits re-show any number in the number format; out-of-range settings are ignored.
    TQelDataCell n;
    n.SetDataValue(std::int32_t(1234));
    n.SetValueDigits(3);
    EXPECT_EQ(n.ShownText(), "1,234.000");
    n.SetValueDigits(11);
    n.SetValuePrecision(16);
    EXPECT_EQ(n.ValueDigits(), 3);
    EXPECT_EQ(n.ValuePrecision(), 7);
    // Booleans: texts and pictures.
    TQelDataCell b;
    b.SetDataValue(false);
    EXPECT_EQ(b.ImageState(), TBoolType::btFalse);
    EXPECT_TRUE(b.ImageVisible());
    b.SetBooleanFalseString("off");
    EXPECT_EQ(b.ShownText(), "off  ");
    // Font size from the height.
    b.SetSize(100, 20);
    EXPECT_EQ(b.FontSize(), 9);
    b.SetSize(100, 3);
    EXPECT_EQ(b.FontSize(), 1);
}

TEST_F(Cells, UnitsAreAddedOnceAndGoWithTheNextValue) {
    TQelDataCell cell;
    cell.SetValueDigits(2);
    cell.FormatType = TFormatType::Decimal;
    cell.TableName = "Public";
    cell.FieldName = "Batt";
    cell.SetDataValue(12.5);
    cell.SetUnits("Volts");
    EXPECT_EQ(cell.Units(), "Volts");
    EXPECT_EQ(cell.DataCaption(), "12.50 Volts");
    EXPECT_EQ(cell.ShownText(), "12.50 Volts");
    EXPECT_EQ(cell.Hint, "Public.Batt: 12.50");
    // The next value replaces value and units alike; the units stay stored.
    cell.SetDataValue(13.26);
    EXPECT_EQ(cell.DataCaption(), "13.26");
    cell.SetValueDigits(1);
    EXPECT_EQ(cell.ShownText(), "13.3");
    EXPECT_EQ(cell.Units(), "Volts");
    // Written on an empty value they still follow a blank; empty units add nothing.
    TQelDataCell empty;
    empty.SetUnits("mV");
    EXPECT_EQ(empty.DataCaption(), " mV");
    empty.SetDataValue(std::string("a\nb"));
    empty.SetUnits("");
    EXPECT_EQ(empty.DataCaption(), "a\nb");
}

TEST_F(Cells, AlarmsColourAndFireOnceOnLeaving) {
    TQelDataCell cell;
    std::vector<TAlarmType> fired;
    cell.OnAlarm = [&](TQelDataCell*, TAlarmType t) { fired.push_back(t); };
    cell.SetAlarmEnabled(true);
    cell.SetDataValue(100.0);
    EXPECT_EQ(cell.ValueBackground(), clRed);
    cell.SetDataValue(0.0);
    EXPECT_EQ(cell.ValueBackground(), clLime);
    cell.SetDataValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(cell.ValueBackground(), clLime);  // unchanged
    cell.SetDataValue(50.0);
    cell.SetDataValue(50.0);
    EXPECT_EQ(cell.ValueBackground(), clWindow);
    EXPECT_EQ(fired, (std::vector<TAlarmType>{TAlarmType::atHigh, TAlarmType::atLow, TAlarmType::atNone}));
}

TEST_F(Cells, GridNumbersDownTheColumnsAndKeepsCellsWhenGrowing) {
    TDataCells g;
    g.SetRowsAndCols(3, 2);
    EXPECT_EQ(g.GetDataCell(2)->Tag, 2);
    g.Layout(300, 60);
    EXPECT_EQ(g.CellRect(3).left, 150);
    EXPECT_EQ(g.CellRect(3).top, 0);
    EXPECT_EQ(g.CellRect(2).top, 2 * (23 - 3));
    EXPECT_EQ(g.CellAt(160, 25), 4);
    g.SetNumRows(0);
    EXPECT_EQ(g.NumRows(), 1);

    g.SetRowsAndCols(15, 1);
    for (int i = 0; i < 15; ++i) g.GetDataCell(i)->SetSelection("T", "F" + std::to_string(i));
    g.SetRowsAndCols(18, 3);
    EXPECT_EQ(g.CellCount(), 54);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(g.GetDataCell(i)->Caption, "F" + std::to_string(i));
    EXPECT_EQ(g.GetDataCell(17)->Caption, "");
    EXPECT_EQ(g.GetDataCell(53)->Tag, 53);
}

// The grid's milliseconds display reaches every cell, the cells it makes
// later, and a cell that was reset by deleting it.
TEST_F(Cells, TheGridsMillisecondsDisplayReachesEveryCell) {
    TDataCells g;
    g.SetRowsAndCols(2, 1);
    g.SetShowMilliseconds(true);
    EXPECT_TRUE(g.GetDataCell(1)->ShowMilliseconds());
    g.SetRowsAndCols(4, 1);
    EXPECT_TRUE(g.GetDataCell(3)->ShowMilliseconds());
    g.GetDataCell(2)->SetSelected(true);
    g.DeleteSelected();
    EXPECT_TRUE(g.GetDataCell(2)->ShowMilliseconds());
    g.SetShowMilliseconds(false);
    EXPECT_FALSE(g.GetDataCell(0)->ShowMilliseconds());
}

// The value part by the widest text of each kind, measured at 7 pixels a
// character: at least the layout's DataWidth, at most the cell less 10.
TEST_F(Cells, ValuePartsFitTheWidestTextOfTheirKind) {
    TDataCells g;
    g.SetRowsAndCols(1, 7);
    g.Layout(7 * 233, 29);  // cells 233 x 32, value parts 93 by the layout rule
    const std::int64_t midnight = std::int64_t(13149) * 86400 * 1000000000;  // 2026-01-01 00:00
    struct Case {
        const char* what;
        TQelVariant value;
        TFormatType format;
        const char* widest;  // the longest text the kind gives, digits as 8
        int room;            // value part width with the measure
    };
    const Case cases[] = {
        {"time stamp, even at midnight", midnight, TFormatType::Automatic, "8888-88-88 88:88:88", 19 * 7 + 4},
        {"double, 7 digits, 2 decimals", 1.5, TFormatType::Decimal, "-88,888.88", 93 - 2},
        {"double, general", 1.5, TFormatType::Automatic, "-8.888888E+88", 13 * 7 + 4},
        {"long word", std::uint32_t(7), TFormatType::Decimal, "8888888888", 93 - 2},
        {"number as a time stamp", 0.5, TFormatType::asTimestamp, "8888-88-88 88:88:88", 19 * 7 + 4},
        {"boolean, with its picture", true, TFormatType::Decimal, "false ", 93 - 2},
        {"text", std::string("a long text that has no widest form"), TFormatType::Decimal, "", 93 - 2},
    };
    g.TextWidth = [](const std::string& t, std::int32_t) { return std::int32_t(t.size()) * 7; };
    for (int i = 0; i < 7; ++i) {
        TQelDataCell* c = g.GetDataCell(i);
        c->FormatType = cases[i].format;
        g.SetDataValue(i, cases[i].value);
        const std::vector<std::string> widest = c->WidestTexts();
        std::string longest;
        for (auto& t : widest) longest = t.size() > longest.size() ? t : longest;
        EXPECT_EQ(longest, cases[i].widest) << cases[i].what;
        EXPECT_EQ(g.ValueRect(i).width, cases[i].room) << cases[i].what;
        EXPECT_EQ(g.ValueRect(i).left + g.ValueRect(i).width + 2, g.CellRect(i).left + 233) << cases[i].what;
    }
    // Units go with the value shown when they were set, not with later values, so
    // they do not widen the part; a wide measure is capped so the caption keeps 10 pixels.
    g.GetDataCell(1)->SetUnits("Volts");
    g.SetDataValue(1, 2.5);
    EXPECT_EQ(g.ValueRect(1).width, 93 - 2);
    g.TextWidth = [](const std::string&, std::int32_t) { return 1000; };
    EXPECT_EQ(g.ValueRect(0).width, 233 - 12);
    // Without a measure the layout's width stands.
    g.TextWidth = nullptr;
    EXPECT_EQ(g.ValueRect(0).width, 93 - 2);
}

TEST_F(Cells, SelectionDropsEditsAndToggles) {
    TDataCells g;
    g.SetRowsAndCols(10, 1);
    int changes = 0;
    std::vector<std::pair<int, int>> moves;
    std::vector<std::pair<int, TQelVariant>> sets;
    g.OnSelectionChanged = [&](TDataCells*) { ++changes; };
    g.OnBeforeDragDrop = [&](TDataCells*, std::int32_t s, std::int32_t d) { moves.emplace_back(s, d); };
    g.OnValueSet = [&](TDataCells*, std::int32_t i, const TQelVariant& v) { sets.emplace_back(i, v); };

    // Shift range from 7 back to 2.
    g.MouseDown(7, true, false, false);
    g.MouseDown(2, true, true, false);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g.GetDataCell(i)->Selected(), i >= 2 && i <= 7) << i;
    g.KeyUp(27, false);
    EXPECT_FALSE(g.GetDataCell(3)->Selected());
    g.KeyUp('A', true);
    EXPECT_TRUE(g.GetDataCell(9)->Selected());

    // Cells 0 and 5 dropped on 8 fill 8 and 9.
    g.UnselectAll();
    g.GetDataCell(0)->SetSelection("T", "A");
    g.GetDataCell(5)->SetSelection("T", "B");
    g.MouseDown(0, true, false, false);
    g.MouseDown(5, true, false, true);
    g.DropSelectedOnto(8);
    EXPECT_EQ(g.GetDataCell(8)->Caption, "A");
    EXPECT_EQ(g.GetDataCell(9)->Caption, "B");
    EXPECT_EQ(g.GetDataCell(0)->Caption, "");
    EXPECT_EQ(g.GetDataCell(5)->Caption, "");
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 8}, {5, 9}}));
    // Onto the last cell only the first is written.
    g.MouseDown(8, true, false, false);
    g.MouseDown(9, true, false, true);
    g.MouseDown(9, true, false, true);  // Ctrl on a selected cell unselects it
    EXPECT_FALSE(g.GetDataCell(9)->Selected());
    g.SetCurrentCellIndex(-1);
    g.GetDataCell(8)->SetSelected(true);
    g.GetDataCell(9)->SetSelected(true);
    g.DropSelectedOnto(9);
    EXPECT_EQ(g.GetDataCell(9)->Caption, "A");

    // Editing: an unparsable text on an integer cell fires nothing.
    g.SetCurrentCellIndex(1);
    g.GetDataCell(1)->SetDataValue(std::int32_t(5));
    EXPECT_FALSE(g.CommitValueEdit("five"));
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(g.GetDataCell(1)->ShownText(), "5");
    EXPECT_TRUE(g.CommitValueEdit("7"));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(sets[0].second), 7);

    // A picture click toggles a boolean and greys the picture.
    g.GetDataCell(3)->SetDataValue(true);
    g.ImageClick(3);
    EXPECT_EQ(g.GetCurrentCellIndex(), 3);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_FALSE(std::get<bool>(sets[1].second));
    EXPECT_EQ(g.GetDataCell(3)->ImageState(), TBoolType::Disabled);

    // Deleting resets the selected cells.
    g.SetCurrentCellIndex(8);
    const int before = changes;
    g.DeleteSelected();
    EXPECT_EQ(g.GetDataCell(8)->Caption, "");
    EXPECT_GT(changes, before);
    EXPECT_EQ(g.GetCurrentCellIndex(), -1);
}

}  // namespace
