#include "trellangraph/my_canvas.h"

#include "qel/core/file_utils.h"
#include "qel/core/utils.h"
#include "qel/settings_panels/wx/dlg_login.h"
#include "qel/settings_panels/wx/status_bar.h"
#include "trellangraph/component_list.h"
#include "trellangraph/frame_logic.h"
#include "trellangraph/my_node.h"
#include "trellangraph/texts.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

wxString canvas_text(uint32 id) { return Qel::Panels::to_wx(TrellanGraph::my_canvas_strings()[id]); }

// A link's key in the canvas's index: its two ends, the lower first.
std::pair<uint16, uint16> link_key(uint16 a, uint16 b) { return {std::min(a, b), std::max(a, b)}; }

}  // namespace

MyCanvas::MyCanvas(wxWindow* parent, Qel::SharedPtr<Qel::LoginManager> logins, GraphFrame* owner,
                   Qel::SharedPtr<TrellanGraph::AppConfig> configuration)
    : Shapes::CanvasBase(parent, -1),
      login_manager(logins),
      layout([this] { run_layout(); }),
      layout_worker([this] {
        if (!closing) run_layout();
      }),
      frame(owner),
      config(configuration),
      session(*this, logins, configuration) {
  work_dir = config->work_dir;
  if (!work_dir.empty() && work_dir.back() != '/') work_dir += '/';
  try {
    Qel::create_nested_dir(work_dir.c_str());
  } catch (const std::exception& e) {
    show_error_box(canvas_text(1) + Qel::Panels::to_wx(work_dir) + canvas_text(2) + "\n" +
                       Qel::Panels::to_wx(std::string(e.what())),
                   canvas_text(3));
    throw;
  }
  SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));
  dot_attributes = TrellanGraph::make_dot_attributes(12, GetFont().GetFaceName().utf8_string());
  SetBackgroundColour(*wxWHITE);
  show_pan_buttons(config->show_pan_btns);
  show_navigation(config->show_nav_window);
  Bind(wxEVT_LEFT_DOWN, &MyCanvas::on_canvas_mouse, this);
  Bind(wxEVT_LEFT_UP, &MyCanvas::on_canvas_mouse, this);
  Bind(wxEVT_MOTION, &MyCanvas::on_canvas_mouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
  Bind(
      wxEVT_MENU, [this](wxCommandEvent& event) { run_node_command(event.GetId()); }, TrellanGraph::cmd_reset_node,
      TrellanGraph::cmd_relayout);
}

MyCanvas::~MyCanvas() {
  closing = true;
  layout.mark_closing();
  session.close();
}

// ---- timers ----------------------------------------------------------------

void MyCanvas::start_timers() {
  session.start_timers();
  layout.arm();
}

void MyCanvas::mark_closing() {
  closing = true;
  layout.mark_closing();
}

// ---- connection ------------------------------------------------------------

wxString MyCanvas::server_label() const { return Qel::Panels::to_wx(session.server_label()); }

void MyCanvas::show_connection_state(int32 state, const std::string& server) {
  if (MyStatusBar* bar = frame->get_status_bar())
    bar->set_connection_state(state, make_StrUni(Qel::Panels::to_wx(server)).to_u16string());
}

void MyCanvas::show_busy(bool on) {
  if (on)
    wxBeginBusyCursor();
  else
    wxEndBusyCursor();
}

bool MyCanvas::run_login_dialog(Qel::SharedPtr<Mirex::ClientBase>& client) {
  DlgLogin dialog(frame->get_status_bar(), login_manager, "Trellan Graph 2.16", true);
  // The first connection comes 10 ms after start, so the dialog may appear
  // before the window manager has put the main window on the screen; the
  // main window then lands over the dialog that blocks it, and the user
  // sees a window that takes no input. While the dialog runs, a paint of
  // the canvas while the dialog is not the active window brings it back.
  auto raise_login_dialog = [&dialog](wxPaintEvent& event) {
    event.Skip();
    if (dialog.IsModal() && !dialog.IsActive()) dialog.CallAfter([&dialog] {
      if (dialog.IsModal() && !dialog.IsActive()) dialog.Raise();
    });
  };
  Bind(wxEVT_PAINT, raise_login_dialog);
  const int answer = dialog.ShowModal();
  Unbind(wxEVT_PAINT, raise_login_dialog);
  if (answer != wxID_OK) return false;
  client = Qel::SharedPtr<Mirex::ClientBase>(dialog.estimator());
  return true;
}

