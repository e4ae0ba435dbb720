// The arithmetic of the graph library, apart from any window: anchors
// around a box, graph rectangles and bounds, the line hit test, the pan
// step, the overview pane's factors and the printout's scale.
#pragma once

namespace Shapes {

// Anchor directions: the wx direction flags (wxLEFT 16, wxRIGHT 32, wxUP 64,
// wxDOWN 128; centre wxALL 240).
enum Direction : int {
  dir_west = 16,
  dir_east = 32,
  dir_north = 64,
  dir_north_west = 80,
  dir_north_east = 96,
  dir_south = 128,
  dir_south_west = 144,
  dir_south_east = 160,
  dir_centre = 240,
};

// The side anchors in the order they are handed out and hit-tested.
inline constexpr int side_anchors[8] = {dir_north_west, dir_north, dir_north_east, dir_east,
                                        dir_south_east, dir_south, dir_south_west, dir_west};

struct IntPoint {
  int x = 0, y = 0;
  bool operator==(const IntPoint&) const = default;
};
struct IntRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const IntRect&) const = default;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};
struct GraphRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const GraphRect&) const = default;
};

// Top left of a direction's anchor square relative to the box's top left
// (box w x h, anchor size s); any unknown direction gives the centre square.
IntPoint anchor_offset(int direction, int w, int h, int s);

// The rectangle grown by s on the side or sides the direction names.
GraphRect grow_for_anchor(const GraphRect& rect, int direction, double s);

// One step of the graph bounds: an empty running rectangle becomes the
// shape's; otherwise a shape of non-negative size widens it to hold both.
GraphRect join_bounds(const GraphRect& running, const GraphRect& shape);

// Where a view of the given size (graph units) starts so that it shows the
// graph's bounds: on an axis the graph fits, the graph is centred; on one
// it does not, the view starts `margin` before the graph's start (the top
// and left, where the layout puts its first nodes).
struct GraphPoint {
  double x = 0, y = 0;
  bool operator==(const GraphPoint&) const = default;
};
GraphPoint view_origin_showing(const GraphRect& graph, double view_width, double view_height, double margin);

// Whether the rectangle a holds all of b, and whether they share any area.
bool holds(const GraphRect& a, const GraphRect& b);
bool overlaps(const GraphRect& a, const GraphRect& b);

// A line label's place relative to its line a-b, so that it follows the
// line when the ends move: the fraction `t` along the line from a, and the
// signed distance `side` from the line (positive to the right of a->b on
// the screen, whose y axis points down).
struct LabelPlace {
  double t = 0.5;
  double side = 0;
  bool operator==(const LabelPlace&) const = default;
};
// The place of the point (lx, ly); false for a line of no length or a point
// that is not finite (the place is then left alone).
bool find_label_place(double ax, double ay, double bx, double by, double lx, double ly, LabelPlace& place);
// The point of a place on the line a-b, its side distance multiplied by
// `side_scale`; the middle of a line of no length.
void label_place_point(const LabelPlace& place, double ax, double ay, double bx, double by, double side_scale,
                       double& x, double& y);

// Within 5 pixels of the segment p1-p2 (never for a segment of no length).
bool line_hit(double x1, double y1, double x2, double y2, double px, double py);

// Whether two pixel rectangles share a pixel.
bool rects_overlap(const IntRect& a, const IntRect& b);

// The rectangle grown by m pixels on every side.
IntRect grow_rect(const IntRect& r, int m);

// The pixels of the segment p1-p2, grown by mx to the sides and my above
// and below.
IntRect segment_bounds(int x1, int y1, int x2, int y2, int mx, int my);

// The origin step of one arrow pan button press: int(scale * 25).
int pan_step(double scale);

// Pane pixels per graph unit and the pixel of graph point (0, 0) for a
// 149-pixel overview; valid is false for bounds without width or height.
struct NavigationFactors {
  double factor_x = 0, factor_y = 0, offset_x = 0, offset_y = 0;
  bool valid = false;
};
NavigationFactors navigation_factors(const GraphRect& bounds);
// Top left of a shape's 4 x 4 dot in the pane.
IntPoint navigation_dot(const NavigationFactors& f, double centre_x, double centre_y);

// The printout's scale for a graph on a page, with 100 units of margin.
double printout_factor(double page_width, double page_height, double bounds_width, double bounds_height);

}  // namespace Shapes
