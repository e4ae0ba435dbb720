// Helpers of the device-configuration tests: descriptions from XML text,
// messages from bytes and the sample files.
#pragma once

#include "qel/core/streams.h"
#include "qel/device_config/components/comp_base.h"
#include "qel/device_config/message.h"
#include "qel/xml/element.h"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace DevorraTest {

using Bytes = std::vector<uint8_t>;
using Qel::Devorra::MessageHandle;
using Qel::Devorra::SettingComp::CompHandle;
using Qel::Devorra::SettingComp::DescHandle;

// The tests' own samples.
inline std::string data_dir() { return QEL_DEVORRA_TEST_DATA; }
// The shipped device-description library (sim-all.dd, sim-emu.dd) and the
// stand-in's world of its devices (device_world.json).
inline std::string library_dir() { return QEL_DEVORRA_LIBRARY; }

inline Qel::Xml::ElementPtr parse(const std::string& xml) {
  Qel::Xml::ElementPtr root(new Qel::Xml::Element);
  Qel::IBuffStream in(xml.data(), uint32_t(xml.size()));
  root->input(in);
  return root;
}

// A component description read from one element.
inline DescHandle make_desc(const std::string& xml, const std::string& folder = "") {
  Qel::Xml::ElementPtr element = parse(xml);
  Qel::Devorra::SettingComp::Factory factory;
  DescHandle desc(factory.make_description(element->get_name()));
  desc->read(*element, folder);
  return desc;
}

inline CompHandle make_comp(DescHandle& desc, CompHandle prev = CompHandle()) {
  return desc->make_component(desc, prev);
}

inline MessageHandle message_of(const Bytes& body) {
  MessageHandle m(new Qel::Devorra::Message);
  m->write_bytes(body.data(), uint32_t(body.size()));
  return m;
}

inline MessageHandle empty_message() { return MessageHandle(new Qel::Devorra::Message); }

inline Bytes body_of(const MessageHandle& m) {
  const uint8_t* data = m->get_data();
  return Bytes(data + 3, data + m->bytes_stored());
}

inline Bytes written(Qel::Devorra::SettingComp::CompBase& c) {
  MessageHandle m = empty_message();
  c.write(m);
  return body_of(m);
}

inline std::string text_of(Qel::Devorra::SettingComp::CompBase& c, bool translate) {
  std::ostringstream out;
  c.format(out, translate);
  return out.str();
}

inline void input_text(Qel::Devorra::SettingComp::CompBase& c, const std::string& text, bool translate) {
  std::istringstream in(text);
  c.input(in, translate);
}

// The text of the exception the call throws; "" when it throws none.
inline std::string what_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace DevorraTest
