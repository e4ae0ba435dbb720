#include "qel/settings_panels/wx/art.h"

#include <wx/graphics.h>

#include <cmath>
#include <functional>
#include <memory>

const wxArtID art_id_reset = "art_id_reset", art_id_logger_add = "art_id_logger_add",
              art_id_logger_del = "art_id_logger_del", art_id_logger_rename = "art_id_logger_rename",
              art_id_check = "art_id_check", art_id_x = "art_id_x", art_id_config = "art_id_config",
              art_id_config_disabled = "art_id_config_disabled", art_id_logger_retrieve = "art_id_logger_retrieve",
              art_id_logger_send = "art_id_logger_send", art_id_zoom_in = "art_id_zoom_in",
              art_id_zoom_out = "art_id_zoom_out", art_id_connect = "art_id_connect",
              art_id_dumbell = "art_id_dumbell", art_id_arrowleft_green = "art_id_arrowleft_green",
              art_id_arrowright_green = "art_id_arrowright_green", art_id_home_green = "art_id_home_green",
              art_id_refresh = "art_id_refresh", art_id_add = "art_id_add",
              art_id_add_disabled = "art_id_add_disabled", art_id_remove = "art_id_remove",
              art_id_remove_disabled = "art_id_remove_disabled", art_id_logger_edit = "art_id_logger_edit";

namespace {

using Gc = wxGraphicsContext;

const wxColour green(46, 160, 67), dark_green(20, 100, 35), blue(40, 100, 200), dark_blue(20, 55, 130),
    red(205, 40, 40), dark_red(130, 20, 20), grey(140, 140, 140), light_grey(205, 205, 205),
    yellow(240, 200, 60), orange(240, 140, 30), white(255, 255, 255), black(30, 30, 30),
    case_grey(70, 74, 80);

wxImage blank(int w, int h) {
  wxImage image(w, h);
  image.InitAlpha();
  std::fill(image.GetAlpha(), image.GetAlpha() + w * h, 0);
  return image;
}

void paint(wxImage& image, const std::function<void(Gc&)>& draw) {
  std::unique_ptr<Gc> gc(Gc::Create(image));
  if (!gc) return;
  gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
  draw(*gc);
}

void fill_path(Gc& gc, wxGraphicsPath& path, const wxColour& fill, const wxColour& outline, double width = 1) {
  gc.SetBrush(wxBrush(fill));
  gc.SetPen(outline.IsOk() ? wxPen(outline, int(width)) : *wxTRANSPARENT_PEN);
  gc.DrawPath(path);
}

void ball(Gc& gc, double x, double y, double r, const wxColour& c, const wxColour& edge) {
  gc.SetBrush(gc.CreateRadialGradientBrush(x - r / 3, y - r / 3, x, y, r, c.ChangeLightness(150), c));
  gc.SetPen(wxPen(edge, 1));
  gc.DrawEllipse(x - r, y - r, 2 * r, 2 * r);
}

void stroke(Gc& gc, const wxColour& c, double width, std::initializer_list<wxPoint2DDouble> points) {
  gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(c).Width(width).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND)));
  std::vector<wxPoint2DDouble> p(points);
  gc.StrokeLines(p.size(), p.data());
}

void plus(Gc& gc, double x, double y, double half, double width, const wxColour& c) {
  stroke(gc, c, width, {{x - half, y}, {x + half, y}});
  stroke(gc, c, width, {{x, y - half}, {x, y + half}});
}
void minus(Gc& gc, double x, double y, double half, double width, const wxColour& c) {
  stroke(gc, c, width, {{x - half, y}, {x + half, y}});
}

// An arrow head pointing in direction (dx, dy) at (x, y).
void head(Gc& gc, double x, double y, double dx, double dy, double size, const wxColour& c) {
  const double len = std::hypot(dx, dy);
  dx /= len;
  dy /= len;
  wxGraphicsPath p = gc.CreatePath();
  p.MoveToPoint(x + dx * size, y + dy * size);
  p.AddLineToPoint(x - dy * size, y + dx * size);
  p.AddLineToPoint(x + dy * size, y - dx * size);
  p.CloseSubpath();
  fill_path(gc, p, c, wxColour());
}

