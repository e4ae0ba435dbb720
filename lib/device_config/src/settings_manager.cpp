#include "qel/device_config/settings_manager.h"
#include "qel/core/strings.h"

#include "qel/core/exceptions.h"
#include "qel/core/string_context.h"
#include "text_util.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace Qel::Devorra {
namespace {

const Qel::LocalStringLoader& strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {1,
       "The device type was not recognized.\nYou may need to obtain a newer version of the Devorra from\nTarvell.",
       "", false},
      {2,
       "The major version reported by the device cannot be found in the device description.\nYou may need to "
       "obtain a newer version of the Devorra from\nTarvell.",
       "", false},
      {3, "Communication failed while loading settings", "", false},
      {4, "Invalid security code to load settings", "", false},
      {5, "The device is locked by another settings client", "", false},
      {6, "An unrecognized error occurred", "", false},
      {7, "Invalid security code to commit settings", "", false},
      {8, "Communications error occurred while committing settings", "", false},
      {9, "The device is locked by another settings client", "", false},
      {10, "Setting ID %1%, %2%, was not recognised by the device.", "", false},
      {11, "Setting ID %1%, %2%, was reported as malformed or out of range.", "", false},
      {13, "The device does not have enough memory to store a setting", "", false},
      {14, "The device is unable to commit setting changes because of an internal system error", "", false},
      {15, "Setting ID %1%, %2%, has been reported as read only.", "", false},
      {16,
       "<html>\n<head>\n<title>Confirm Settings Apply</title>\n</head>\n<body>\n"
       "<p>We are about to apply setting changes to the device.  This will force the device to reset\n"
       "and can result in changes in the way that the device behaves.</p>\n"
       "<p>Are you sure that you want to apply these changes?</p>\n</body>\n</html>\n",
       "", false},
      {17, "Cannot read settings from the device description file", "", false},
      {0, nullptr, nullptr, false},
  };
  static const Qel::LocalStringLoader loader("mirextools", "1.23", "Qel::Devorra::SettingsManager", table);
  return loader;
}

// Registered at start-up, so that every string file written lists these texts.
const Qel::StringContextAtStart strings_at_start(strings);

template <class T>
void for_live(const std::list<SettingsManagerClient*>& list, T call) {
  for (SettingsManagerClient* client : list)
    if (Qel::InstanceValidator::is_valid<SettingsManagerClient>(client)) call(client);
}

}  // namespace

// The confirmation page of a commit, for descriptions that bring none of
// their own; in the language of the string files.
const char* default_apply_message() { return strings()[16].c_str(); }

bool setting_less(const SettingHandle& a, const SettingHandle& b) {
  const SettingDescHandle& da = a->get_desc();
  const SettingDescHandle& db = b->get_desc();
  return da->sort_order < db->sort_order;
}

void format_load_outcome(std::ostream& out, uint32_t code) {
  static const uint32_t ids[] = {6, 1, 2, 3, 4, 5, 17};
  out << strings()[code < 7 ? ids[code] : 6].to_string();
}

void format_session_outcome(std::ostream& out, uint32_t code) {
  static const uint32_t ids[] = {6, 7, 8, 9, 10, 11, 15, 13, 14};
  out << strings()[code < 9 ? ids[code] : 6].to_string();
}

SettingsManager::SettingsManager(const LibraryHandle& library_, bool factory_write)
    : library(library_), factory_write_allowed(factory_write) {}

SettingsManager::~SettingsManager() = default;

void SettingsManager::add_client(SettingsManagerClient* client) {
  if (!Qel::InstanceValidator::is_valid<SettingsManagerClient>(client))
    throw Qel::MsgExcept("Invalid client pointer");
  clients.push_back(client);
  if (state != state_standby && state != state_loading) client->on_started(this);
}

void SettingsManager::remove_client(SettingsManagerClient* client) {
  auto it = std::find(clients.begin(), clients.end(), client);
  if (it != clients.end()) clients.erase(it);
}

