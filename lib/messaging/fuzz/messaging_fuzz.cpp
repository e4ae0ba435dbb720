#include "messaging_fuzz.h"

#include "qel/messaging/clients/device_clients.h"

#include "qel/messaging/clients/pinger.h"
#include "qel/messaging/data/broker_value.h"
#include "qel/messaging/clients/router_settings.h"
#include "qel/messaging/clients/trelctrl_message_sender.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Qel::Fuzz {

namespace {

using namespace Mirex::TnRouter;

// Callbacks that are never reached: without an event dispatcher the
// completions are dropped, so only the reading of the reply runs.
struct GetterCallback : SettingsGetterClient {
  void on_complete(SettingsGetter*, uint32, const SettingPairs&) override {}
};
struct SetterCallback : SettingsSetterClient {
  void on_complete(SettingsSetter*, uint32, uint32) override {}
};
struct PingCallback : PingerClient {
  void on_complete(Pinger*, uint32, uint32, uint16) override {}
};
struct SenderCallback : TrelctrlMessageSenderClient {
  void on_complete(TrelctrlMessageSender*, uint32, Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage>&, uint32) override {}
};

constexpr size_t max_input = 1u << 20;

}  // namespace

template <class Client, class Callback>
int feed_reply(uint32_t type, const uint8_t* data, size_t size, const char* version = "1.3.14.2") {
  if (size > max_input) return 0;
  Callback callback;
  Armed<Client> client;
  if constexpr (std::is_same_v<Client, TrelctrlMessageSender>) client.command.bind(new Qel::Trellan::TrelCtrlMessage);
  client.arm(&callback, version);
  client.feed(type, data, size);
  return 0;
}

int value_name_one_input(const uint8_t* data, size_t size) {
  if (size > max_input) return 0;
  const StrUni text(std::string(reinterpret_cast<const char*>(data), size).c_str());
  Mirex::Broker::ValueName name;
  try {
    name.parse(text);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  // The name is the text before the first "(", and each subscript came
  // from at least one digit of it.
  if (name.name.length() > text.length() || name.subscripts.size() > text.length()) std::abort();
  for (uint32 i = 0; i < name.name.length(); ++i)
    if (name.name[i] != text[i] || name.name[i] == u'(') std::abort();
  return 0;
}

int settings_getter_reply_one_input(const uint8_t* data, size_t size) {
  return feed_reply<SettingsGetter, GetterCallback>(SettingsGetter::type_get_ack, data, size);
}

int settings_setter_reply_one_input(const uint8_t* data, size_t size) {
  return feed_reply<SettingsSetter, SetterCallback>(SettingsSetter::type_set_ack, data, size);
}

int ping_reply_one_input(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  return feed_reply<Pinger, PingCallback>(Pinger::type_ping_ack, data + 1, size - 1,
                                          data[0] & 1 ? "1.3.4.3" : "1.3.4.2");
}

int trelctrl_reply_one_input(const uint8_t* data, size_t size) {
  return feed_reply<TrelctrlMessageSender, SenderCallback>(TrelctrlMessageSender::type_send_ack, data, size);
}

namespace {

class ListHandler : public Mirex::SettingHandler {
public:
  void on_setting(Qel::SharedPtr<Mirex::Setting>& setting, uint32) override {
    if (!setting) std::abort();
    ++count;
  }
  uint32 count = 0;
};

}  // namespace

int device_settings_list_one_input(const uint8_t* data, size_t size) {
  Qel::Messaging::Message message(0, Mirex::Device::SettingsEnumerator::type_enum_settings_old);
  message.write_bytes(data, uint32_t(size));
  message.set_read_position(Qel::Messaging::Message::header_size);
  ListHandler handler;
  const bool read = Mirex::read_settings_list(message, Mirex::Device::DeviceSettingFactory(), handler, 202);
  // Every entry takes at least its identifier and length.
  if (handler.count > size / 8 || (!read && handler.count != 0)) std::abort();
  return 0;
}

}  // namespace Qel::Fuzz