void MyCanvas::show_error_box(const wxString& text, const wxString& caption) {
  wxMessageBox(text, caption, wxOK | wxICON_ERROR, this);
}

void MyCanvas::show_error(const std::string& text, const std::string& caption) {
  show_error_box(Qel::Panels::to_wx(text), Qel::Panels::to_wx(caption));
}

void MyCanvas::close_tool() { frame->close_frame(); }

std::string MyCanvas::selected_router() { return frame->get_selected_router().utf8_string(); }

void MyCanvas::router_added(const std::string& name) { frame->add_router(Qel::Panels::to_wx(name)); }

void MyCanvas::router_removed(const std::string& name) { frame->remove_router(Qel::Panels::to_wx(name)); }

void MyCanvas::routers_cleared() { frame->clear_routers(); }

void MyCanvas::routers_listed() { frame->on_routers_listed(); }

void MyCanvas::log_cleared() { frame->clear_log(); }

// ---- tracking --------------------------------------------------------------

wxString MyCanvas::get_router_name() { return frame->get_selected_router(); }

void MyCanvas::tracking_router(const std::string& name) {
  frame->set_graph_title(canvas_text(27) + Qel::Panels::to_wx(name));
}

void MyCanvas::show_router_view(const std::string& network) {
  CanvasBase::set_origin(config->get_origin_x(network), config->get_origin_y(network));
  // A router without a stored view opens at 100 %, not at the smallest scale.
  const double stored_scale = config->get_scale_factor(network);
  set_scale(stored_scale > 0 ? stored_scale : 1.0);
  load_view = stored_scale > 0 ? LoadView::stored : LoadView::fresh;
}

void MyCanvas::tracking_started() {
  layout.set_enabled(true);
  request_layout();
}

void MyCanvas::graph_cleared() {
  if (ComponentList* list = frame->get_node_list()) list->refresh(this);
  layout.set_enabled(false);
}

void MyCanvas::set_show_metrics(bool) { request_layout(); }

void MyCanvas::request_layout() {
  if (!closing) layout.request_layout();
}

// ---- shapes ----------------------------------------------------------------

MyNode* MyCanvas::find_node(uint16 address) {
  const auto found = node_shapes.find(address);
  return found == node_shapes.end() ? nullptr : static_cast<MyNode*>(found->second.get_rep());
}

Shapes::ShapePtr MyCanvas::find_node_shared(uint16 address) {
  const auto found = node_shapes.find(address);
  return found == node_shapes.end() ? Shapes::ShapePtr() : found->second;
}

MyLink* MyCanvas::find_link(uint16 a, uint16 b) {
  const auto found = link_shapes.find(link_key(a, b));
  if (found == link_shapes.end() || found->second.empty()) return nullptr;
  if (found->second.size() == 1) return found->second.front();
  // Links between the same two nodes: the first in z order.
  for (const auto& shape : get_shapes())
    if (auto* link = dynamic_cast<MyLink*>(shape.get_rep());
        link != nullptr && std::find(found->second.begin(), found->second.end(), link) != found->second.end())
      return link;
  return nullptr;
}

MyNode* MyCanvas::set_menu_node(uint16 address) {
  menu_node = find_node(address);
  return menu_node;
}

void MyCanvas::restore_fill(MyNode* node) {
  if (node != nullptr) node->set_fill_colour(node->is_tracked_router() ? *wxGREEN : *wxWHITE);
}

