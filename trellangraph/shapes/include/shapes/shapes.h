// Shapes: the graph drawing library of the network-graph tool. A canvas
// (a plain child window, no scroll bars) keeps boxes and lines in z order,
// paints them buffered, lets the user select, move, pan and zoom, and shows
// pan buttons, an overview pane and a hover tooltip. The arithmetic lives in
// geometry.h; timers run on the main loop (qel::platform::main_loop()).
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/platform/mainloop.h"
#include "shapes/geometry.h"

#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/print.h>
#include <wx/scrolwin.h>
#include <wx/window.h>

#include <functional>
#include <list>
#include <map>
#include <ostream>
#include <optional>
#include <vector>

class MyHtmlWindow;

// A bitmap button that is never erased before it paints.
class MyBitmapButton : public wxBitmapButton {
public:
  MyBitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxBU_AUTODRAW,
                 const wxValidator& validator = wxDefaultValidator, const wxString& name = "button");
};

namespace Shapes {

class CanvasBase;

class ShapeBase {
public:
  explicit ShapeBase(CanvasBase* canvas);
  ShapeBase(const ShapeBase&) = delete;
  ShapeBase& operator=(const ShapeBase&) = delete;
  virtual ~ShapeBase();

  virtual void draw(wxDC& dc);
  virtual void draw_selected(wxDC& dc);
  virtual void draw_anchor_highlight(wxDC& dc);
  virtual void draw_label(wxDC& dc);
  virtual void on_right_click(const wxPoint& point) {}
  virtual void on_double_click(const wxPoint& point) {}
  virtual void on_left_click(const wxPoint& point) {}
  virtual void on_context_key() {}
  // The body of the hover tooltip as HTML; nothing: no tooltip.
  virtual void describe(std::ostream& out) {}
  virtual bool hit_test(const wxPoint& point, bool with_margin);
  virtual void set_position(double x, double y, bool repaint);
  // The natural size in pixels (at a scale of 1 and above).
  virtual int get_width();
  virtual int get_height();
  // Where the shape is drawn: its natural size shrunk by the canvas's
  // drawing zoom, centred on its position.
  virtual IntRect get_pixel_rect();
  // Every pixel a paint of the shape may touch (selected, with its anchors
  // and label); a paint skips the shapes whose rectangle misses the view.
  virtual IntRect get_paint_rect();
  virtual GraphRect get_graph_rect(bool with_anchors);
  virtual bool is_line() { return false; }
  virtual double get_anchor_size() { return 24.0; }
  virtual int get_free_anchor();
  virtual bool wants_mouse_outside() { return false; }
  virtual bool handle_mouse(wxMouseEvent& event);
  virtual void set_anchor(int key, int direction);
  virtual int get_layer() { return 1; }
  virtual int get_default_z() { return 0; }

  void attach(int key, int direction);
  void detach(int key);
  int get_anchor(int key) const;
  IntPoint anchor_offset(int direction);
  wxPoint anchor_centre(int key);
  int nearest_free_anchor(const wxPoint& point, int current);
  int anchor_at(const wxPoint& point);
  void clear_hover_anchor();
  void set_label(const wxString& text);
  const wxString& get_label() const { return label; }
  void set_border_width(int width);
  void set_selected_width(int width);
  void set_border_colour(const wxColour& colour);
  void set_fill_colour(const wxColour& colour);
  void set_selected_colour(const wxColour& colour);
  void set_selected_fill_colour(const wxColour& colour);

  double get_x() const { return centre_x; }
  double get_y() const { return centre_y; }
  int get_z() const { return z; }
  void set_z(int value) { z = value; }
  CanvasBase* get_canvas() const { return canvas; }
  const wxColour& get_fill_colour() const { return fill_colour; }
  int get_border_width() const { return border_width; }
  int get_hovered_key() const { return hovered_key; }

protected:
  void repaint();

  CanvasBase* canvas;
  wxString label;
  int label_width = 0;
  int label_height = 0;
  double centre_x = 0.0;
  double centre_y = 0.0;
  int selected_width = 2;
  wxColour selected_colour{0, 255, 0};
  wxColour selected_fill_colour{0, 255, 0};
  int border_width = 1;
  wxColour border_colour{0, 0, 255};
  wxColour fill_colour{255, 255, 255};
  struct Anchor {
    int direction;
    int users;
  };
  std::map<int, Anchor> anchors;
  wxBitmap handle_picture;
  int dragged_key = -1;
  int dragged_direction = -1;
  int hovered_key = -1;
  int z = 0;
};

using ShapePtr = Qel::SharedPtr<ShapeBase>;

class LineBase : public ShapeBase {
public:
  // Throws the shared pointer's exception for a null end before attaching.
  LineBase(CanvasBase* canvas, ShapePtr from, ShapePtr to, int from_key, int to_key);
  ~LineBase() override;

  void draw(wxDC& dc) override;
  void draw_selected(wxDC& dc) override;
  void draw_label(wxDC& dc) override;
  bool hit_test(const wxPoint& point, bool with_margin) override;
  IntRect get_paint_rect() override;
  bool is_line() override { return true; }
  virtual wxImage make_start_image();
  virtual wxImage make_end_image();

