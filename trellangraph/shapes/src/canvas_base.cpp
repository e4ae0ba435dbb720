#include "shapes/shapes.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

MyBitmapButton::MyBitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                               const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxBitmapButton(parent, id, bitmap, pos, size, style, validator, name) {
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

namespace Shapes {

// ---- repeating pan button ------------------------------------------------

MyScrollBtn::MyScrollBtn(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                         const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : MyBitmapButton(parent, id, bitmap, pos, size, style, validator, name) {
  for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                           wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                           wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &MyScrollBtn::on_mouse, this);
}

MyScrollBtn::~MyScrollBtn() { stop_repeat(); }

void MyScrollBtn::on_mouse(wxMouseEvent& event) {
  if (event.LeftDown()) {
    released = false;
    send_click();
    schedule_repeat();
  } else if (event.LeftUp() || event.Leaving()) {
    released = true;
    stop_repeat();
  }
  // Every mouse event stays here: the native button sees none.
}

void MyScrollBtn::send_click() {
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  ProcessWindowEvent(click);
}

void MyScrollBtn::schedule_repeat() {
  stop_repeat();
  timer = qel::platform::main_loop().schedule(100, [this] {
    timer = 0;
    if (released) return;
    send_click();
    schedule_repeat();
  });
}

void MyScrollBtn::stop_repeat() {
  if (timer != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(timer);
  timer = 0;
}

// ---- canvas ----------------------------------------------------------------

wxSize CanvasBase::label_extent(const wxString& text) {
  // A bounded cache: a long session's changing labels never pile up.
  constexpr std::size_t most_kept = 4096;
  if (label_extents_font != GetFont() || label_extents.size() >= most_kept) {
    label_extents.clear();
    label_extents_font = GetFont();
  }
  if (const auto found = label_extents.find(text); found != label_extents.end()) return found->second;
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  wxCoord w = 0, h = 0, descent = 0;
  dc.GetTextExtent(text, &w, &h, &descent);
  const wxSize extent(w, h + descent);
  label_extents.emplace(text, extent);
  return extent;
}

CanvasBase::CanvasBase(wxWindow* parent, int layer_mask)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxWANTS_CHARS, "panel"),
      layer_mask(layer_mask) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_DESKTOP));
  pointer_position = [this] { return ScreenToClient(wxGetMousePosition()); };
  tooltip = new TooltipWindow(this);
  shown_picture = Pictures::toggle_arrow(true);
  hidden_picture = Pictures::toggle_arrow(false);
  const wxBitmap up = Pictures::pan_button(id_up), left = Pictures::pan_button(id_left),
                 right = Pictures::pan_button(id_right), down = Pictures::pan_button(id_down),
                 centre = Pictures::pan_button(id_centre);
  const long style = wxBU_EXACTFIT | wxBORDER_NONE | wxTRANSPARENT_WINDOW;
  const int wl = left.GetWidth(), wc = centre.GetWidth(), hu = up.GetHeight(), hc = centre.GetHeight();
  toggle = new MyBitmapButton(this, id_toggle, shown_picture, wxPoint(2, 2), wxDefaultSize, style);
  wxWindow* buttons[] = {
      toggle,
      new MyScrollBtn(this, id_up, up, wxPoint(wl + 15, 10), wxDefaultSize, style),
      new MyScrollBtn(this, id_left, left, wxPoint(10, hu + 15), wxDefaultSize, style),
      new MyBitmapButton(this, id_centre, centre, wxPoint(wl + 15, hu + 15), wxDefaultSize, style),
      new MyScrollBtn(this, id_right, right, wxPoint(wl + wc + 20, hu + 15), wxDefaultSize, style),
      new MyScrollBtn(this, id_down, down, wxPoint(wl + 15, hu + hc + 20), wxDefaultSize, style)};
  for (wxWindow* button : buttons) button->SetCursor(wxCursor(wxCURSOR_HAND));
  navigation = new Navigation(this);
  const wxSize size = GetSize(), pane = navigation->GetSize();
  navigation->Move(size.x - pane.x, size.y - pane.y);

  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_PAINT, &CanvasBase::on_paint, this);
  Bind(wxEVT_KEY_DOWN, &CanvasBase::on_key, this);
  // A key reaches us up to three times (hook, key down, character): it acts
  // once, on key down; without a selection all three are swallowed.
  auto swallow_without_selection = [this](wxKeyEvent& event) { event.Skip(selection.get_rep() != nullptr); };
  Bind(wxEVT_CHAR, swallow_without_selection);
  Bind(wxEVT_CHAR_HOOK, swallow_without_selection);
  Bind(wxEVT_SIZE, &CanvasBase::on_size, this);
  Bind(wxEVT_BUTTON, &CanvasBase::on_button, this, id_up, id_toggle);
  Bind(wxEVT_MOUSEWHEEL, [](wxMouseEvent&) {});
  for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                           wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                           wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
    Bind(type, &CanvasBase::on_mouse, this);
}

