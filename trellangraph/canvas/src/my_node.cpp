#include "trellangraph/my_node.h"

#include "trellangraph/my_canvas.h"
#include "trellangraph/node_dialogs.h"
#include "trellangraph/texts.h"

#include <wx/dc.h>

const uint32 PingLogEvent::event_id = TrellanGraph::EventIds::ping_log;

StrAsc make_StrAsc(const wxString& text) { return StrAsc(text.utf8_string().c_str()); }

StrUni make_StrUni(const wxString& text) { return StrUni(text.utf8_string().c_str(), true); }

// ---- node ------------------------------------------------------------------

MyNode::MyNode(const TrellanGraph::TrackerNode& record, MyCanvas* canvas)
    : Shapes::ShapeBase(canvas),
      my_canvas(canvas),
      address(record.address),
      router(record.is_router),
      tracked_router(record.is_this_router),
      device(record.device),
      config(canvas->get_config()) {
  actions = std::make_unique<TrellanGraph::NodeActions>(*this, address);
  // The series' lines and its end reach the ping dialog as posted events.
  actions->on_ping_log = [this](const std::string& stamp, const std::string& text) {
    if (ping_dialog == nullptr) return;
    try {
      (new PingLogEvent(ping_dialog, StrAsc(stamp.c_str()), Qel::Panels::to_wx(text)))->post(true);
    } catch (const std::exception&) {
    }
  };
  actions->on_pinging_finished = [this] {
    if (ping_dialog == nullptr) return;
    try {
      (new Qel::Event(TrellanGraph::EventIds::pinging_finished, ping_dialog))->post(true);
    } catch (const std::exception&) {
    }
  };
  double x = 0.0, y = 0.0;
  config->get_node_value(locked, address, key_locked);
  config->get_node_value(x, address, key_x);
  config->get_node_value(y, address, key_y);
  set_position(x, y, true);
  if (locked) set_locked(true, false);
}

MyNode::~MyNode() {
  actions.reset();
  for (wxWindow* dialog : std::initializer_list<wxWindow*>{settings_dialog, ping_dialog, search_dialog})
    if (dialog != nullptr) {
      dialog->Hide();
      dialog->Destroy();
    }
}

void MyNode::set_info(const TrellanGraph::TrackerNode& record) {
  address = record.address;
  router = record.is_router;
  tracked_router = record.is_this_router;
  device = record.device;
  actions->set_address(address);
}

wxString MyNode::get_description() const {
  TrellanGraph::TrackerNode record;
  record.address = address;
  record.device = device;
  return Qel::Panels::to_wx(TrellanGraph::node_label(record));
}

bool MyNode::dialog_shown() const {
  for (wxWindow* dialog : std::initializer_list<wxWindow*>{settings_dialog, ping_dialog, search_dialog})
    if (dialog != nullptr && dialog->IsShown()) return true;
  return false;
}

bool MyNode::can_be_removed() {
  if (dialog_shown()) return false;
  for (const auto& shape : my_canvas->get_shapes()) {
    if (!shape->is_line()) continue;
    auto* line = static_cast<Shapes::LineBase*>(shape.get_rep());
    if (line->get_from().get_rep() == this || line->get_to().get_rep() == this) return false;
  }
  return true;
}

void MyNode::update_relay_choice(const wxString& description, uint16 relay, bool present) {
  if (ping_dialog != nullptr) ping_dialog->update_relay_choice(description, relay, present);
}

void MyNode::set_locked(bool lock, bool save) {
  locked = lock;
  set_border_colour(*wxBLACK);
  set_border_width(lock ? 3 : 1);
  if (save) config->set_node_value(lock, address, key_locked);
}

bool MyNode::start_pinging(uint32 count, uint16 packet_size, uint32 delay_ms, bool maintain_connection,
                           uint16 relay_address) {
  return actions->start_pinging(count, packet_size, delay_ms, maintain_connection, relay_address);
}

void MyNode::set_position(double x, double y, bool repaint_now) {
  const double old_x = get_x(), old_y = get_y();
  ShapeBase::set_position(x, y, repaint_now);
  // A NaN counts as a change.
  if (!(x == old_x) || !(y == old_y)) {
    config->set_node_value(x, address, key_x);
    config->set_node_value(y, address, key_y);
  }
}

void MyNode::draw_selected(wxDC& dc) {
  const wxPen pen = dc.GetPen();
  const wxBrush brush = dc.GetBrush();
  dc.SetPen(wxPen(selected_colour, border_width, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(selected_fill_colour, wxBRUSHSTYLE_SOLID));
  const Shapes::IntRect r = get_pixel_rect();
  const int bw = border_width;
  dc.DrawRoundedRectangle(r.x - bw, r.y - bw, r.width + 2 * bw, r.height + 2 * bw, 10.0);
  dc.SetPen(pen);
  dc.SetBrush(brush);
}

void MyNode::draw_label(wxDC& dc) {
  const Shapes::IntRect r = get_pixel_rect();
  // Measured in the context's font: the canvas shrinks it with the boxes.
  const wxSize text = dc.GetTextExtent(label);
  dc.DrawText(label, r.x + r.width / 2 - text.x / 2, r.y + r.height / 2 - text.y / 2);
}

void MyNode::on_right_click(const wxPoint& point) { my_canvas->show_node_menu(this, point.x, point.y); }

void MyNode::on_left_click(const wxPoint&) { my_canvas->select_node(this); }

void MyNode::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (!event) return;
  const uint32 type = event->get_type();
  if (type == TrellanGraph::EventIds::ping_dialog_closed && ping_dialog != nullptr) {
    stop_pinging();
    ping_dialog->Destroy();
    ping_dialog = nullptr;
  } else if (type == TrellanGraph::EventIds::search_dialog_closed && search_dialog != nullptr) {
    search_dialog->Destroy();
    search_dialog = nullptr;
  } else if (type == TrellanGraph::EventIds::setting_dialog_closed && settings_dialog != nullptr) {
    settings_dialog->Destroy();
    settings_dialog = nullptr;
  }
}

std::u16string MyNode::get_router_name() { return make_StrUni(my_canvas->get_router_name()).to_u16string(); }

Mirex::ClientBase* MyNode::get_session_client() { return my_canvas->get_routers_enumerator().get_rep(); }

std::string MyNode::add_log_message_at(const Qel::LgrDate& time, const std::string& text) {
  return my_canvas->get_frame()->add_log_message_at(time, Qel::Panels::to_wx(text));
}

// ---- link ------------------------------------------------------------------

MyLink::MyLink(MyCanvas* canvas, Shapes::ShapePtr start, Shapes::ShapePtr end, uint16 start_addr, uint16 end_addr,
               uint32 time, bool static_link)
    : Shapes::LineBase(canvas, start, end, -1, -1),
      start_address(start_addr),
      end_address(end_addr),
      response_time(time),
      is_static(static_link) {
  set_border_colour(static_link ? *wxRED : *wxBLACK);
  set_border_width(1);
  set_label(wxString::Format("%u", unsigned(time)));
}

uint16 MyLink::other_end(uint16 address) const {
  if (address == start_address) return end_address;
  if (address == end_address) return start_address;
  return 0;
}
