#include "shapes/shapes.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Shapes {

ShapeBase::ShapeBase(CanvasBase* canvas) : canvas(canvas) {
  // One picture shared by every shape (the toolkit's bitmaps share their
  // pixels): a graph of hundreds of shapes is not drawn ball by ball. Made
  // on first use, on the GUI thread, and kept for the program's life.
  static const wxBitmap* const shared_handle = new wxBitmap(Pictures::ball(wxColour(128, 128, 128)));
  handle_picture = *shared_handle;
}

ShapeBase::~ShapeBase() = default;

void ShapeBase::repaint() {
  if (canvas != nullptr) canvas->Refresh(false);
}

IntRect ShapeBase::get_pixel_rect() {
  const double s = canvas->get_scale();
  const wxRealPoint origin = canvas->get_origin();
  const double zoom = canvas->get_drawing_zoom();
  const int w = zoom < 1.0 ? int(std::lround(get_width() * zoom)) : get_width();
  const int h = zoom < 1.0 ? int(std::lround(get_height() * zoom)) : get_height();
  return {int((centre_x - origin.x) * s) - w / 2, int((centre_y - origin.y) * s) - h / 2, w, h};
}

GraphRect ShapeBase::get_graph_rect(bool with_anchors) {
  const int w = get_width(), h = get_height();
  GraphRect r{centre_x - w / 2, centre_y - h / 2, double(w), double(h)};
  if (with_anchors && !is_line())
    for (const auto& [key, anchor] : anchors) r = grow_for_anchor(r, anchor.direction, get_anchor_size());
  return r;
}

IntRect ShapeBase::get_paint_rect() {
  const int handle = handle_picture.IsOk() ? std::max(handle_picture.GetWidth(), handle_picture.GetHeight()) : 0;
  const int margin = std::max({int(get_anchor_size()), handle, border_width, selected_width}) + 2;
  return grow_rect(get_pixel_rect(), margin);
}

int ShapeBase::get_width() { return label_width; }
int ShapeBase::get_height() { return label_height; }

bool ShapeBase::hit_test(const wxPoint& point, bool with_margin) {
  IntRect r = get_pixel_rect();
  if (with_margin) {
    const int s = int(get_anchor_size());
    r = {r.x - s, r.y - s, r.width + 2 * s, r.height + 2 * s};
  }
  return r.contains(point.x, point.y);
}

void ShapeBase::set_position(double x, double y, bool repaint_now) {
  centre_x = x;
  centre_y = y;
  if (repaint_now) repaint();
}