CanvasBase::~CanvasBase() {
  if (hover_timer != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(hover_timer);
  hover_timer = 0;
  selection = ShapePtr();
  shapes.clear();
}

IntRect CanvasBase::get_client_rect() {
  const wxPoint origin = GetClientAreaOrigin();
  const wxSize size = GetClientSize();
  return {origin.x, origin.y, size.x, size.y};
}

GraphRect CanvasBase::get_graph_bounds() {
  settle();
  GraphRect bounds;
  for (const ShapePtr& shape : shapes)
    if (!shape->is_line()) bounds = join_bounds(bounds, shape->get_graph_rect(true));
  if (background_image.IsOk())
    bounds = join_bounds(bounds, {0, 0, double(background_image.GetWidth()), double(background_image.GetHeight())});
  return bounds;
}

void CanvasBase::on_paint(wxPaintEvent&) {
  wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
  prepare_dc(dc);
  draw(dc);
}

void CanvasBase::draw(wxDC& dc) {
  dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
  dc.Clear();
  if ((layer_mask & 1) != 0 && background_cache.IsOk())
    dc.DrawBitmap(background_cache, background_x, background_y, true);
  draw_shapes(dc);
  if (mode == mode_moving) {
    dc.SetLogicalFunction(wxINVERT);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(drag_rect.x, drag_rect.y, drag_rect.width, drag_rect.height);
    dc.SetLogicalFunction(wxCOPY);
  }
}

IntRect CanvasBase::paint_view(wxDC& dc) {
  const wxSize size = dc.GetSize();
  const int left = dc.DeviceToLogicalX(0), top = dc.DeviceToLogicalY(0);
  return {left, top, dc.DeviceToLogicalX(size.x) - left + 1, dc.DeviceToLogicalY(size.y) - top + 1};
}

bool CanvasBase::set_drawing_font(wxDC& dc) {
  // Zoomed out, the texts shrink with the boxes; too small to read, they
  // are left out.
  const double zoom = get_drawing_zoom();
  wxFont font = GetFont();
  bool texts = true;
  if (zoom < 1.0 && font.IsOk()) {
    const double points = font.GetFractionalPointSize() * zoom;
    texts = points >= 2.0;
    if (texts) font.SetFractionalPointSize(points);
  }
  dc.SetFont(font);
  return texts;
}

void CanvasBase::start_line_labels() {
  settle();
  line_label_boxes.clear();
  box_rects.clear();
  for (const ShapePtr& shape : shapes)
    if (!shape->is_line() && (shape->get_layer() & layer_mask) != 0) {
      const IntRect r = shape->get_pixel_rect();
      box_rects.push_back(wxRect(r.x, r.y, r.width, r.height));
    }
}

void CanvasBase::draw_shapes(wxDC& dc) {
  settle();
  const bool texts = set_drawing_font(dc);
  start_line_labels();
  const IntRect view = paint_view(dc);
  // The front of the list is the top: draw from the back. The lines' labels
  // come last, over every box, so that no box hides one.
  std::vector<ShapeBase*> lines;
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
    ShapeBase& shape = **it;
    if ((shape.get_layer() & layer_mask) == 0 || !rects_overlap(shape.get_paint_rect(), view)) continue;
    if (it->get_rep() == selection.get_rep())
      shape.draw_selected(dc);
    else
      shape.draw(dc);
    if (!texts) continue;
    if (shape.is_line())
      lines.push_back(&shape);
    else
      shape.draw_label(dc);
  }
  for (ShapeBase* line : lines) line->draw_label(dc);
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
    if (((*it)->get_layer() & layer_mask) != 0) (*it)->draw_anchor_highlight(dc);
}