void MyCanvas::select_node(MyNode* node) {
  if (node == nullptr) {
    restore_fill(find_node(session.graph().route_start));
    restore_fill(find_node(session.graph().route_end));
    session.graph().route_start = session.graph().route_end = 0;
    clear_route_highlight();
    session.graph().route_shown = false;
    if (ComponentList* list = frame->get_node_list()) list->set_highlight(nullptr);
    Refresh(false);
    return;
  }
  select_shape(node, true);
  if (node->get_address() == session.graph().route_end) return;
  if (session.graph().route_start != 0) restore_fill(find_node(session.graph().route_start));
  session.graph().route_start = session.graph().route_end;
  session.graph().route_end = node->get_address();
  if (ComponentList* list = frame->get_node_list()) list->set_highlight(node);
  node->set_fill_colour(*wxCYAN);
  clear_route_highlight();
  session.graph().route_shown = false;  // the new pair's route is looked for
  session.graph().route_shown = compute_route();
  Refresh(false);
}

void MyCanvas::on_background_left_click(int, int) {
  if (session.graph().route_start != 0 || session.graph().route_end != 0) select_node(nullptr);
}

void MyCanvas::node_shape_added(const TrellanGraph::GraphNode& node, bool green) {
  auto* shape = new MyNode(node.record, this);
  Shapes::ShapePtr shared(shape);
  shape->set_border_colour(*wxBLACK);
  shape->set_fill_colour(green ? *wxGREEN : *wxWHITE);
  shape->set_label(Qel::Panels::to_wx(node.label));
  node_shapes[node.record.address] = shared;
  // Sorted once when the list is next read; the paint is coalesced.
  add_shape(shared, true);
  Refresh(false);
}

void MyCanvas::node_shape_changed(const TrellanGraph::GraphNode& node) {
  if (MyNode* shape = find_node(node.record.address)) {
    shape->set_info(node.record);
    shape->set_label(Qel::Panels::to_wx(node.label));
  }
}

void MyCanvas::node_shape_removed(uint16 address) {
  if (MyNode* shape = find_node(address)) {
    if (shape == menu_node) menu_node = nullptr;
    const Shapes::ShapePtr kept = node_shapes[address];
    node_shapes.erase(address);
    CanvasBase::remove_shape(shape);
  }
}

void MyCanvas::link_shape_added(const TrellanGraph::GraphLink& link) {
  Shapes::ShapePtr start = find_node_shared(link.start);
  Shapes::ShapePtr end = find_node_shared(link.end);
  auto* shape = new MyLink(this, start, end, link.start, link.end, link.metric, link.is_static);
  Shapes::ShapePtr shared(shape);
  link_shapes[link_key(link.start, link.end)].push_back(shape);
  add_shape(shared, true);
  Refresh(false);
}

void MyCanvas::link_shape_changed(const TrellanGraph::GraphLink& link) {
  if (MyLink* shape = find_link(link.start, link.end)) {
    shape->response_time = link.metric;
    shape->is_static = link.is_static;
    shape->set_border_colour(link.is_static ? *wxRED : *wxBLACK);
    shape->set_border_width(1);
    shape->set_label(wxString::Format("%u", unsigned(link.metric)));
  }
}

void MyCanvas::link_shape_removed(const TrellanGraph::GraphLink& link) {
  MyLink* shape = find_link(link.start, link.end);
  if (shape == nullptr) return;
  const auto found = link_shapes.find(link_key(link.start, link.end));
  std::erase(found->second, shape);
  if (found->second.empty()) link_shapes.erase(found);
  CanvasBase::remove_shape(shape);
}

bool MyCanvas::node_dialog_shown(uint16 address) {
  MyNode* node = find_node(address);
  return node != nullptr && node->dialog_shown();
}

void MyCanvas::add_log_message(const std::string& text) {
  frame->add_log_message_at(Qel::LgrDate::now(), Qel::Panels::to_wx(text));
}

void MyCanvas::notify_nodes(const std::string& label, uint16 address, bool present) {
  // Only nodes with an open ping dialog take it; most have none.
  const wxString text = Qel::Panels::to_wx(label);
  for (const auto& [at, shape] : node_shapes)
    static_cast<MyNode*>(shape.get_rep())->update_relay_choice(text, address, present);
}

