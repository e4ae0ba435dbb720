// The graph library under Xvfb: real canvas, buttons, navigation pane,
// tooltip and printout driven with synthetic events; timers on a manual
// clock.
#include "shapes/shapes.h"

#include "wx_support.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <memory>

using namespace Shapes;
using paneltest::pump;

namespace {

// A box of a fixed pixel size that can describe itself.
class TestBox : public ShapeBase {
public:
  TestBox(CanvasBase* canvas, int w, int h, std::string description = "")
      : ShapeBase(canvas), w(w), h(h), description(std::move(description)) {}
  int get_width() override { return w; }
  int get_height() override { return h; }
  void describe(std::ostream& out) override { out << description; }
  void on_left_click(const wxPoint&) override { ++left_clicks; }
  int w, h;
  std::string description;
  int left_clicks = 0;
};

// A shape that counts its paints.
template <class Shape>
class Counted : public Shape {
public:
  using Shape::Shape;
  void draw(wxDC& dc) override {
    ++paints;
    Shape::draw(dc);
  }
  int paints = 0;
};
using CountedBox = Counted<TestBox>;
using CountedLine = Counted<LineBase>;

class ShapesTest : public ::testing::Test {
protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "canvas", wxPoint(0, 0), wxSize(640, 480));
    canvas = new CanvasBase(frame, -1);
    canvas->show_pan_buttons(true);
    canvas->show_navigation(true);
    frame->Show();
    pump(100);
  }
  void TearDown() override {
    frame->Destroy();
    pump(50);
  }
  ShapePtr box(double x, double y, int w = 40, int h = 20, std::string text = "") {
    ShapePtr shape(new TestBox(canvas, w, h, std::move(text)));
    shape->set_position(x, y, false);
    canvas->add_shape(shape);
    return shape;
  }
  void mouse(wxEventType type, int x, int y, bool left_down = false) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = left_down;
    event.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(event);
  }
  void click_button(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(canvas->get_button(id));
    canvas->GetEventHandler()->ProcessEvent(event);
  }

  std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(0);
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scope{loop};
  wxFrame* frame = nullptr;
  CanvasBase* canvas = nullptr;
};

}  // namespace

TEST_F(ShapesTest, AnchorsGoAroundTheBoxThenToTheCentre) {
  ShapePtr a = box(100, 100);
  const int expected[] = {dir_north_west, dir_north, dir_north_east, dir_east, dir_south_east,
                          dir_south,      dir_south_west, dir_west,  dir_centre};
  for (int key = 0; key < 9; ++key) {
    a->attach(key, a->get_free_anchor());
    EXPECT_EQ(a->get_anchor(key), expected[key]) << key;
  }
  // The same key twice: one anchor, two users.
  ShapePtr b = box(300, 100);
  b->attach(7, b->get_free_anchor());
  b->attach(7, b->get_free_anchor());
  EXPECT_EQ(b->get_anchor(7), dir_north_west);
  EXPECT_EQ(b->get_graph_rect(true), (GraphRect{256, 66, 64, 44}));
  b->detach(7);
  EXPECT_EQ(b->get_anchor(7), dir_north_west);
  b->detach(7);
  EXPECT_EQ(b->get_anchor(7), -1);
  EXPECT_EQ(b->get_graph_rect(true), (GraphRect{280, 90, 40, 20}));
}

