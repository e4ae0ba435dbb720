// Configuration summaries: XML file, HTML rendering, reading and applying.
#include "qel/device_config/config_summary.h"
#include "qel/core/strings.h"

#include "qel/core/exceptions.h"
#include "qel/core/languages.h"
#include "qel/core/string_context.h"
#include "qel/device_config/settings_manager.h"
#include "qel/device_config/summary_converter.h"
#include "qel/html/html.h"
#include "qel/platform/files.h"
#include "qel/xml/element.h"
#include "text_util.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace Qel::Devorra {

namespace {

const Qel::LocalStringLoader& strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {1, "The setting, %1%, has a value that is out of range", "", false},
      {2, "Failed to read a setting: %1%", "", false},
      {0, nullptr, nullptr, false}};
  static const Qel::LocalStringLoader loader("mirextools", "1.23", "Qel::Devorra::ConfigSummary", table);
  return loader;
}

// Registered at start-up, so that every string file written lists these texts.
const Qel::StringContextAtStart strings_at_start(strings);

// Largest summary file read: far beyond any device's settings.
constexpr std::streamoff max_summary_file = 64l << 20;

std::string shown_model(const DeviceDesc& desc) {
  return desc.present_model_no.empty() ? desc.model_no : desc.present_model_no;
}

SettingCatalogHandle catalog_of(DeviceDesc& desc, uint8_t major_version) {
  desc.load_catalogs();
  auto found = desc.find_catalog(major_version);
  if (found == desc.catalogs.end()) throw std::invalid_argument("Unsupported major version");
  return *found;
}

StrUni wide(const std::string& utf8) { return StrUni(utf8.c_str(), true); }

}  // namespace

ConfigSummary::ConfigSummary(SettingsManager& manager, bool commit_only)
    : device_type(manager.device_type),
      major_version(manager.major_version),
      minor_version(manager.minor_version),
      timestamp(Qel::LgrDate::now()),
      device_desc(manager.device_desc),
      catalog(manager.catalog) {
  model_no = manager.get_model_no(false);
  model_name = manager.get_model_no(true);
  library = manager.get_library();
  auto serial = manager.find_setting_by_name("serial-no");
  if (serial != manager.settings.end()) {
    std::ostringstream text;
    (*serial)->format(text, false);
    serial_no = Detail::trim_right(text.str());
  }
  for (const auto& setting : manager.settings)
    if (!commit_only || setting->get_desc()->include_after_commit) settings.push_back(setting);
  errors.assign(manager.messages.begin(), manager.messages.end());
}

ConfigSummary::ConfigSummary(const LibraryHandle& library_, uint16_t type, uint8_t major)
    : device_type(type), major_version(major), timestamp(Qel::LgrDate::now()), library(library_) {
  auto found = library->find_by_device_type(type);
  if (found == library->end()) throw std::invalid_argument("Invalid device type");
  device_desc = *found;
  catalog = catalog_of(*device_desc, major);
  model_no = device_desc->model_no;
  model_name = shown_model(*device_desc);
}

ConfigSummary::ConfigSummary(Xml::Element& element, const LibraryHandle& library_)
    : major_version(255), minor_version(255), library(library_) {
  read_xml(element);
}

ConfigSummary::ConfigSummary(const std::string& file_name, const LibraryHandle& library_)
    : major_version(255), minor_version(255), library(library_) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) throw Qel::Win32::OsException("Failed to open summary file name");
  in.seekg(0, std::ios::end);
  if (in.tellg() > max_summary_file) throw std::invalid_argument("The summary file is too large");
  in.seekg(0);
  Xml::Element root;
  root.input(in);
  read_xml(root);
}

