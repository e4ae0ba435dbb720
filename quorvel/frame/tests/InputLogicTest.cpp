// Number edit rules, baud masks, moment layout and the date checks.
#include "quorvel/client/QelLocale.h"
#include "quorvel/frame/InputLogic.h"

#include <gtest/gtest.h>

using namespace quorvel;
using Act = TNumberEditModel::TKeyAction;

namespace {
struct PinnedLocale : ::testing::Test {
    void SetUp() override { SetFormatSettings(TFormatSettings{}); }
};
}  // namespace

TEST_F(PinnedLocale, NumberEditKeysAndChanges) {
    TNumberEditModel m;
    m.SetMaxValue(4094);
    unsigned code = 0;
    struct KeyCase {
        bool allowFloat;
        double min;
        char32_t key;
        const char* remaining;
        Act act;
        unsigned code;
    } keys[] = {
        {false, 0, U'.', "12", Act::Refuse, 1},
        {true, 0, U'.', "1.2", Act::Refuse, 1},
        {true, 0, U'.', "12", Act::Pass, 0},
        {true, 0, U' ', "1", Act::Refuse, 4},
        {true, 0, U'+', "1", Act::Refuse, 4},
        {true, 0, U'-', "", Act::Drop, 0},
        {true, -10, U'-', "", Act::Pass, 0},
        {true, 0, U'\r', "5", Act::Enter, 0},
        {true, 0, U'q', "5", Act::Pass, 0},
    };
    for (const auto& k : keys) {
        TNumberEditModel e;
        e.SetAllowFloat(k.allowFloat);
        e.SetMinValue(k.min);
        EXPECT_EQ(e.FilterKey(k.key, k.remaining, code), k.act) << static_cast<char>(k.key);
        EXPECT_EQ(code, k.code) << static_cast<char>(k.key);
    }

    EXPECT_EQ(m.CheckChange("4094"), 0u);
    EXPECT_EQ(m.CheckChange("4095"), 3u);
    EXPECT_EQ(m.ErrorMessage(3), "Value must be less than 4094.");
    EXPECT_EQ(m.OldText(), "4094") << "the last accepted text is what goes back";
    EXPECT_EQ(m.CheckChange("12a"), 4u);
    EXPECT_EQ(m.ErrorMessage(4), "Invalid Key Pressed.");
    EXPECT_EQ(m.ErrorMessage(1), "Floating point value not allowed.");
    m.SetMinValue(1);
    EXPECT_EQ(m.CheckChange(""), 0u) << "clearing is accepted although 0 is below the minimum";
    EXPECT_EQ(m.Value(), 0);
    EXPECT_EQ(m.CheckChange("0"), 5u);
    EXPECT_EQ(m.ErrorMessage(5), "Value must be greater than 1.");
    TNumberEditModel neg;
    neg.SetMinValue(-10);
    EXPECT_EQ(neg.CheckChange("-"), 0u);
    EXPECT_EQ(neg.Value(), 0);
}

TEST_F(PinnedLocale, NumberEditValueSetters) {
    TNumberEditModel m;
    std::vector<double> seen;
    m.OnValueChange = [&](double v) { seen.push_back(v); };
    m.SetText("3.75");
    EXPECT_EQ(m.Text(), "3.75");
    m.SetAllowFloat(false);
    EXPECT_EQ(m.Text(), "3");
    m.SetMinValue(-10);
    EXPECT_EQ(m.SetText("-7.9"), 0u);
    EXPECT_EQ(m.Value(), -7) << "whole numbers are truncated toward zero";
    m.SetAllowFloat(true);
    m.SetMaxValue(10);
    m.SetValue(25.5);
    EXPECT_EQ(m.Value(), 10);
    m.SetText("abc");
    EXPECT_EQ(m.Value(), 0);
    EXPECT_EQ(seen, (std::vector<double>{3.75, 3, -7, 10, 0})) << "switching fractions on changes no value";
}