MessageHandle SettingsManager::new_command(uint8_t type) const {
  MessageHandle command(new Message);
  command->set_message_type(type);
  command->write_uint2(security_code);
  return command;
}

void SettingsManager::send(MessageHandle command, uint32_t timeout_ms) {
  SessionHandle keep(session);
  keep->send(this, command, 3, timeout_ms, false);
}

void SettingsManager::send_control(uint8_t code, uint32_t timeout_ms) {
  MessageHandle command = new_command(Message::type_control);
  command->write_byte(code);
  send(command, timeout_ms);
}

void SettingsManager::start(const SessionHandle& new_session, uint16_t code) {
  if (state != state_standby) throw Qel::MsgExcept("SettingsManager already started");
  if (!new_session) throw Qel::SharedPtrException<SessionBase>();
  session = new_session;
  security_code = code;
  state = state_loading;
  changed = false;
  settings.clear();
  ids_seen.clear();
  pages_asked.clear();
  send(new_command(Message::type_get_settings));
}

void SettingsManager::refresh() {
  if (state != state_ready) throw Qel::MsgExcept("Refresh started in an invalid state");
  MessageHandle command = new_command(Message::type_get_settings);
  state = state_loading;
  changed = false;
  settings.clear();
  ids_seen.clear();
  pages_asked.clear();
  send(command);
}

void SettingsManager::revert() {
  if (state != state_ready) throw Qel::MsgExcept("Revert started in an invalid state");
  ids_seen.clear();
  pages_asked.clear();
  state = state_reverting;
  send_control(3);
}

void SettingsManager::cancel(bool second_form) {
  if (state != state_ready) throw Qel::MsgExcept("Cancel started in an invalid state");
  state = state_cancelling;
  send_control(second_form ? 5 : 2);
}

void SettingsManager::commit() {
  if (state != state_ready) throw Qel::MsgExcept("Commit started from an invalid state");
  messages.clear();
  to_send.clear();
  for (SettingHandle& setting : settings) {
    if (!setting->has_changed()) continue;
    MessageHandle value(new Message);
    setting->write(value);
    to_send.push_back(SettingEntry{setting->get_desc(), value});
  }
  state = state_committing;
  send_next_commit_message();
}

void SettingsManager::send_next_commit_message() {
  if (to_send.empty()) {
    send_control(1, 5000);
    return;
  }
  SettingEntry& first = to_send.front();
  const uint32_t start = first.value->get_header_length();
  const uint32_t sent = first.value->get_read_position() - start;
  const uint32_t remaining = first.value->bytes_left();
  if (sent > 0 || remaining > max_piece) {
    const uint32_t piece = std::min(remaining, max_piece);
    const bool more = remaining > max_piece;
    MessageHandle command = new_command(sent == 0 ? Message::type_set_settings : Message::type_set_fragment);
    command->write_uint2(first.desc->id);
    if (sent > 0) command->write_uint4(sent);
    command->write_uint2(uint16_t(piece | (more ? 0x8000u : 0u)));
    first.value->read_into(*command, piece);
    if (!more) to_send.pop_front();
    send(command);
    return;
  }
  MessageHandle command = new_command(Message::type_set_settings);
  uint32_t total = 0;
  bool taken_first = false;
  while (!to_send.empty()) {
    SettingEntry& entry = to_send.front();
    const uint32_t length = entry.value->bytes_left();
    if (taken_first && length + total > max_packed) break;
    command->write_uint2(entry.desc->id);
    command->write_uint2(uint16_t(length));
    entry.value->read_into(*command, length);
    total += length + 8;
    taken_first = true;
    to_send.pop_front();
  }
  send(command);
}

void SettingsManager::request_fragment() {
  SettingEntry& first = to_fetch.front();
  MessageHandle command = new_command(Message::type_get_fragment);
  command->write_uint2(first.desc->id);
  command->write_uint4(first.value->bytes_stored() - first.value->get_header_length());
  send(command);
}