void ConfigSummary::read_xml(Xml::Element& element) {
  if (!Qel::same_ignoring_case(element.get_name().to_utf8().to_string(), "device-config"))
    throw std::invalid_argument("Invalid tag type");
  model_no = element.get_attr_str("model-no").to_string();
  if (element.has_attribute("serial-no")) serial_no = element.get_attr_str("serial-no").to_string();
  major_version = uint8_t(element.get_attr_uint2("major-version"));
  minor_version = uint8_t(element.get_attr_uint2("minor-version"));
  timestamp = element.get_attr_lgrdate("timestamp");
  LibraryManager::iterator found;
  if (element.has_attribute("device-type"))
    found = library->find_by_device_type(element.get_attr_uint2("device-type"));
  else
    found = library->find_by_model(model_no);
  if (found == library->end()) throw std::invalid_argument("The model number is not defined");
  device_desc = *found;
  model_name = shown_model(*device_desc);
  device_type = device_desc->device_type;
  catalog = catalog_of(*device_desc, major_version);
  errors.clear();
  for (auto& child : element) {
    if (!Qel::same_ignoring_case(child->get_name().to_utf8().to_string(), "setting")) continue;
    const uint16_t id = child->get_attr_uint2("id");
    auto desc = catalog->find_by_id(id);
    if (desc == catalog->end() || (*desc)->ignore_summary) continue;
    SettingHandle setting(new Setting(*desc));
    settings.push_back(setting);
    try {
      int32_t previous_level = 0;
      uint32_t position = 0;
      bool first = true;
      const uint32_t levels = std::max<uint32_t>((*desc)->repeat_count, 1);
      for (auto& value : *child) {
        const uint32_t level = value->has_attribute("repeat-count") ? value->get_attr_uint4("repeat-count") : 0;
        if (level >= levels) throw std::out_of_range("repeat level " + std::to_string(level) + " beyond the setting's");
        if (!first && int32_t(level) == previous_level)
          ++position;
        else
          position = 0;
        first = false;
        previous_level = int32_t(level);
        // A secret was left out of the file: the component keeps its
        // initial value, and apply leaves the device's own.
        if (value->has_attribute("protected") && value->get_attr_bool("protected")) {
          if (setting->find_or_add_component(int32_t(level), position) == setting->components_end())
            throw Qel::MsgExcept("Invalid component name");
          continue;
        }
        std::istringstream text(value->get_cdata_str().to_string());
        setting->input_component(text, position, false, int32_t(level));
      }
    } catch (const std::out_of_range& e) {
      errors.push_back(strings().format(1, {StrAsc(e.what())}).to_string());
      settings.pop_back();
    } catch (const std::exception& e) {
      errors.push_back(strings().format(2, {StrAsc(e.what())}).to_string());
      settings.pop_back();
    }
  }
}

void ConfigSummary::write_xml(Xml::Element& element) {
  element.set_name("device-config");
  element.set_attr_str("model-no", StrAsc(model_no));
  element.set_attr_uint4("major-version", major_version);
  element.set_attr_uint4("minor-version", minor_version);
  element.set_attr_str("serial-no", StrAsc(serial_no));
  element.set_attr_lgrdate("timestamp", timestamp);
  element.set_attr_uint2("device-type", device_type);
  for (const auto& setting : settings) {
    auto node = element.add_element("setting");
    node->set_attr_uint2("id", setting->get_desc()->id);
    // A setting of exactly one component is named after it (one component
    // per level over several levels counts as several).
    const std::string& name = setting->size() == 1 ? setting->get_component(0)->get_name() : setting->get_desc()->name;
    node->set_attr_str("name", StrAsc(name));
    for (auto it = setting->components_begin(); it != setting->components_end(); ++it) {
      SettingComp::CompBase& component = **it;
      auto value = node->add_element("component");
      value->set_attr_str("name", StrAsc(component.get_name()));
      value->set_attr_uint4("repeat-count", uint32_t(component.level));
      if (component.is_password()) {
        value->set_attr_bool("protected", true);
      } else if (component.desc->has_summary_value) {
        value->set_cdata_wstr(wide(component.desc->summary_value));
      } else {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        component.format(text, false);
        value->set_cdata_wstr(wide(text.str()));
      }
    }
  }
}

void ConfigSummary::save(const std::string& file_name) {
  if (!library) throw Qel::SharedPtrException<LibraryManager>();
  Xml::Element root;
  write_xml(root);
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << "<?xml version=\"1.0\"?>\n"
      << "<?xml-stylesheet type=\"text/xsl\" href=\"file:///" << library->get_folder() << "/summary.xsl\"?>\n";
  root.output(out, true, 0, false, false);
  out << "\n\n";
  std::string error;
  if (!qel::platform::write_file_atomically(file_name, out.str(), 0644, &error))
    throw Qel::Win32::OsException("Could not overwrite the file");
}

