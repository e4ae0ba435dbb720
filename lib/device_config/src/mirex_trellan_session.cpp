// The server-routed Trellan session: pass-through of the commands as
// TrelCtrl messages, or emulation over the device's Trellan settings.
#include "qel/device_config/mirex_trellan_session.h"
#include "qel/core/strings.h"

#include "text_util.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Qel::Devorra {

namespace MirexTrellanSessionHelpers {
const uint32 event_next::event_id = Qel::Event::register_type("Qel::Devorra::MirexTrellanSession::event_next");
const uint32 event_command_complete::event_id =
    Qel::Event::register_type("Qel::Devorra::MirexTrellanSession::event_command_complete");
}  // namespace MirexTrellanSessionHelpers

using namespace MirexTrellanSessionHelpers;

namespace {

constexpr uint8_t trelctrl_header_field = 2;

bool client_alive(TransactionClient* client) { return Qel::InstanceValidator::is_valid<TransactionClient>(client); }

}  // namespace

MirexTrellanSession::MirexTrellanSession(const LibraryHandle& library_,
                                         const Qel::SharedPtr<Mirex::ClientBase>& server_client_,
                                         const std::u16string& router_name_, uint16_t node_address)
    : resource_manager(new Mirex::TnRouter::CommResourceManager),
      library(library_),
      server_client(server_client_),
      router_name(router_name_) {
  resource_manager->set_router_name(router_name);
  resource_manager->set_address(node_address);
}

MirexTrellanSession::~MirexTrellanSession() {
  *alive = false;
  pending.clear();
  cache.clear();
}

void MirexTrellanSession::send(TransactionClient* client, MessageHandle command, uint32_t retry_count,
                               uint32_t timeout_ms, bool caller_sets_tran_no) {
  if (caller_sets_tran_no) throw std::invalid_argument("Cannot specify the server transaction number");
  TransactionHandle tran(new Transaction);
  tran->client = client;
  tran->command = command;
  tran->retry_count = retry_count;
  tran->timeout = timeout_ms;
  pending.push_back(tran);
  if (state == state_idle) {
    try {
      state = state_connecting;
      resource_manager->start(this, &*server_client);
    } catch (const std::exception&) {
      fail_all();
    }
  } else if (pending.size() == 1) {
    post_next();
  }
}

bool MirexTrellanSession::supports_defaults() {
  if (pass_through) return true;
  for (const auto& entry : cache)
    if (!entry.setting->get_desc()->default_value.empty()) return true;
  return false;
}

void MirexTrellanSession::map_model_name(std::string& model) {
  if (model.find("PC:") != std::string::npos) model = "mirexlib3.dll";
  if (Qel::same_ignoring_case(model, "LX105f") || Qel::same_ignoring_case(model, "LX105c")) model = "LX105 Series";
  if (Qel::same_ignoring_case(model, "LX116")) model = "LX116 Series";
  if (Qel::same_ignoring_case(model, "SX326c")) model = "SX326 Series";
}

void MirexTrellanSession::receive(Qel::SharedPtr<Qel::Event>& event) {
  retired.clear();
  if (event->get_type() == event_next::event_id) {
    if (state == state_ready && !pending.empty()) next_step();
  } else if (event->get_type() == event_command_complete::event_id) {
    auto* done = dynamic_cast<event_command_complete*>(event.get_rep());
    if (done != nullptr && client_alive(done->tran->client)) done->tran->client->on_message(done->tran->command, done->reply);
  }
}

void MirexTrellanSession::post_next() {
  try {
    (new event_next(this))->post(true);
  } catch (const Qel::Event::BadPost&) {
  }
}

void MirexTrellanSession::on_started(Mirex::TnRouter::CommResourceManager*) {
  if (state != state_connecting) return;
  try {
    getter = new Mirex::TnRouter::SettingsGetter;
    getter->set_router_name(resource_manager->get_router_name());
    getter->set_address(resource_manager->get_address());
    getter->start(this, resource_manager.get_rep());
  } catch (const std::exception&) {
    fail_all();
  }
}