TEST_F(ShapesTest, HitTestsOfBoxesAndLines) {
  ShapePtr a = box(100, 100);
  const IntRect r = a->get_pixel_rect();
  EXPECT_EQ(r, (IntRect{80, 90, 40, 20}));
  EXPECT_TRUE(a->hit_test(wxPoint(r.x - 24, r.y + 5), true));
  EXPECT_FALSE(a->hit_test(wxPoint(r.x - 25, r.y + 5), true));
  EXPECT_FALSE(a->hit_test(wxPoint(r.x - 1, r.y + 5), false));
  ShapePtr b = box(400, 100);
  auto* line = new LineBase(canvas, a, b, 1, 1);
  ShapePtr link(line);
  canvas->add_shape(link);
  // Both ends at the centre of the north-west anchor squares: y = 90 - 24 + 12.
  EXPECT_EQ(line->start_point(), wxPoint(68, 78));
  EXPECT_EQ(line->end_point(), wxPoint(368, 78));
  EXPECT_TRUE(canvas->shape_at(200, 82, false).get_rep() == line);
  EXPECT_TRUE(line->hit_test(wxPoint(200, 82), false));
  EXPECT_FALSE(line->hit_test(wxPoint(200, 83), false));
  EXPECT_FALSE(line->hit_test(wxPoint(369, 78), false));
  // A second line under the same key shares the anchor; another key goes north.
  ShapePtr second(new LineBase(canvas, a, b, 1, 2));
  EXPECT_EQ(a->get_anchor(1), dir_north_west);
  EXPECT_EQ(b->get_anchor(2), dir_north);
  canvas->remove_shape(line);
  link = ShapePtr();
  EXPECT_EQ(a->get_anchor(1), dir_north_west);  // still used by the second line
  second = ShapePtr();
  EXPECT_EQ(a->get_anchor(1), -1);
}

// Shapes added with a deferred sort wait unsorted, and the first read of
// the list (a caller's walk, a hit test, a paint) sorts them once by z:
// equal values in the order added, the front on top.
TEST_F(ShapesTest, ADeferredSortHappensOnceAtTheNextRead) {
  struct Layered : TestBox {
    Layered(CanvasBase* canvas, int z) : TestBox(canvas, 40, 20), layer(z) {}
    int get_default_z() override { return layer; }
    int layer;
  };
  std::vector<ShapePtr> added;
  for (int z : {5, 1, 5, 0, 1}) {
    added.emplace_back(new Layered(canvas, z));
    added.back()->set_position(100, 100, false);
    canvas->add_shape(added.back(), true);
  }
  EXPECT_TRUE(canvas->is_sort_pending());
  std::vector<ShapeBase*> order;
  for (const ShapePtr& s : canvas->get_shapes()) order.push_back(s.get_rep());
  EXPECT_FALSE(canvas->is_sort_pending());
  EXPECT_EQ(order, (std::vector<ShapeBase*>{added[3].get_rep(), added[1].get_rep(), added[4].get_rep(),
                                            added[0].get_rep(), added[2].get_rep()}));
  // A hit test reads the list sorted as well: the front one is hit.
  ShapePtr front(new Layered(canvas, -1));
  front->set_position(100, 100, false);
  canvas->add_shape(front, true);
  EXPECT_TRUE(canvas->is_sort_pending());
  EXPECT_EQ(canvas->shape_at(100, 100, false).get_rep(), front.get_rep());
  EXPECT_FALSE(canvas->is_sort_pending());
  // Added without deferring, the list is sorted at once.
  canvas->add_shape(ShapePtr(new Layered(canvas, 2)));
  EXPECT_FALSE(canvas->is_sort_pending());
}

// Zoomed out, boxes shrink with the distances between them, so they keep
// apart; zoomed in, they keep their natural size.
TEST_F(ShapesTest, BoxesShrinkWithTheViewWhenZoomedOut) {
  ShapePtr a = box(100, 100), b = box(140, 100);
  EXPECT_EQ(canvas->get_drawing_zoom(), 1.0);
  canvas->set_scale(0.5);
  EXPECT_EQ(canvas->get_drawing_zoom(), 0.5);
  EXPECT_EQ(a->get_pixel_rect(), (IntRect{40, 45, 20, 10}));
  EXPECT_EQ(b->get_pixel_rect(), (IntRect{60, 45, 20, 10}));  // side by side, not piled up
  EXPECT_TRUE(a->hit_test(wxPoint(45, 50), false));
  EXPECT_FALSE(a->hit_test(wxPoint(61, 50), false));
  canvas->set_scale(2.0);
  EXPECT_EQ(a->get_pixel_rect(), (IntRect{180, 190, 40, 20}));
  canvas->set_scale(1.0);
}