void SettingsManager::on_message(MessageHandle& command, MessageHandle& reply) {
  (void)command;
  if (!reply) return;
  switch (reply->get_message_type()) {
    case Message::type_get_settings_ack:
      if (state == state_loading || state == state_reverting) on_get_settings_reply(reply);
      break;
    case Message::type_get_fragment_ack:
      if ((state == state_loading || state == state_reverting) && !to_fetch.empty()) on_fragment_reply(reply);
      break;
    case Message::type_set_settings_ack:
    case Message::type_set_fragment_ack:
      if (state == state_committing) on_set_reply(reply);
      break;
    case Message::type_control_ack:
      on_control_reply(reply);
      break;
    default:
      break;
  }
}

void SettingsManager::on_get_settings_reply(MessageHandle& reply) {
  try {
    reply->set_read_position(reply->get_header_length());
    const uint8_t outcome = reply->read_byte();
    if (outcome == 2) return load_failure(4);
    if (outcome != 1) return load_failure(3);
    device_type = reply->read_uint2();
    major_version = reply->read_byte();
    minor_version = reply->read_byte();
    const bool more = reply->read_byte() != 0;
    if (!catalog) {
      auto found = library->find_by_device_type(device_type);
      if (found == library->end()) return load_failure(1);
      DeviceDescHandle description = *found;
      DeviceDesc::catalogs_type::iterator found_catalog;
      try {
        found_catalog = description->find_catalog(major_version);
      } catch (const std::exception&) {
        return load_failure(6);
      }
      if (found_catalog == description->catalogs.end()) return load_failure(2);
      device_desc = description;
      catalog = *found_catalog;
    }
    uint16_t last_id = 0;
    while (reply->bytes_left() >= 2) {
      const uint16_t id = reply->read_uint2();
      const uint16_t header = reply->read_uint2();
      MessageHandle value(new Message);
      reply->read_into(*value, header & Message::value_length_mask);
      last_id = id;
      auto desc = catalog->find_by_id(id);
      if (desc == catalog->end() || ids_seen.count(id) != 0) continue;
      SettingHandle setting(new Setting(*desc));
      if ((header & Message::value_read_only) != 0 && !setting->get_read_only()) setting->set_read_only(true);
      if (setting->get_read_only() && factory_write_allowed && (*desc)->factory_write)
        setting->set_read_only(false);
      setting->set_versions(major_version, minor_version);
      settings.push_back(setting);
      ids_seen.insert(id);
      if ((header & Message::value_continued) != 0)
        to_fetch.push_back(SettingEntry{*desc, value});
      else
        setting->read(value);
    }
    if (more) {
      // Identifiers the catalogue lacks still move the device on; asking for
      // a page already asked for would repeat the load for ever.
      const uint16_t next = uint16_t(last_id | 0x8000u);
      if (!pages_asked.insert(next).second) return load_failure(3);
      MessageHandle command = new_command(Message::type_get_settings);
      command->write_uint2(next);
      send(command);
    } else if (!to_fetch.empty()) {
      request_fragment();
    } else {
      load_complete(state);
    }
  } catch (const std::exception&) {
    load_failure(3);
  }
}

void SettingsManager::on_fragment_reply(MessageHandle& reply) {
  try {
    reply->set_read_position(reply->get_header_length());
    if (reply->read_byte() != 1) return load_failure(4);
    const uint16_t header = reply->read_uint2();
    // The length is bits 0 to 11; bits 12 to 14 are not counted in.
    const uint32_t length = header & 0x0FFFu;
    SettingEntry& first = to_fetch.front();
    // A fragment that adds nothing yet announces more, or a value beyond any
    // device's size, would keep the load going for ever.
    if (((header & Message::fragment_more) != 0 && length == 0) ||
        first.value->bytes_stored() + length > max_fragmented_value)
      return load_failure(3);
    reply->read_into(*first.value, length);
    if ((header & Message::fragment_more) == 0) {
      auto it = find_setting(first.desc->id);
      if (it != settings.end()) (*it)->read(first.value);
      to_fetch.pop_front();
      if (to_fetch.empty()) return load_complete(state);
    }
    request_fragment();
  } catch (const std::exception&) {
    load_failure(3);
  }
}

