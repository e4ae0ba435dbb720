// The chart model: number format, bar colours, axis range and ticks.
#include "qel/platform/chart_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using qel::platform::BarChartModel;
using qel::platform::format_chart_number;

TEST(ChartNumberFormat, PatternOfGroupedThousandsAndOptionalDecimals) {
    struct Case {
        double value;
        const char* pattern;
        const char* text;
    } cases[] = {
        {0, "#,##0.####", "0"},
        {6.944444444, "#,##0.####", "6.9444"},
        {7.63888888, "#,##0.####", "7.6389"},
        {1234567.5, "#,##0.####", "1,234,567.5"},
        {1000, "#,##0.####", "1,000"},
        {-0.00001, "#,##0.####", "0"},
        {-2500.25, "#,##0.####", "-2,500.25"},
        {0.99999, "#,##0.####", "1"},
        {1234.5, "0.00", "1234.50"},
        {999.999, "#,##0", "1,000"},
        {std::numeric_limits<double>::quiet_NaN(), "#,##0.####", ""},
        {std::numeric_limits<double>::infinity(), "#,##0.####", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(format_chart_number(c.value, c.pattern), c.text) << c.value << " " << c.pattern;
    EXPECT_EQ(format_chart_number(1234.5, "#,##0.####", '.', ','), "1.234,5");
}

TEST(ChartModel, BarsTakeTheirOwnColoursAndGoByLabel) {
    BarChartModel m;
    m.add_bar("A", 1);
    m.add_bar("B", 2);
    m.add_bar("A", 3);
    m.add_bar("C", 4, 0x123456);
    ASSERT_EQ(m.bars().size(), 4u);
    EXPECT_NE(m.bars()[0].colour, m.bars()[1].colour);
    EXPECT_NE(m.bars()[1].colour, m.bars()[2].colour);
    EXPECT_EQ(m.bars()[3].colour, 0x123456u);
    EXPECT_EQ(m.remove_bars("A"), 2u);
    ASSERT_EQ(m.bars().size(), 2u);
    EXPECT_EQ(m.bars()[0].label, "B");
    m.clear();
    m.add_bar("X", 1);
    EXPECT_EQ(m.bars()[0].colour, BarChartModel::palette()[0]);  // the palette starts again
}

TEST(ChartModel, AxisRangeFixedOrFollowingTheBarsWithRoundTicks) {
    BarChartModel m;
    m.add_bar("A", 6.9444);
    m.add_bar("B", 2);
    EXPECT_EQ(m.axis_min(), 0);
    EXPECT_DOUBLE_EQ(m.axis_max(), 6.9444);
    m.set_axis_range(0, 6.9444 * 1.1);
    EXPECT_DOUBLE_EQ(m.axis_max(), 7.63884);
    const auto ticks = m.ticks(8);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front().value, 0);
    EXPECT_EQ(ticks.front().text, "0");
    EXPECT_EQ(ticks.back().text, "7");
    EXPECT_LE(ticks.back().value, m.axis_max());
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i].value - ticks[i - 1].value, 1.0, 1e-9);

    BarChartModel empty;
    EXPECT_EQ(empty.axis_min(), 0);
    EXPECT_EQ(empty.axis_max(), 1);
    empty.set_axis_range(0, 0.25);
    const auto small = empty.ticks(5);
    ASSERT_EQ(small.size(), 6u);
    EXPECT_EQ(small[1].text, "0.05");
    empty.set_axis_range(std::nan(""), 1);
    EXPECT_TRUE(empty.ticks().empty());
}

}  // namespace
