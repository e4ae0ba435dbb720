#include "devorra_fuzz.h"

#include "qel/core/streams.h"
#include "qel/device_config/config_summary.h"
#include "qel/device_config/library.h"
#include "qel/device_config/setting.h"
#include "qel/device_config/setting_poller.h"
#include "qel/device_config/settings_manager.h"
#include "qel/xml/element.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace Qel::Devorra::Fuzz {

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

// The settings of the sample description, read once.
const std::deque<SettingDescHandle>& sample_settings() {
  static const std::deque<SettingDescHandle> settings = [] {
    std::ifstream in(QEL_DEVORRA_SAMPLE, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LibraryManager library(text.data(), uint32_t(text.size()), QEL_DEVORRA_SAMPLE_DIR);
    SettingCatalogHandle catalog = library.find_catalog(901, 2);
    if (!catalog) broken("sample description unreadable");
    return catalog->settings;
  }();
  return settings;
}

std::vector<uint8_t> bytes_of(Setting& setting) {
  MessageHandle m(new Message);
  setting.write(m);
  return std::vector<uint8_t>(m->get_data() + Message::header_length, m->get_data() + m->bytes_stored());
}

MessageHandle message_of(const std::vector<uint8_t>& bytes) {
  MessageHandle m(new Message);
  m->write_bytes(bytes.data(), uint32_t(bytes.size()));
  return m;
}

// Writes the setting, reads the bytes into a fresh setting and writes it
// again: both writings must agree. Values that cannot be written are refused.
void check_stable(Setting& setting, const SettingDescHandle& desc) {
  std::vector<uint8_t> first;
  try {
    first = bytes_of(setting);
  } catch (const std::exception&) {
    return;
  }
  Setting again(desc);
  try {
    MessageHandle m = message_of(first);
    again.read(m);
  } catch (const std::exception&) {
    broken("written value does not read back");
  }
  if (bytes_of(again) != first) broken("value changes when read back");
}

}  // namespace

int description_header_one_input(const uint8_t* data, size_t size) {
  DeviceDesc description;
  try {
    Qel::IBuffStream in(data, uint32_t(size));
    description.read_header(in);
  } catch (const std::exception&) {
    return 0;
  }
  if (description.load_state != 1) broken("header pass did not finish");
  return 0;
}

int description_one_input(const uint8_t* data, size_t size) {
  try {
    LibraryManager library(data, uint32_t(size), "");
    for (auto& d : library.descriptions)
      for (auto& catalog : d->catalogs)
        for (auto& setting : *catalog) Setting s(setting);
  } catch (const std::exception&) {
  }
  return 0;
}

int catalog_one_input(const uint8_t* data, size_t size) {
  try {
    Xml::Element root;
    Qel::IBuffStream in(data, uint32_t(size));
    root.input(in);
    SettingCatalog catalog;
    catalog.read(root, "");
  } catch (const std::exception&) {
  }
  return 0;
}

// Parses the bytes as an XML document; false when they are none.
bool parse_document(const uint8_t* data, size_t size, Xml::Element& root) {
  try {
    Qel::IBuffStream in(data, uint32_t(size));
    root.input(in);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int include_one_input(const uint8_t* data, size_t size) {
  Xml::Element root;
  if (!parse_document(data, size, root)) return 0;
  SettingCatalog catalog;
  try {
    catalog.read_included(root);
  } catch (const std::exception&) {
    broken("an include file's bad setting was not left out");
  }
  return 0;
}

int binary_one_input(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (const auto& desc : sample_settings()) {
    Setting setting(desc);
    try {
      MessageHandle m = message_of(bytes);
      setting.read(m);
    } catch (const std::exception&) {
      continue;
    }
    check_stable(setting, desc);
  }
  return 0;
}

int text_one_input(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& desc : sample_settings()) {
    for (const bool translate : {false, true}) {
      Setting setting(desc);
      try {
        setting.input(text, translate);
      } catch (const std::exception&) {
        continue;
      }
      check_stable(setting, desc);
    }
  }
  return 0;
}

}  // namespace Qel::Devorra::Fuzz

