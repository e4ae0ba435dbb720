#include "setwright/session_link.h"

#include "setwright/texts.h"

#include "qel/device_config/mirex_trellan_session.h"
#include "qel/messaging/socket_connection.h"

#include <sstream>

namespace {

std::u16string link_wide(const StrUni& text) { return std::u16string(text.c_str(), text.length()); }

uint16 link_leading_number(const std::string& text) {
  uint32 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + uint32(c - '0');
    value &= 0xFFFFu;   // the low 16 bits of the whole number
  }
  return uint16(value & 0xFFFFu);
}

}  // namespace

SessionLink::SessionLink(Session& session_, Qel::Devorra::LibraryHandle library_, SessionLinkView& view_)
    : session(session_), library(std::move(library_)), view(view_) {}

SessionLink::~SessionLink() { end(); }

uint16 SessionLink::security_code_from_text(const std::string& text) { return link_leading_number(text); }

uint16 SessionLink::toolbar_port_from_text(const std::string& text) { return link_leading_number(text); }

void SessionLink::begin(const char* toolbar_port) {
  if (toolbar_port && *toolbar_port) {
    try {
      const uint16 port = toolbar_port_from_text(toolbar_port);
      Qel::SharedPtr<Qel::Messaging::Router> router(
          new Qel::Messaging::Router(new Qel::Win32::SocketConnection("127.0.0.1", port)));
      toolbar.bind(new Qel::ToolbarCommunicator);
      toolbar->set_application_name("Setwright");
      toolbar->start(this, router);
    } catch (const std::exception&) {
      // A toolbar link that cannot be set up is not shown.
    }
  }
  if (!toolbar) start_server_link();
}

// The subscription ends now; the object itself is kept until the next
// start or the end, since this runs inside its own report.
void SessionLink::retire_enumerator() {
  if (settings_enumerator) settings_enumerator->finish();
  retired_enumerator = settings_enumerator;
  settings_enumerator.bind(nullptr);
}

void SessionLink::end() {
  settings_enumerator.bind(nullptr);
  retired_enumerator.bind(nullptr);
  if (comm_resource) comm_resource->finish();
  comm_resource.bind(nullptr);
  toolbar.bind(nullptr);
  manager.bind(nullptr);
}

void SessionLink::show_failure(const std::string& reason) {
  view.show_message(Setwright::dlg_session_strings().format(3, {StrAsc(reason)}).to_string());
}

void SessionLink::start_server_link() {
  try {
    Qel::SharedPtr<Qel::Messaging::Router> router(new Qel::Messaging::Router(
        new Qel::Win32::SocketConnection(session.server_address.to_string(), session.server_port)));
    comm_resource.bind(new Mirex::Device::CommResourceManager);
    comm_resource->set_logon_name(link_wide(session.user_name));
    comm_resource->set_logon_password(link_wide(session.password));
    comm_resource->set_device_name(link_wide(session.station));
    comm_resource->set_application_name(u"Setwright");
    comm_resource->start(this, router);
    view.show_message(Setwright::dlg_session_strings()[2].to_string());
  } catch (const std::exception& e) {
    show_failure(e.what());
  }
}

void SessionLink::on_started(Qel::ToolbarCommunicator*) { start_server_link(); }

void SessionLink::on_started(Mirex::Device::CommResourceManager*) {
  try {
    settings_enumerator.bind(new Mirex::Device::SettingsEnumerator);
    settings_enumerator->set_device_name(link_wide(session.station));
    settings_enumerator->start(this, comm_resource.get());
  } catch (const std::exception& e) {
    show_failure(e.what());
  }
}

void SessionLink::on_failure(Mirex::Device::CommResourceManager*, uint32 failure) {
  std::ostringstream reason;
  Mirex::Device::CommResourceManager::format_failure(reason, failure);
  show_failure(reason.str());
}

void SessionLink::on_setting_changed(Mirex::Device::SettingsEnumerator*, Qel::SharedPtr<Mirex::Setting>& setting) {
  if (!setting) throw Qel::SharedPtrException<Mirex::Setting>();
  switch (setting->get_identifier()) {
    case 55:
      if (auto* address = dynamic_cast<Mirex::SettingUInt2*>(setting.get())) trellan_address = address->get_value();
      break;
    case 86:
      if (auto* name = dynamic_cast<Mirex::SettingStrUni*>(setting.get())) router_name = name->get_value();
      break;
    case 6:
      if (auto* code = dynamic_cast<Mirex::SettingStrAsc*>(setting.get()))
        security_code = security_code_from_text(code->get_value());
      break;
    default:
      break;
  }
}

void SessionLink::on_started(Mirex::Device::SettingsEnumerator*) {
  retire_enumerator();
  const StrAsc station = session.station.to_utf8();
  if (trellan_address == 0) {
    show_failure(Setwright::dlg_session_strings().format(7, {station}).to_string());
    return;
  }
  if (router_name.empty()) {
    show_failure(Setwright::dlg_session_strings().format(6, {station}).to_string());
    return;
  }
  // Without a library (its start-up box has named it) the session still
  // starts: the manager then fails its load and the panel says so.
  try {
    manager = view.make_settings_manager(library);
    view.set_settings_manager(manager);
    Qel::SharedPtr<Mirex::ClientBase> server_client(comm_resource);
    Qel::Devorra::SessionHandle device_session(
        new Qel::Devorra::MirexTrellanSession(library, server_client, router_name, trellan_address));
    manager->start(device_session, security_code);
  } catch (const std::exception& e) {
    show_failure(e.what());
  }
}

void SessionLink::on_failure(Mirex::Device::SettingsEnumerator*, uint32 failure) {
  retire_enumerator();
  std::ostringstream reason;
  Mirex::Device::SettingsEnumerator::format_failure(reason, failure);
  show_failure(reason.str());
}

bool SessionLink::on_hide(Qel::ToolbarCommunicator*) { return view.toolbar_hide(); }

bool SessionLink::on_show(Qel::ToolbarCommunicator*) { return view.toolbar_show(); }

bool SessionLink::on_restore(Qel::ToolbarCommunicator*) {
  view.toolbar_restore();
  return true;
}

bool SessionLink::on_close(Qel::ToolbarCommunicator*) {
  view.toolbar_close();
  return true;
}