TEST_F(ShapesTest, ScaleLimitPanStepAndRepeatingButton) {
  canvas->set_scale(0.005);
  EXPECT_EQ(canvas->get_scale(), 0.01);
  canvas->set_scale(1.0);
  click_button(CanvasBase::id_right);
  click_button(CanvasBase::id_down);
  EXPECT_EQ(canvas->get_origin(), wxRealPoint(25, 25));
  canvas->set_scale(0.03);
  click_button(CanvasBase::id_left);
  click_button(CanvasBase::id_up);
  EXPECT_EQ(canvas->get_origin(), wxRealPoint(25, 25));
  canvas->set_scale(2.0);
  // Holding the left button repeats every 100 ms until it is released.
  wxWindow* left = canvas->get_button(CanvasBase::id_left);
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetEventObject(left);
  left->GetEventHandler()->ProcessEvent(down);
  EXPECT_EQ(canvas->get_origin().x, 25 - 50);
  loop.advance(350);
  EXPECT_EQ(canvas->get_origin().x, 25 - 4 * 50);
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.SetEventObject(left);
  left->GetEventHandler()->ProcessEvent(up);
  loop.advance(500);
  EXPECT_EQ(canvas->get_origin().x, 25 - 4 * 50);
  // The toggle hides the arrows and keeps itself.
  click_button(CanvasBase::id_toggle);
  EXPECT_FALSE(canvas->are_pan_buttons_shown());
  EXPECT_FALSE(canvas->get_button(CanvasBase::id_up)->IsShown());
  EXPECT_TRUE(canvas->get_button(CanvasBase::id_toggle)->IsShown());
}

TEST_F(ShapesTest, MouseSelectsAndMovesTabWrapsArrowsMove) {
  ShapePtr a = box(100, 100), b = box(200, 100), c = box(300, 100);
  // Without a selection the canvas swallows keys.
  EXPECT_TRUE(paneltest::send_key(canvas, wxEVT_KEY_DOWN, WXK_TAB));
  EXPECT_EQ(canvas->get_selection().get_rep(), nullptr);
  // Press and release without moving: selected, clicked, not moved.
  mouse(wxEVT_LEFT_DOWN, 300, 100, true);
  mouse(wxEVT_LEFT_UP, 300, 100);
  EXPECT_EQ(canvas->get_selection().get_rep(), c.get_rep());
  EXPECT_EQ(static_cast<TestBox&>(*c).left_clicks, 1);
  EXPECT_EQ(c->get_x(), 300.0);
  // Tab on the last shape of the list wraps to the first.
  const ShapePtr last = canvas->get_shapes().back();
  canvas->set_selection(last, false);
  paneltest::send_key(canvas, wxEVT_KEY_DOWN, WXK_TAB);
  EXPECT_EQ(canvas->get_selection().get_rep(), canvas->get_shapes().front().get_rep());
  // Arrows move the selection by the scale.
  canvas->set_selection(b, false);
  canvas->set_scale(2.0);
  paneltest::send_key(canvas, wxEVT_KEY_DOWN, WXK_RIGHT);
  paneltest::send_key(canvas, wxEVT_KEY_DOWN, WXK_UP);
  EXPECT_EQ(b->get_x(), 202.0);
  EXPECT_EQ(b->get_y(), 98.0);
  canvas->set_scale(1.0);
  // A drag moves the outline; the shape jumps on release.
  canvas->set_selection(ShapePtr(), false);
  mouse(wxEVT_LEFT_DOWN, 100, 100, true);
  mouse(wxEVT_MOTION, 110, 105, true);  // starts on the shape
  mouse(wxEVT_MOTION, 130, 140, true);
  EXPECT_EQ(canvas->get_mode(), CanvasBase::mode_moving);
  EXPECT_EQ(a->get_x(), 100.0);
  mouse(wxEVT_LEFT_UP, 130, 140);
  EXPECT_EQ(a->get_x(), 130.0);
  EXPECT_EQ(a->get_y(), 140.0);
  EXPECT_EQ(canvas->get_mode(), CanvasBase::mode_idle);
  paneltest::save_screenshot(canvas, "graph_canvas");
}