void MirexTrellanSession::on_failure(Mirex::TnRouter::CommResourceManager*, uint32) {
  if (state != state_idle) fail_all();
}

void MirexTrellanSession::on_complete(Mirex::TnRouter::SettingsGetter*, uint32 outcome,
                                      const Mirex::TnRouter::SettingPairs& settings) {
  if (state != state_connecting) return;
  if (outcome != 1) return fail_all();
  try {
    read_settings(settings);
  } catch (const std::exception& e) {
    std::clog << "Device session: the device's settings could not be read: " << e.what() << '\n';
    fail_all();
  }
}

void MirexTrellanSession::read_settings(const Mirex::TnRouter::SettingPairs& settings) {
  cache.clear();
  device_desc.clear();
  catalog.clear();
  pass_through = false;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [name, value] : settings) pairs.emplace_back(name.to_string(), value.to_string());
  for (const auto& [name, value] : pairs) {
    if (Qel::same_ignoring_case(name, "TrelCtrlCodes") && value.find(" 15 ") != std::string::npos) {
      pass_through = true;
    } else if (Qel::same_ignoring_case(name, "Model") && !device_desc) {
      std::string model = value;
      map_model_name(model);
      auto found = library->find_by_model(model);
      if (found != library->end()) device_desc = *found;
    }
  }
  if (!pass_through) {
    if (!device_desc) return fail_all();
    device_desc->load_catalogs();
    auto found = device_desc->find_catalog(0);
    if (found == device_desc->catalogs.end()) return fail_all();
    // Names the device reports that its description lacks are added to the
    // description's own catalogue, where the settings manager, which finds
    // the catalogue through the library, looks the identifiers up.
    catalog = *found;
    for (const auto& [name, value] : pairs) {
      auto desc = catalog->find_or_add(name, true);
      CacheEntry entry;
      entry.setting = new Setting(*desc);
      entry.setting->input(value, false);
      entry.setting->clear_changed();
      cache.push_back(entry);
    }
    for (const auto& desc : catalog->settings) {
      if (desc->ignore_not_present) continue;
      bool reported = std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
        return pair.first.size() == desc->name.size() && Qel::same_ignoring_case(pair.first, desc->name);
      });
      if (reported) continue;
      CacheEntry entry;
      entry.setting = new Setting(desc);
      entry.setting->clear_changed();
      entry.reported = false;
      cache.push_back(entry);
    }
    cache.sort([](const CacheEntry& a, const CacheEntry& b) {
      return a.setting->get_desc()->id < b.setting->get_desc()->id;
    });
  }
  state = state_ready;
  post_next();
}

void MirexTrellanSession::next_step() {
  if (pending.empty() || pending.front()->started) return;
  TransactionHandle tran = pending.front();
  tran->started = true;
  if (!pass_through) {
    pending.pop_front();
    const std::shared_ptr<bool> still_alive = alive;
    emulate(tran);
    if (*still_alive) post_next();
    return;
  }
  try {
    Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage> message(new Qel::Trellan::TrelCtrlMessage);
    message->set_message_type(tran->command->get_message_type());
    message->destination = resource_manager->get_address();
    message->priority = trelctrl_header_field;
    const uint32_t stored = tran->command->bytes_stored();
    if (stored > Message::header_length)
      message->write_bytes(tran->command->get_data() + Message::header_length, stored - Message::header_length, false);
    tran->sender = new Mirex::TnRouter::TrelctrlMessageSender;
    tran->sender->set_router_name(resource_manager->get_router_name());
    tran->sender->command = message;
    tran->sender->start(this, resource_manager.get_rep());
  } catch (const std::exception&) {
    fail_all();
  }
}