void CanvasBase::sort_shapes() const {
  // std::list::sort is a stable merge sort.
  shapes.sort([](const ShapePtr& a, const ShapePtr& b) { return a->get_z() < b->get_z(); });
  sort_pending = false;
}

void CanvasBase::add_shape(ShapePtr shape, bool defer_sort) {
  ShapeBase& added = *shape;
  shapes.push_back(shape);
  added.set_z(added.get_default_z());
  if (!defer_sort) {
    sort_shapes();
    repaint(false);
  } else {
    // Sorted once, when the list is next read (a paint, a hit test, a
    // caller's walk): many shapes added in one go cost one sort.
    sort_pending = true;
  }
}

void CanvasBase::remove_shape(ShapeBase* shape) {
  settle();
  for (auto it = shapes.begin(); it != shapes.end(); ++it) {
    if (it->get_rep() != shape) continue;
    if (selection.get_rep() == shape) select_shape(nullptr, true);
    shapes.erase(it);
    repaint(false);
    return;
  }
}

void CanvasBase::set_selection(ShapePtr shape, bool ensure) {
  ShapePtr old = selection;
  selection = shape;
  if (shape.get_rep() != nullptr && ensure && !shape->is_line()) {
    const IntRect r = shape->get_pixel_rect();
    const IntRect client = get_client_rect();
    const bool inside = r.x >= client.x && r.y >= client.y && r.x + r.width <= client.x + client.width &&
                        r.y + r.height <= client.y + client.height;
    if (!inside) centre_on(shape->get_x(), shape->get_y(), true);
  }
  if (old.get_rep() != shape.get_rep()) {
    if (shape.get_rep() != nullptr) shape->set_z(shape->get_z() - 1);
    if (old.get_rep() != nullptr) old->set_z(old->get_default_z());
    sort_shapes();
    repaint(true);
  }
}

void CanvasBase::select_shape(ShapeBase* shape, bool ensure) {
  settle();
  for (const ShapePtr& entry : shapes)
    if (shape != nullptr && entry.get_rep() == shape) {
      set_selection(entry, ensure);
      return;
    }
  selection = ShapePtr();
  repaint(true);
}

void CanvasBase::set_scale(double value) {
  scale = std::max(value, 0.01);
  rebuild_background();
  repaint(false);
}

void CanvasBase::set_origin(double x, double y) {
  origin_x = x;
  origin_y = y;
  rebuild_background();
  repaint(false);
}

void CanvasBase::centre_on(double x, double y, bool animate) {
  const wxSize client = GetClientSize();
  const double target_x = x - client.x / (2 * scale), target_y = y - client.y / (2 * scale);
  if (!animate) {
    set_origin(target_x, target_y);
    return;
  }
  double cx = origin_x, cy = origin_y;
  bool moving_x = true, moving_y = true;
  while (moving_x || moving_y) {
    auto step = [](double& current, double target, bool& moving) {
      if (!moving) return;
      if (std::fabs(target - current) <= 1.0) {
        current = target;
        moving = false;
      } else {
        current += (target - current) / 2;
      }
    };
    step(cx, target_x, moving_x);
    step(cy, target_y, moving_y);
    set_origin(cx, cy);
    Update();
  }
}