// A curved arrow along a circle arc from angle a0 to a1 (radians).
void arc_arrow(Gc& gc, double cx, double cy, double r, double a0, double a1, double width, const wxColour& c) {
  wxGraphicsPath p = gc.CreatePath();
  p.AddArc(cx, cy, r, a0, a1, a1 > a0);
  gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(c).Width(width).Cap(wxCAP_BUTT)));
  gc.StrokePath(p);
  const double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
  const double dir = a1 > a0 ? 1 : -1;
  head(gc, ex, ey, -std::sin(a1) * dir, std::cos(a1) * dir, width * 1.4, c);
}

void straight_arrow(Gc& gc, double x0, double y0, double x1, double y1, double width, const wxColour& c) {
  stroke(gc, c, width, {{x0, y0}, {x1 - (x1 - x0) * 0.25, y1 - (y1 - y0) * 0.25}});
  head(gc, x1 - (x1 - x0) * 0.3, y1 - (y1 - y0) * 0.3, x1 - x0, y1 - y0, width * 1.5, c);
}

void sheet(Gc& gc, double x, double y, double w, double h) {
  wxGraphicsPath p = gc.CreatePath();
  p.MoveToPoint(x, y);
  p.AddLineToPoint(x + w - 6, y);
  p.AddLineToPoint(x + w, y + 6);
  p.AddLineToPoint(x + w, y + h);
  p.AddLineToPoint(x, y + h);
  p.CloseSubpath();
  fill_path(gc, p, white, grey);
  wxGraphicsPath fold = gc.CreatePath();
  fold.MoveToPoint(x + w - 6, y);
  fold.AddLineToPoint(x + w - 6, y + 6);
  fold.AddLineToPoint(x + w, y + 6);
  fill_path(gc, fold, light_grey, grey);
}

void folder(Gc& gc, bool open) {
  wxGraphicsPath back = gc.CreatePath();
  back.MoveToPoint(2, 8);
  back.AddLineToPoint(11, 8);
  back.AddLineToPoint(14, 11);
  back.AddLineToPoint(27, 11);
  back.AddLineToPoint(27, 27);
  back.AddLineToPoint(2, 27);
  back.CloseSubpath();
  fill_path(gc, back, yellow.ChangeLightness(80), orange.ChangeLightness(70));
  wxGraphicsPath front = gc.CreatePath();
  if (open) {
    front.MoveToPoint(6, 15);
    front.AddLineToPoint(31, 15);
    front.AddLineToPoint(27, 27);
    front.AddLineToPoint(2, 27);
  } else {
    front.AddRectangle(2, 13, 25, 14);
  }
  front.CloseSubpath();
  fill_path(gc, front, yellow, orange.ChangeLightness(70));
}

// A small dark logger case with green terminal strips, seen at an angle.
void logger(Gc& gc) {
  wxGraphicsPath top = gc.CreatePath();
  top.MoveToPoint(3, 6);
  top.AddLineToPoint(21, 6);
  top.AddLineToPoint(26, 2);
  top.AddLineToPoint(8, 2);
  top.CloseSubpath();
  fill_path(gc, top, case_grey.ChangeLightness(140), black);
  wxGraphicsPath side = gc.CreatePath();
  side.MoveToPoint(21, 6);
  side.AddLineToPoint(26, 2);
  side.AddLineToPoint(26, 15);
  side.AddLineToPoint(21, 19);
  side.CloseSubpath();
  fill_path(gc, side, case_grey.ChangeLightness(80), black);
  gc.SetBrush(wxBrush(case_grey));
  gc.SetPen(wxPen(black));
  gc.DrawRectangle(3, 6, 18, 13);
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.SetBrush(wxBrush(green));
  gc.DrawRectangle(5, 8, 14, 3);
  gc.DrawRectangle(5, 14, 14, 3);
  gc.SetBrush(wxBrush(dark_green));
  for (int i = 0; i < 4; ++i) {
    gc.DrawRectangle(6 + i * 3.5, 9, 1.5, 1);
    gc.DrawRectangle(6 + i * 3.5, 15, 1.5, 1);
  }
}

