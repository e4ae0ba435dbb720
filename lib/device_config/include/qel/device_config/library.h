// The device-description library: one description per "*.dd" file of the
// library folder, read in two passes: the header at start-up (up to the
// first setting catalogue) and the catalogues on first use.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/device_config/setting_catalog.h"

#include <cstdint>
#include <deque>
#include <istream>
#include <string>
#include <vector>

namespace Qel::Xml {
class Element;
class EventParser;
}

namespace Qel::Devorra {

class DeviceDesc {
public:
  enum ConfigProtocol : int32_t {
    config_devorra = 1,
    config_trellan = 2,
    config_nx226 = 3,
    config_at_commands = 4,
    config_none = 5,
  };
  enum OsProtocol : int32_t {
    os_none = 0,
    os_qelterm = 1,
    os_qelos = 2,
    os_srecord = 3,
    os_simplified_srecord = 4,
    os_devorra = 5,
    os_srecord_usb = 7,
    os_sx323 = 8,
  };
  struct Summary {
    std::string file;
    std::string description;
  };
  using catalogs_type = std::deque<SettingCatalogHandle>;

  // A description with the defaults and nothing read (load_state 0).
  DeviceDesc() = default;
  // Reads the header of the file; the catalogues wait for load_catalogs.
  DeviceDesc(const std::string& file_name, const std::string& library_dir);
  // Reads everything from memory at once.
  DeviceDesc(const void* buffer, uint32_t length, const std::string& library_dir);
  DeviceDesc(const DeviceDesc&) = delete;
  DeviceDesc& operator=(const DeviceDesc&) = delete;

  void read_header(std::istream& in);
  void read_catalogs(Xml::Element& root);
  void load_catalogs();
  catalogs_type::iterator find_catalog(uint8_t major_version);
  // Starts the driver installer once for each folder of the USB drivers
  // (usb_installer_path, "/PATH" and the folder in quotes), without waiting;
  // an installer that cannot start is not reported.
  void install_usb_drivers() const;
  // The folders of the USB drivers, each once (case and separators ignored).
  std::vector<std::string> usb_driver_folders() const;

  catalogs_type catalogs;
  std::string library_dir;
  std::string model_no;
  std::string present_model_no;
  uint16_t device_type = 0;
  std::string connect_instructions;
  std::string connect_instructions_noip;
  int32_t config_baud_rate = 9600;
  bool force_baud_rate = false;
  bool exclude = false;
  int32_t config_protocol = config_devorra;
  std::string at_command_map;
  std::string os_instructions_url;
  uint32_t os_baud_rate = 0;
  int32_t os_protocol = os_none;
  std::string os_file_name_image;
  std::string os_admonition;
  bool has_srecord = false;
  std::string srecord_model_no;
  uint32_t model_address = 0;
  uint32_t os_sig_address = 0;
  bool should_confirm = false;
  uint32_t refresh_interval = 0;
  uint32_t session_start_retries = 375;
  uint32_t session_start_timeout = 40;
  std::deque<Summary> summaries;
  bool supports_defaults = true;
  bool network_config = false;
  uint16_t discovery_udp_port = 6785;
  bool os_allow_network = false;
  bool supports_encryption = false;
  std::string category;
  std::string icon;
  bool supports_trellan_encryption = false;
  bool offline_defaults = true;
  std::string description;
  bool supports_settings_editing = true;
  std::string network_config_password_title;
  std::deque<std::string> usb_drivers;
  std::u16string factory_defaults_button;
  bool supports_terminal = true;
  std::u16string apply_message;
  std::string file_name;
  int32_t load_state = 0;

private:
  std::string joined(const std::string& text) const;
  void root_attribute(const std::string& name, const Xml::EventParser& parser);
  void os_attribute(const std::string& name, const Xml::EventParser& parser);
  void srecord_attribute(const std::string& name, const Xml::EventParser& parser);
};

using DeviceDescHandle = Qel::SharedPtr<DeviceDesc>;

// The default apply message: text 16 of the settings manager's string table,
// translated when a string file holds it.
const char* default_apply_message();

bool is_model_excluded(const std::string& model_name);

// The Windows driver installer: the "CommonDir" folder of the registry (else
// "common" beside the program's folder), "dpinst" and "_x64.exe" for a 32-bit
// process on a 64-bit system, else "_x86.exe".
std::string usb_installer_path();

class LibraryManager {
public:
  using descriptions_type = std::deque<DeviceDescHandle>;
  using iterator = descriptions_type::iterator;

  explicit LibraryManager(const std::string& folder);
  LibraryManager(const void* buffer, uint32_t length, const std::string& folder);

  iterator begin() { return descriptions.begin(); }
  iterator end() { return descriptions.end(); }
  iterator find_by_model(const std::string& model);
  iterator find_by_device_type(uint16_t type);
  SettingCatalogHandle find_catalog(uint16_t type, uint8_t major_version);
  const descriptions_type& get_descriptions() const { return descriptions; }
  const std::string& get_folder() const { return folder; }
  const std::deque<std::string>& get_load_errors() const { return load_errors; }

  descriptions_type descriptions;
  std::string folder;
  std::deque<std::string> load_errors;
};

using LibraryHandle = Qel::SharedPtr<LibraryManager>;

// The library folder: "DevorraLib" of the machine's maker key (else the
// program's "library\en" folder) with the language folder that best suits
// the user's language, then "v2".
std::string find_library_dir();

// Throws std::runtime_error naming the folder (in the system's form) when the
// library folder is not a folder that exists: the programs then say where
// they looked instead of running on an empty library.
void require_library_folder(const std::string& folder);

}  // namespace Qel::Devorra
