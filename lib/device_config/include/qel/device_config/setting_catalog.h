// Setting catalogues (one per configuration major version of a device) and
// setting descriptions: identifier, name, repeat count, presentation hints
// and the descriptions of the components of one repeat level.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/device_config/components/comp_base.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Qel::Xml {
class Element;
}

namespace Qel::Devorra {

class SettingDesc {
public:
  using components_type = std::deque<SettingComp::DescHandle>;
  using iterator = components_type::const_iterator;

  SettingDesc() = default;
  SettingDesc(const SettingDesc&) = delete;
  SettingDesc& operator=(const SettingDesc&) = delete;
  virtual ~SettingDesc() = default;

  void read(Xml::Element& element, const std::string& directory);

  iterator begin() const { return components.begin(); }
  iterator end() const { return components.end(); }
  uint32_t components_per_level() const { return uint32_t(components.size()); }

  // Help of a component description, by name (empty: the first) or index.
  bool comp_has_description(const std::string& component_name) const;
  bool comp_has_description(uint32_t index) const;
  const std::string& comp_description(const std::string& component_name) const;
  const std::string& comp_description(uint32_t index) const;
  // The help of a component description by name (empty: the first): whether
  // it names a page, and its text. "Invalid component name" for others.
  bool comp_help_is_link(const std::string& component_name) const;
  const std::string& comp_help_text(const std::string& component_name) const;

  std::string name;
  uint16_t id = 0;
  bool read_only = false;
  uint32_t repeat_count = 1;
  std::string default_value;
  bool ignore_not_present = false;
  bool displayable = true;
  bool auto_refresh = false;
  components_type components;
  bool include_after_commit = true;
  std::string tab_name;
  uint32_t sort_order = 0;
  uint32_t min_repeat_count = 0;
  bool ignore_summary = false;
  bool disruptive = true;
  std::string common_name;
  int32_t multi_line_height = -1;
  std::string enable_expr;
  bool factory_write = false;
  bool fixed_repeat = false;
  bool grid = false;

private:
  const SettingComp::DescBase& component(const std::string& component_name) const;
  const SettingComp::DescBase& component(uint32_t index) const;
};

using SettingDescHandle = Qel::SharedPtr<SettingDesc>;

class SettingCatalog {
public:
  using settings_type = std::deque<SettingDescHandle>;
  using iterator = settings_type::iterator;

  SettingCatalog() = default;
  SettingCatalog(const SettingCatalog&) = delete;
  SettingCatalog& operator=(const SettingCatalog&) = delete;
  virtual ~SettingCatalog() = default;

  void read(Xml::Element& element, const std::string& directory);
  // Appends the settings of a parsed include file; a setting that fails to
  // read is left out.
  void read_included(Xml::Element& root);

  iterator begin() { return settings.begin(); }
  iterator end() { return settings.end(); }
  iterator find_by_id(uint16_t id);
  iterator find_by_name(const std::string& setting_name);
  // Adds a one-string setting of that name when none has it and create is set.
  iterator find_or_add(const std::string& setting_name, bool create);
  uint8_t get_major_version() const { return major_version; }

  settings_type settings;
  uint8_t major_version = 0;
  std::string directory;
};

using SettingCatalogHandle = Qel::SharedPtr<SettingCatalog>;

}  // namespace Qel::Devorra