void magnifier(Gc& gc, double cx, double cy, double r) {
  stroke(gc, wxColour(90, 60, 30), r * 0.45, {{cx + r * 0.7, cy + r * 0.7}, {cx + r * 1.6, cy + r * 1.6}});
  gc.SetBrush(wxBrush(wxColour(220, 235, 250)));
  gc.SetPen(wxPen(grey.ChangeLightness(70), std::max(1, int(r / 4))));
  gc.DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
}

void gear(Gc& gc, const wxColour& fill, const wxColour& edge) {
  wxGraphicsPath p = gc.CreatePath();
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    const double a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
    const double r = (i % 2 == 0) ? 14 : 10.5;
    if (i == 0) p.MoveToPoint(16 + r * std::cos(a0), 16 + r * std::sin(a0));
    else p.AddLineToPoint(16 + r * std::cos(a0), 16 + r * std::sin(a0));
    p.AddLineToPoint(16 + r * std::cos(a1), 16 + r * std::sin(a1));
  }
  p.CloseSubpath();
  p.AddCircle(16, 16, 4.5);
  gc.SetBrush(wxBrush(fill));
  gc.SetPen(wxPen(edge));
  gc.DrawPath(p, wxODDEVEN_RULE);
}

void badge(Gc& gc, const wxColour& c, const std::function<void(Gc&)>& mark) {
  ball(gc, 23, 23, 8, c, c.ChangeLightness(60));
  mark(gc);
}

using Painter = std::function<void(Gc&)>;

struct Picture {
  wxArtID id;
  Painter draw;
};

