#include "qel/device_config/setting_poller.h"

#include "qel/core/string_context.h"
#include "qel/device_config/setting_catalog.h"

#include <algorithm>
#include <ostream>

namespace Qel::Devorra {
namespace {

const Qel::LocalStringLoader& poll_strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {1, "unrecognised setting poll failure", "", false},
      {2, "settings poll succeeded", "", false},
      {3, "the link failed while polling settings", "", false},
      {4, "commands timed out while polling settings", "", false},
      {5, "settings poll protocol error", "", false},
      {0, nullptr, nullptr, false},
  };
  static const Qel::LocalStringLoader loader("mirextools", "1.23", "Qel::Devorra::SettingPoller", table);
  return loader;
}

// Registered at start-up, so that every string file written lists these texts.
const Qel::StringContextAtStart poll_strings_at_start(poll_strings);

uint16_t id_of(const Qel::SharedPtr<Setting>& setting) { return setting->get_desc()->id; }

// A value collected from fragments larger than this ends the poll.
constexpr uint32_t max_fragmented_value = 1u << 20;

}  // namespace

void format_poll_outcome(std::ostream& out, int32_t outcome) {
  const uint32_t id = outcome >= 1 && outcome <= 4 ? uint32_t(outcome) + 1 : 1;
  out << poll_strings()[id].to_string();
}

void SettingPoller::add_setting(const Qel::SharedPtr<Setting>& setting) {
  if (!session) settings.push_back(setting);
}

void SettingPoller::clear_settings() {
  if (!session) settings.clear();
}

void SettingPoller::start(const SessionHandle& new_session, uint16_t code) {
  if (session) return;
  if (!new_session) throw Qel::SharedPtrException<SessionBase>();
  session = new_session;
  security_code = code;
  std::stable_sort(settings.begin(), settings.end(),
                   [](const Qel::SharedPtr<Setting>& a, const Qel::SharedPtr<Setting>& b) { return id_of(a) < id_of(b); });
  send_next();
}

void SettingPoller::send_next() {
  MessageHandle command(new Message);
  command->write_uint2(security_code);
  if (!settings.empty()) {
    const uint16_t first = id_of(settings.front());
    uint32_t end = uint32_t(first) + 1;
    for (size_t i = 1; i < settings.size() && id_of(settings[i]) == end; ++i) ++end;
    command->set_message_type(Message::type_get_settings);
    command->write_uint2(first);
    command->write_uint2(uint16_t(end));
  } else if (pending.empty()) {
    return finish(1);
  } else {
    const Pending& entry = pending.front();
    command->set_message_type(Message::type_get_fragment);
    command->write_uint2(id_of(entry.setting));
    command->write_uint4(entry.buffer->bytes_stored() - entry.buffer->get_header_length());
  }
  SessionHandle keep(session);
  keep->send(this, command, 1, 3000, false);
}

void SettingPoller::on_message(MessageHandle& command, MessageHandle& reply) {
  if (!session) return;
  try {
    // The session answers each command once: a reply of another type would
    // leave the poll waiting for ever.
    if (!reply || !command || reply->get_message_type() != uint8_t(command->get_message_type() + 128))
      return finish(2);
    reply->set_read_position(reply->get_header_length());
    if (reply->get_message_type() == Message::type_get_settings_ack)
      on_settings_reply(reply);
    else if (reply->get_message_type() == Message::type_get_fragment_ack)
      on_fragment_reply(reply);
  } catch (const std::exception&) {
    finish(2);
  }
}

void SettingPoller::on_settings_reply(MessageHandle& reply) {
  if (reply->read_byte() != 1) return finish(2);
  reply->read_uint2();
  reply->read_byte();
  reply->read_byte();
  reply->read_bool();
  bool progress = false;
  while (reply->bytes_left() > 0 && !settings.empty()) {
    const uint16_t id = reply->read_uint2();
    const uint16_t header = reply->read_uint2();
    MessageHandle value(new Message);
    reply->read_into(*value, header & Message::value_length_mask);
    auto it = std::find_if(settings.begin(), settings.end(),
                           [id](const Qel::SharedPtr<Setting>& s) { return id_of(s) == id; });
    if (it == settings.end()) continue;
    Qel::SharedPtr<Setting> setting = *it;
    settings.erase(it);
    progress = true;
    if ((header & Message::value_continued) != 0)
      pending.push_back(Pending{setting, value});
    else
      setting->read(value);
  }
  // A reply that answers none of the asked settings would be asked again
  // for ever.
  if (!progress) return finish(2);
  send_next();
}

void SettingPoller::on_fragment_reply(MessageHandle& reply) {
  const uint8_t outcome = reply->read_byte();
  if (pending.empty()) return send_next();
  if (outcome == 1) {
    const uint16_t header = reply->read_uint2();
    const uint32_t length = header & 0x7FFFu;
    Pending& entry = pending.front();
    const bool more = (header & Message::fragment_more) != 0;
    // A fragment that adds nothing yet announces more, or a value beyond any
    // device's size, would keep the poll going for ever.
    if ((more && length == 0) || entry.buffer->bytes_stored() + length > max_fragmented_value) return finish(2);
    reply->read_into(*entry.buffer, length);
    if (!more) {
      Pending done = entry;
      pending.pop_front();
      done.setting->read(done.buffer);
    }
  } else {
    pending.pop_front();
  }
  send_next();
}

void SettingPoller::on_failure(MessageHandle&, uint32_t) {
  if (session) finish(2);
}

void SettingPoller::finish(int32_t outcome) {
  session.clear();
  settings.clear();
  // Fragment reads of an ended poll are dropped, so that the next poll does
  // not continue them into settings it was not asked for.
  pending.clear();
  on_poll_complete(outcome);
}

void ControlTran::start(const SessionHandle& new_session, uint16_t code) {
  if (session) return;
  if (!new_session) throw Qel::SharedPtrException<SessionBase>();
  session = new_session;
  security_code = code;
  MessageHandle command(new Message);
  command->set_message_type(Message::type_control);
  command->write_uint2(security_code);
  command->write_byte(control_code);
  SessionHandle keep(session);
  keep->send(this, command, 1, 10000, false);
}

void ControlTran::on_message(MessageHandle&, MessageHandle& reply) {
  if (!session) return;
  int32_t outcome = 0;
  try {
    if (reply) {
      reply->set_read_position(reply->get_header_length());
      const uint8_t value = reply->read_byte();
      if (value >= 1 && value <= 10) outcome = value;
    }
  } catch (const std::exception&) {
    outcome = 0;
  }
  finish(outcome);
}

void ControlTran::on_failure(MessageHandle&, uint32_t reason) {
  if (!session) return;
  finish(reason == 1 ? -1 : reason == 2 ? -2 : 0);
}

void ControlTran::finish(int32_t outcome) {
  session.clear();
  on_control_complete(outcome);
}

}  // namespace Qel::Devorra
