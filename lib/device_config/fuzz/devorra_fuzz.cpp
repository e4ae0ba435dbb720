#include "devorra_fuzz.h"

#include "qel/core/streams.h"
#include "qel/device_config/library.h"
#include "qel/device_config/setting.h"
#include "qel/xml/element.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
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

int include_one_input(const uint8_t* data, size_t size) {
  Xml::Element root;
  try {
    Qel::IBuffStream in(data, uint32_t(size));
    root.input(in);
  } catch (const std::exception&) {
    return 0;
  }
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