void MyCanvas::clear_route_highlight() {
  for (const auto& shape : get_shapes())
    if (auto* link = dynamic_cast<MyLink*>(shape.get_rep())) {
      link->set_border_colour(link->is_static ? *wxRED : *wxBLACK);
      link->set_border_width(1);
    }
}

void MyCanvas::remove_shape(Shapes::ShapeBase* shape) {
  if (auto* node = dynamic_cast<MyNode*>(shape)) {
    session.graph().remove_node(node->get_address());
    return;
  }
  if (auto* link = dynamic_cast<MyLink*>(shape)) {
    session.graph().remove_link(link->start_address, link->end_address);
    return;
  }
  CanvasBase::remove_shape(shape);
}

void MyCanvas::draw_shapes(wxDC& dc) {
  const bool texts = set_drawing_font(dc);
  start_line_labels();
  // Shapes outside the context's view are skipped. The links go first, the
  // nodes over them, and the links' labels last, over the nodes, placed off
  // them and off each other.
  const Shapes::IntRect view = paint_view(dc);
  std::vector<MyLink*> labelled;
  for (auto it = get_shapes().rbegin(); it != get_shapes().rend(); ++it)
    if (auto* link = dynamic_cast<MyLink*>(it->get_rep());
        link != nullptr && Shapes::rects_overlap(link->get_paint_rect(), view)) {
      link->draw(dc);
      if (config->show_metrics && texts) labelled.push_back(link);
    }
  for (auto it = get_shapes().rbegin(); it != get_shapes().rend(); ++it)
    if (auto* node = dynamic_cast<MyNode*>(it->get_rep());
        node != nullptr && Shapes::rects_overlap(node->get_paint_rect(), view)) {
      if (node == get_selection().get_rep())
        node->draw_selected(dc);
      else
        node->draw(dc);
      if (texts) node->draw_label(dc);
    }
  for (MyLink* link : labelled) link->draw_label(dc);
}

void MyCanvas::set_scale(double value) {
  CanvasBase::set_scale(value);
  config->set_scale_factor(get_scale(), get_router_name().utf8_string());
  frame->show_zoom(get_scale());
}

void MyCanvas::set_origin(double x, double y) {
  config->set_origin(x, y, get_router_name().utf8_string());
  CanvasBase::set_origin(x, y);
}

// ---- layout ----------------------------------------------------------------

void MyCanvas::run_layout() {
  if (ComponentList* list = frame->get_node_list()) list->refresh(this);
  std::vector<TrellanGraph::DotNode> nodes;
  std::vector<TrellanGraph::DotLink> links;
  for (const auto& shape : get_shapes()) {
    if (auto* node = dynamic_cast<MyNode*>(shape.get_rep())) {
      TrellanGraph::DotNode dot;
      dot.address = node->get_address();
      dot.has_device = static_cast<bool>(node->get_device());
      if (dot.has_device) {
        TrellanGraph::TrackerNode record;
        record.device = node->get_device();
        dot.station_name = TrellanGraph::station_name(record);
      }
      dot.locked = node->is_locked();
      dot.x = node->get_x();
      dot.y = node->get_y();
      nodes.push_back(dot);
    } else if (auto* link = dynamic_cast<MyLink*>(shape.get_rep())) {
      links.push_back({link->start_address, link->end_address, link->response_time});
    }
  }
  if (nodes.empty()) return;
  // dot runs on the worker's thread; the window stays responsive meanwhile.
  const bool started = layout_worker.start(
      [program = TrellanGraph::find_dot_program(Qel::get_program_dir().to_string()),
       text = TrellanGraph::write_dot(dot_attributes, nodes, links), folder = work_dir,
       stop = &layout_worker.stopper()] { return TrellanGraph::run_dot(program, text, folder, 30000, stop); },
      [this, nodes](TrellanGraph::DotRun run) {
        show_layout_state();
        if (!closing) place_layout(nodes, run);
      });
  if (started) show_layout_state();
}

wxCursor MyCanvas::get_idle_cursor() {
  return layout_worker.is_running() ? wxCursor(wxCURSOR_ARROWWAIT) : CanvasBase::get_idle_cursor();
}

void MyCanvas::show_layout_state() {
  if (get_mode() == mode_idle) SetCursor(get_idle_cursor());
}