const std::vector<Picture>& pictures() {
  static const std::vector<Picture> table = {
      {wxART_NEW, [](Gc& gc) { sheet(gc, 6, 2, 20, 28); }},
      {wxART_FILE_OPEN,
       [](Gc& gc) {
         folder(gc, true);
         arc_arrow(gc, 20, 12, 8, M_PI, 1.75 * M_PI, 3, green);
       }},
      {wxART_FILE_SAVE,
       [](Gc& gc) {
         wxGraphicsPath p = gc.CreatePath();
         p.MoveToPoint(3, 3);
         p.AddLineToPoint(26, 3);
         p.AddLineToPoint(29, 6);
         p.AddLineToPoint(29, 29);
         p.AddLineToPoint(3, 29);
         p.CloseSubpath();
         fill_path(gc, p, blue, dark_blue);
         gc.SetBrush(wxBrush(light_grey));
         gc.SetPen(wxPen(dark_blue));
         gc.DrawRectangle(9, 3, 14, 9);
         gc.SetBrush(wxBrush(dark_blue));
         gc.DrawRectangle(18, 5, 3, 5);
         gc.SetBrush(wxBrush(white));
         gc.DrawRectangle(7, 17, 18, 12);
       }},
      {wxART_FILE_SAVE_AS,
       [](Gc& gc) {
         folder(gc, false);
         sheet(gc, 8, 3, 13, 17);
         straight_arrow(gc, 14, 22, 31, 22, 3, green);
       }},
      {wxART_HELP,
       [](Gc& gc) {
         ball(gc, 16, 16, 14, blue, dark_blue);
         gc.SetFont(wxFontInfo(14).Bold().Family(wxFONTFAMILY_SWISS), white);
         double w = 0, h = 0;
         gc.GetTextExtent("?", &w, &h);
         gc.DrawText("?", 16 - w / 2, 16 - h / 2);
       }},
      {wxART_UNDO, [](Gc& gc) { arc_arrow(gc, 17, 19, 10, -0.1 * M_PI, -1.05 * M_PI, 4, blue); }},
      {wxART_REDO, [](Gc& gc) { arc_arrow(gc, 15, 19, 10, -0.9 * M_PI, 0.05 * M_PI, 4, blue); }},
      {art_id_reset,
       [](Gc& gc) {
         ball(gc, 16, 16, 14, green, dark_green);
         arc_arrow(gc, 16, 16, 7.5, -0.4 * M_PI, 1.2 * M_PI, 2.5, white);
       }},
      {art_id_logger_add,
       [](Gc& gc) {
         logger(gc);
         badge(gc, green, [](Gc& g) { plus(g, 23, 23, 4.5, 2.5, white); });
       }},
      {art_id_logger_del,
       [](Gc& gc) {
         logger(gc);
         badge(gc, red, [](Gc& g) { minus(g, 23, 23, 4.5, 2.5, white); });
       }},
      {art_id_logger_rename,
       [](Gc& gc) {
         logger(gc);
         badge(gc, blue, [](Gc& g) { stroke(g, white, 2, {{20, 27}, {20, 19}, {26, 27}, {26, 19}}); });
       }},
      {art_id_check, [](Gc& gc) { stroke(gc, green, 5, {{5, 17}, {12, 25}, {27, 7}}); }},
      {art_id_x,
       [](Gc& gc) {
         stroke(gc, red, 5, {{6, 6}, {26, 26}});
         stroke(gc, red, 5, {{26, 6}, {6, 26}});
       }},
      {art_id_config, [](Gc& gc) { gear(gc, grey, grey.ChangeLightness(60)); }},
      {art_id_config_disabled, [](Gc& gc) { gear(gc, light_grey, light_grey.ChangeLightness(85)); }},
      {art_id_logger_retrieve,
       [](Gc& gc) {
         logger(gc);
         arc_arrow(gc, 16, 18, 9, -0.3 * M_PI, 0.45 * M_PI, 3, blue);
       }},
      {art_id_logger_send,
       [](Gc& gc) {
         logger(gc);
         arc_arrow(gc, 18, 14, 10, 0.5 * M_PI, -0.05 * M_PI, 3, green);
       }},
      {art_id_zoom_in,
       [](Gc& gc) {
         magnifier(gc, 13, 13, 10);
         plus(gc, 13, 13, 5, 3, green);
       }},
      {art_id_zoom_out,
       [](Gc& gc) {
         magnifier(gc, 13, 13, 10);
         minus(gc, 13, 13, 5, 3, red);
       }},
      {art_id_connect,
       [](Gc& gc) {
         gc.SetBrush(wxBrush(green));
         gc.SetPen(wxPen(dark_green));
         gc.DrawRoundedRectangle(2, 10, 12, 12, 3);
         stroke(gc, grey.ChangeLightness(60), 2, {{14, 13}, {18, 13}});
         stroke(gc, grey.ChangeLightness(60), 2, {{14, 19}, {18, 19}});
         gc.SetBrush(wxBrush(orange));
         gc.SetPen(wxPen(orange.ChangeLightness(60)));
         gc.DrawRoundedRectangle(19, 8, 11, 16, 3);
         gc.SetBrush(wxBrush(black));
         gc.DrawRectangle(21, 12, 3, 2);
         gc.DrawRectangle(21, 18, 3, 2);
       }},
      {art_id_dumbell,
       [](Gc& gc) {
         stroke(gc, grey, 3, {{6, 16}, {26, 16}});
         gc.SetBrush(wxBrush(grey.ChangeLightness(80)));
         gc.SetPen(wxPen(grey.ChangeLightness(50)));
         gc.DrawRoundedRectangle(2, 7, 7, 18, 2);
         gc.DrawRoundedRectangle(23, 7, 7, 18, 2);
       }},
      {art_id_arrowleft_green,
       [](Gc& gc) {
         ball(gc, 16, 16, 14, green, dark_green);
         straight_arrow(gc, 24, 16, 6, 16, 4, white);
       }},
      {art_id_arrowright_green,
       [](Gc& gc) {
         ball(gc, 16, 16, 14, green, dark_green);
         straight_arrow(gc, 8, 16, 26, 16, 4, white);
       }},
      {art_id_home_green,
       [](Gc& gc) {
         gc.SetBrush(wxBrush(white));
         gc.SetPen(wxPen(grey));
         gc.DrawRectangle(7, 15, 18, 14);
         gc.SetBrush(wxBrush(wxColour(150, 100, 60)));
         gc.DrawRectangle(14, 20, 5, 9);
         wxGraphicsPath roof = gc.CreatePath();
         roof.MoveToPoint(2, 16);
         roof.AddLineToPoint(16, 3);
         roof.AddLineToPoint(30, 16);
         roof.CloseSubpath();
         fill_path(gc, roof, green, dark_green);
       }},
      {art_id_refresh,
       [](Gc& gc) {
         ball(gc, 16, 16, 14, green, dark_green);
         arc_arrow(gc, 16, 16, 8, 1.1 * M_PI, 1.9 * M_PI, 2.5, white);
         arc_arrow(gc, 16, 16, 8, 0.1 * M_PI, 0.9 * M_PI, 2.5, white);
       }},
      {art_id_add,
       [](Gc& gc) {
         ball(gc, 16, 16, 14, green, dark_green);
         plus(gc, 16, 16, 7, 4, white);
       }},
      {art_id_add_disabled,
       [](Gc& gc) {
         ball(gc, 16, 16, 14, grey, grey.ChangeLightness(70));
         plus(gc, 16, 16, 7, 4, white);
       }},
      {art_id_remove,
       [](Gc& gc) {
         ball(gc, 16, 16, 14, red, dark_red);
         minus(gc, 16, 16, 7, 4, white);
       }},
      {art_id_remove_disabled,
       [](Gc& gc) {
         ball(gc, 16, 16, 14, grey, grey.ChangeLightness(70));
         minus(gc, 16, 16, 7, 4, white);
       }},
      {art_id_logger_edit,
       [](Gc& gc) {
         logger(gc);
         stroke(gc, light_grey.ChangeLightness(70), 2, {{13, 19}, {21, 24}});
         stroke(gc, red, 4.5, {{21, 24}, {29, 29}});
       }},
  };
  return table;
}

}  // namespace