void CanvasBase::centre_on_graph() {
  const GraphRect b = get_graph_bounds();
  centre_on(b.x + b.width / 2, b.y + b.height / 2, false);
}

void CanvasBase::zoom_to_fit() {
  if (shapes.empty()) return;
  const GraphRect b = get_graph_bounds();
  // Bounds without width or height would give no finite scale: keep it.
  if (!(b.width > 0 && b.height > 0)) return;
  const wxSize client = GetClientSize();
  set_scale(std::min(client.y / b.height, client.x / b.width));
}

void CanvasBase::set_layer_mask(int mask) {
  if (mask == layer_mask) return;
  layer_mask = mask;
  navigation->rebuild_overview();
  repaint(false);
}

void CanvasBase::show_pan_buttons(bool show) {
  pan_buttons_shown = show;
  const wxBitmap& picture = show ? shown_picture : hidden_picture;
  toggle->SetBitmapLabel(picture);
  toggle->SetBitmapPressed(picture);
  toggle->SetBitmapFocus(picture);
  toggle->SetBitmapDisabled(picture);
  toggle->SetBitmapCurrent(picture);
  toggle->Refresh();
  for (int id : {id_up, id_left, id_centre, id_right, id_down}) FindWindow(id)->Show(show);
}

void CanvasBase::show_navigation(bool show) { navigation->set_expanded(show); }

bool CanvasBase::is_navigation_shown() const { return navigation->is_expanded(); }

ShapePtr CanvasBase::shape_at(int x, int y, bool with_margin) {
  settle();
  for (const ShapePtr& shape : shapes)
    if ((shape->get_layer() & layer_mask) != 0 && shape->hit_test(wxPoint(x, y), with_margin)) return shape;
  return ShapePtr();
}

void CanvasBase::clear_shapes() {
  shapes.clear();
  sort_pending = false;
  select_shape(nullptr, true);
}

ShapePtr CanvasBase::find_overlapping(const GraphRect& rect, bool with_anchors, bool include_lines) {
  settle();
  for (const ShapePtr& shape : shapes) {
    if (shape->is_line() && !include_lines) continue;
    const GraphRect r = shape->get_graph_rect(with_anchors);
    const double w = std::min(r.x + r.width, rect.x + rect.width) - std::max(r.x, rect.x);
    const double h = std::min(r.y + r.height, rect.y + rect.height) - std::max(r.y, rect.y);
    if (w > 0 && h > 0) return shape;
  }
  return ShapePtr();
}

wxRealPoint CanvasBase::get_min_position() {
  settle();
  wxRealPoint least(0, 0);
  for (const ShapePtr& shape : shapes) {
    if (shape->is_line()) continue;
    least.x = std::min(least.x, shape->get_x());
    least.y = std::min(least.y, shape->get_y());
  }
  return least;
}

void CanvasBase::print() {
  wxPrintData data;
  data.SetOrientation(wxLANDSCAPE);
  data.SetPaperId(wxPAPER_LETTER);
  wxPrintDialogData dialog_data(data);
  wxPrinter printer(&dialog_data);
  Printout printout(this);
  printer.Print(this, &printout, true);
}

void CanvasBase::set_tooltips_enabled(bool enabled) {
  tooltips_enabled = enabled;
  if (hover_timer != 0) qel::platform::main_loop().cancel(hover_timer);
  hover_timer = 0;
}

void CanvasBase::ensure_visible(double x, double y) {
  const wxSize client = GetClientSize();
  const bool inside = x >= origin_x && y >= origin_y && x <= origin_x + client.x / scale &&
                      y <= origin_y + client.y / scale;
  if (!inside) centre_on(x, y, false);
}