namespace Qel::Devorra::Fuzz {

namespace {

// Answers each command with the next reply of the input; counts commands.
class FrameSession : public SessionBase {
public:
  FrameSession(const uint8_t* data, size_t size) : data(data), size(size) {}
  void send(TransactionClient* client, MessageHandle command, uint32_t, uint32_t, bool) override {
    queue.push_back({client, command});
  }
  // Delivers replies while commands wait and input remains.
  void run() {
    while (!queue.empty()) {
      if (position + 2 > size) return;
      const uint8_t type = uint8_t(143 + data[position] % 5);
      const size_t length = std::min<size_t>(data[position + 1], size - position - 2);
      MessageHandle reply(new Message);
      reply->set_message_type(type);
      reply->write_bytes(data + position + 2, uint32_t(length));
      position += 2 + length;
      auto [client, command] = queue.front();
      queue.pop_front();
      ++answered;
      if (InstanceValidator::is_valid<TransactionClient>(client)) client->on_message(command, reply);
      if (queue.size() > 1) broken("more than one command outstanding");
    }
  }
  bool waiting() const { return !queue.empty(); }
  void fail_all() {
    while (!queue.empty()) {
      auto [client, command] = queue.front();
      queue.pop_front();
      if (InstanceValidator::is_valid<TransactionClient>(client)) client->on_failure(command, 1);
    }
  }
  size_t answered = 0;

private:
  const uint8_t* data;
  size_t size;
  size_t position = 0;
  std::deque<std::pair<TransactionClient*, MessageHandle>> queue;
};

struct FuzzPoller : SettingPoller {
  void on_poll_complete(int32_t) override { ++ends; }
  int ends = 0;
};

struct FuzzControl : ControlTran {
  FuzzControl() : ControlTran(6) {}
  void on_control_complete(int32_t outcome) override {
    if (outcome < -2 || outcome > 10) broken("control outcome out of range");
    ++ends;
  }
  int ends = 0;
};

LibraryHandle sample_library() {
  std::ifstream in(QEL_DEVORRA_SAMPLE, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LibraryHandle(new LibraryManager(text.data(), uint32_t(text.size()), QEL_DEVORRA_SAMPLE_DIR));
}

}  // namespace

int replies_one_input(const uint8_t* data, size_t size) {
  static const LibraryHandle library = sample_library();
  {
    FrameSession* raw = new FrameSession(data, size);
    SessionHandle session(raw);
    SettingsManager manager(library, data != nullptr && size > 0 && data[0] % 2 == 1);
    manager.start(session, 0x0102);
    raw->run();
    if (manager.get_state() == SettingsManager::state_ready) {
      for (auto& setting : manager.settings) {
        setting->set_read_only(false);
        for (auto c = setting->components_begin(); c != setting->components_end(); ++c) (*c)->changed = true;
      }
      manager.commit();
      raw->run();
    }
    if (raw->answered > size) broken("manager sent commands without replies");
    raw->fail_all();
  }
  {
    FrameSession* raw = new FrameSession(data, size);
    SessionHandle session(raw);
    FuzzPoller poller;
    for (const SettingDescHandle& desc : sample_settings()) poller.add_setting(SharedPtr<Setting>(new Setting(desc)));
    poller.start(session, 1);
    raw->run();
    raw->fail_all();
    if (poller.ends != 1) broken("poll did not end exactly once");
  }
  {
    FrameSession* raw = new FrameSession(data, size);
    SessionHandle session(raw);
    FuzzControl control;
    control.start(session, 1);
    raw->run();
    raw->fail_all();
    if (control.ends != 1) broken("control did not end exactly once");
  }
  return 0;
}

int summary_one_input(const uint8_t* data, size_t size) {
  static const LibraryHandle library(new LibraryManager(QEL_DEVORRA_SUMMARIES_DIR));
  Xml::Element root;
  if (!parse_document(data, size, root)) return 0;
  std::unique_ptr<ConfigSummary> summary;
  try {
    summary.reset(new ConfigSummary(root, library));
  } catch (const std::exception&) {
    return 0;
  }
  Xml::Element written;
  summary->write_xml(written);
  try {
    ConfigSummary again(written, library);
    if (again.settings.size() > summary->settings.size()) broken("a written summary read back with more settings");
  } catch (const std::exception&) {
    broken("a summary that was read and written does not read again");
  }
  return 0;
}

}  // namespace Qel::Devorra::Fuzz