const std::vector<wxArtID>& QelArtProvider::identifiers() {
  static const std::vector<wxArtID> ids = [] {
    std::vector<wxArtID> out;
    for (const Picture& p : pictures()) out.push_back(p.id);
    return out;
  }();
  return ids;
}

wxBitmap QelArtProvider::CreateBitmap(const wxArtID& id, const wxArtClient&, const wxSize& size) {
  wxImage image = Qel::Panels::draw_art(id);
  if (!image.IsOk()) return wxNullBitmap;
  if (size.x > 0 && size.y > 0 && (size.x != image.GetWidth() || size.y != image.GetHeight()))
    image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

namespace Qel::Panels {

wxImage draw_art(const wxArtID& id) {
  for (const Picture& picture : pictures()) {
    if (picture.id == id) {
      wxImage image = blank(32, 32);
      paint(image, picture.draw);
      return image;
    }
  }
  return wxImage();
}

wxBitmap search_glass_bitmap() {
  wxImage image = blank(16, 16);
  paint(image, [](Gc& gc) { magnifier(gc, 6.5, 6.5, 4.5); });
  return wxBitmap(image);
}

wxImage about_banner_image() {
  wxImage image(525, 360);
  paint(image, [](Gc& gc) {
    // A dark band with the mark over a light field that carries the texts.
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(gc.CreateLinearGradientBrush(0, 140, 0, 360, wxColour(250, 251, 253), wxColour(214, 222, 232)));
    gc.DrawRectangle(0, 0, 525, 360);
    gc.SetBrush(gc.CreateLinearGradientBrush(0, 0, 0, 140, wxColour(18, 28, 44), wxColour(40, 58, 82)));
    gc.DrawRectangle(0, 0, 525, 140);
    gc.SetBrush(wxBrush(wxColour(46, 160, 67)));
    gc.DrawRectangle(0, 140, 525, 3);
    // The mark: a logger's trace over three rising bars.
    const wxColour bars[] = {wxColour(46, 160, 67), wxColour(60, 140, 210), wxColour(240, 170, 40)};
    for (int i = 0; i < 3; ++i) {
      gc.SetBrush(wxBrush(bars[i]));
      gc.DrawRoundedRectangle(24 + i * 22, 86 - i * 18, 16, 30 + i * 18, 3);
    }
    stroke(gc, white, 3, {{18, 100}, {40, 80}, {62, 90}, {84, 52}, {104, 40}});
    gc.SetFont(wxFontInfo(26).Family(wxFONTFAMILY_SWISS).Bold(), white);
    gc.DrawText("Quorvel", 120, 46);
    gc.SetFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS), wxColour(170, 190, 215));
    gc.DrawText("field datalogger tools", 122, 88);
  });
  return image;
}

}  // namespace Qel::Panels
