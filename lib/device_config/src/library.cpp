#include "qel/device_config/library.h"
#include "qel/core/strings.h"

#include "qel/core/exceptions.h"
#include "qel/core/file_system.h"
#include "qel/core/file_utils.h"
#include "qel/core/languages.h"
#include "qel/core/process.h"
#include "qel/core/program_runner.h"
#include "qel/core/registry_manager.h"
#include "qel/core/report.h"
#include "qel/core/streams.h"
#include "qel/xml/element.h"
#include "qel/xml/event_parser.h"
#include "qel/platform/codepage.h"
#include "text_util.h"

#include <algorithm>
#include <fstream>
#include <list>
#include <stdexcept>

namespace Qel::Devorra {

namespace {

std::u16string to_u16(const StrUni& text) { return std::u16string(text.c_str(), text.length()); }

// The path without its last component (either separator).
std::string parent_of(const std::string& path) {
  std::string p = path;
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  const size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

std::string with_separator(std::string folder) {
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
  return folder;
}

const char* const excluded_models[] = {"SX310", "SX317", "NX209", "LX105f", "LX114", ""};

bool is_element(const Xml::EventParser& parser, const char* name) {
  return Qel::same_ignoring_case(Detail::utf8(parser.get_elem_name()), name);
}

}  // namespace

bool is_model_excluded(const std::string& model_name) {
  for (const char* const* name = excluded_models; **name != 0; ++name)
    if (Qel::same_ignoring_case(model_name, *name)) return true;
  return false;
}

DeviceDesc::DeviceDesc(const std::string& name, const std::string& dir) : library_dir(dir), file_name(name) {
  std::ifstream in;
  Qel::ifstream_open_utf8(in, name.c_str(), std::ios::in | std::ios::binary);
  if (!in) throw Qel::Win32::OsException("Unable to read a device description file");
  read_header(in);
}

DeviceDesc::DeviceDesc(const void* buffer, uint32_t length, const std::string& dir) : library_dir(dir) {
  {
    Qel::IBuffStream in(buffer, length);
    read_header(in);
  }
  Qel::IBuffStream in(buffer, length);
  Xml::Element root;
  root.input(in);
  if (!(root.get_name() == StrUni("device-description")))
    throw std::invalid_argument("invalid device description tag name");
  read_catalogs(root);
}

std::string DeviceDesc::joined(const std::string& text) const { return with_separator(library_dir) + text; }

void DeviceDesc::root_attribute(const std::string& name, const Xml::EventParser& p) {
  const std::string text = Detail::utf8(p.get_value());
  const auto is = [&](const char* n) { return Qel::same_ignoring_case(name, n); };
  if (is("model-no")) model_no = text;
  else if (is("present-model-no")) present_model_no = text;
  else if (is("device-type")) device_type = p.parse_uint2();
  else if (is("connect-instructions")) connect_instructions = joined(text);
  else if (is("connect-instructions-noip")) connect_instructions_noip = joined(text);
  else if (is("config-baud-rate")) config_baud_rate = p.parse_int4();
  else if (is("force-baud-rate")) force_baud_rate = p.parse_bool();
  else if (is("exclude")) exclude = p.parse_bool();
  else if (is("config-protocol")) {
    static const char* const keywords[] = {"devorra", "trellan", "nx226", "at-commands", "none"};
    for (int32_t i = 0; i < 5; ++i)
      if (Qel::same_ignoring_case(text, keywords[i])) config_protocol = i + 1;
  } else if (is("at-command-map")) at_command_map = joined(text);
  else if (is("refresh-interval")) refresh_interval = p.parse_uint4();
  else if (is("session-start-retries")) session_start_retries = p.parse_uint4();
  else if (is("session-start-timeout")) session_start_timeout = p.parse_uint4();
  else if (is("supports-defaults")) supports_defaults = p.parse_bool();
  else if (is("network-config")) network_config = p.parse_bool();
  else if (is("discovery-udp-port")) discovery_udp_port = p.parse_uint2();
  else if (is("supports-encryption")) supports_encryption = p.parse_bool();
  else if (is("category")) category = text;
  else if (is("icon")) icon = joined(text);
  else if (is("supports-trellan-encryption")) supports_trellan_encryption = p.parse_bool();
  else if (is("offline-defaults")) offline_defaults = p.parse_bool();
  else if (is("description")) description = text;
  else if (is("supports-settings-editor")) supports_settings_editing = p.parse_bool();
  else if (is("network-config-password-title")) network_config_password_title = text;
  else if (is("factory-defaults-button")) factory_defaults_button = to_u16(p.get_value());
  else if (is("supports-terminal")) supports_terminal = p.parse_bool();
  else if (is("default-summary")) {
    const std::string path = joined(text);
    if (Qel::file_exists(Qel::native_path(path.c_str()).c_str())) summaries.push_back({path, ""});
  }
}

void DeviceDesc::os_attribute(const std::string& name, const Xml::EventParser& p) {
  const std::string text = Detail::utf8(p.get_value());
  const auto is = [&](const char* n) { return Qel::same_ignoring_case(name, n); };
  if (is("protocol")) {
    static const struct {
      const char* keyword;
      int32_t value;
    } keywords[] = {{"qelterm", 1}, {"qelos", 2},       {"srecord", 3}, {"simplified-srecord", 4},
                    {"devorra", 5}, {"srecord+usb", 7}, {"sx323", 8}};
    for (const auto& k : keywords)
      if (Qel::same_ignoring_case(text, k.keyword)) os_protocol = k.value;
  } else if (is("baud-rate")) os_baud_rate = p.parse_uint4();
  else if (is("instructions-url")) os_instructions_url = joined(text);
  else if (is("file-name-image")) os_file_name_image = text;
  else if (is("allow-network")) os_allow_network = p.parse_bool();
}

void DeviceDesc::srecord_attribute(const std::string& name, const Xml::EventParser& p) {
  const auto is = [&](const char* n) { return Qel::same_ignoring_case(name, n); };
  if (is("model-no")) srecord_model_no = Detail::utf8(p.get_value());
  else if (is("model-address")) model_address = p.parse_uint4();
  else if (is("os-sig-address")) os_sig_address = p.parse_uint4();
  else if (is("should-confirm")) should_confirm = p.parse_bool();
}

void DeviceDesc::read_header(std::istream& in) {
  Xml::EventParser parser;
  int state = 0;
  std::string alternative_file;
  std::string alternative_description;
  bool stop = false;
  while (!stop) {
    const int event = parser.next(in);
    if (event == Xml::EventParser::end_of_document) break;
    const std::string attr = event == Xml::EventParser::attribute ? Detail::utf8(parser.get_attr_name()) : std::string();
    switch (state) {
      case 0:
        if (event != Xml::EventParser::start_of_element || !is_element(parser, "device-description"))
          throw std::invalid_argument("invalid device description tag name");
        state = 1;
        break;
      case 1:
        if (event == Xml::EventParser::attribute) {
          root_attribute(attr, parser);
          break;
        }
        if (event != Xml::EventParser::start_of_element) {
          stop = true;
          break;
        }
        state = 2;
        [[fallthrough]];
      case 2:
        if (event == Xml::EventParser::start_of_element) {
          if (is_element(parser, "alternative-summaries")) state = 7;
          else if (is_element(parser, "os-config")) state = 3;
          else if (is_element(parser, "usb-driver")) state = 6;
          else if (is_element(parser, "apply-message")) state = 9;
          else if (is_element(parser, "setting-catalog")) stop = true;
        }
        break;
      case 3:
        if (event == Xml::EventParser::attribute) {
          os_attribute(attr, parser);
        } else if (event == Xml::EventParser::start_of_element && is_element(parser, "srecord")) {
          has_srecord = true;
          should_confirm = true;
          model_address = 0;
          os_sig_address = 0;
          srecord_model_no.clear();
          state = 4;
        } else if (event == Xml::EventParser::start_of_element && is_element(parser, "os-admonition")) {
          state = 5;
        } else if (event == Xml::EventParser::end_of_element) {
          state = 2;
        }
        break;
      case 4:
        if (event == Xml::EventParser::attribute) srecord_attribute(attr, parser);
        else if (event == Xml::EventParser::end_of_element) state = 3;
        break;
      case 5:
        if (event == Xml::EventParser::end_of_element) {
          os_admonition = Detail::utf8(parser.get_value());
          state = 3;
        }
        break;
      case 6:
        if (event == Xml::EventParser::attribute && Qel::same_ignoring_case(attr, "inf"))
          usb_drivers.push_back(Detail::utf8(parser.get_value()));
        else if (event == Xml::EventParser::end_of_element) state = 2;
        break;
      case 7:
        if (event == Xml::EventParser::start_of_element && is_element(parser, "alternative")) {
          alternative_file.clear();
          alternative_description.clear();
          state = 8;
        } else if (event == Xml::EventParser::end_of_element) {
          state = 2;
        }
        break;
      case 8:
        if (event == Xml::EventParser::attribute) {
          if (Qel::same_ignoring_case(attr, "file"))
            alternative_file = joined(Detail::utf8(parser.get_value()));
          else if (Qel::same_ignoring_case(attr, "description"))
            alternative_description = Detail::utf8(parser.get_value());
        } else if (event == Xml::EventParser::end_of_element) {
          if (Qel::file_exists(Qel::native_path(alternative_file.c_str()).c_str()))
            summaries.push_back({alternative_file, alternative_description});
          state = 7;
        }
        break;
      case 9:
        if (event == Xml::EventParser::end_of_element) state = 2;
        break;
    }
  }
  apply_message = qel::platform::codepage::utf8_to_utf16(default_apply_message());
  if (connect_instructions_noip.empty()) connect_instructions_noip = connect_instructions;
  if (category.empty()) category = model_no;
  load_state = 1;
}

void DeviceDesc::read_catalogs(Xml::Element& root) {
  for (auto& child : root) {
    if (child->get_name() == StrUni("setting-catalog")) {
      SettingCatalogHandle catalog(new SettingCatalog);
      catalog->read(*child, library_dir);
      catalogs.push_back(catalog);
    } else if (child->get_name() == StrUni("apply-message")) {
      apply_message = to_u16(child->get_cdata());
    }
  }
  load_state = 2;
}

void DeviceDesc::load_catalogs() {
  if (load_state == 2) return;
  std::ifstream in;
  Qel::ifstream_open_utf8(in, file_name.c_str(), std::ios::in | std::ios::binary);
  if (!in) throw Qel::Win32::OsException("failed to load the device description file");
  Xml::Element root;
  root.input(in);
  if (!(root.get_name() == StrUni("device-description")))
    throw std::invalid_argument("invalid device description tag name");
  catalogs.clear();
  try {
    read_catalogs(root);
  } catch (...) {
    catalogs.clear();
    throw;
  }
}

DeviceDesc::catalogs_type::iterator DeviceDesc::find_catalog(uint8_t major_version) {
  load_catalogs();
  return std::find_if(catalogs.begin(), catalogs.end(),
                      [&](const SettingCatalogHandle& c) { return c->major_version == major_version; });
}

std::string usb_installer_path() {
  StrAsc common;
  Qel::Win32::read_registry_value(common, "CommonDir", Qel::Win32::hkey_local_machine);
  std::string folder = common.to_string();
  if (folder.empty()) folder = with_separator(parent_of(Qel::get_program_dir().to_string())) + "common";
  return with_separator(folder) + "dpinst" + (Qel::Win32::is_wow64_process() ? "_x64.exe" : "_x86.exe");
}

void DeviceDesc::install_usb_drivers() const {
  const std::string installer = usb_installer_path();
  for (const std::string& folder : usb_driver_folders()) {
    const std::string parameters = "/PATH \"" + Qel::native_path(folder.c_str()) + "\"";
    Qel::trace("Installing USB: %s %s", installer.c_str(), parameters.c_str());
    // Started here and not waited for: one installer per folder, side by side.
    Qel::Win32::ProgramRunner runner(nullptr, Qel::native_path(installer.c_str()).c_str(), parameters.c_str(),
                                     Qel::Win32::ProgramRunner::no_limit, 5, false, true, "open");
    runner.start();
  }
}

std::vector<std::string> DeviceDesc::usb_driver_folders() const {
  std::vector<std::string> folders;
  for (const std::string& entry : usb_drivers) {
    std::string path = library_dir;
    const bool lead = !entry.empty() && (entry[0] == '\\' || entry[0] == '/');
    if (!(path.empty() || path.back() == '\\' || path.back() == '/') && !lead) path += '\\';
    if (path.empty() && !lead) path += '\\';
    path += entry;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string folder = path.substr(0, path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\'));
    const bool known = std::any_of(folders.begin(), folders.end(),
                                   [&](const std::string& f) { return Qel::same_ignoring_case(f, folder); });
    if (!known) folders.push_back(folder);
  }
  return folders;
}

LibraryManager::LibraryManager(const std::string& library_folder) : folder(library_folder) {
  Qel::Win32::FileSystemObject dir(Qel::native_path(folder.c_str()).c_str());
  std::list<Qel::Win32::FileSystemObject> entries;
  dir.get_children(entries, "*.dd");
  for (const auto& entry : entries) {
    if (entry.is_directory()) continue;
    StrAsc full;
    entry.get_complete_name(full);
    try {
      DeviceDescHandle description(new DeviceDesc(full.to_string(), entry.get_directory().to_string()));
      if (!is_model_excluded(description->model_no)) descriptions.push_back(description);
    } catch (const std::exception& e) {
      load_errors.push_back("\"error reading dd\",\"" + entry.get_name().to_string() + "\",\"" + e.what() + "\"");
    }
  }
}

LibraryManager::LibraryManager(const void* buffer, uint32_t length, const std::string& library_folder)
    : folder(library_folder) {
  descriptions.push_back(DeviceDescHandle(new DeviceDesc(buffer, length, library_folder)));
}

LibraryManager::iterator LibraryManager::find_by_model(const std::string& model) {
  return std::find_if(descriptions.begin(), descriptions.end(), [&](const DeviceDescHandle& d) {
    const std::string& presented = d->present_model_no.empty() ? d->model_no : d->present_model_no;
    return Qel::same_ignoring_case(model, presented) || Qel::same_ignoring_case(model, d->model_no);
  });
}

LibraryManager::iterator LibraryManager::find_by_device_type(uint16_t type) {
  return std::find_if(descriptions.begin(), descriptions.end(),
                      [&](const DeviceDescHandle& d) { return d->device_type == type; });
}

SettingCatalogHandle LibraryManager::find_catalog(uint16_t type, uint8_t major_version) {
  auto it = find_by_device_type(type);
  if (it == descriptions.end()) return SettingCatalogHandle();
  auto catalog = (*it)->find_catalog(major_version);
  if (catalog == (*it)->catalogs.end()) return SettingCatalogHandle();
  return *catalog;
}

void require_library_folder(const std::string& folder) {
  const std::string native = Qel::native_path(folder.c_str());
  const Qel::Win32::FileSystemObject dir(native.c_str());
  if (!dir.get_exists() || !dir.is_directory())
    throw std::runtime_error("No device descriptions: the folder " + native + " does not exist.");
}

std::string find_library_dir() {
  StrAsc value;
  Qel::Win32::read_registry_value(value, "DevorraLib", Qel::Win32::hkey_local_machine);
  std::string path;
  if (value.empty()) path = with_separator(Qel::get_program_dir().to_string()) + "library\\en\\v2";
  else path = with_separator(value.to_string()) + "v2";
  const std::string root = parent_of(parent_of(path));
  std::string result = path;
  uint32_t best = 1033;
  const uint32_t wanted = Qel::get_user_language_id();
  Qel::Win32::FileSystemObject dir(Qel::native_path(root.c_str()).c_str());
  std::list<Qel::Win32::FileSystemObject> entries;
  dir.get_children(entries, "*.*");
  for (const auto& entry : entries) {
    if (!entry.is_directory() || entry.name == "." || entry.name == "..") continue;
    const uint32_t id = Qel::language_id_from_name(entry.get_name());
    if (id == 0) continue;
    if (Qel::language_id_matches(wanted, id, best)) {
      result = with_separator(root) + entry.get_name().to_string() + "\\v2";
      best = id;
    }
  }
  return result;
}

}  // namespace Qel::Devorra
