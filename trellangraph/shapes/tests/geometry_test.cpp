// The graph library's arithmetic: anchor squares, graph rectangles, the
// line hit test, pan steps, overview factors and the printout scale.
#include "shapes/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Shapes;

TEST(Geometry, AnchorOffsets) {
  struct Case {
    int direction;
    IntPoint offset;
  } cases[] = {{dir_west, {-24, -2}},       {dir_east, {40, -2}},       {dir_north, {8, -24}},
               {dir_north_west, {-24, -24}}, {dir_north_east, {40, -24}}, {dir_south, {8, 20}},
               {dir_south_west, {-24, 20}},  {dir_south_east, {40, 20}},  {dir_centre, {8, -2}},
               {12345, {8, -2}}};
  for (const Case& c : cases) EXPECT_EQ(anchor_offset(c.direction, 40, 20, 24), c.offset) << c.direction;
  // A box narrower than the anchor: (10 - 24) / 2 = -7.
  EXPECT_EQ(anchor_offset(dir_north, 10, 20, 24).x, -7);
}

TEST(Geometry, GraphRectangleGrowsOnTheAnchorSide) {
  const GraphRect box{80, 90, 40, 20};  // 40 x 20 centred at (100, 100)
  EXPECT_EQ(grow_for_anchor(box, dir_north_west, 24), (GraphRect{56, 66, 64, 44}));
  EXPECT_EQ(grow_for_anchor(box, dir_south_west, 24), (GraphRect{56, 90, 64, 44}));
  EXPECT_EQ(grow_for_anchor(box, dir_centre, 24), box);
  EXPECT_EQ(grow_for_anchor(box, dir_east, 24), (GraphRect{80, 90, 64, 20}));
}

TEST(Geometry, BoundsJoin) {
  GraphRect bounds;
  bounds = join_bounds(bounds, {10, 10, 0, 5});  // empty running: taken as is
  EXPECT_EQ(bounds, (GraphRect{10, 10, 0, 5}));
  bounds = join_bounds(bounds, {0, 0, 2, 2});  // still empty: replaced
  bounds = join_bounds(bounds, {296, 147, 2, 2});
  EXPECT_EQ(bounds, (GraphRect{0, 0, 298, 149}));
  EXPECT_EQ(join_bounds(bounds, {5, 5, -1, 3}), bounds);
}

// The view a load moves to: a graph that fits is centred on that axis; one
// that does not starts a margin inside the view (its first nodes shown).
TEST(Geometry, AViewShowingTheGraph) {
  struct Case {
    GraphRect graph;
    double width, height;
    GraphPoint origin;
  } cases[] = {
      {{100, 50, 200, 100}, 400, 300, {0, -50}},     // fits both ways: centred
      {{100, 50, 800, 100}, 400, 300, {90, -50}},    // too wide: its left edge
      {{-300, 40, 100, 900}, 400, 300, {-450, 30}},  // too tall: its top
      {{0, 0, 380, 280}, 400, 300, {-10, -10}},      // fits exactly with the margins
      {{0, 0, 381, 100}, 400, 300, {-10, -100}},     // one unit more: the edge
  };
  for (const Case& c : cases) EXPECT_EQ(view_origin_showing(c.graph, c.width, c.height, 10), c.origin) << c.graph.x;
  const GraphRect view{0, 0, 400, 300};
  EXPECT_TRUE(holds(view, {10, 10, 100, 100}));
  EXPECT_FALSE(holds(view, {350, 10, 100, 100}));
  EXPECT_TRUE(overlaps(view, {350, 10, 100, 100}));
  EXPECT_FALSE(overlaps(view, {400, 10, 100, 100}));  // touching is not sharing
  EXPECT_FALSE(overlaps(view, {-500, -500, 100, 100}));
}