TEST_F(ShapesTest, TooltipOnlyAfterTheWholeRestAtOnePlace) {
  ShapePtr a = box(100, 100, 40, 20, "Tower <b>12</b>");
  ShapePtr quiet = box(300, 100);
  wxPoint pointer(100, 100);
  canvas->pointer_position = [&] { return pointer; };
  mouse(wxEVT_MOTION, 100, 100);
  loop.advance(2499);
  EXPECT_FALSE(canvas->get_tooltip()->IsShown());
  loop.advance(1);
  EXPECT_TRUE(canvas->get_tooltip()->IsShown());
  paneltest::save_screenshot(canvas->get_tooltip(), "shape_tooltip");
  const std::string& page = canvas->get_tooltip()->get_page();
  EXPECT_EQ(page.rfind("<body bgcolor=\"#", 0), 0u) << page;
  EXPECT_NE(page.find("\"><font color=\"#"), std::string::npos);
  EXPECT_NE(page.find("\">Tower <b>12</b></font></body>"), std::string::npos) << page;
  // A pointer that moved on before the time is up shows nothing new.
  canvas->get_tooltip()->Hide();
  mouse(wxEVT_MOTION, 101, 100);
  pointer = wxPoint(120, 100);
  loop.advance(2500);
  EXPECT_FALSE(canvas->get_tooltip()->IsShown());
  // A shape that describes nothing shows no tooltip.
  pointer = wxPoint(300, 100);
  mouse(wxEVT_MOTION, 300, 100);
  loop.advance(2500);
  EXPECT_FALSE(canvas->get_tooltip()->IsShown());
  canvas->set_tooltips_enabled(false);
  mouse(wxEVT_MOTION, 100, 100);
  EXPECT_FALSE(canvas->is_hover_timer_running());
}

TEST_F(ShapesTest, NavigationPaneDotsAndToggle) {
  box(1, 1, 2, 2);
  box(297, 148, 2, 2);
  box(100, 50, 10, 10);
  EXPECT_EQ(canvas->get_graph_bounds(), (GraphRect{0, 0, 298, 149}));
  Navigation* pane = canvas->get_navigation();
  wxBitmap bitmap(150, 150, 24);
  {
    wxMemoryDC dc(bitmap);
    pane->paint(dc);
    dc.SelectObject(wxNullBitmap);
  }
  const wxImage image = bitmap.ConvertToImage();
  auto red = [&](int x, int y) {
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
  };
  EXPECT_TRUE(red(49, 49));
  EXPECT_TRUE(red(51, 51));
  EXPECT_TRUE(red(50, 49));
  EXPECT_FALSE(red(48, 48));
  EXPECT_FALSE(red(53, 53));
  paneltest::save_image(image, "navigation_pane");
  // The toggle collapses the pane into the lower right corner and back.
  wxCommandEvent toggle(wxEVT_BUTTON, 6000);
  pane->GetEventHandler()->ProcessEvent(toggle);
  EXPECT_FALSE(canvas->is_navigation_shown());
  EXPECT_EQ(pane->GetSize(), wxSize(12, 12));
  EXPECT_EQ(pane->GetPosition(), wxPoint(canvas->GetSize().x - 12, canvas->GetSize().y - 12));
  pane->GetEventHandler()->ProcessEvent(toggle);
  EXPECT_EQ(pane->GetSize(), wxSize(150, 150));
}

TEST_F(ShapesTest, PrintoutScalesTheGraphOntoThePage) {
  box(1, 1, 2, 2);
  box(499, 299, 2, 2);
  canvas->set_scale(3.0);
  canvas->set_origin(7, 8);
  wxBitmap page(1000, 800, 24);
  wxMemoryDC dc(page);
  Printout printout(canvas);
  printout.SetDC(&dc);
  EXPECT_TRUE(printout.OnPrintPage(1));
  EXPECT_NEAR(printout.get_last_factor(), 1.667, 0.0005);
  EXPECT_EQ(canvas->get_scale(), 3.0);
  EXPECT_EQ(canvas->get_origin(), wxRealPoint(7, 8));
  printout.SetDC(nullptr);
  EXPECT_FALSE(printout.OnPrintPage(1));
}

