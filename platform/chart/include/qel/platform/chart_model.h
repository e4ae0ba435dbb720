// A bar chart without widgets: its bars (a label, a value and a colour of
// their own), the value marks above them, the left axis with its title,
// range, ticks and number format. The wx view (chart_wx.h) draws it; tests
// read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel::platform {

// 0xRRGGBB.
using ChartColour = std::uint32_t;

struct ChartBar {
    std::string label;
    double value = 0;
    ChartColour colour = 0;
};

struct ChartTick {
    double value = 0;
    std::string text;
};

// A number under a format pattern of the "#,##0.####" family: a ',' in the
// integer part groups thousands, each '0' after the point is a decimal
// always written, each '#' one written only when it is not a trailing zero.
// Not-a-number and infinite values give an empty text.
std::string format_chart_number(double value, const std::string& pattern, char thousands = ',', char decimal = '.');

class BarChartModel {
public:
    std::string axis_title;                    // the left axis
    std::string value_format = "#,##0.####";   // marks and axis labels
    char thousands_separator = ',', decimal_separator = '.';
    bool marks_visible = true;
    bool bottom_axis_visible = false;

    void clear();
    // A bar in the next colour of the palette, or in its own colour.
    void add_bar(const std::string& label, double value);
    void add_bar(const std::string& label, double value, ChartColour colour);
    // Removes every bar with that label; returns how many went.
    std::size_t remove_bars(const std::string& label);
    const std::vector<ChartBar>& bars() const { return bars_; }

    // A fixed range for the left axis; without one it runs from 0 (or the
    // smallest negative value) to the largest value.
    void set_axis_range(double minimum, double maximum);
    void set_axis_automatic();
    bool axis_automatic() const { return automatic_; }
    double axis_min() const;
    double axis_max() const;
    // Labelled ticks of the left axis at round steps, at most max_ticks + 1.
    std::vector<ChartTick> ticks(int max_ticks = 8) const;
    std::string format_value(double value) const;

    // The colours bars take in turn.
    static const std::vector<ChartColour>& palette();

private:
    std::vector<ChartBar> bars_;
    std::size_t next_colour_ = 0;
    bool automatic_ = true;
    double min_ = 0, max_ = 0;
};

}  // namespace qel::platform