TEST(Geometry, LineHitWithinFourPixels) {
  struct Case {
    double px, py;
    bool hit;
  } cases[] = {{50, 4, true}, {50, 5, false}, {50, -4, true}, {50, -5, false},
               {0, 0, true},  {100, 0, true}, {101, 0, false}, {-1, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(line_hit(0, 0, 100, 0, c.px, c.py), c.hit) << c.px << "," << c.py;
  EXPECT_TRUE(line_hit(10, 0, 10, 100, 14, 50));
  EXPECT_FALSE(line_hit(3, 3, 3, 3, 3, 3));  // no length: never hit
}

// Labels follow their lines: a place found on one line lands at the same
// fraction and side on the line after its ends moved.
TEST(Geometry, LabelPlacesFollowTheirLines) {
  LabelPlace place;
  ASSERT_TRUE(find_label_place(0, 0, 100, 0, 25, 10, place));
  EXPECT_EQ(place, (LabelPlace{0.25, 10}));  // below a left-to-right line: right of it
  ASSERT_TRUE(find_label_place(100, 0, 0, 0, 25, 10, place));
  EXPECT_EQ(place, (LabelPlace{0.75, -10}));
  double x = 0, y = 0;
  // The line turned upright and twice as long; the side shrunk by half.
  label_place_point(LabelPlace{0.25, 10}, 0, 0, 0, 200, 0.5, x, y);
  EXPECT_DOUBLE_EQ(x, -5);
  EXPECT_DOUBLE_EQ(y, 50);
  // Round trip on a slanted line.
  ASSERT_TRUE(find_label_place(10, 20, 70, 100, 33, 41, place));
  label_place_point(place, 10, 20, 70, 100, 1.0, x, y);
  EXPECT_NEAR(x, 33, 1e-9);
  EXPECT_NEAR(y, 41, 1e-9);
  // No line, or no finite point: the place stays as it was.
  place = LabelPlace{0.3, 4};
  EXPECT_FALSE(find_label_place(5, 5, 5, 5, 6, 6, place));
  EXPECT_FALSE(find_label_place(0, 0, 10, 0, std::nan(""), 0, place));
  EXPECT_EQ(place, (LabelPlace{0.3, 4}));
  label_place_point(place, 5, 5, 5, 5, 1.0, x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
}

TEST(Geometry, PanStepNavigationAndPrintout) {
  EXPECT_EQ(pan_step(1.0), 25);
  EXPECT_EQ(pan_step(0.04), 1);
  EXPECT_EQ(pan_step(0.039), 0);
  EXPECT_EQ(pan_step(0.03), 0);
  EXPECT_EQ(pan_step(2.5), 62);
  const NavigationFactors f = navigation_factors({0, 0, 298, 149});
  ASSERT_TRUE(f.valid);
  EXPECT_EQ(f.factor_x, 0.5);
  EXPECT_EQ(f.factor_y, 1.0);
  EXPECT_EQ(f.offset_x, 1.0);
  EXPECT_EQ(navigation_dot(f, 100, 50), (IntPoint{49, 49}));
  EXPECT_FALSE(navigation_factors({0, 0, 0, 10}).valid);
  EXPECT_NEAR(printout_factor(1000, 800, 500, 300), 1.667, 0.0005);
}

TEST(Geometry, PaintRectanglesMeetTheView) {
  const IntRect view{0, 0, 100, 50};
  struct Case {
    IntRect shape;
    bool drawn;
  } cases[] = {{{10, 10, 20, 10}, true},   {{-30, -30, 31, 31}, true},  {{-30, -30, 30, 30}, false},
               {{99, 49, 5, 5}, true},     {{100, 0, 5, 5}, false},     {{0, 50, 5, 5}, false},
               {{-10, -10, 200, 200}, true}, {{20, 20, 0, 5}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(rects_overlap(c.shape, view), c.drawn) << c.shape.x << "," << c.shape.y << " " << c.shape.width;
  EXPECT_EQ(grow_rect({10, 20, 30, 40}, 5), (IntRect{5, 15, 40, 50}));
  // A segment drawn either way round, grown by its pen and label.
  EXPECT_EQ(segment_bounds(50, 10, 10, 30, 3, 2), (IntRect{7, 8, 47, 25}));
  EXPECT_EQ(segment_bounds(10, 30, 50, 10, 3, 2), (IntRect{7, 8, 47, 25}));
}
