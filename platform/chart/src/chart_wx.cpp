#include "qel/platform/chart_wx.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

namespace qel::platform {

namespace {

wxColour chart_wx_colour(ChartColour c) { return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

BarChartWindow::BarChartWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               const wxString& name)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE, name) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { on_paint(); });
}

void BarChartWindow::on_paint() {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(*wxWHITE));
    dc.Clear();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(*wxBLACK);

    const auto ticks = model_.ticks();
    wxCoord label_width = 0, text_height = dc.GetCharHeight();
    for (const auto& t : ticks) label_width = std::max(label_width, dc.GetTextExtent(wxString::FromUTF8(t.text)).x);
    const wxCoord title_room = model_.axis_title.empty() ? 0 : text_height + 6;
    const wxCoord left = title_room + label_width + 10, right = size.x - 12;
    const wxCoord top = text_height + 12, bottom = size.y - (model_.bottom_axis_visible ? text_height + 10 : 8);
    if (right <= left || bottom <= top) return;

    const double low = model_.axis_min(), high = model_.axis_max();
    const double span = high > low ? high - low : 1;
    auto y_of = [&](double v) {
        const double clamped = std::clamp(v, low, high);
        return bottom - static_cast<wxCoord>(std::lround((clamped - low) / span * (bottom - top)));
    };

    // The left axis with its ticks, grid lines and title.
    dc.SetPen(wxPen(wxColour(0xD8, 0xD8, 0xD8)));
    for (const auto& t : ticks) dc.DrawLine(left, y_of(t.value), right, y_of(t.value));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(left, top, left, bottom);
    dc.DrawLine(left, bottom, right, bottom);
    for (const auto& t : ticks) {
        const wxString text = wxString::FromUTF8(t.text);
        const wxCoord y = y_of(t.value);
        dc.DrawLine(left - 4, y, left, y);
        dc.DrawText(text, left - 6 - dc.GetTextExtent(text).x, y - text_height / 2);
    }
    if (!model_.axis_title.empty()) {
        const wxString title = wxString::FromUTF8(model_.axis_title);
        dc.DrawRotatedText(title, 2, (top + bottom) / 2 + dc.GetTextExtent(title).x / 2, 90);
    }

    // The bars with their marks.
    const auto& bars = model_.bars();
    if (bars.empty()) return;
    const double slot = static_cast<double>(right - left) / static_cast<double>(bars.size());
    const wxCoord bar_width = std::max<wxCoord>(2, static_cast<wxCoord>(slot * 0.7));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& bar = bars[i];
        if (!std::isfinite(bar.value)) continue;
        const wxCoord x = left + static_cast<wxCoord>(slot * static_cast<double>(i) + (slot - bar_width) / 2);
        const wxCoord y0 = y_of(std::max(low, 0.0)), y1 = y_of(bar.value);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(chart_wx_colour(bar.colour)));
        dc.DrawRectangle(x, std::min(y0, y1), bar_width, std::max<wxCoord>(1, std::abs(y0 - y1)));
        if (model_.bottom_axis_visible) {
            const wxString label = wxString::FromUTF8(bar.label);
            dc.DrawText(label, x + bar_width / 2 - dc.GetTextExtent(label).x / 2, bottom + 4);
        }
        if (model_.marks_visible) {
            const wxString mark = wxString::FromUTF8(model_.format_value(bar.value));
            const wxSize extent = dc.GetTextExtent(mark);
            const wxCoord mx = x + bar_width / 2 - extent.x / 2 - 2, my = std::min(y0, y1) - extent.y - 6;
            dc.SetBrush(wxBrush(wxColour(0xFF, 0xFF, 0xE1)));
            dc.DrawRectangle(mx, my, extent.x + 4, extent.y + 2);
            dc.DrawText(mark, mx + 2, my + 1);
        }
    }
}

}  // namespace qel::platform