void ShapeBase::draw(wxDC& dc) {
  const wxPen pen = dc.GetPen();
  const wxBrush brush = dc.GetBrush();
  dc.SetPen(wxPen(border_colour, border_width, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(fill_colour, wxBRUSHSTYLE_SOLID));
  const IntRect r = get_pixel_rect();
  const int bw = border_width;
  dc.DrawRoundedRectangle(r.x - bw, r.y - bw, r.width + 2 * bw, r.height + 2 * bw, 10.0);
  dc.SetPen(pen);
  dc.SetBrush(brush);
}

void ShapeBase::draw_selected(wxDC& dc) {
  const wxPen pen = dc.GetPen();
  const wxBrush brush = dc.GetBrush();
  dc.SetPen(wxPen(selected_colour, selected_width, wxPENSTYLE_SOLID));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  const IntRect r = get_pixel_rect();
  const int hw = handle_picture.GetWidth() / 2, hh = handle_picture.GetHeight() / 2;
  dc.DrawRectangle(r.x - hw, r.y - hh, r.width + 2 * hw, r.height + 2 * hh);
  for (int direction : side_anchors) {
    const IntPoint offset = anchor_offset(direction);
    dc.DrawBitmap(handle_picture, r.x + offset.x, r.y + offset.y, true);
  }
  dc.SetPen(pen);
  dc.SetBrush(brush);
}

void ShapeBase::draw_anchor_highlight(wxDC& dc) {
  auto it = anchors.find(hovered_key);
  if (hovered_key == -1 || it == anchors.end()) return;
  const IntRect r = get_pixel_rect();
  const IntPoint offset = anchor_offset(it->second.direction);
  const int s = int(get_anchor_size());
  dc.SetPen(*wxRED_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRoundedRectangle(r.x + offset.x, r.y + offset.y, s, s, 3.0);
}

void ShapeBase::draw_label(wxDC& dc) {
  const IntRect r = get_pixel_rect();
  // Measured in the context's font, which the canvas shrinks with the view.
  const wxSize text = dc.GetTextExtent(label);
  const wxRect box(r.x + (r.width - text.x) / 2, r.y + r.height - text.y, text.x, text.y);
  dc.GradientFillLinear(box, *wxWHITE, wxColour(204, 204, 204), wxDOWN);
  dc.DrawText(label, box.x, box.y);
}

int ShapeBase::get_free_anchor() {
  for (int direction : side_anchors) {
    bool used = false;
    for (const auto& [key, anchor] : anchors) used = used || anchor.direction == direction;
    if (!used) return direction;
  }
  return dir_centre;
}

void ShapeBase::attach(int key, int direction) {
  auto it = anchors.find(key);
  if (it == anchors.end())
    anchors[key] = {direction, 1};
  else
    ++it->second.users;
  repaint();
}

void ShapeBase::detach(int key) {
  auto it = anchors.find(key);
  if (it == anchors.end()) return;
  if (--it->second.users <= 0) {
    anchors.erase(it);
    repaint();
  }
}

int ShapeBase::get_anchor(int key) const {
  auto it = anchors.find(key);
  return it == anchors.end() ? -1 : it->second.direction;
}

void ShapeBase::set_anchor(int key, int direction) {
  auto it = anchors.find(key);
  if (it == anchors.end()) return;
  it->second.direction = direction;
  repaint();
}

IntPoint ShapeBase::anchor_offset(int direction) {
  const IntRect drawn = get_pixel_rect();
  return Shapes::anchor_offset(direction, drawn.width, drawn.height, int(get_anchor_size()));
}

wxPoint ShapeBase::anchor_centre(int key) {
  const IntRect r = get_pixel_rect();
  auto it = anchors.find(key);
  const IntPoint offset = anchor_offset(it == anchors.end() ? dir_centre : it->second.direction);
  const int half = int(get_anchor_size()) / 2;
  return {r.x + offset.x + half, r.y + offset.y + half};
}

int ShapeBase::nearest_free_anchor(const wxPoint& point, int current) {
  static const int candidates[] = {dir_centre,     dir_north_west, dir_north, dir_north_east, dir_east,
                                   dir_south_east, dir_south,      dir_south_west, dir_west};
  const IntRect r = get_pixel_rect();
  const int half = int(get_anchor_size()) / 2;
  int best = -1;
  double best_distance = std::numeric_limits<double>::infinity();
  for (int candidate : candidates) {
    bool used = false;
    for (const auto& [key, anchor] : anchors) used = used || anchor.direction == candidate;
    if (used && candidate != current) continue;
    const IntPoint offset = anchor_offset(candidate);
    const double dx = point.x - (r.x + offset.x + half), dy = point.y - (r.y + offset.y + half);
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance < best_distance) {
      best_distance = distance;
      best = candidate;
    }
  }
  return best;
}

int ShapeBase::anchor_at(const wxPoint& point) {
  const IntRect r = get_pixel_rect();
  const int s = int(get_anchor_size());
  for (int direction : side_anchors) {
    const IntPoint offset = anchor_offset(direction);
    if (IntRect{r.x + offset.x, r.y + offset.y, s, s}.contains(point.x, point.y)) return direction;
  }
  return 0;
}

void ShapeBase::clear_hover_anchor() {
  if (hovered_key == -1) return;
  hovered_key = -1;
  repaint();
}

bool ShapeBase::handle_mouse(wxMouseEvent& event) {
  const double s = get_anchor_size();
  auto key_at = [&](const wxPoint& point) {
    for (const auto& [key, anchor] : anchors) {
      const wxPoint c = anchor_centre(key);
      const IntRect square{int(c.x - s * 0.5), int(c.y - s * 0.5), int(s), int(s)};
      if (square.contains(point.x, point.y)) return key;
    }
    return -1;
  };
  const wxPoint point = event.GetPosition();
  const bool dragging = canvas->get_mode() == CanvasBase::mode_anchor_drag;
  if (event.Moving() && !dragging) {
    const int key = key_at(point);
    if (key != hovered_key) {
      hovered_key = key;
      repaint();
    }
    return false;
  }
  if (event.LeftDown()) {
    hovered_key = dragged_key = dragged_direction = -1;
    const int key = key_at(point);
    if (key == -1 || anchors.find(key) == anchors.end()) return false;
    dragged_key = key;
    dragged_direction = anchors[key].direction;
    canvas->set_mode(CanvasBase::mode_anchor_drag);
    return true;
  }
  if (event.Dragging() && event.LeftIsDown() && dragging) {
    const int current = get_anchor(dragged_key);
    const int best = nearest_free_anchor(point, current);
    if (best != current && best != -1) {
      anchors[dragged_key].direction = best;
      repaint();
      return true;
    }
    return false;
  }
  if (event.LeftUp() && dragging) {
    set_anchor(dragged_key, dragged_direction);
    canvas->set_mode(CanvasBase::mode_idle);
    dragged_key = dragged_direction = -1;
    return true;
  }
  return false;
}

void ShapeBase::set_label(const wxString& text) {
  label = text;
  const wxSize extent = canvas->label_extent(label);
  label_width = extent.x;
  label_height = extent.y;
  repaint();
}

void ShapeBase::set_border_width(int width) {
  border_width = width;
  repaint();
}
void ShapeBase::set_selected_width(int width) {
  selected_width = width;
  repaint();
}
void ShapeBase::set_border_colour(const wxColour& colour) {
  border_colour = colour;
  repaint();
}
void ShapeBase::set_fill_colour(const wxColour& colour) {
  fill_colour = colour;
  repaint();
}
void ShapeBase::set_selected_colour(const wxColour& colour) {
  selected_colour = colour;
  repaint();
}
void ShapeBase::set_selected_fill_colour(const wxColour& colour) {
  selected_fill_colour = colour;
  repaint();
}

LineBase::LineBase(CanvasBase* canvas, ShapePtr from, ShapePtr to, int from_key, int to_key)
    : ShapeBase(canvas), from_shape(from), from_key(from_key), to_shape(to), to_key(to_key) {
  ShapeBase& a = *from_shape;  // a null end throws before anything is attached
  ShapeBase& b = *to_shape;
  set_border_width(2);
  set_selected_width(3);
  a.attach(from_key, a.get_free_anchor());
  b.attach(to_key, b.get_free_anchor());
}

LineBase::~LineBase() {
  from_shape->detach(from_key);
  to_shape->detach(to_key);
}

wxPoint LineBase::start_point() { return from_shape->anchor_centre(from_key); }
wxPoint LineBase::end_point() { return to_shape->anchor_centre(to_key); }

void LineBase::draw_look(wxDC& dc, const wxColour& colour, int width) {
  const wxPen pen = dc.GetPen();
  dc.SetPen(wxPen(colour, width, wxPenStyle(pen_style)));
  const wxPoint p1 = start_point(), p2 = end_point();
  dc.DrawLine(p1, p2);
  if (start_image.IsOk())
    dc.DrawBitmap(wxBitmap(start_image), int(p1.x - start_image.GetWidth() * 0.5),
                  int(p1.y - start_image.GetHeight() * 0.5), true);
  if (end_image.IsOk())
    dc.DrawBitmap(wxBitmap(end_image), int(p2.x - end_image.GetWidth() * 0.5),
                  int(p2.y - end_image.GetHeight() * 0.5), true);
  dc.SetPen(pen);
}

void LineBase::draw(wxDC& dc) { draw_look(dc, border_colour, border_width); }
void LineBase::draw_selected(wxDC& dc) { draw_look(dc, selected_colour, selected_width); }

void LineBase::draw_label(wxDC& dc) {
  if (label.empty()) return;
  const wxPoint p1 = start_point(), p2 = end_point();
  const int x = std::min(p1.x, p2.x), y = std::min(p1.y, p2.y);
  const int w = std::abs(p2.x - p1.x) + 1, h = std::abs(p2.y - p1.y) + 1;
  const wxSize text = dc.GetTextExtent(label);
  const int tw = text.x, th = text.y;
  auto taken = [&](const wxRect& candidate) {
    for (const wxRect& other : canvas->get_line_label_boxes())
      if (candidate.Intersects(other)) return true;
    for (const wxRect& box : canvas->get_box_rects())
      if (candidate.Intersects(box)) return true;
    return false;
  };
  // The layout's place, kept relative to the centres of the two shapes; a
  // label stays beside its own line (within its height of it, not near
  // the ends), since the line is drawn straight where the layout would
  // have bent it through its label.
  std::optional<wxRect> placed;
  if (label_place) {
    const IntRect a = from_shape->get_pixel_rect(), b = to_shape->get_pixel_rect();
    const double zoom = canvas->get_drawing_zoom();
    const double reach = zoom > 0 ? th / zoom : 0;
    const LabelPlace beside{std::clamp(label_place->t, 0.15, 0.85), std::clamp(label_place->side, -reach, reach)};
    double cx = 0, cy = 0;
    label_place_point(beside, a.x + a.width / 2.0, a.y + a.height / 2.0, b.x + b.width / 2.0, b.y + b.height / 2.0,
                      zoom, cx, cy);
    if (std::isfinite(cx) && std::isfinite(cy) && std::fabs(cx) < 1e8 && std::fabs(cy) < 1e8) {
      const wxRect box(int(std::lround(cx)) - tw / 2, int(std::lround(cy)) - th / 2, tw, th);
      if (!taken(box)) placed = box;
    }
  }
  // Else the middle of the line, unless the label of a line drawn before
  // covers it (two lines crossing near their middles): then the first free
  // place further along the line, towards either end.
  wxRect box = placed ? *placed : wxRect(x + w / 2 - tw / 2, y + h / 2 - th / 2, tw, th);
  if (!placed && taken(box)) {
    for (double t : {0.38, 0.62, 0.26, 0.74, 0.16, 0.84}) {
      const int cx = int(std::lround(p1.x + (p2.x - p1.x) * t)), cy = int(std::lround(p1.y + (p2.y - p1.y) * t));
      const wxRect moved(cx - tw / 2, cy - th / 2, tw, th);
      if (!taken(moved)) {
        box = moved;
        break;
      }
    }
  }
  canvas->add_line_label_box(box);
  // On a white ground: the line under it and any other line crossing there
  // do not strike the text through.
  dc.SetTextBackground(*wxWHITE);
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  dc.DrawText(label, box.x, box.y);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

IntRect LineBase::get_paint_rect() {
  const wxPoint p1 = start_point(), p2 = end_point();
  int ends = 0;
  for (const wxImage* image : {&start_image, &end_image})
    if (image->IsOk()) ends = std::max({ends, image->GetWidth() / 2, image->GetHeight() / 2});
  const int pen = std::max(border_width, selected_width) + 2;
  return segment_bounds(p1.x, p1.y, p2.x, p2.y, std::max(label_width / 2, ends) + pen,
                        std::max(label_height / 2, ends) + pen);
}

bool LineBase::hit_test(const wxPoint& point, bool) {
  const wxPoint p1 = start_point(), p2 = end_point();
  return line_hit(p1.x, p1.y, p2.x, p2.y, point.x, point.y);
}

wxImage LineBase::make_start_image() { return Pictures::ball(*wxBLUE); }
wxImage LineBase::make_end_image() { return Pictures::ball(*wxBLUE); }

void LineBase::reload_end_images() {
  start_image = make_start_image();
  end_image = make_end_image();
}

}  // namespace Shapes
