#include "qel/device_config/setting_catalog.h"
#include "qel/core/strings.h"

#include "qel/core/exceptions.h"
#include "qel/core/file_utils.h"
#include "qel/xml/element.h"
#include "text_util.h"

#include <fstream>
#include <set>
#include <stdexcept>

namespace Qel::Devorra {

namespace {

bool is_true_text(Xml::Element& element, const char* name) {
  const std::string text = Detail::attr_text(element, name);
  return Qel::same_ignoring_case(text, "1") || Qel::same_ignoring_case(text, "true");
}

// Leading blanks skipped, digits up to the first other character; no digit
// gives 0.
uint32_t read_repeat_count(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  uint64_t n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    n = n * 10 + uint64_t(text[i] - '0');
    if (n > 0xFFFFFFFFu) n = 0xFFFFFFFFu;
    ++i;
  }
  return uint32_t(n);
}

SettingDescHandle read_setting(Xml::Element& element, const std::string& directory) {
  SettingDescHandle description(new SettingDesc);
  description->read(element, directory);
  return description;
}

}  // namespace

void SettingDesc::read(Xml::Element& element, const std::string& directory) {
  read_only = is_true_text(element, "read-only");
  name = Detail::attr_text(element, "name");
  id = element.get_attr_uint2("id");
  const std::string repeat = Detail::attr_text(element, "repeat-count");
  repeat_count = 1;
  if (!repeat.empty()) {
    repeat_count = read_repeat_count(repeat);
    if (repeat_count == 0) throw Qel::MsgExcept("Invalid repeat count specified");
  }
  default_value = Detail::attr_text(element, "default");
  ignore_not_present = is_true_text(element, "ignore-not-present");
  displayable = Detail::attr_bool(element, "displayable", displayable);
  auto_refresh = Detail::attr_bool(element, "auto-refresh", auto_refresh);
  include_after_commit = Detail::attr_bool(element, "include-after-commit", include_after_commit);
  if (element.has_attribute("tab-name")) tab_name = Detail::attr_text(element, "tab-name");
  if (element.has_attribute("sort-order")) sort_order = element.get_attr_uint4("sort-order");
  if (element.has_attribute("min-repeat-count")) min_repeat_count = element.get_attr_uint4("min-repeat-count");
  ignore_summary = Detail::attr_bool(element, "ignore-summary", false);
  disruptive = Detail::attr_bool(element, "disruptive", true);
  if (element.has_attribute("common-name")) common_name = Detail::attr_text(element, "common-name");
  multi_line_height = element.has_attribute("multi-line-height") ? element.get_attr_int4("multi-line-height") : -1;
  factory_write = Detail::attr_bool(element, "factory-write", false);
  fixed_repeat = Detail::attr_bool(element, "fixed-repeat", false);
  grid = Qel::same_ignoring_case(Detail::attr_text(element, "repeat-presentation"), "grid");

  SettingComp::FactoryHandle factory = SettingComp::get_factory();
  if (!factory) {
    factory = new SettingComp::Factory;
    SettingComp::set_factory(factory);
  }
  components.clear();
  for (auto& child : element) {
    if (child->get_name() == StrUni("enable-expr")) {
      enable_expr = child->get_cdata_str().to_string();
      continue;
    }
    SettingComp::DescHandle component(factory->make_description(child->get_name()));
    if (!component) continue;
    component->read(*child, directory);
    components.push_back(component);
  }
}

const SettingComp::DescBase& SettingDesc::component(const std::string& component_name) const {
  if (!components.empty()) {
    if (component_name.empty()) return *components.front().operator->();
    for (const auto& c : components)
      if (Qel::same_ignoring_case(c->name, component_name)) return *c.operator->();
  }
  throw std::invalid_argument("Invalid component name");
}

const SettingComp::DescBase& SettingDesc::component(uint32_t index) const {
  if (index >= components.size()) throw std::out_of_range("Invalid component index");
  return *components[index].operator->();
}

bool SettingDesc::comp_has_description(const std::string& component_name) const {
  return !component(component_name).description.empty();
}
bool SettingDesc::comp_has_description(uint32_t index) const { return !component(index).description.empty(); }
const std::string& SettingDesc::comp_description(const std::string& component_name) const {
  return component(component_name).description;
}
const std::string& SettingDesc::comp_description(uint32_t index) const { return component(index).description; }
bool SettingDesc::comp_help_is_link(const std::string& component_name) const {
  return component(component_name).description_is_url;
}
const std::string& SettingDesc::comp_help_text(const std::string& component_name) const {
  return component(component_name).description;
}

void SettingCatalog::read(Xml::Element& element, const std::string& folder) {
  directory = folder;
  major_version = uint8_t(element.get_attr_uint2("major-version") & 0xFF);
  for (auto& child : element) {
    if (child->get_name() == StrUni("setting")) {
      settings.push_back(read_setting(*child, directory));
    } else if (child->get_name() == StrUni("include")) {
      const std::string path = Detail::join_path(directory, Detail::attr_text(*child, "href"));
      std::ifstream in;
      Qel::ifstream_open_utf8(in, path.c_str(), std::ios::in | std::ios::binary);
      if (!in) throw Qel::Win32::OsException("Failed to open include file");
      Xml::Element root;
      root.input(in);
      read_included(root);
    }
  }
}

void SettingCatalog::read_included(Xml::Element& root) {
  for (auto& setting : root) {
    if (!(setting->get_name() == StrUni("setting"))) continue;
    try {
      settings.push_back(read_setting(*setting, directory));
    } catch (const std::exception&) {
      // One bad setting of an include file is left out.
    }
  }
}

SettingCatalog::iterator SettingCatalog::find_by_id(uint16_t id) {
  for (auto it = settings.begin(); it != settings.end(); ++it)
    if ((*it)->id == id) return it;
  return settings.end();
}

SettingCatalog::iterator SettingCatalog::find_by_name(const std::string& setting_name) {
  for (auto it = settings.begin(); it != settings.end(); ++it)
    if (Qel::same_ignoring_case((*it)->name, setting_name)) return it;
  return settings.end();
}

SettingCatalog::iterator SettingCatalog::find_or_add(const std::string& setting_name, bool create) {
  auto found = find_by_name(setting_name);
  if (found != settings.end() || !create) return found;
  uint32_t largest = 0;
  for (const auto& s : settings) largest = std::max<uint32_t>(largest, s->id);
  uint32_t id = settings.empty() ? 1 : largest + 1;
  if (id > 0xFFFF) {
    // Identifiers do not wrap: take the lowest one no setting uses.
    std::set<uint16_t> used;
    for (const auto& s : settings) used.insert(s->id);
    id = 0;
    for (uint32_t candidate = 1; candidate <= 0xFFFF; ++candidate) {
      if (!used.count(uint16_t(candidate))) {
        id = candidate;
        break;
      }
    }
    if (id == 0) throw std::out_of_range("no free setting identifier");
  }
  Xml::Element element("setting");
  element.set_attr_str("name", StrAsc(setting_name));
  element.set_attr_uint2("id", uint16_t(id));
  auto string = element.add_element("string");
  string->set_attr_str("name", StrAsc(setting_name));
  string->set_attr_str("length", "100");
  settings.push_back(read_setting(element, directory));
  return settings.end() - 1;
}

}  // namespace Qel::Devorra
