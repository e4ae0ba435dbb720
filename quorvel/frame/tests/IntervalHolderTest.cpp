// The interval picker's value rules: splitting into the shown fields, the
// range with and without wrap, stepping, typing, the sign, QelTime and the
// field texts.
#include "quorvel/frame/IntervalHolder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quorvel;

TEST(IntervalHolder, SplitsIntoTheShownUnits) {
    TIntervalPickerModel p;
    p.SetMinTimeUnit(tuSecond);
    p.SetMaxTimeUnit(tuMinute);
    struct Case {
        std::int64_t in, out;
    } cases[] = {
        {7200000, 3599000},  // cut to 59 m 59 s
        {61500, 61000},      // milliseconds not shown
        {0, 0},
    };
    for (const auto& c : cases) {
        p.SetInterval(c.in);
        EXPECT_EQ(p.Interval(), c.out) << c.in;
    }
    p.SetInterval(7200000);
    EXPECT_EQ(p.IntervalFields().getTimeUnitValue(tuMinute), 59);
    EXPECT_EQ(p.IntervalFields().getTimeUnitValue(tuHour), 0);
    EXPECT_EQ(p.CurrTimeUnit(), tuSecond) << "days are not shown: the current unit moved on";

    TIntervalPickerModel full;
    EXPECT_EQ(full.maxInterval().getTimeUnitValue(tuDay), 53375995582LL);
    EXPECT_EQ(full.maxInterval().getTimeUnitValue(tuHour), 23);
    EXPECT_EQ(full.maxInterval().getTimeUnitValue(tuMillisecond), 999);
}

TEST(IntervalHolder, TypingIntoAField) {
    TIntervalPickerModel p;
    int changes = 0;
    p.OnChange = [&](void*) { ++changes; };
    p.SetCurrTimeUnit(tuSecond);
    p.TypeDigit(7);
    EXPECT_EQ(p.Interval(), 7000);
    p.TypeDigit(5);
    EXPECT_EQ(p.Interval(), 5000) << "75 is cut to 5";
    p.SetCurrTimeUnit(tuMillisecond);
    for (int d : {1, 2, 3, 4}) p.TypeDigit(d);
    EXPECT_EQ(p.Interval(), 5234) << "1234 ms is cut to 234";
    p.Backspace();
    EXPECT_EQ(p.Interval(), 5023);
    EXPECT_EQ(changes, 7);
    p.SetInterval(1);
    EXPECT_EQ(changes, 7) << "changes from code fire no OnChange";
}

TEST(IntervalHolder, RangeRuleWithAndWithoutWrap) {
    TIntervalPickerModel p;
    p.SetMaxInterval(3600000);
    p.SetCurrTimeUnit(tuMinute);
    p.SetInterval(3600000);
    p.Step(+1);
    EXPECT_EQ(p.Interval(), 0) << "wrap: past the maximum comes the minimum";
    p.Wrap = false;
    p.SetInterval(3600000);
    p.Step(+1);
    EXPECT_EQ(p.Interval(), 3600000) << "without wrap a step past the maximum stays at the maximum";
    p.SetInterval(5000000);
    EXPECT_EQ(p.Interval(), 3600000) << "without wrap a value from code stays at the maximum";
    p.SetInterval(0);
    p.TypeMinus();
    EXPECT_EQ(p.Interval(), 0) << "negative is below the minimum 0";
    p.Wrap = true;
    p.TypeMinus();
    EXPECT_EQ(p.Interval(), 3600000) << "with wrap the maximum replaces it";
}

TEST(IntervalHolder, NegativeIntervals) {
    TIntervalPickerModel p;
    p.SetMinInterval(-3600000);
    p.SetCurrTimeUnit(tuSecond);
    p.TypeMinus();
    EXPECT_EQ(p.Interval(), -1000);
    EXPECT_EQ(p.IntervalFields().getTimeUnitValue(tuSecond), -1);
    p.SetCurrTimeUnit(tuMinute);
    p.Step(+1);
    EXPECT_EQ(p.Interval(), 1000) << "the sign changes, the magnitudes stay";
    p.TypeMinus();
    EXPECT_EQ(p.Interval(), -1000);
    p.SetCurrTimeUnit(tuSecond);
    p.TypeDigit(2);
    EXPECT_EQ(p.Interval(), -12000);
    // A digit that would take the interval below a negative minimum is
    // dropped, as one above the maximum is (it used to grow the field
    // without end).
    p.SetInterval(-3600000);
    p.SetCurrTimeUnit(tuSecond);
    p.TypeDigit(5);
    EXPECT_EQ(p.Interval(), -3600000);
}

TEST(IntervalHolder, QelTimeAndSaturation) {
    TIntervalPickerModel p;
    p.SetQelTime(1500000000);
    EXPECT_EQ(p.IntervalFields().getTimeUnitValue(tuSecond), 1);
    EXPECT_EQ(p.IntervalFields().getTimeUnitValue(tuMillisecond), 500);
    p.SetQelTime(-1);
    EXPECT_EQ(p.QelTime(), 0);
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(IntervalToQelTime(9300000000000LL), kMax);
    EXPECT_EQ(IntervalToQelTime(-9300000000000LL), kMin);
    EXPECT_EQ(IntervalToQelTime(9000000000000LL), 9000000000000000000LL);
    p.SetInterval(std::int64_t{1} << 62);
    EXPECT_EQ(p.QelTime(), kMax);
    p.SetMinInterval(kMin);
    p.SetInterval(kMin);
    EXPECT_LT(p.Interval(), 0) << "the 64-bit minimum splits without overflow";
}

TEST(IntervalHolder, FieldTextsLayoutAndUnitSelection) {
    TIntervalPickerModel p;
    p.SetInterval(3 * 86400000LL + 5);
    EXPECT_EQ(p.FieldText(tuDay), "3");
    EXPECT_EQ(p.FieldText(tuMillisecond), "005");
    p.leadingZeros = false;
    EXPECT_EQ(p.FieldText(tuMillisecond), "5");
    p.Layout([](const std::string& s) { return static_cast<int>(s.size()) * 6; }, 21);
    EXPECT_EQ(p.timeUnitRects()[tuDay], (TQelRect{8, 2, 12, 17}));
    EXPECT_EQ(p.timeUnitCaptionRects()[tuDay], (TQelRect{20, 2, 7, 17}));
    EXPECT_EQ(p.timeUnitRects()[tuHour].Left, 33);
    TTimeUnit u = tuDay;
    ASSERT_TRUE(p.UnitAt(35, 10, u));
    EXPECT_EQ(u, tuHour);
    p.SetCurrTimeUnit(tuDay);
    p.SelectLargerUnit();
    EXPECT_EQ(p.CurrTimeUnit(), tuMillisecond) << "after the largest comes the smallest";
    p.SelectSmallerUnit();
    EXPECT_EQ(p.CurrTimeUnit(), tuDay);
}
