#include "qel/settings_panels/login_controller.h"
#include "qel/core/strings.h"

#include "qel/core/utils.h"
#include "qel/messaging/router.h"
#include "qel/messaging/socket_connection.h"
#include "qel/settings_panels/strings.h"

#include <cctype>

namespace Qel::Panels {

namespace {
std::u16string u16(const StrUni& text) { return std::u16string(text.c_str(), text.length()); }
std::u16string u16(const std::string& utf8) {
  StrUni out;
  out.append_utf8(utf8.data(), uint32(utf8.size()));
  return u16(out);
}
std::string str(const LocalStringLoader& table, uint32 id) { return table[id].c_str(); }
}  // namespace

LoginController::LoginController(SharedPtr<LoginManager> store, ConnectionStatusSink* status,
                                 std::u16string application_name, bool note_layout)
    : note_layout(note_layout),
      application_name(std::move(application_name)),
      previous_state(status ? status->get_connection_state() : int32(state_disconnected)),
      store_(store),
      status_(status) {
  user_name = u16(store_->get_user_name());
  password = u16(store_->get_password());
  if (store_->get_automatic()) {
    remember_ticked = automatic_ticked = true;
    remember_enabled = false;
  }
  store_->load();
  bool first = true;
  for (const LoginManager::Login& login : store_->get_logins()) {
    remembered.push_back({login.server.c_str(), u16(login.user_name), u16(login.password), login.remember});
    if (first) {
      server_text = login.server.c_str();
      user_name = remembered.back().user_name;
      password = remembered.back().password;
      if (!store_->get_automatic() && login.remember) remember_ticked = true;
      first = false;
    }
  }
}

LoginController::~LoginController() { estimator = SharedPtr<Mirex::Orvane::ServerTimeEstimator>(); }

void LoginController::changed() {
  if (OnChanged) OnChanged();
}

void LoginController::fill_from(const Remembered& login, bool tick) {
  user_name = login.user_name;
  password = login.password;
  if (tick) remember_ticked = true;
}

void LoginController::server_selected(int index) {
  if (index < 0 || std::size_t(index) >= remembered.size()) return;
  const Remembered& login = remembered[std::size_t(index)];
  server_text = login.server;
  if (login.remember) {
    fill_from(login, true);
  } else {
    if (!automatic_ticked) remember_ticked = false;
    user_name.clear();
    password.clear();
  }
  changed();
}

void LoginController::text_changed(Field field, const std::string& utf8_text) {
  switch (field) {
    case field_server: server_text = utf8_text; break;
    case field_user_name: user_name = u16(utf8_text); break;
    case field_password: password = u16(utf8_text); break;
  }
  remember_ticked = automatic_ticked = false;
  remember_enabled = true;
  if (field == field_server) {
    const Remembered* found = nullptr;
    for (const Remembered& login : remembered)
      if (Qel::same_ignoring_case(login.server, server_text)) {
        found = &login;
        break;
      }
    if (found) {
      fill_from(*found, found->remember);
    } else {
      user_name.clear();
      password.clear();
    }
  }
  changed();
}

void LoginController::automatic_clicked(bool ticked) {
  automatic_ticked = ticked;
  if (ticked) {
    remember_ticked = true;
    remember_enabled = false;
  } else {
    remember_enabled = true;
  }
  changed();
}

void LoginController::ok() {
  StrAsc address;
  uint16 port = default_server_port;
  try {
    address = get_uri_address(server_text.c_str());
    port = get_uri_port(server_text.c_str());
  } catch (const std::exception&) {
    address = server_text.c_str();
    port = 0;
  }
  if (!note_layout)
    message_area += str(login_strings(), 6) + address.c_str() + ":" + std::to_string(port) + "\n";
  if (status_) status_->set_connection_state(state_connecting, u16(std::string(address.c_str())));
  busy = true;
  try {
    if (port == 0) throw std::invalid_argument("invalid port number");
    SharedPtr<Messaging::Router> router(
        new Messaging::Router(new Win32::SocketConnection(address.c_str(), port)));
    ok_enabled = false;
    estimator = SharedPtr<Mirex::Orvane::ServerTimeEstimator>(new Mirex::Orvane::ServerTimeEstimator);
    estimator->set_logon_name(user_name);
    estimator->set_logon_password(password);
    estimator->set_application_name(application_name);
    estimator->start(this, router);
    inputs_enabled = false;
  } catch (const std::exception& error) {
    if (!note_layout)
      message_area += str(login_strings(), 14) + ":\n\n\"" + error.what() + "\"\n\n" + str(login_strings(), 12);
    busy = false;
    ok_enabled = true;
  }
  changed();
}

void LoginController::cancel() {
  if (status_) status_->set_connection_state(previous_state, u16(std::string(store_->get_server_address().c_str())));
  estimator = SharedPtr<Mirex::Orvane::ServerTimeEstimator>();
  if (OnEnd) OnEnd(5101);
}

void LoginController::on_started(Mirex::Orvane::ServerTimeEstimator*) {
  const StrUni name{std::u16string_view(user_name)};
  const StrUni word{std::u16string_view(password)};
  busy = false;
  try {
    store_->set_login(server_text.c_str(), name, word, remember_ticked, automatic_ticked);
  } catch (const std::exception& error) {
    // The logon stands; only remembering it failed, and the user is told.
    const std::string message = str(login_strings(), 14) + ":\n\n\"" + error.what() + "\"";
    if (!note_layout) message_area += message;
    else if (OnErrorBox) OnErrorBox(message);
  }
  if (status_) status_->set_connection_state(state_connected, u16(server_text));
  changed();
  if (OnEnd) OnEnd(5100);
}

uint32 LoginController::failure_text_no(uint32 code) {
  using Mirex::ClientBase;
  switch (code) {
    case ClientBase::failure_invalid_logon: return 8;
    case ClientBase::failure_session_failed: return 9;
    // Text 11 stays in the table; the dialog says text 10 for both.
    case ClientBase::failure_unsupported:
    case ClientBase::failure_security:
      return 10;
    default: return 7;
  }
}

std::string LoginController::failure_message(uint32 code) {
  return "\n" + str(login_strings(), failure_text_no(code)) + "\n\n" + str(login_strings(), 12);
}

void LoginController::on_failure(Mirex::Orvane::ServerTimeEstimator*, uint32 code) {
  busy = false;
  ok_enabled = true;
  inputs_enabled = true;
  remember_enabled = !automatic_ticked;
  if (status_) status_->set_connection_state(state_disconnected, u16(std::string(store_->get_server().c_str())));
  const std::string message = failure_message(code);
  if (!note_layout) message_area += message;
  changed();
  if (note_layout && code == Mirex::ClientBase::failure_invalid_logon && OnErrorBox) OnErrorBox(message);
}

}  // namespace Qel::Panels