void MyCanvas::place_layout(const std::vector<TrellanGraph::DotNode>& nodes, const TrellanGraph::DotRun& run) {
  if (!run.ok) {
    // A layout that failed moves nothing and is not reported.
    Refresh(false);
    return;
  }
  wxClientDC dc(this);
  const wxSize ppi = dc.GetPPI();
  const TrellanGraph::Placement placement =
      TrellanGraph::place_plain(TrellanGraph::read_plain(run.output), ppi.x, ppi.y, graph_width, graph_height,
                                placement_random);
  graph_width = placement.graph_width;
  graph_height = placement.graph_height;
  std::vector<TrellanGraph::DotNode> placed = nodes;
  TrellanGraph::apply_placement(placed, placement);
  for (std::size_t i = 0; i < placed.size(); ++i)
    if (placed[i].x != nodes[i].x || placed[i].y != nodes[i].y)
      // A node pinned while dot ran keeps the place it was given.
      if (MyNode* node = find_node(placed[i].address); node != nullptr && !node->is_locked())
        node->set_position(placed[i].x, placed[i].y, false);
  for (const auto& edge : placement.edges)
    if (edge.tail >= 0 && edge.tail <= 65535 && edge.head >= 0 && edge.head <= 65535)
      if (MyLink* link = find_link(uint16(edge.tail), uint16(edge.head))) {
        link->set_label(Qel::Panels::to_wx(edge.label));
        // dot places the labels clear of each other and of the boxes.
        Shapes::LabelPlace place;
        if (TrellanGraph::edge_label_place(placement, edge, link->start_address, link->end_address, place))
          link->set_label_place(place);
        else
          link->clear_label_place();
      }
  move_view_to_loaded_graph();
  Refresh(false);
}

// After a load the view shows the graph: a router seen for the first time
// opens on its whole graph (or its start, where the graph is larger than
// the view), and a stored view that shows nothing of the graph now (the
// network changed, or the window is smaller) is moved to it. A stored view
// that shows part of the graph is the user's and stays.
void MyCanvas::move_view_to_loaded_graph() {
  const LoadView how = load_view;
  load_view = LoadView::settled;
  const Shapes::GraphRect graph = get_graph_bounds();
  const wxSize client = GetClientSize();
  if (how == LoadView::settled || !(graph.width > 0 && graph.height > 0) || client.x <= 0 || client.y <= 0) return;
  const double scale = get_scale();
  const wxRealPoint origin = get_origin();
  const Shapes::GraphRect view{origin.x, origin.y, client.x / scale, client.y / scale};
  if (how == LoadView::fresh ? Shapes::holds(view, graph) : Shapes::overlaps(view, graph)) return;
  const Shapes::GraphPoint start = Shapes::view_origin_showing(graph, view.width, view.height, 20 / scale);
  set_origin(start.x, start.y);
}

// ---- mouse: pan and pin ------------------------------------------------------

void MyCanvas::on_canvas_mouse(wxMouseEvent& event) {
  if (event.LeftDown() && !HasCapture()) {
    CaptureMouse();
    panning = true;
    pan_anchor = event.GetPosition();
  }
  if (panning && event.Dragging() && event.LeftIsDown() && !get_selection()) {
    const double scale = get_scale();
    const wxRealPoint origin = get_origin();
    set_origin(origin.x + (pan_anchor.x - event.GetX()) / scale, origin.y + (pan_anchor.y - event.GetY()) / scale);
    pan_anchor = event.GetPosition();
    Refresh(false);
  }
  const bool dragged_node = event.LeftUp() && get_mode() == mode_moving && get_selection() &&
                            dynamic_cast<MyNode*>(get_selection().get_rep()) != nullptr;
  Shapes::ShapePtr dragged = dragged_node ? get_selection() : Shapes::ShapePtr();
  if (event.LeftUp()) {
    pan_anchor = wxPoint(0, 0);
    panning = false;
    while (HasCapture()) ReleaseMouse();
  }
  // The canvas base moves the shape, selects and clicks.
  CanvasBase::on_mouse(event);
  event.Skip(false);
  if (auto* node = dynamic_cast<MyNode*>(dragged.get_rep())) {
    node->set_locked(true, true);
    request_layout();
  }
}

