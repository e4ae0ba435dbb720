#include "trellangraph/canvas_model.h"

#include "qel/messaging/router.h"
#include "qel/messaging/settings/setting_factory.h"
#include "qel/messaging/socket_connection.h"
#include "trellangraph/frame_logic.h"
#include "trellangraph/texts.h"

#include <memory>
#include <stdexcept>

namespace TrellanGraph {

const uint32 ConnectEvent::event_id = EventIds::connect;

namespace {

std::string canvas_text(uint32 id) { return my_canvas_strings()[id].to_string(); }

std::u16string to_u16(const std::string& utf8) { return StrUni(utf8.c_str(), true).to_u16string(); }

}  // namespace

CanvasModel::CanvasModel(CanvasModelView& owner, Qel::SharedPtr<Qel::LoginManager> logins,
                         Qel::SharedPtr<AppConfig> configuration)
    : view(owner), login_manager(logins), config(configuration), model(owner) {}

CanvasModel::~CanvasModel() { close(); }

void CanvasModel::close() {
  disarm_connect_timers();
  disarm(open_timer);
  model.clear();
  device_setter.clear();
  server_setter.clear();
  resetter.clear();
  tracker.clear();
  routers_enumerator.clear();
}

// ---- timers ----------------------------------------------------------------

void CanvasModel::arm(qel::platform::TimerId& timer, uint32 delay_ms, void (CanvasModel::*action)()) {
  disarm(timer);
  qel::platform::TimerId* slot = &timer;
  timer = qel::platform::main_loop().schedule(delay_ms, [this, slot, action] {
    *slot = 0;
    (this->*action)();
  });
}

void CanvasModel::disarm(qel::platform::TimerId& timer) {
  if (timer != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(timer);
  timer = 0;
}

void CanvasModel::start_timers() { arm(connect_timer, connect_delay_ms, &CanvasModel::connect_or_ask); }

void CanvasModel::disarm_connect_timers() {
  disarm(connect_timer);
  disarm(track_timer);
}

// ---- connection ------------------------------------------------------------

std::string CanvasModel::server_text() const { return login_manager->get_server().to_string(); }

std::string CanvasModel::server_label() const {
  try {
    std::string label = login_manager->get_server_address().to_string();
    const uint16 port = login_manager->get_server_port();
    if (port != default_port) label += ":" + std::to_string(unsigned(port));
    return label;
  } catch (const std::exception&) {
    // A server whose port cannot be read (from the command line or a login
    // file) is named as it was written; the canvas stays disconnected.
    return login_manager->get_logins().empty() ? std::string() : server_text();
  }
}

void CanvasModel::set_busy(bool on) {
  if (on == busy) return;
  busy = on;
  view.show_busy(on);
}

void CanvasModel::connect_or_ask() {
  if (login_manager->get_automatic() || tracked_once) {
    connect(Qel::SharedPtr<Mirex::ClientBase>());
    return;
  }
  view.show_connection_state(2, server_text());
  Qel::SharedPtr<Mirex::ClientBase> client;
  if (view.ask_login(client))
    connect(client);
  else
    view.show_connection_state(2, server_text());
}

void CanvasModel::connect(Qel::SharedPtr<Mirex::ClientBase> client) {
  try {
    view.show_connection_state(0, server_label());
    set_busy(true);
    clear_graph();
    view.routers_cleared();
    view.log_cleared();
    routers_enumerator =
        Qel::SharedPtr<Mirex::Orvane::TrellanRoutersEnumerator>(new Mirex::Orvane::TrellanRoutersEnumerator);
    if (!client) {
      routers_enumerator->set_logon_name(login_manager->get_user_name().to_u16string());
      routers_enumerator->set_logon_password(login_manager->get_password().to_u16string());
      routers_enumerator->set_application_name(u"TrellanGraph");
      arm(open_timer, open_delay_ms, &CanvasModel::open_connection);
    } else {
      routers_enumerator->start(this, client.get_rep());
    }
  } catch (const std::exception&) {
    set_busy(false);
    disarm_connect_timers();
    // Running the decision again from here would recurse without end under
    // automatic log-on: it runs again later.
    view.show_connection_state(2, server_label());
    arm(connect_timer, retry_ms, &CanvasModel::connect_or_ask);
  }
}

void CanvasModel::open_connection() {
  try {
    Qel::SharedPtr<Qel::Messaging::Router> router(new Qel::Messaging::Router(new Qel::Win32::SocketConnection(
        login_manager->get_server_address().to_string(), login_manager->get_server_port())));
    routers_enumerator->start(this, router);
  } catch (const std::exception&) {
    set_busy(false);
    disarm_connect_timers();
    if (login_manager->get_automatic()) {
      view.show_connection_state(2, server_text());
      arm(connect_timer, retry_ms, &CanvasModel::connect_or_ask);
    } else {
      connect_or_ask();
    }
  }
}

void CanvasModel::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (event->get_type() != ConnectEvent::event_id) return;
  auto* connect_event = static_cast<ConnectEvent*>(event.get_rep());
  if (connect_event->client)
    connect(connect_event->client);
  else
    connect_or_ask();
}

void CanvasModel::on_router_added(Mirex::Orvane::TrellanRoutersEnumerator*, const StrUni& name) {
  view.router_added(name.to_utf8().to_string());
}

void CanvasModel::on_router_deleted(Mirex::Orvane::TrellanRoutersEnumerator*, const StrUni& name) {
  view.router_removed(name.to_utf8().to_string());
}

void CanvasModel::on_started(Mirex::Orvane::TrellanRoutersEnumerator*) {
  set_busy(false);
  view.show_connection_state(1, server_label());
  start_tracking();
  view.routers_listed();
}

void CanvasModel::on_failure(Mirex::Orvane::TrellanRoutersEnumerator*, uint32 reason) {
  if (reason == Mirex::Orvane::TrellanRoutersEnumerator::enum_failure_unsupported) {
    view.show_error(canvas_text(26), canvas_text(13));
    view.close_tool();
    return;
  }
  set_busy(false);
  view.show_connection_state(2, server_label());
  arm(connect_timer, login_manager->get_automatic() || tracked_once ? retry_ms : ask_again_ms,
      &CanvasModel::connect_or_ask);
  disarm(track_timer);
  view.repaint();
}

uint32 CanvasModel::access_level() const { return routers_enumerator ? routers_enumerator->get_access_level() : 0; }

bool CanvasModel::server_can_verify() const {
  return routers_enumerator && TrellanGraph::server_can_verify(routers_enumerator->get_server_version());
}

// ---- tracking --------------------------------------------------------------

void CanvasModel::clear_graph() {
  model.clear();
  view.graph_cleared();
}

void CanvasModel::start_tracking() {
  try {
    const std::string name = view.selected_router();
    if (name.empty()) {
      clear_graph();
      return;
    }
    view.tracking_router(name);
    clear_graph();
    config->router_selection = name;
    tracker = Qel::SharedPtr<Mirex::TnRouter::NetworkTracker>(new Mirex::TnRouter::NetworkTracker);
    tracker->set_router_name(to_u16(name));
    view.show_router_view(name);
    tracker->start(this, routers_enumerator.get_rep());
  } catch (const std::exception&) {
    arm(track_timer, retry_ms, &CanvasModel::start_tracking);
  }
}

void CanvasModel::on_started(Mirex::TnRouter::NetworkTracker*) {
  tracked_once = true;
  view.tracking_started();
}

void CanvasModel::on_failure(Mirex::TnRouter::NetworkTracker*, uint32 reason) {
  if (reason == Mirex::TnRouter::NetworkTracker::failure_unsupported) {
    view.show_error(canvas_text(12), canvas_text(13));
    view.close_tool();
    return;
  }
  arm(track_timer, retry_ms, &CanvasModel::start_tracking);
}

void CanvasModel::on_node_added(Mirex::TnRouter::NetworkTracker*, const node_type& node) { model.on_node_added(node); }
void CanvasModel::on_node_deleted(Mirex::TnRouter::NetworkTracker*, const node_type& node) {
  model.on_node_deleted(node);
}
void CanvasModel::on_node_changed(Mirex::TnRouter::NetworkTracker*, const node_type& node) {
  model.on_node_changed(node);
}
void CanvasModel::on_link_added(Mirex::TnRouter::NetworkTracker*, const node_type& a, const node_type& b, uint32 metric,
                                bool is_static) {
  model.on_link_added(a, b, metric, is_static);
}
void CanvasModel::on_link_deleted(Mirex::TnRouter::NetworkTracker*, const node_type& a, const node_type& b) {
  model.on_link_deleted(a, b);
}
void CanvasModel::on_link_changed(Mirex::TnRouter::NetworkTracker*, const node_type& a, const node_type& b,
                                  uint32 metric, bool is_static) {
  model.on_link_changed(a, b, metric, is_static);
}

// ---- broadcast reset and address change ----------------------------------------

void CanvasModel::broadcast_reset() {
  if (reset_pending) {
    view.add_log_message(canvas_text(30));
    return;
  }
  try {
    if (!routers_enumerator) throw std::runtime_error("not connected");
    resetter = Qel::SharedPtr<Mirex::TnRouter::RouterResetter>(new Mirex::TnRouter::RouterResetter);
    resetter->set_address(every_node);
    resetter->set_router_name(to_u16(view.selected_router()));
    resetter->start(this, routers_enumerator.get_rep());
    reset_pending = true;
  } catch (const std::exception& e) {
    view.add_log_message(canvas_text(29) + e.what());
    reset_pending = false;
  }
}

void CanvasModel::on_complete(Mirex::TnRouter::RouterResetter*, uint32 outcome) {
  view.add_log_message(canvas_text(broadcast_reset_text(outcome)));
  reset_pending = false;
  resetter.clear();
}

void CanvasModel::change_server_address(uint16 current) {
  int32 address = 0;
  if (!view.ask_new_address(current, address)) return;
  const std::string value = std::to_string(address);
  try {
    if (!routers_enumerator) throw std::runtime_error("not connected");
    const std::string router = view.selected_router();
    if (router == "__global__") {
      server_setter = Qel::SharedPtr<Mirex::Orvane::SettingSetter>(new Mirex::Orvane::SettingSetter);
      std::unique_ptr<Mirex::Setting> made = Mirex::Orvane::OrvaneSettingFactory().make_setting(11);
      if (!made) throw std::runtime_error(canvas_text(46));
      made->parse(value.c_str());
      Qel::SharedPtr<Mirex::Setting> setting(made.release());
      server_setter->set_setting(setting);
      server_setter->start(this, routers_enumerator.get_rep());
    } else {
      device_setter = Qel::SharedPtr<Mirex::Device::SettingSetter>(new Mirex::Device::SettingSetter);
      std::unique_ptr<Mirex::Setting> made = Mirex::Device::DeviceSettingFactory().make_setting(79);
      if (!made) {
        device_setter.clear();
        return;
      }
      made->parse(value.c_str());
      device_setter->set_setting(Qel::SharedPtr<Mirex::Setting>(made.release()));
      device_setter->set_device_name(to_u16(router));
      device_setter->start(this, routers_enumerator.get_rep());
    }
  } catch (const std::exception& e) {
    view.add_log_message(canvas_text(47) + e.what());
  }
}

void CanvasModel::on_complete(Mirex::Orvane::SettingSetter*, uint32 outcome) {
  view.add_log_message(canvas_text(server_address_text(outcome)));
  server_setter.clear();
}

void CanvasModel::on_complete(Mirex::Device::SettingSetter*, uint32 outcome) {
  view.add_log_message(canvas_text(device_address_text(outcome)));
  device_setter.clear();
}

}  // namespace TrellanGraph