void CanvasBase::set_background_file(const wxString& path) {
  background_file = path;
  wxImage image;
  if (wxFileExists(path)) {
    wxLogNull quiet;  // a file that is no image leaves the image empty
    image.LoadFile(path, wxBITMAP_TYPE_ANY);
  }
  background_image = image;
  navigation->set_image(background_image);
  rebuild_background();
  repaint(false);
}

void CanvasBase::set_background_image(const wxImage& image) {
  background_file.clear();
  background_image = image;
  navigation->set_image(background_image);
  rebuild_background();
  repaint(false);
}

void CanvasBase::rebuild_background() {
  background_cache = wxBitmap();
  background_x = background_y = 0;
  if (!background_image.IsOk()) return;
  const IntRect client = get_client_rect();
  const double left = client.x / scale + origin_x, top = client.y / scale + origin_y;
  const double right = left + client.width / scale, bottom = top + client.height / scale;
  const double l = std::max(left, 0.0), t = std::max(top, 0.0);
  const double r = std::min(right, double(background_image.GetWidth()));
  const double b = std::min(bottom, double(background_image.GetHeight()));
  const double vw = r - l, vh = b - t;
  if (!(vw > 1) || !(vh > 1)) return;
  const wxImage part = background_image.GetSubImage(wxRect(int(l), int(t), int(vw), int(vh)));
  const int w = int(scale * vw), h = int(scale * vh);
  if (w <= 0 || h <= 0) return;
  background_cache = wxBitmap(part.Scale(w, h, wxIMAGE_QUALITY_NORMAL));
  if (left < 0) background_x = int(-scale * left);
  if (top < 0) background_y = int(-scale * top);
}

void CanvasBase::set_mode(int value) {
  mode = value;
  if (mode == mode_idle) SetCursor(get_idle_cursor());
}

void CanvasBase::start_tooltip_timer() {
  if (!tooltips_enabled) return;
  if (tooltip->IsShown() && hover_timer != 0) return;
  auto& loop = qel::platform::main_loop();
  if (hover_timer != 0) loop.cancel(hover_timer);
  hover_timer = loop.schedule(hover_ms, [this] {
    hover_timer = 0;
    on_hover_timer();
  });
}

void CanvasBase::on_hover_timer() {
  const wxPoint pointer = pointer_position();
  if (pointer != wxPoint(hover_x, hover_y)) return;
  ShapePtr shape = shape_at(hover_x, hover_y, true);
  tooltip->show_for(shape);
  if (shape.get_rep() == nullptr) return;
  wxPoint screen = ClientToScreen(pointer);
  tooltip->Move(screen);
  const wxSize size = tooltip->GetSize();
  wxWindow* parent = GetParent() != nullptr ? GetParent() : this;
  const wxRect area = parent->GetScreenRect();
  if (!area.Contains(screen.x + size.x - 1, screen.y + size.y - 1)) {
    if (screen.x - size.x > area.x) screen.x -= size.x;
    if (screen.y - size.y > area.y) screen.y -= size.y;
    tooltip->Move(screen);
  }
}

bool CanvasBase::route_mouse_to_selection(wxMouseEvent& event) {
  if (selection.get_rep() == nullptr) return false;
  if (mode != mode_anchor_drag && !selection->hit_test(event.GetPosition(), true) &&
      !selection->wants_mouse_outside()) {
    selection->clear_hover_anchor();
    return false;
  }
  return selection->handle_mouse(event);
}