TEST_F(ShapesTest, EnsureVisibleCentresExactlyAndZoomToFitNeedsShapes) {
  canvas->zoom_to_fit();
  EXPECT_EQ(canvas->get_scale(), 1.0);  // no shapes: unchanged
  ShapePtr near = box(100, 100), far = box(2000, 1500);
  const wxRealPoint before = canvas->get_origin();
  canvas->set_selection(near, true);  // fully visible: the view stays
  EXPECT_EQ(canvas->get_origin(), before);
  canvas->set_selection(far, true);
  const wxSize client = canvas->GetClientSize();
  EXPECT_EQ(canvas->get_origin(), wxRealPoint(2000 - client.x / 2.0, 1500 - client.y / 2.0));
  // Selection raises the shape in front of its kind; losing it, the shape
  // gets its default z back and the stable sort leaves it where it stands.
  EXPECT_EQ(canvas->get_shapes().front().get_rep(), far.get_rep());
  canvas->set_selection(ShapePtr(), false);
  EXPECT_EQ(far->get_z(), 0);
  EXPECT_EQ(canvas->get_shapes().front().get_rep(), far.get_rep());
}

TEST_F(ShapesTest, LabelledBoxesAndLinesAsTheUserSeesThem) {
  ShapePtr a(new ShapeBase(canvas)), b(new ShapeBase(canvas)), c(new ShapeBase(canvas));
  a->set_position(150, 150, false);
  b->set_position(400, 120, false);
  c->set_position(300, 300, false);
  a->set_label("  12  Tower  ");
  b->set_label("  13   ");
  c->set_label(wxString::FromUTF8("  14  W\u00e9ir  "));
  for (const ShapePtr& s : {a, b, c}) canvas->add_shape(s);
  EXPECT_GT(a->get_width(), b->get_width());
  EXPECT_GT(a->get_height(), 0);
  EXPECT_GT(c->get_width(), b->get_width());
  auto* ab = new LineBase(canvas, a, b, 13, 12);
  auto* ac = new LineBase(canvas, a, c, 14, 12);
  ab->set_label("40");
  ab->reload_end_images();
  canvas->add_shape(ShapePtr(ab));
  canvas->add_shape(ShapePtr(ac));
  canvas->set_selection(c, false);
  EXPECT_EQ(canvas->shape_at(150, 150, false).get_rep(), a.get_rep());
  paneltest::save_screenshot(canvas, "graph_canvas_labels");
}

// A label's extent is measured once per text and font: a second shape with
// the same text is as wide as the first, a new font is measured anew.
TEST_F(ShapesTest, LabelExtentsAreKeptPerTextAndFont) {
  ShapePtr a(new ShapeBase(canvas)), b(new ShapeBase(canvas));
  a->set_label("  12  Tower  ");
  b->set_label("  12  Tower  ");
  EXPECT_EQ(b->get_width(), a->get_width());
  EXPECT_EQ(b->get_height(), a->get_height());
  wxClientDC dc(canvas);
  dc.SetFont(canvas->GetFont());
  wxCoord w = 0, h = 0, descent = 0;
  dc.GetTextExtent("  12  Tower  ", &w, &h, &descent);
  EXPECT_EQ(canvas->label_extent("  12  Tower  "), wxSize(w, h + descent));
  const wxFont kept = canvas->GetFont();
  canvas->SetFont(kept.Scaled(2.0f));
  b->set_label("  12  Tower  ");
  EXPECT_GT(b->get_width(), a->get_width());
  canvas->SetFont(kept);
  b->set_label("  12  Tower  ");
  EXPECT_EQ(b->get_width(), a->get_width());
}

// Two lines that cross at their middles: the first label keeps the middle,
// the second moves along its own line to a place the first leaves free.
TEST_F(ShapesTest, LabelsOfLinesCrossingAtTheirMiddlesDoNotOverlap) {
  std::vector<ShapePtr> boxes;
  for (auto [x, y] : {std::pair{100, 100}, std::pair{300, 300}, std::pair{300, 100}, std::pair{100, 300}}) {
    boxes.emplace_back(new ShapeBase(canvas));
    boxes.back()->set_position(x, y, false);
    boxes.back()->set_label(" box ");
    canvas->add_shape(boxes.back());
  }
  auto* first = new LineBase(canvas, boxes[0], boxes[1], 1, 1);
  auto* second = new LineBase(canvas, boxes[2], boxes[3], 2, 2);
  first->set_label("178");
  second->set_label("8");
  canvas->add_shape(ShapePtr(first));
  canvas->add_shape(ShapePtr(second));
  wxBitmap bitmap(400, 400, 24);
  wxMemoryDC dc(bitmap);
  canvas->draw(dc);
  dc.SelectObject(wxNullBitmap);
  const std::vector<wxRect>& placed = canvas->get_line_label_boxes();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_FALSE(placed[0].Intersects(placed[1])) << placed[0].x << "," << placed[0].y << " " << placed[1].x << ","
                                                << placed[1].y;
  // One of them is centred on the crossing point.
  bool one_centred = false;
  for (const wxRect& box : placed) {
    const wxPoint centre(box.x + box.width / 2, box.y + box.height / 2);
    const wxPoint p1 = first->start_point(), p2 = first->end_point();
    const wxPoint mid((p1.x + p2.x) / 2, (p1.y + p2.y) / 2);
    one_centred = one_centred || (std::abs(centre.x - mid.x) <= 2 && std::abs(centre.y - mid.y) <= 2);
  }
  EXPECT_TRUE(one_centred);
  paneltest::save_screenshot(canvas, "graph_canvas_crossing_labels");
}