  void reload_end_images();
  wxPoint start_point();
  wxPoint end_point();
  const ShapePtr& get_from() const { return from_shape; }
  const ShapePtr& get_to() const { return to_shape; }
  void set_pen_style(int style) { pen_style = style; }
  // Where the label stands relative to the line between the centres of its
  // two shapes (a layout program's choice, measured at the natural size);
  // without one, or when that place is taken by a label drawn before, the
  // label goes to the middle or the next free place along the line.
  void set_label_place(const LabelPlace& place) { label_place = place; }
  void clear_label_place() { label_place.reset(); }
  const std::optional<LabelPlace>& get_label_place() const { return label_place; }

private:
  void draw_look(wxDC& dc, const wxColour& colour, int width);
  std::optional<LabelPlace> label_place;
  ShapePtr from_shape;
  int from_key;
  ShapePtr to_shape;
  int to_key;
  wxImage start_image;
  wxImage end_image;
  int pen_style = wxPENSTYLE_SOLID;
};

// A pan button that repeats its click every 100 ms while held.
class MyScrollBtn : public MyBitmapButton {
public:
  MyScrollBtn(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxBU_AUTODRAW,
              const wxValidator& validator = wxDefaultValidator, const wxString& name = "button");
  ~MyScrollBtn() override;

private:
  void on_mouse(wxMouseEvent& event);
  void send_click();
  void schedule_repeat();
  void stop_repeat();
  qel::platform::TimerId timer = 0;
  bool released = false;
};

class Navigation : public wxScrolledWindow {
public:
  explicit Navigation(CanvasBase* canvas);
  void set_expanded(bool expanded);
  bool is_expanded() const { return expanded; }
  void set_image(const wxImage& image);
  void rebuild_overview();
  // Paints the pane into any context (the paint handler passes its buffer).
  void paint(wxDC& dc);
  const NavigationFactors& get_factors() const { return factors; }
  MyBitmapButton* get_toggle() const { return toggle; }

private:
  void on_paint(wxPaintEvent& event);
  void on_mouse(wxMouseEvent& event);
  void on_toggle(wxCommandEvent& event);
  void centre_canvas_on(const wxPoint& pointer);

  CanvasBase* canvas;
  MyBitmapButton* toggle = nullptr;
  wxBitmap expand_picture;
  wxBitmap collapse_picture;
  wxBitmap overview_picture;
  wxImage image;
  GraphRect bounds;
  NavigationFactors factors;
  bool expanded = false;
};

class Printout : public wxPrintout {
public:
  explicit Printout(CanvasBase* canvas);
  bool OnPrintPage(int page) override;
  // The scale used by the last page printed (0 before any).
  double get_last_factor() const { return last_factor; }

private:
  CanvasBase* canvas;
  double last_factor = 0;
};

class TooltipWindow : public wxFrame {
public:
  explicit TooltipWindow(CanvasBase* canvas);
  void show_for(const ShapePtr& shape);
  // The page last shown (UTF-8).
  const std::string& get_page() const { return page; }
  MyHtmlWindow* get_html() const { return html; }

private:
  [[maybe_unused]] CanvasBase* canvas;
  MyHtmlWindow* html = nullptr;
  std::string page;
};

class CanvasBase : public wxWindow {
public:
  enum Mode { mode_moving = 0, mode_anchor_drag = 1, mode_idle = 2 };
  enum Ids {
    id_up = 21499,
    id_left = 21500,
    id_right = 21501,
    id_down = 21502,
    id_centre = 21503,
    id_toggle = 21504,
    id_hover_timer = 21505,
  };
  static constexpr uint32_t hover_ms = 2500;

  CanvasBase(wxWindow* parent, int layer_mask);
  ~CanvasBase() override;

  virtual void prepare_dc(wxDC& dc) {}
  virtual GraphRect get_graph_bounds();
  virtual void draw(wxDC& dc);
  virtual void draw_shapes(wxDC& dc);
  // The canvas font on the context, shrunk by the drawing zoom; false when
  // it would be too small to read (texts are then left out).
  bool set_drawing_font(wxDC& dc);
  // Before a paint draws the lines' labels: none placed yet, and the boxes
  // of the paint counted as taken.
  void start_line_labels();
  // The logical pixels a context shows (its device area).
  static IntRect paint_view(wxDC& dc);
  virtual void on_background_right_click(int x, int y) {}
  virtual void on_background_left_click(int x, int y) {}
  virtual void add_shape(ShapePtr shape, bool defer_sort = false);
  virtual void remove_shape(ShapeBase* shape);
  virtual void set_selection(ShapePtr shape, bool ensure_visible);
  virtual void select_shape(ShapeBase* shape, bool ensure_visible);
  virtual double get_scale() { return scale; }
  // How much boxes and their texts are shrunk when drawn: with the view
  // when it is zoomed out (the scale below 1), so that boxes keep their
  // places relative to each other instead of piling up; never grown.
  double get_drawing_zoom() const { return scale < 1.0 ? scale : 1.0; }
  virtual void set_scale(double value);
  virtual wxRealPoint get_origin() { return {origin_x, origin_y}; }
  virtual void set_origin(double x, double y);
  virtual void centre_on_graph();
  virtual void zoom_to_fit();
  virtual void on_controls_toggled() {}
  virtual int get_layer_mask() { return layer_mask; }
  virtual void set_layer_mask(int mask);
  virtual void show_pan_buttons(bool show);
  virtual void show_navigation(bool show);
  virtual wxCursor get_default_cursor() { return wxCursor(wxCURSOR_HAND); }
  virtual wxCursor get_idle_cursor() { return get_default_cursor(); }
  virtual bool route_mouse_to_selection(wxMouseEvent& event);