void MirexTrellanSession::on_complete(Mirex::TnRouter::TrelctrlMessageSender*, uint32 outcome,
                                      Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage>& reply, uint32) {
  if (outcome != 1 || !reply) return fail_all();
  if (!pending.empty()) {
    TransactionHandle tran = pending.front();
    pending.pop_front();
    if (tran->sender) retired.push_back(tran->sender);
    MessageHandle answer_message(new Message);
    answer_message->set_message_type(reply->get_message_type());
    answer_message->set_tran_no(tran->command->get_tran_no());
    const uint32_t position = reply->get_read_position();
    const uint32_t stored = reply->bytes_stored();
    if (stored > position) answer_message->write_bytes(reply->get_data() + position, stored - position, false);
    try {
      (new event_command_complete(this, tran, answer_message))->post(true);
    } catch (const Qel::Event::BadPost&) {
    }
  }
  next_step();
}

MessageHandle MirexTrellanSession::new_reply(const TransactionHandle& tran) const {
  MessageHandle reply(new Message);
  reply->set_message_type(uint8_t(tran->command->get_message_type() + 128));
  reply->set_tran_no(tran->command->get_tran_no());
  return reply;
}

void MirexTrellanSession::answer(TransactionHandle& tran, MessageHandle& reply) {
  if (client_alive(tran->client)) tran->client->on_message(tran->command, reply);
}

// Every emulated command starts with the security code. The emulation does
// not check it: the server writes the node's settings by name whatever code
// the user gave.
void MirexTrellanSession::skip_security_code(MessageHandle& command) {
  command->set_read_position(Message::header_length);
  command->read_uint2();
}

void MirexTrellanSession::emulate(TransactionHandle tran) {
  switch (tran->command->get_message_type()) {
    case Message::type_get_settings: return emulate_get(tran);
    case Message::type_set_settings: return emulate_set(tran);
    case Message::type_get_fragment:
    case Message::type_set_fragment: {
      MessageHandle reply = new_reply(tran);
      reply->write_byte(3);
      return answer(tran, reply);
    }
    case Message::type_control: return emulate_control(tran);
    default: return;
  }
}

void MirexTrellanSession::emulate_get(TransactionHandle& tran) {
  MessageHandle& command = tran->command;
  MessageHandle reply = new_reply(tran);
  try {
    skip_security_code(command);
    uint32_t first = 0, end = 0xFFFF;
    if (command->bytes_left() >= 2) first = command->read_uint2();
    if (command->bytes_left() >= 2) end = command->read_uint2();
    reply->write_byte(1);
    reply->write_uint2(device_desc->device_type);
    reply->write_byte(0);
    reply->write_byte(0);
    const uint32_t more_at = reply->bytes_stored();
    reply->write_byte(0);
    for (auto& entry : cache) {
      const uint16_t id = entry.setting->get_desc()->id;
      if (id < first) continue;
      if (id >= end) {
        reply->replace_byte(1, more_at);
        break;
      }
      MessageHandle value(new Message);
      entry.setting->write(value);
      const uint32_t length = value->bytes_stored() - Message::header_length;
      reply->write_uint2(id);
      reply->write_uint2(uint16_t(length));
      reply->write_bytes(value->get_data() + Message::header_length, length, false);
    }
  } catch (const std::exception&) {
    reply = new_reply(tran);
    reply->write_byte(3);
  }
  answer(tran, reply);
}

