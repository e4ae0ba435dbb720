#include "qel/settings_panels/wx/html.h"
#include "shapes/shapes.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace Shapes {

namespace {
// Every third drag motion re-centres the canvas; shared by all panes.
int drag_motions = 0;

std::string hex_colour(const wxColour& colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.Red(), colour.Green(), colour.Blue());
  return text;
}
}  // namespace

// ---- overview pane -----------------------------------------------------------

Navigation::Navigation(CanvasBase* canvas)
    : wxScrolledWindow(canvas, wxID_ANY, wxDefaultPosition, wxSize(150, 150), 0, "panel"), canvas(canvas) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  expand_picture = Pictures::toggle_arrow(true);
  collapse_picture = Pictures::toggle_arrow(false);
  SetCursor(wxCursor(wxCURSOR_HAND));
  toggle = new MyBitmapButton(this, 6000, collapse_picture,
                              wxPoint(150 - (collapse_picture.GetWidth() + 2), 150 - (collapse_picture.GetHeight() + 2)),
                              wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE | wxTRANSPARENT_WINDOW);
  toggle->SetCursor(wxCursor(wxCURSOR_HAND));
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_PAINT, &Navigation::on_paint, this);
  Bind(wxEVT_BUTTON, &Navigation::on_toggle, this, 6000);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
  for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                           wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                           wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &Navigation::on_mouse, this);
}

void Navigation::set_expanded(bool value) {
  expanded = value;
  const wxBitmap& picture = expanded ? collapse_picture : expand_picture;
  if (!expanded) {
    SetSize(collapse_picture.GetWidth() + 2, collapse_picture.GetHeight() + 2);
    toggle->Move(0, 0);
  } else {
    SetSize(150, 150);
    toggle->Move(150 - (collapse_picture.GetWidth() + 2), 150 - (collapse_picture.GetHeight() + 2));
  }
  toggle->SetBitmapLabel(picture);
  toggle->SetBitmapPressed(picture);
  toggle->SetBitmapFocus(picture);
  toggle->SetBitmapDisabled(picture);
  toggle->SetBitmapCurrent(picture);
  const wxSize outer = canvas->GetSize(), pane = GetSize();
  Move(outer.x - pane.x, outer.y - pane.y);
  Refresh(false);
}

void Navigation::set_image(const wxImage& value) {
  image = value.IsOk() ? value.Copy() : wxImage();
  rebuild_overview();
}

void Navigation::rebuild_overview() {
  bounds = canvas->get_graph_bounds();
  factors = navigation_factors(bounds);
  overview_picture = wxBitmap();
  if (factors.valid && image.IsOk() && (canvas->get_layer_mask() & 1) != 0) {
    const int w = int(image.GetWidth() * factors.factor_x), h = int(image.GetHeight() * factors.factor_y);
    if (w > 0 && h > 0) overview_picture = wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_NORMAL));
  }
}

void Navigation::on_paint(wxPaintEvent&) {
  wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
  paint(dc);
}

