#include "qel/platform/chart_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qel::platform {

std::string format_chart_number(double value, const std::string& pattern, char thousands, char decimal) {
    if (!std::isfinite(value)) return {};
    const auto point = pattern.find('.');
    const std::string integer_part = pattern.substr(0, point);
    const std::string fraction_part = point == std::string::npos ? std::string() : pattern.substr(point + 1);
    const bool grouping = integer_part.find(',') != std::string::npos;
    int min_integer = static_cast<int>(std::count(integer_part.begin(), integer_part.end(), '0'));
    const int min_decimals = static_cast<int>(std::count(fraction_part.begin(), fraction_part.end(), '0'));
    const int max_decimals =
        std::min(15, min_decimals + static_cast<int>(std::count(fraction_part.begin(), fraction_part.end(), '#')));

    const int needed = std::snprintf(nullptr, 0, "%.*f", max_decimals, std::fabs(value));
    if (needed <= 0) return {};
    std::string digits(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(digits.data(), digits.size(), "%.*f", max_decimals, std::fabs(value));
    digits.resize(static_cast<std::size_t>(needed));

    std::string whole = digits, fraction;
    if (const auto dot = digits.find('.'); dot != std::string::npos) {
        whole = digits.substr(0, dot);
        fraction = digits.substr(dot + 1);
    }
    while (static_cast<int>(fraction.size()) > min_decimals && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (whole == "0" && min_integer == 0) whole.clear();
    while (static_cast<int>(whole.size()) < min_integer) whole.insert(whole.begin(), '0');

    std::string grouped;
    if (grouping) {
        const std::size_t n = whole.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) grouped += thousands;
            grouped += whole[i];
        }
    } else {
        grouped = whole;
    }
    const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0' || c == '.'; });
    std::string out = value < 0 && !zero ? "-" : "";
    out += grouped;
    if (!fraction.empty()) out += decimal + fraction;
    return out;
}

const std::vector<ChartColour>& BarChartModel::palette() {
    // The sequence a chart's bars take one after the other.
    static const std::vector<ChartColour> colours = {0xFF0000, 0x00C000, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF,
                                                     0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                                     0xFF8040, 0x8080FF, 0xC0C0C0};
    return colours;
}

void BarChartModel::clear() {
    bars_.clear();
    next_colour_ = 0;
}

void BarChartModel::add_bar(const std::string& label, double value) {
    const auto& colours = palette();
    add_bar(label, value, colours[next_colour_ % colours.size()]);
}

void BarChartModel::add_bar(const std::string& label, double value, ChartColour colour) {
    bars_.push_back({label, value, colour});
    ++next_colour_;
}

std::size_t BarChartModel::remove_bars(const std::string& label) {
    const auto before = bars_.size();
    bars_.erase(std::remove_if(bars_.begin(), bars_.end(), [&](const ChartBar& b) { return b.label == label; }),
                bars_.end());
    return before - bars_.size();
}

void BarChartModel::set_axis_range(double minimum, double maximum) {
    automatic_ = false;
    min_ = minimum;
    max_ = maximum;
}

void BarChartModel::set_axis_automatic() { automatic_ = true; }

double BarChartModel::axis_min() const {
    if (!automatic_) return min_;
    double low = 0;
    for (const auto& b : bars_)
        if (std::isfinite(b.value)) low = std::min(low, b.value);
    return low;
}

double BarChartModel::axis_max() const {
    if (!automatic_) return max_;
    double high = 0;
    for (const auto& b : bars_)
        if (std::isfinite(b.value)) high = std::max(high, b.value);
    return high > axis_min() ? high : axis_min() + 1;
}

std::vector<ChartTick> BarChartModel::ticks(int max_ticks) const {
    const double low = axis_min(), high = axis_max();
    std::vector<ChartTick> out;
    if (!std::isfinite(low) || !std::isfinite(high) || max_ticks < 1) return out;
    const double range = high - low;
    if (range <= 0) {
        out.push_back({low, format_value(low)});
        return out;
    }
    const double raw = range / max_ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude * 10;
    for (double f : {1.0, 2.0, 5.0})
        if (magnitude * f >= raw) {
            step = magnitude * f;
            break;
        }
    for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step) {
        const double shown = std::fabs(v) < step * 1e-9 ? 0.0 : v;
        out.push_back({shown, format_value(shown)});
        if (out.size() > static_cast<std::size_t>(max_ticks) + 1) break;
    }
    return out;
}

std::string BarChartModel::format_value(double value) const {
    return format_chart_number(value, value_format, thousands_separator, decimal_separator);
}

}  // namespace qel::platform