void MirexTrellanSession::emulate_set(TransactionHandle& tran) {
  MessageHandle& command = tran->command;
  MessageHandle reply = new_reply(tran);
  struct Entry {
    uint16_t id;
    uint32_t offset;
    uint16_t length;
  };
  std::vector<Entry> entries;
  bool malformed = false;
  try {
    skip_security_code(command);
    // Whole values only: a value sent in pieces, or a length beyond the
    // message, cannot be taken by the emulation.
    while (command->bytes_left() >= 5) {
      Entry e{command->read_uint2(), 0, command->read_uint2()};
      e.offset = command->get_read_position();
      if ((e.length & 0x8000u) != 0 || e.length > command->bytes_left()) {
        malformed = true;
        break;
      }
      command->set_read_position(e.offset + e.length);
      entries.push_back(e);
    }
  } catch (const std::exception&) {
    malformed = true;
  }
  if (malformed) {
    reply->write_byte(3);
    return answer(tran, reply);
  }
  reply->write_byte(1);
  for (const auto& e : entries) {
    auto found = std::find_if(cache.begin(), cache.end(),
                              [&](const CacheEntry& c) { return c.setting->get_desc()->id == e.id; });
    reply->write_uint2(e.id);
    if (found == cache.end()) {
      reply->write_byte(2);
      continue;
    }
    try {
      MessageHandle value(new Message(command->get_data() + e.offset - Message::header_length,
                                      e.length + Message::header_length, true));
      found->setting->read(value);
      found->changed = true;
      reply->write_byte(1);
    } catch (const std::exception&) {
      reply->write_byte(3);
    }
  }
  answer(tran, reply);
}

void MirexTrellanSession::emulate_control(TransactionHandle& tran) {
  MessageHandle& command = tran->command;
  MessageHandle reply = new_reply(tran);
  uint8_t code = 0;
  try {
    skip_security_code(command);
    code = command->read_byte();
  } catch (const std::exception&) {
    code = 0;
  }
  switch (code) {
    case 1: return emulate_commit(tran);
    case 2:
    case 5:
      reset();
      reply->write_byte(4);
      return answer(tran, reply);
    case 3:
      for (auto& entry : cache) {
        try {
          if (entry.setting->set_to_default()) entry.changed = true;
        } catch (const std::exception&) {
        }
      }
      reply->write_byte(5);
      return answer(tran, reply);
    case 4:
      reply->write_byte(6);
      return answer(tran, reply);
    default:
      reset();
      reply->write_byte(7);
      return answer(tran, reply);
  }
}

void MirexTrellanSession::emulate_commit(TransactionHandle& tran) {
  MessageHandle reply = new_reply(tran);
  try {
    setter = new Mirex::TnRouter::SettingsSetter;
    setter->set_router_name(resource_manager->get_router_name());
    setter->set_address(resource_manager->get_address());
    bool added = false;
    for (auto& entry : cache) {
      if (!entry.changed || !entry.reported || entry.setting->get_read_only()) continue;
      std::ostringstream text;
      entry.setting->format(text, false);
      setter->add_setting(StrAsc(entry.setting->get_desc()->name), StrAsc(text.str()));
      added = true;
    }
    if (!added) {
      reset();
      reply->write_byte(3);
      return answer(tran, reply);
    }
    pending.push_front(tran);
    setter->start(this, resource_manager.get_rep());
  } catch (const std::exception&) {
    fail_all();
  }
}

void MirexTrellanSession::on_complete(Mirex::TnRouter::SettingsSetter*, uint32 outcome, uint32) {
  if (outcome != 1) return fail_all();
  if (pending.empty()) return;
  TransactionHandle tran = pending.front();
  pending.pop_front();
  MessageHandle reply = new_reply(tran);
  reply->write_byte(1);
  reset();
  answer(tran, reply);
}

void MirexTrellanSession::retire_clients(std::list<TransactionHandle>& transactions) {
  if (getter) retired.push_back(getter);
  if (setter) retired.push_back(setter);
  getter.clear();
  setter.clear();
  for (auto& tran : transactions)
    if (tran->sender) retired.push_back(tran->sender);
}

void MirexTrellanSession::reset() {
  state = state_idle;
  retire_clients(pending);
  pending.clear();
  cache.clear();
  resource_manager->finish();
  device_desc.clear();
  catalog.clear();
}

void MirexTrellanSession::fail_all() {
  std::list<TransactionHandle> failed;
  failed.swap(pending);
  resource_manager->finish();
  retire_clients(failed);
  // The session starts again from idle: a later command connects anew.
  state = state_idle;
  for (auto& tran : failed)
    if (client_alive(tran->client)) tran->client->on_failure(tran->command, TransactionClient::failure_link);
}

}  // namespace Qel::Devorra
