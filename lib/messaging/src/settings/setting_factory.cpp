#include "qel/messaging/settings/setting_factory.h"

#include "qel/messaging/message.h"
#include "qel/messaging/settings/enumerations.h"
#include "qel/messaging/settings/list_settings.h"
#include "qel/messaging/settings/record_settings.h"
#include "qel/platform/registry.h"
#include "setting_text.h"

#include <cctype>
#include <ostream>

namespace Mirex {

using Qel::Messaging::Message;

namespace Orvane {

void LogControl::format(std::ostream& out) const {
  out << (to_disc ? "1" : "0") << ' ' << bale_count << ' ' << bale_size;
}

bool LogControl::read(Message& message) {
  return message.read_bool(to_disc) && message.read_uint4(bale_count) && message.read_uint4(bale_size);
}

bool LogControl::parse(const char* text) {
  return Detail::guarded_parse([&] {
    Qel::CommandLine words;
    Detail::split(words, text);
    to_disc = Detail::bool_component(words, 0, "expected to_disc", "syntax error interpreting to_disc");
    bale_count = Detail::number_component<uint32>(words, 1, "expected bale_count", "invalid bale_count");
    bale_size = Detail::number_component<uint32>(words, 2, "expected bale_size", "invalid bale_size");
  });
}

void LogControl::write(Message& message) const {
  Detail::write_flag(message, to_disc);
  message.write_uint4(bale_count);
  message.write_uint4(bale_size);
}

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Blanks, then exactly the key's digits, then the end or a blank; the
// digits in key.
bool read_key_text(const char* text, std::string& key) {
  if (text == nullptr) return false;
  while (is_blank(*text)) ++text;
  const char* digits = text;
  while (is_hex(*text) && text - digits < SettingIpManagerKey::key_length) ++text;
  if (text - digits != SettingIpManagerKey::key_length || (*text != 0 && !is_blank(*text))) return false;
  key.assign(digits, SettingIpManagerKey::key_length);
  return true;
}

}  // namespace

SettingIpManagerKey::SettingIpManagerKey() : Setting(14), value_(configured_key()) {}

std::string SettingIpManagerKey::configured_key() {
  using qel::platform::Registry;
  using qel::platform::RegistryRoot;
  for (const auto root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
    const auto stored = Registry::read_string(root, registry_key, registry_value);
    std::string key;
    if (stored && read_key_text(stored->c_str(), key) && key == *stored) return key;
  }
  return default_key;
}

void SettingIpManagerKey::format(std::ostream& out) const {
  out << std::string(value_.empty() ? 1 : value_.size(), '*');
}

bool SettingIpManagerKey::read(Message& message) {
  return message.read_str(value_) && value_.size() == key_length;
}

bool SettingIpManagerKey::parse(const char* text) { return read_key_text(text, value_); }

void SettingIpManagerKey::write(Message& message) const { message.write_str(value_); }

std::unique_ptr<Setting> OrvaneSettingFactory::make_setting(uint32 id) const {
  using namespace Device;
  using namespace Device::CollectArea;
  switch (id) {
    case 1: case 7: case 8: case 12: case 16: case 19: case 28: case 31: case 32: case 33: case 34: case 35:
    case 36: case 44: case 45: case 48: case 54: case 65:
      return std::make_unique<SettingBool>(id);
    case 2: case 3: case 4: case 5: case 15:
      return std::make_unique<LogControl>(id);
    case 6: case 11: case 13:
      return std::make_unique<SettingUInt2>(id);
    case 14:
      return std::make_unique<SettingIpManagerKey>();
    case 17: case 41:
      return std::make_unique<TimeSetting>(id);
    case 20:
      return std::make_unique<SettingStrAscList>(id);
    case 21: case 24: case 25: case 27: case 52: case 66: case 67:
      return std::make_unique<SettingStrAsc>(id);
    case 26:
      return std::make_unique<SettingByte>(id);
    case 29:
      return std::make_unique<ClockCheckSchedule>(id);
    case 30:
      return std::make_unique<CollectSchedule>(id);
    case 37:
      return std::make_unique<SettingTableDefsPolicy>(id);
    case 40:
      return std::make_unique<FileSynchMode>(id);
    case 43:
      return std::make_unique<FileSynchControlEx>(id);
    case 46:
      return std::make_unique<SettingFsOutputFormat>(id);
    case 47:
      return std::make_unique<SettingFsCollectMode>(id);
    case 51:
      return std::make_unique<SettingDataFileOutputOption>(id);
    case 53:
      return std::make_unique<SettingTableCollectMode>(id);
    case 57:
      return std::make_unique<SettingTableFileFormat>(id);
    case 63:
      return std::make_unique<SettingTableFileStationNameSelector>(id);
    case 64:
      return std::make_unique<SettingInt8>(id);
    case 68:
      return std::make_unique<SettingStrUni>(id);
    default:
      // The rest of 1 to 69 (9, 10, 18, 22 ...) are plain numbers.
      if (id >= 1 && id <= 69) return std::make_unique<SettingUInt4>(id);
      return nullptr;
  }
}

}  // namespace Orvane

