#include "shapes/shapes.h"

#include <wx/dcmemory.h>

#include <cstdint>
#include <map>

namespace Shapes::Pictures {

wxBitmap toggle_arrow(bool upper_left) {
  wxBitmap bitmap(10, 10, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  if (upper_left) {
    dc.DrawLine(2, 2, 8, 8);
    const wxPoint head[] = {{1, 1}, {6, 1}, {1, 6}};
    dc.DrawPolygon(3, head);
  } else {
    dc.DrawLine(1, 1, 7, 7);
    const wxPoint head[] = {{8, 8}, {3, 8}, {8, 3}};
    dc.DrawPolygon(3, head);
  }
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

wxBitmap pan_button(int id) {
  wxBitmap bitmap(24, 24, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 0, 255)));  // the mask colour
    dc.Clear();
    dc.SetPen(wxPen(wxColour(0, 60, 170)));
    dc.SetBrush(wxBrush(wxColour(30, 90, 200)));
    dc.DrawRoundedRectangle(0, 0, 24, 24, 5);
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    auto arrow = [&](int dx, int dy) {
      const wxPoint tip(12 + dx * 7, 12 + dy * 7);
      const wxPoint side1(12 + dx * 1 + dy * 5, 12 + dy * 1 + dx * 5);
      const wxPoint side2(12 + dx * 1 - dy * 5, 12 + dy * 1 - dx * 5);
      const wxPoint head[] = {tip, side1, side2};
      dc.DrawPolygon(3, head);
    };
    switch (id) {
      case CanvasBase::id_up: arrow(0, -1); dc.DrawRectangle(10, 12, 4, 7); break;
      case CanvasBase::id_down: arrow(0, 1); dc.DrawRectangle(10, 5, 4, 7); break;
      case CanvasBase::id_left: arrow(-1, 0); dc.DrawRectangle(12, 10, 7, 4); break;
      case CanvasBase::id_right: arrow(1, 0); dc.DrawRectangle(5, 10, 7, 4); break;
      default:
        dc.DrawRectangle(11, 5, 2, 14);
        dc.DrawRectangle(5, 11, 14, 2);
        for (auto [dx, dy] : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
          const wxPoint tip(12 + dx * 9, 12 + dy * 9);
          const wxPoint head[] = {tip, {tip.x - dx * 4 + dy * 3, tip.y - dy * 4 + dx * 3},
                                  {tip.x - dx * 4 - dy * 3, tip.y - dy * 4 - dx * 3}};
          dc.DrawPolygon(3, head);
        }
    }
    dc.SelectObject(wxNullBitmap);
  }
  bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
  return bitmap;
}

wxImage ball(const wxColour& colour) {
  // Every line asks for its two; drawn once per colour and shared (the
  // toolkit's images share their pixels until one is changed).
  static std::map<uint32_t, wxImage> drawn;
  const uint32_t key = uint32_t(colour.Red()) << 16 | uint32_t(colour.Green()) << 8 | colour.Blue();
  if (const auto found = drawn.find(key); found != drawn.end()) return found->second;
  wxImage image(24, 24);
  image.SetAlpha();
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const double dx = x + 0.5 - 12, dy = y + 0.5 - 12;
      const bool inside = dx * dx + dy * dy <= 25.0;
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
      image.SetAlpha(x, y, inside ? 255 : 0);
    }
  drawn.emplace(key, image);
  return image;
}

}  // namespace Shapes::Pictures