void SettingsManager::on_set_reply(MessageHandle& reply) {
  reply->set_read_position(reply->get_header_length());
  if (reply->bytes_left() < 1) return commit_failure(0);
  const uint8_t outcome = reply->read_byte();
  if (reply->get_message_type() == Message::type_set_fragment_ack) {
    if (outcome != 1) return commit_failure(0);
    return send_next_commit_message();
  }
  if (outcome == 2) return commit_failure(1);
  if (outcome == 3) return commit_failure(3);
  if (outcome != 1) return commit_failure(0);
  while (reply->bytes_left() >= 3) {
    const uint16_t id = reply->read_uint2();
    const uint8_t result = reply->read_byte();
    auto it = find_setting(id);
    if (it == settings.end()) continue;
    const std::string& name = (*it)->get_desc()->name;
    const StrAsc id_text(std::to_string(id).c_str());
    switch (result) {
      case 2: messages.push_back(strings().format(10, {id_text, StrAsc(name.c_str())}).to_string()); break;
      case 3: messages.push_back(strings().format(11, {id_text, StrAsc(name.c_str())}).to_string()); break;
      case 4: messages.push_back(strings().format(15, {id_text, StrAsc(name.c_str())}).to_string()); break;
      case 5: return commit_failure(7);
      default: break;
    }
  }
  send_next_commit_message();
}

void SettingsManager::on_control_reply(MessageHandle& reply) {
  reply->set_read_position(reply->get_header_length());
  if (state == state_standby || state == state_loading || state == state_ready) return;
  if (reply->bytes_left() < 1) {
    if (state == state_reverting) return load_failure(0);
    return commit_failure(0);
  }
  const uint8_t outcome = reply->read_byte();
  switch (state) {
    case state_committing:
      if (outcome == 1 || outcome == 3) return complete(false);
      if (outcome == 2) return commit_failure(1);
      if (outcome == 7) return commit_failure(3);
      if (outcome == 8) return commit_failure(8);
      return commit_failure(0);
    case state_reverting:
      if (outcome == 5) {
        settings.clear();
        pages_asked.clear();
        return send(new_command(Message::type_get_settings));
      }
      if (outcome == 2) return load_failure(4);
      if (outcome == 7) return load_failure(5);
      return load_failure(0);
    case state_cancelling:
      if (outcome == 1 || outcome == 3 || outcome == 4) return complete(true);
      if (outcome == 2) return commit_failure(1);
      if (outcome == 6) {
        state = state_cancel_again;
        return send_control(2);
      }
      return commit_failure(0);
    case state_cancel_again:
      if (outcome == 1) return complete(true);
      if (outcome == 3 || outcome == 4) {
        state = state_commit_after_cancel;
        return send_control(1);
      }
      return commit_failure(0);
    case state_commit_after_cancel:
      if (outcome == 1 || outcome == 3 || outcome == 4) return complete(true);
      return commit_failure(0);
    default:
      return;
  }
}

void SettingsManager::on_failure(MessageHandle&, uint32_t) {
  switch (state) {
    case state_committing:
    case state_cancel_again:
    case state_commit_after_cancel:
      // States 6 and 7 end like a commit: otherwise the manager would wait
      // for ever after the session is lost.
      return commit_failure(2);
    case state_loading:
    case state_reverting:
    case state_cancelling:
      return load_failure(3);
    default:
      return;
  }
}

void SettingsManager::load_complete(uint32_t from_state) {
  state = state_ready;
  for (SettingHandle& setting : settings) setting->clear_changed();
  std::list<SettingsManagerClient*> copy(clients);
  if (from_state == state_loading) {
    std::stable_sort(settings.begin(), settings.end(), setting_less);
    for_live(copy, [this](SettingsManagerClient* c) { c->on_started(this); });
  } else {
    changed = true;
    for_live(copy, [this](SettingsManagerClient* c) { c->on_defaults_loaded(this); });
  }
}

