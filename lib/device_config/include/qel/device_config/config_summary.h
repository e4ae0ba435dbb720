// Configuration summaries: a snapshot of one device's settings (device
// type, model, configuration versions, time, serial number, settings), kept
// as an XML file, rendered as HTML, read back and applied to a settings
// manager; summaries of another major version are converted first
// (summary_converter.h).
//
// Secret values (password texts, TLS private keys) never reach a summary
// file: their component is written empty with protected="true", and apply
// never copies them into a device.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/core/shared_ptr.h"
#include "qel/device_config/library.h"
#include "qel/device_config/setting.h"
#include "qel/device_config/setting_catalog.h"

#include <cstdint>
#include <deque>
#include <list>
#include <string>

namespace Qel::Html {
class Document;
}
namespace Qel::Xml {
class Element;
}

namespace Qel::Devorra {

class SettingsManager;

class ConfigSummary {
public:
  using SettingHandle = Qel::SharedPtr<Setting>;

  // The current settings of a loaded manager (its own setting objects);
  // with commit_only, only those whose description says include-after-commit.
  ConfigSummary(SettingsManager& manager, bool commit_only);
  // An empty summary of a device type and major version.
  ConfigSummary(const LibraryHandle& library, uint16_t device_type, uint8_t major_version);
  ConfigSummary(Xml::Element& element, const LibraryHandle& library);
  // Reads a summary file (UTF-8 name).
  ConfigSummary(const std::string& file_name, const LibraryHandle& library);
  virtual ~ConfigSummary() = default;

  void read_xml(Xml::Element& element);
  void write_xml(Xml::Element& element);
  // Writes the file through a temporary file and a rename.
  void save(const std::string& file_name);
  SettingHandle add_setting(uint16_t id);
  void append_setting(const SettingHandle& setting);
  void add_errors(const SettingsManager& manager);
  // Copies every setting that is not read-only into the manager (secret
  // values excepted); converts first when the major versions differ.
  void apply(SettingsManager& manager, bool strict);
  void make_html(Html::Document& document);

  uint16_t device_type = 0;
  std::string model_no;
  std::string model_name;
  uint8_t major_version = 0;
  uint8_t minor_version = 255;
  Qel::LgrDate timestamp;
  std::string serial_no;
  LibraryHandle library;
  std::deque<SettingHandle> settings;
  DeviceDescHandle device_desc;
  SettingCatalogHandle catalog;
  std::list<std::string> errors;
};

using ConfigSummaryHandle = Qel::SharedPtr<ConfigSummary>;

}  // namespace Qel::Devorra