void CanvasBase::move_shape_with_mouse(wxMouseEvent& event) {
  const int x = event.GetX(), y = event.GetY();
  if (event.LeftDown()) {
    mode = mode_idle;
    set_selection(shape_at(x, y, true), false);
    if (selection.get_rep() != nullptr && !selection->handle_mouse(event)) {
      drag_rect = selection->get_pixel_rect();
      grab_x = x - drag_rect.x;
      grab_y = y - drag_rect.y;
      repaint(false);
    }
  } else if (event.Dragging() && event.LeftIsDown() && selection.get_rep() != nullptr && !selection->is_line()) {
    if (mode != mode_moving && !selection->hit_test(event.GetPosition(), true)) return;
    mode = mode_moving;
    drag_rect.x = x - grab_x;
    drag_rect.y = y - grab_y;
    repaint(false);
  } else if (event.LeftUp() && mode == mode_moving) {
    const double left = (x - grab_x) / scale + origin_x, top = (y - grab_y) / scale + origin_y;
    mode = mode_idle;
    grab_x = grab_y = 0;
    drag_rect = IntRect();
    if (selection.get_rep() != nullptr) {
      const IntRect drawn = selection->get_pixel_rect();
      selection->set_position(left + (drawn.width / 2) / scale, top + (drawn.height / 2) / scale, true);
    }
  }
}

void CanvasBase::on_mouse(wxMouseEvent& event) {
  const bool consumed = route_mouse_to_selection(event);
  if (!consumed) {
    const int x = event.GetX(), y = event.GetY();
    if (mode != mode_anchor_drag) move_shape_with_mouse(event);
    if (event.RightUp()) {
      if (x == -1 && y == -1) {
        if (selection.get_rep() != nullptr) selection->on_context_key();
      } else {
        ShapePtr shape = shape_at(x, y, false);
        set_selection(shape, false);
        if (shape.get_rep() != nullptr)
          shape->on_right_click(wxPoint(x, y));
        else
          on_background_right_click(x, y);
      }
    } else if (event.LeftDClick()) {
      ShapePtr shape = shape_at(x, y, false);
      set_selection(shape, false);
      if (shape.get_rep() != nullptr) shape->on_double_click(wxPoint(x, y));
    } else if (event.LeftUp()) {
      if (selection.get_rep() != nullptr)
        selection->on_left_click(wxPoint(x, y));
      else
        on_background_left_click(x, y);
    }
  }
  if (event.Moving() && tooltips_enabled) {
    hover_x = event.GetX();
    hover_y = event.GetY();
    start_tooltip_timer();
  }
  event.Skip(!consumed);
}

void CanvasBase::on_key(wxKeyEvent& event) {
  if (selection.get_rep() == nullptr) return;  // swallowed
  const int key = event.GetKeyCode();
  if (key == WXK_TAB) {
    settle();
    auto it = std::find_if(shapes.begin(), shapes.end(),
                           [&](const ShapePtr& s) { return s.get_rep() == selection.get_rep(); });
    ShapePtr next;
    if (it != shapes.end() && std::next(it) != shapes.end())
      next = *std::next(it);
    else if (!shapes.empty())
      next = shapes.front();
    if (next.get_rep() != nullptr) set_selection(next, true);
    event.Skip();
    return;
  }
  double x = selection->get_x(), y = selection->get_y();
  switch (key) {
    case WXK_LEFT: x -= scale; break;
    case WXK_RIGHT: x += scale; break;
    case WXK_UP: y -= scale; break;
    case WXK_DOWN: y += scale; break;
    default: event.Skip(); return;
  }
  selection->set_position(x, y, true);
}

void CanvasBase::on_size(wxSizeEvent& event) {
  const wxSize size = event.GetSize(), pane = navigation->GetSize();
  navigation->Move(size.x - pane.x, size.y - pane.y);
  rebuild_background();
  event.Skip();
}

void CanvasBase::on_button(wxCommandEvent& event) {
  const int step = pan_step(scale);
  switch (event.GetId()) {
    case id_toggle:
      show_pan_buttons(!pan_buttons_shown);
      on_controls_toggled();
      break;
    case id_up: set_origin(origin_x, origin_y - step); break;
    case id_down: set_origin(origin_x, origin_y + step); break;
    case id_left: set_origin(origin_x - step, origin_y); break;
    case id_right: set_origin(origin_x + step, origin_y); break;
    case id_centre:
      zoom_to_fit();
      centre_on_graph();
      break;
    default: event.Skip();
  }
}

}  // namespace Shapes