// A value set from code passes the same check as typed text: what typing
// could not give is refused, and value and texts stay as they were.
TEST_F(PinnedLocale, NumberEditValueFromCodeIsCheckedLikeTypedText) {
    struct Case {
        bool allowFloat;
        double value;
        unsigned code;     // 0: accepted
        double stored;     // the value afterwards
        const char* text;  // the text afterwards
    } cases[] = {
        {false, 0.5, 5, 3, "3"},                                     // truncated to 0, below the minimum 1
        {false, -4, 5, 3, "3"},           {false, 4095, 3, 3, "3"},  // whole numbers are not held to the maximum
        {false, 4094.9, 0, 4094, "4094"}, {false, 1, 0, 1, "1"},
        {true, 0.99, 5, 3, "3"},          {true, 5000, 0, 4094, "4094"},  // fractions are held to the maximum
        {true, 2.5, 0, 2.5, "2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TNumberEditModel m;
        m.SetAllowFloat(c.allowFloat);
        m.SetMaxValue(4094);
        m.SetMinValue(1);
        ASSERT_EQ(m.SetValue(3), 0u);
        std::vector<double> seen;
        m.OnValueChange = [&](double v) { seen.push_back(v); };
        EXPECT_EQ(m.SetValue(c.value), c.code);
        EXPECT_EQ(m.Value(), c.stored);
        EXPECT_EQ(m.Text(), c.text);
        EXPECT_EQ(m.OldText(), c.text);
        EXPECT_EQ(seen, c.code ? std::vector<double>{} : std::vector<double>{c.stored});
    }
    TNumberEditModel m;
    m.SetMinValue(1);
    EXPECT_EQ(m.Value(), 1);
    EXPECT_EQ(m.SetText("0"), 5u);
    EXPECT_EQ(m.SetText("abc"), 5u) << "no number reads as 0, which is below the minimum";
    EXPECT_EQ(m.Text(), "1");
}

TEST(BaudRates, MasksPerDeviceType) {
    struct Case {
        int type;
        std::vector<std::string> rates;
    } cases[] = {
        {43, {"9600", "38400"}},
        {7, {"1200", "9600", "19200", "38400", "57600", "115200"}},
        {14, {"300", "1200", "9600", "19200", "38400", "57600", "115200"}},
        {13, {"300", "1200", "9600"}},
        {20, {"300", "1200", "9600", "19200", "38400"}},
        {21, {"1200", "9600", "19200", "38400"}},
        {36, {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}},
        {9999, {"300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaudRateTexts(getDeviceBaudMask(static_cast<TOvsDevType>(c.type))), c.rates) << c.type;
    const TBaudRateSet lx105 = getDeviceBaudMask(TOvsDevType::ldiLX105);
    EXPECT_EQ(BaudRateIndex(9600, lx105), 0);
    EXPECT_EQ(BaudRateIndex(115200, lx105), 1) << "115200 selects 38400";
    EXPECT_EQ(BaudRateIndex(0, lx105), 1);
    EXPECT_EQ(BaudRateIndex(9600, 0), -1);
}

TEST(MomentPicker, LayoutAt300Pixels) {
    const TMomentLayout l = LayoutMomentPicker(300, 55, 23, 15);
    EXPECT_EQ(l.TimeP.Left, 158);
    EXPECT_EQ(l.TimeP.Width, 138);
    EXPECT_EQ(l.DateP.Left, 5);
    EXPECT_EQ(l.DateL.Top, (55 - 23 - 15 - 2) / 2 + 3);
    EXPECT_EQ(l.DateP.Top, l.DateL.Top + 15 + 2);
    EXPECT_EQ(l.Height, 23 + 15 + 20);
}

TEST_F(PinnedLocale, PickerDateChecks) {
    EXPECT_EQ(CheckPickerDate(0, false, 0, 0), "You must be in ShowCheckbox mode to set to this date");
    EXPECT_EQ(CheckPickerDate(0, true, 0, 0), "");
    EXPECT_EQ(CheckPickerDate(45000.5, false, 0, 44000), "Date exceeds maximum of 6/18/2020");
    EXPECT_EQ(CheckPickerDate(43000, false, 44000, 0), "Date is less than minimum of 6/18/2020");
    EXPECT_EQ(ShiftHourBy12(3), 15);
    EXPECT_EQ(ShiftHourBy12(15), 3);
}