void Navigation::paint(wxDC& dc) {
  dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
  dc.Clear();
  if (!expanded) return;
  const GraphRect now = canvas->get_graph_bounds();
  if (!(now == bounds)) rebuild_overview();
  // Bounds without width or height: only the border lines.
  if (factors.valid) {
    if (overview_picture.IsOk() && (canvas->get_layer_mask() & 1) != 0)
      dc.DrawBitmap(overview_picture, int(factors.offset_x), int(factors.offset_y), true);
    dc.SetPen(*wxRED_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    for (const ShapePtr& shape : canvas->get_shapes()) {
      if (shape->is_line()) continue;
      const IntPoint dot = navigation_dot(factors, shape->get_x(), shape->get_y());
      dc.DrawRectangle(dot.x, dot.y, 4, 4);
    }
    const wxRealPoint origin = canvas->get_origin();
    const wxSize client = canvas->GetClientSize();
    const double scale = canvas->get_scale();
    const double vx = factors.factor_x * origin.x + factors.offset_x;
    const double vy = factors.factor_y * origin.y + factors.offset_y;
    const double vw = std::max(4.0, client.x / scale * factors.factor_x);
    const double vh = std::max(4.0, client.y / scale * factors.factor_y);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(int(vx), int(vy), int(vw), int(vh));
    if (overview_picture.IsOk()) {
      dc.SetPen(*wxWHITE_PEN);
      dc.DrawRectangle(int(vx + 1), int(vy + 1), int(vw - 2), int(vh - 2));
    }
  }
  dc.SetPen(*wxLIGHT_GREY_PEN);
  dc.SetBrush(*wxLIGHT_GREY_BRUSH);
  dc.DrawRectangle(0, 0, 1, 150);
  dc.DrawRectangle(0, 0, 150, 1);
}

void Navigation::centre_canvas_on(const wxPoint& pointer) {
  if (!factors.valid) return;
  const double x = (int(pointer.x - factors.offset_x) - 1.0) / factors.factor_x;
  const double y = (int(pointer.y - factors.offset_y) - 1.0) / factors.factor_y;
  canvas->centre_on(x, y, true);
}

void Navigation::on_mouse(wxMouseEvent& event) {
  if (event.LeftDown()) {
    if (!HasCapture()) CaptureMouse();
  } else if (event.Dragging() && event.LeftIsDown()) {
    if (++drag_motions % 3 == 0) centre_canvas_on(event.GetPosition());
  } else if (event.LeftUp()) {
    while (HasCapture()) ReleaseMouse();
    centre_canvas_on(event.GetPosition());
  }
}

void Navigation::on_toggle(wxCommandEvent&) {
  set_expanded(!expanded);
  canvas->on_controls_toggled();
}

// ---- printout ------------------------------------------------------------------

Printout::Printout(CanvasBase* canvas) : wxPrintout(""), canvas(canvas) {}

bool Printout::OnPrintPage(int) {
  wxDC* dc = GetDC();
  if (dc == nullptr) return false;
  const wxRealPoint origin = canvas->get_origin();
  const double scale = canvas->get_scale();
  const GraphRect bounds = canvas->get_graph_bounds();
  canvas->set_scale(1.0);
  canvas->set_origin(bounds.x, bounds.y);
  bool printed = false;
  const int bw = int(bounds.width), bh = int(bounds.height);
  if (bw > 0 && bh > 0) {
    wxBitmap bitmap(bw, bh, 24);
    {
      wxMemoryDC memory(bitmap);
      memory.SetBackground(wxBrush(canvas->GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
      memory.Clear();
      if (canvas->get_background_image().IsOk())
        memory.DrawBitmap(wxBitmap(canvas->get_background_image()), int(-bounds.x), int(-bounds.y), true);
      canvas->draw_shapes(memory);
      memory.SelectObject(wxNullBitmap);
    }
    const wxSize page = dc->GetSize();
    const double factor = printout_factor(page.x, page.y, bounds.width, bounds.height);
    if (bitmap.IsOk()) {
      last_factor = factor;
      dc->SetDeviceOrigin(int((page.x - bitmap.GetWidth() * factor) * 0.5),
                          int((page.y - bitmap.GetHeight() * factor) * 0.5));
      dc->SetUserScale(factor, factor);
      dc->DrawBitmap(bitmap, 0, 0, false);
      printed = true;
    }
  }
  canvas->set_origin(origin.x, origin.y);
  canvas->set_scale(scale);
  return printed;
}

// ---- tooltip window --------------------------------------------------------------

TooltipWindow::TooltipWindow(CanvasBase* canvas)
    : wxFrame(canvas, wxID_ANY, "Shape ToolTip", wxDefaultPosition, wxDefaultSize,
              wxRESIZE_BORDER | wxFRAME_NO_TASKBAR, "frame"),
      canvas(canvas) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  html = new MyHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO | wxSUNKEN_BORDER,
                          "htmlwindow");
  sizer->Add(html, 1, wxEXPAND);
  sizer->SetItemMinSize(html, 200, 200);
  SetSizer(sizer);
  sizer->Fit(this);
  Hide();
}

void TooltipWindow::show_for(const ShapePtr& shape) {
  if (shape.get_rep() == nullptr) {
    Hide();
    return;
  }
  std::ostringstream description;
  shape->describe(description);
  if (description.str().empty()) {
    Hide();
    return;
  }
  const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
  std::ostringstream body;
  body << "<body " << "bgcolor=" << '"' << hex_colour(back) << '"' << ">" << "<font color=" << '"'
       << hex_colour(text) << '"' << ">" << description.str() << "</font>" << "</body>";
  page = body.str();
  html->SetPage(wxString::FromUTF8(page));
  html->SetForegroundColour(text);
  Show();
  Raise();
}

}  // namespace Shapes