ConfigSummary::SettingHandle ConfigSummary::add_setting(uint16_t id) {
  for (const auto& setting : settings)
    if (setting->get_desc()->id == id) return setting;
  auto desc = catalog->find_by_id(id);
  if (desc == catalog->end()) throw std::invalid_argument("ConfigSummary::add_setting: unsupported ID");
  SettingHandle setting(new Setting(*desc));
  append_setting(setting);
  return setting;
}

void ConfigSummary::append_setting(const SettingHandle& setting) {
  setting->set_versions(major_version, minor_version);
  settings.push_back(setting);
}

void ConfigSummary::add_errors(const SettingsManager& manager) {
  errors.insert(errors.end(), manager.messages.begin(), manager.messages.end());
}

void ConfigSummary::apply(SettingsManager& manager, bool strict) {
  if (manager.device_type != device_type) throw std::invalid_argument("Invalid model number");
  std::unique_ptr<ConfigSummary> converted;
  if (manager.major_version != major_version) converted.reset(convert_summary(*this, manager.major_version));
  ConfigSummary& used = converted ? *converted : *this;
  for (const auto& setting : used.settings) {
    if (setting->get_read_only()) continue;
    try {
      if (!setting->has_protected_value()) {
        manager.copy_setting(*setting);
        continue;
      }
      // Secrets are never taken from a summary: the device keeps its own.
      auto target = manager.find_setting(setting->get_desc()->id);
      if (target == manager.settings.end()) throw std::invalid_argument("Invalid setting name");
      Setting merged(*setting);
      for (uint32_t i = 0; i < merged.size(); ++i) {
        auto component = merged.get_component(i);
        if (!component->is_password()) continue;
        if (i >= (*target)->size()) throw std::out_of_range("Invalid component index");
        component->copy(*(*target)->get_component(i));
      }
      manager.copy_setting(merged);
    } catch (const std::exception&) {
      if (strict) throw;
    }
  }
}

void ConfigSummary::make_html(Html::Document& document) {
  using Detail::html_escape;
  const std::locale locale = Detail::user_locale();
  Qel::SharedPtr<Html::StringStreamTag> heading(new Html::StringStreamTag("h2"));
  heading->imbue(locale);
  *heading << "Configuration of " << html_escape(model_name);
  if (!serial_no.empty()) *heading << ", " << html_escape(serial_no);
  document.add_tag(Html::TagPtr(heading));
  Qel::SharedPtr<Html::StringStreamTag> when(new Html::StringStreamTag("p"));
  when->imbue(locale);
  *when << "Configured on: ";
  timestamp.format(*when, "%#c<br>");
  document.add_tag(Html::TagPtr(when));
  document.add_tag(Html::TagPtr(new Html::Text("<hr><br>", "", true)));
  if (!errors.empty()) {
    Html::TagPtr font(new Html::Tag("font"));
    font->add_attribute("color", "red");
    Html::TagPtr list(new Html::List(false));
    for (const auto& error : errors) list->add_tag(Html::TagPtr(new Html::Text(StrAsc(html_escape(error)), "", true)));
    font->add_tag(list);
    document.add_tag(font);
    document.add_tag(Html::TagPtr(new Html::Text("<hr><br>", "", true)));
  }
  Qel::SharedPtr<Html::Table> table(new Html::Table);
  table->add_attribute("border", "1");
  table->add_row();
  table->add_tag(Html::TagPtr(new Html::Text("<b>Setting Name</b>", "", true)));
  table->add_tag(Html::TagPtr(new Html::Text("<b>Setting Value</b>", "", true)));
  for (const auto& setting : settings) {
    table->add_row();
    table->add_tag(Html::TagPtr(new Html::Text(StrAsc(html_escape(setting->get_desc()->name)), "b", true)));
    Qel::SharedPtr<Html::Empty> value(new Html::Empty);
    setting->format_html(*value);
    table->add_tag(Html::TagPtr(value));
  }
  document.add_tag(Html::TagPtr(table));
}

}  // namespace Qel::Devorra
