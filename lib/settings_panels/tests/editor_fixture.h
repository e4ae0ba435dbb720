// The settings of lib/device_config's sim-all.dd and a host that records
// what the component editors tell it; shared by the headless and the window
// tests of the editors.
#pragma once

#include "qel/core/streams.h"
#include "qel/device_config/library.h"
#include "qel/xml/element.h"
#include "qel/settings_panels/editor_core.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace editor_test {

using namespace PanelSettingsEditor2;

// The catalogue of sim-all.dd (major version 2).
inline Qel::Devorra::SettingCatalogHandle sim_all_catalog() {
  static Qel::Devorra::SettingCatalogHandle catalog = [] {
    const std::string dir = QEL_DEVORRA_LIBRARY;
    std::ifstream in(dir + "/sim-all.dd", std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static Qel::Devorra::LibraryManager library(file.data(), uint32_t(file.size()), dir);
    return library.find_catalog(901, 2);
  }();
  return catalog;
}

// A setting of a description given as XML text (for the cases the sample
// device lacks), changed flag cleared.
inline SettingHandle inline_setting(const std::string& xml) {
  Qel::Xml::ElementPtr root(new Qel::Xml::Element);
  Qel::IBuffStream in(xml.data(), uint32_t(xml.size()));
  root->input(in);
  Qel::Devorra::SettingDescHandle desc(new Qel::Devorra::SettingDesc);
  desc->read(*root, "");
  SettingHandle s(new Qel::Devorra::Setting(desc));
  s->clear_changed();
  return s;
}

class FakeManager : public SettingsSource {
public:
  SettingHandle get_setting(uint16_t id) override {
    auto found = settings.find(id);
    if (found == settings.end()) throw std::invalid_argument("Invalid setting identifier");
    return found->second;
  }
  // A fresh setting of sim-all.dd, changed flags cleared.
  SettingHandle add(uint16_t id) {
    for (auto& desc : sim_all_catalog()->settings)
      if (desc->id == id) {
        SettingHandle s(new Qel::Devorra::Setting(desc));
        s->clear_changed();
        settings[id] = s;
        return s;
      }
    throw std::invalid_argument("no such sample setting");
  }
  std::map<uint16_t, SettingHandle> settings;
};

class FakeHost : public SettingsEditorBase {
public:
  void show_help(const std::string& text, bool is_link) override { help.push_back(text + (is_link ? " (link)" : "")); }
  void on_editor_focused(CompEditorCore*) override { ++focused; }
  void on_component_changed(CompEditorCore*) override { ++changes; }
  SettingsManagerHandle get_settings_manager() override { return manager; }
  bool set_auto_refresh(bool flag) override {
    const bool old = auto_refresh;
    auto_refresh = flag;
    return old;
  }

  FakeManager* fake = new FakeManager;
  SettingsManagerHandle manager{fake};
  std::vector<std::string> help;
  int focused = 0;
  int changes = 0;
  bool auto_refresh = true;
};

}  // namespace editor_test
