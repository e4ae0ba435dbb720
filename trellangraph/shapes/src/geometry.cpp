#include "shapes/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Shapes {

IntPoint anchor_offset(int direction, int w, int h, int s) {
  switch (direction) {
    case dir_west: return {-s, (h - s) / 2};
    case dir_east: return {w, (h - s) / 2};
    case dir_north: return {(w - s) / 2, -s};
    case dir_north_west: return {-s, -s};
    case dir_north_east: return {w, -s};
    case dir_south: return {(w - s) / 2, h};
    case dir_south_west: return {-s, h};
    case dir_south_east: return {w, h};
    default: return {(w - s) / 2, (h - s) / 2};
  }
}

GraphRect grow_for_anchor(const GraphRect& rect, int direction, double s) {
  GraphRect r = rect;
  if (direction == dir_centre) return r;
  const bool west = (direction & dir_west) != 0 && (direction & dir_east) == 0;
  const bool east = (direction & dir_east) != 0 && (direction & dir_west) == 0;
  const bool north = (direction & dir_north) != 0 && (direction & dir_south) == 0;
  const bool south = (direction & dir_south) != 0 && (direction & dir_north) == 0;
  if (west) {
    r.x -= s;
    r.width += s;
  }
  if (east) r.width += s;
  if (north) {
    r.y -= s;
    r.height += s;
  }
  if (south) r.height += s;
  return r;
}

GraphRect join_bounds(const GraphRect& running, const GraphRect& shape) {
  if (running.width <= 0 || running.height <= 0) return shape;
  if (shape.width < 0 || shape.height < 0) return running;
  const double left = std::min(running.x, shape.x);
  const double top = std::min(running.y, shape.y);
  const double right = std::max(running.x + running.width, shape.x + shape.width);
  const double bottom = std::max(running.y + running.height, shape.y + shape.height);
  return {left, top, right - left, bottom - top};
}

GraphPoint view_origin_showing(const GraphRect& graph, double view_width, double view_height, double margin) {
  const auto axis = [margin](double start, double length, double view) {
    return length + 2 * margin <= view ? start + length / 2 - view / 2 : start - margin;
  };
  return {axis(graph.x, graph.width, view_width), axis(graph.y, graph.height, view_height)};
}

bool holds(const GraphRect& a, const GraphRect& b) {
  return b.x >= a.x && b.y >= a.y && b.x + b.width <= a.x + a.width && b.y + b.height <= a.y + a.height;
}

bool overlaps(const GraphRect& a, const GraphRect& b) {
  return b.x < a.x + a.width && a.x < b.x + b.width && b.y < a.y + a.height && a.y < b.y + b.height;
}

bool line_hit(double x1, double y1, double x2, double y2, double px, double py) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0)) return false;
  const double vx = px - x1, vy = py - y1;
  const double distance = std::fabs(vx * dy - vy * dx) / length;
  const double projection = (vx * dx + vy * dy) / length;
  return distance < 5 && projection >= 0 && projection <= length;
}

bool find_label_place(double ax, double ay, double bx, double by, double lx, double ly, LabelPlace& place) {
  const double dx = bx - ax, dy = by - ay;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0) || !std::isfinite(length) || !std::isfinite(lx) || !std::isfinite(ly)) return false;
  const double vx = lx - ax, vy = ly - ay;
  place.t = (vx * dx + vy * dy) / (length * length);
  place.side = (dx * vy - dy * vx) / length;
  return true;
}

void label_place_point(const LabelPlace& place, double ax, double ay, double bx, double by, double side_scale,
                       double& x, double& y) {
  const double dx = bx - ax, dy = by - ay;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0)) {
    x = (ax + bx) / 2;
    y = (ay + by) / 2;
    return;
  }
  const double side = place.side * side_scale;
  x = ax + dx * place.t - dy / length * side;
  y = ay + dy * place.t + dx / length * side;
}

int pan_step(double scale) { return int(scale * 25.0); }

NavigationFactors navigation_factors(const GraphRect& bounds) {
  NavigationFactors f;
  if (!(bounds.width > 0 && bounds.height > 0)) return f;
  f.factor_x = 149.0 / bounds.width;
  f.factor_y = 149.0 / bounds.height;
  f.offset_x = 1.0 - f.factor_x * bounds.x;
  f.offset_y = 1.0 - f.factor_y * bounds.y;
  f.valid = std::isfinite(f.factor_x) && std::isfinite(f.factor_y);
  return f;
}

IntPoint navigation_dot(const NavigationFactors& f, double centre_x, double centre_y) {
  return {int(f.factor_x * centre_x + f.offset_x) - 2, int(f.factor_y * centre_y + f.offset_y) - 2};
}

double printout_factor(double page_width, double page_height, double bounds_width, double bounds_height) {
  return std::min(page_width / (bounds_width + 100), page_height / (bounds_height + 100));
}

bool rects_overlap(const IntRect& a, const IntRect& b) {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width &&
         b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

IntRect grow_rect(const IntRect& r, int m) { return {r.x - m, r.y - m, r.width + 2 * m, r.height + 2 * m}; }

IntRect segment_bounds(int x1, int y1, int x2, int y2, int mx, int my) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  return {left - mx, top - my, std::abs(x2 - x1) + 1 + 2 * mx, std::abs(y2 - y1) + 1 + 2 * my};
}

}  // namespace Shapes
