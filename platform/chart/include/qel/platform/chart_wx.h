// The wx view of a BarChartModel: a plain window that paints the bars with
// their marks and the left axis with its title and ticks. No legend, no
// zoom, no panning.
#pragma once

#include "qel/platform/chart_model.h"

#include <wx/window.h>

namespace qel::platform {

class BarChartWindow : public wxWindow {
public:
    BarChartWindow(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, const wxString& name = "BarChart");

    BarChartModel& model() { return model_; }
    const BarChartModel& model() const { return model_; }
    // Repaints after the model changed.
    void update_view() { Refresh(); }

private:
    void on_paint();

    BarChartModel model_;
};

}  // namespace qel::platform