  void centre_on(double x, double y, bool animate);
  ShapePtr get_selection() const { return selection; }
  IntRect get_client_rect();
  ShapePtr shape_at(int x, int y, bool with_margin);
  void clear_shapes();
  ShapePtr find_overlapping(const GraphRect& rect, bool with_anchors, bool include_lines);
  wxRealPoint get_min_position();
  void print();
  bool is_navigation_shown() const;
  void set_tooltips_enabled(bool enabled);
  void ensure_visible(double x, double y);
  void set_background_file(const wxString& path);
  void set_background_image(const wxImage& image);
  void set_mode(int mode);
  int get_mode() const { return mode; }
  void start_tooltip_timer();
  bool is_hover_timer_running() const { return hover_timer != 0; }

  // The labels of the lines drawn so far in the current paint and the
  // boxes it draws: a line's label moves along its line, away from them.
  const std::vector<wxRect>& get_line_label_boxes() const { return line_label_boxes; }
  const std::vector<wxRect>& get_box_rects() const { return box_rects; }
  void add_line_label_box(const wxRect& box) { line_label_boxes.push_back(box); }

  // A label's extent in the canvas font: its width, and its height with the
  // descent. Measured once per text and font (a graph's thousand links
  // carry a few hundred distinct metrics, and each measure makes a device
  // context and shapes the text).
  wxSize label_extent(const wxString& text);
  // Forgets the measures (a benchmark of a first build starts without them).
  void forget_label_extents() { label_extents.clear(); }

  // In z order: shapes added with a deferred sort are sorted in first.
  const std::list<ShapePtr>& get_shapes() const {
    settle();
    return shapes;
  }
  // Whether shapes added with a deferred sort wait for it.
  bool is_sort_pending() const { return sort_pending; }
  const wxImage& get_background_image() const { return background_image; }
  Navigation* get_navigation() const { return navigation; }
  TooltipWindow* get_tooltip() const { return tooltip; }
  wxWindow* get_button(int id) const { return FindWindow(id); }
  bool are_pan_buttons_shown() const { return pan_buttons_shown; }
  // Where the pointer is, in window pixels (tests replace it).
  std::function<wxPoint()> pointer_position;

  // Handlers, public so that tests can drive them with synthetic events.
  void on_mouse(wxMouseEvent& event);
  void on_key(wxKeyEvent& event);
  void on_hover_timer();

private:
  void on_paint(wxPaintEvent& event);
  void on_size(wxSizeEvent& event);
  void on_button(wxCommandEvent& event);
  void sort_shapes() const;
  // Sorts once what was added with a deferred sort.
  void settle() const {
    if (sort_pending) sort_shapes();
  }
  void rebuild_background();
  void move_shape_with_mouse(wxMouseEvent& event);
  void repaint(bool erase) { Refresh(erase); }

  IntRect drag_rect;
  // Sorted when read (settle), so that a graph built shape by shape is
  // sorted once, not once for every shape.
  mutable std::list<ShapePtr> shapes;
  mutable bool sort_pending = false;
  std::vector<wxRect> box_rects;
  std::vector<wxRect> line_label_boxes;
  int mode = mode_idle;
  int grab_x = 0, grab_y = 0;
  double scale = 1.0;
  int background_x = 0, background_y = 0;
  ShapePtr selection;
  wxString background_file;
  wxImage background_image;
  wxBitmap background_cache;
  MyBitmapButton* toggle = nullptr;
  wxBitmap shown_picture;
  wxBitmap hidden_picture;
  Navigation* navigation = nullptr;
  bool pan_buttons_shown = false;
  qel::platform::TimerId hover_timer = 0;
  TooltipWindow* tooltip = nullptr;
  int hover_x = 0, hover_y = 0;
  int layer_mask;
  double origin_x = 0.0, origin_y = 0.0;
  bool tooltips_enabled = true;
  // label_extent's measures, for label_extents_font only.
  std::map<wxString, wxSize> label_extents;
  wxFont label_extents_font;
};

// The pictures of the library, drawn in code.
namespace Pictures {
// 10 x 10: black arrow to the upper left (true) or lower right (false) on white.
wxBitmap toggle_arrow(bool upper_left);
// 24 x 24: blue rounded square with a white arrow; direction as the pan button's id.
wxBitmap pan_button(int id);
// 24 x 24 transparent square with a ball of 10 pixels in the colour.
wxImage ball(const wxColour& colour);
}  // namespace Pictures

}  // namespace Shapes