void SettingsManager::complete(bool cancelled) {
  if (session) messages.insert(messages.end(), session->messages.begin(), session->messages.end());
  changed = false;
  commit_failure(0, true, cancelled);
}

void SettingsManager::commit_failure(uint32_t code, bool completed, bool cancelled) {
  std::list<SettingsManagerClient*> copy(clients);
  state = state_standby;
  session.clear();
  clients.clear();
  settings.clear();
  to_fetch.clear();
  to_send.clear();
  if (completed)
    for_live(copy, [&](SettingsManagerClient* c) { c->on_complete(this, cancelled); });
  else
    for_live(copy, [&](SettingsManagerClient* c) { c->on_commit_failure(this, code); });
}

void SettingsManager::load_failure(uint32_t code) {
  std::list<SettingsManagerClient*> copy(clients);
  clients.clear();
  state = state_standby;
  to_send.clear();
  to_fetch.clear();
  session.clear();
  for_live(copy, [&](SettingsManagerClient* c) { c->on_start_failure(this, code); });
}

bool SettingsManager::has_changes() const {
  if (state == state_cancelling || state == state_cancel_again || state == state_commit_after_cancel) return false;
  if (changed) return true;
  return std::any_of(settings.begin(), settings.end(), [](const SettingHandle& s) { return s->has_changed(); });
}

SettingHandle SettingsManager::get_setting(uint16_t id) const {
  for (const SettingHandle& s : settings)
    if (s->get_desc()->id == id) return s;
  throw std::invalid_argument("Invalid setting identifier");
}

Setting* SettingsManager::get_setting_copy(uint16_t id) const { return new Setting(*get_setting(id)); }

Setting* SettingsManager::get_setting_copy(const std::string& name) const {
  for (const SettingHandle& s : settings)
    if (Qel::same_ignoring_case(s->get_desc()->name, name)) return new Setting(*s);
  throw std::invalid_argument("Invalid setting name");
}

void SettingsManager::copy_setting(const Setting& setting) {
  auto it = find_setting(setting.get_desc()->id);
  if (it == settings.end()) throw std::invalid_argument("Invalid setting name");
  (*it)->copy(setting);
  changed = true;
}

std::deque<SettingHandle>::iterator SettingsManager::find_setting(uint16_t id) {
  return std::find_if(settings.begin(), settings.end(),
                      [id](const SettingHandle& s) { return s->get_desc()->id == id; });
}

std::deque<SettingHandle>::iterator SettingsManager::find_setting_by_name(const std::string& name) {
  return std::find_if(settings.begin(), settings.end(),
                      [&](const SettingHandle& s) { return Qel::same_ignoring_case(s->get_desc()->name, name); });
}

std::deque<SettingHandle>::iterator SettingsManager::find_setting_by_common_name(const std::string& name) {
  return std::find_if(settings.begin(), settings.end(), [&](const SettingHandle& s) {
    return Qel::same_ignoring_case(s->get_desc()->common_name, name);
  });
}

const std::string& SettingsManager::get_comp_description(const std::string& setting_name,
                                                         const std::string& component_name) const {
  for (const SettingHandle& s : settings)
    if (Qel::same_ignoring_case(s->get_desc()->name, setting_name))
      return s->get_desc()->comp_description(component_name);
  throw std::invalid_argument("Invalid setting name");
}

const std::string& SettingsManager::get_model_no(bool present) const {
  if (!device_desc) throw Qel::MsgExcept("Invalid device description");
  if (present && !device_desc->present_model_no.empty()) return device_desc->present_model_no;
  return device_desc->model_no;
}

bool SettingsManager::can_use_device_action() const {
  return session && session->supports_defaults() && get_supports_defaults();
}

bool SettingsManager::get_supports_defaults() const { return device_desc && device_desc->supports_defaults; }

bool SettingsManager::any_setting_has_text() const {
  return std::any_of(settings.begin(), settings.end(),
                     [](const SettingHandle& s) { return !s->get_desc()->tab_name.empty(); });
}

}  // namespace Qel::Devorra