// ---- route -------------------------------------------------------------------

bool MyCanvas::compute_route() {
  if (session.graph().route_start == 0 || session.graph().route_end == 0 || session.graph().route_shown) {
    clear_route_highlight();
    return false;
  }
  const TrellanGraph::Route route =
      TrellanGraph::find_route(session.graph(), session.graph().route_start, session.graph().route_end);
  clear_route_highlight();
  if (!route.found) return false;
  for (const auto& hop : route.hops)
    if (MyLink* link = find_link(hop.first, hop.second)) {
      link->set_border_colour(*wxCYAN);
      link->set_border_width(3);
    }
  add_log_message(canvas_text(28).utf8_string() + std::to_string(session.graph().route_start) +
                  canvas_text(15).utf8_string() + std::to_string(session.graph().route_end) +
                  ") = " + std::to_string(route.total) + canvas_text(24).utf8_string());
  return true;
}

// ---- node menu ---------------------------------------------------------------

void MyCanvas::build_node_menu(wxMenu* menu, MyNode* node) {
  if (node == nullptr) return;
  const uint32 level = session.access_level();
  const bool verify = session.server_can_verify();
  for (const TrellanGraph::NodeMenuEntry& entry :
       TrellanGraph::node_menu_entries(level, verify, node->is_tracked_router(), node->is_locked())) {
    if (entry.id == 0) {
      menu->AppendSeparator();
      continue;
    }
    menu->Append(entry.id, canvas_text(entry.text_id));
    menu->Enable(entry.id, entry.enabled);
  }
}

void MyCanvas::show_node_menu(MyNode* node, double x, double y) {
  menu_node = node;
  wxMenu menu;
  build_node_menu(&menu, node);
  popup_node_menu(menu, x, y);
}

void MyCanvas::popup_node_menu(wxMenu& menu, double x, double y) {
  if (menu_hook)
    menu_hook(menu);
  else
    PopupMenu(&menu, int(x), int(y));
}

void MyCanvas::run_node_command(int id) {
  switch (id) {
    case TrellanGraph::cmd_broadcast_reset:
      session.broadcast_reset();
      return;
    case TrellanGraph::cmd_change_address:
      if (menu_node != nullptr && menu_node->is_tracked_router())
        session.change_server_address(menu_node->get_address());
      return;
    case TrellanGraph::cmd_relayout: request_layout(); return;
    default: break;
  }
  MyNode* node = menu_node;
  if (node == nullptr) return;
  menu_node = nullptr;
  switch (id) {
    case TrellanGraph::cmd_edit_settings: node->show_settings(); break;
    case TrellanGraph::cmd_ping_node: node->show_ping_dialog(); break;
    case TrellanGraph::cmd_search_neighbours: node->show_search_dialog(); break;
    case TrellanGraph::cmd_reset_node: node->reset_node(true); break;
    case TrellanGraph::cmd_verify_routing_table: node->reset_node(false); break;
    case TrellanGraph::cmd_unlock_position:
      node->set_locked(false, true);
      request_layout();
      break;
    default: break;
  }
}

void MyCanvas::unlock_all_nodes() {
  for (const auto& shape : get_shapes())
    if (auto* node = dynamic_cast<MyNode*>(shape.get_rep())) node->set_locked(false, true);
  request_layout();
}

void MyCanvas::set_link_filter(int32 filter, bool log) {
  link_filter = filter;
  if (log) {
    const uint32 text = filter == 0 ? 42 : filter == 1 ? 41 : 43;
    add_log_message(canvas_text(40).utf8_string() + canvas_text(text).utf8_string());
  }
}

bool MyCanvas::ask_new_address(uint16 current, int32& address) {
  if (address_hook) return address_hook(current, address);
  IntEntryDialog dialog(this, canvas_text(44), canvas_text(45), current, 1, 4094);
  if (dialog.ShowModal() != wxID_OK) return false;
  address = dialog.get_value();
  return true;
}