// A layout's place for a label is kept beside its own line: a place far
// off the line comes back to within the label's height of it, and a place
// on a box moves along the line off the box; labels are drawn over the
// boxes, never under them.
TEST_F(ShapesTest, LayoutPlacedLabelsStayBesideTheirLinesAndOffTheBoxes) {
  ShapePtr left(new ShapeBase(canvas)), right(new ShapeBase(canvas));
  left->set_position(100, 100, false);
  right->set_position(300, 100, false);
  for (const ShapePtr& s : {left, right}) {
    s->set_label(" box ");
    canvas->add_shape(s);
  }
  auto* far = new LineBase(canvas, left, right, 1, 1);
  far->set_label("117");
  far->set_label_place(LabelPlace{0.5, 200});
  canvas->add_shape(ShapePtr(far));
  wxBitmap bitmap(400, 400, 24);
  {
    wxMemoryDC dc(bitmap);
    canvas->draw(dc);
  }
  ASSERT_EQ(canvas->get_line_label_boxes().size(), 1u);
  wxRect placed = canvas->get_line_label_boxes()[0];
  EXPECT_LE(std::abs(placed.y + placed.height / 2 - 100), placed.height + 1) << placed.y;
  EXPECT_LE(std::abs(placed.x + placed.width / 2 - 200), 1) << placed.x;
  // A place on the left box: moved along the line, clear of both boxes.
  far->set_label_place(LabelPlace{0.0, 0});
  {
    wxMemoryDC dc(bitmap);
    canvas->draw(dc);
  }
  placed = canvas->get_line_label_boxes()[0];
  ASSERT_EQ(canvas->get_box_rects().size(), 2u);
  for (const wxRect& box : canvas->get_box_rects()) EXPECT_FALSE(placed.Intersects(box));
}

namespace {

// A paint draws the shapes that reach into the context's area, a line
// whose ends both lie outside it among them, and skips the rest.
TEST_F(ShapesTest, PaintSkipsOnlyTheShapesOutsideTheView) {
  std::vector<ShapePtr> boxes;
  auto counted = [&](double x, double y) {
    auto* shape = new CountedBox(canvas, 40, 20);
    shape->set_position(x, y, false);
    boxes.emplace_back(shape);
    canvas->add_shape(boxes.back());
    return shape;
  };
  CountedBox* inside = counted(100, 100);
  CountedBox* edge = counted(210, 100);  // its selection handles reach in
  CountedBox* left = counted(-400, 100);
  CountedBox* right = counted(600, 100);
  CountedBox* far = counted(2000, 2000);
  auto line = [&](std::size_t a, std::size_t b) {
    auto* l = new CountedLine(canvas, boxes[a], boxes[b], 1, 1);
    canvas->add_shape(ShapePtr(l));
    return l;
  };
  CountedLine* across = line(2, 3);  // both ends outside, the line crosses the view
  CountedLine* away = line(3, 4);
  wxBitmap bitmap(200, 200, 24);
  wxMemoryDC dc(bitmap);
  canvas->draw(dc);
  dc.SelectObject(wxNullBitmap);
  EXPECT_EQ(inside->paints, 1);
  EXPECT_EQ(edge->paints, 1);
  EXPECT_EQ(left->paints + right->paints + far->paints, 0);
  EXPECT_EQ(across->paints, 1);
  EXPECT_EQ(away->paints, 0);
}

}  // namespace