namespace Device {

std::unique_ptr<Setting> DeviceSettingFactory::make_setting(uint32 id) const {
  using namespace CollectArea;
  switch (id) {
    case 1:
      return std::make_unique<ClockCheckSchedule>(id);
    case 2: case 3: case 4: case 11: case 21: case 34: case 35: case 37: case 45: case 53: case 54: case 69:
    case 70: case 76: case 83: case 85: case 91: case 94: case 97: case 98: case 99: case 100: case 103:
    case 113: case 121: case 132:
      return std::make_unique<SettingUInt4>(id);
    case 5:
      return std::make_unique<CollectSchedule>(id);
    case 6: case 43: case 48: case 49: case 59: case 65: case 66: case 77: case 87: case 89: case 104: case 108:
    case 127: case 128: case 133:
      return std::make_unique<SettingStrAsc>(id);
    case 7: case 8: case 9: case 17: case 23: case 26: case 29: case 30: case 31: case 32: case 33:
      return nullptr;
    case 12: case 73: case 75:
      return std::make_unique<SettingByte>(id);
    case 13:
      return std::make_unique<LoggerProgramInfo>(id);
    case 14:
      return std::make_unique<LowLevelPollSchedule>(id);
    case 15:
      return std::make_unique<ComPortIdSetting>(id);
    case 16: case 44: case 55: case 71: case 74: case 79: case 82: case 109: case 119: case 131:
      return std::make_unique<SettingUInt2>(id);
    case 19:
      return std::make_unique<TablesToExclude>();
    case 20:
      return std::make_unique<SettingInt4>(id);
    case 24:
      return std::make_unique<DialStringList>(id);
    case 25: case 47: case 86: case 90:
      return std::make_unique<SettingStrUni>(id);
    case 38:
      return std::make_unique<SettingInlocIds>(id);
    case 52:
      return std::make_unique<SettingGenericRtsCtsUse>();
    case 58:
      return std::make_unique<SettingDataFileOutputOption>(id);
    case 60:
      return std::make_unique<SettingDataFileTimestampResolution>(id);
    case 61:
      return std::make_unique<SettingDataFileOutputFormat>(id);
    case 62:
      return std::make_unique<SettingDataFileTqaHeaderFormat>(id);
    case 64:
      return std::make_unique<TapiCountryCode>(id);
    case 78:
      return std::make_unique<SettingTableDefsPolicy>(id);
    case 81:
      return std::make_unique<SettingTableFileFormat>(id);
    case 93:
      return std::make_unique<AllowedTrellanNeighbours>();
    case 96:
      return std::make_unique<SettingFileSynchControl>();
    case 105: case 106: case 107: case 116: case 130:
      // Secrets (SNMP communities, FTP authorisation, TCP password,
      // encryption key): their text form shows stars.
      return std::make_unique<SettingAscPassword>(id, true);
    case 110:
      return std::make_unique<TrellanAddressesList>(id);
    case 111:
      return std::make_unique<FileSynchMode>(id);
    case 112:
      return std::make_unique<TimeSetting>(id);
    case 114:
      return std::make_unique<FileSynchControlEx>(id);
    case 115:
      return std::make_unique<TrellanTcpOutAddresses>();
    case 123:
      return std::make_unique<SettingStrAscList>(id);
    case 124:
      return std::make_unique<PooledTerminalServersSetting>();
    case 126:
      return std::make_unique<SettingTableFileStationNameSelector>(id);
    default:
      // The rest of 1 to 133 are switches.
      if (id >= 1 && id <= 133) return std::make_unique<SettingBool>(id);
      return nullptr;
  }
}

}  // namespace Device
}  // namespace Mirex
