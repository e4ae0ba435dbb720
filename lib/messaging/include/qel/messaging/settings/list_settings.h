// Device settings whose value is a list of records. On the wire a uint4
// record count, then the records' fields; in text each record is a group
// in braces and each record splits again into its fields.
#pragma once

#include "qel/messaging/settings/range_list.h"
#include "qel/messaging/settings/setting.h"

#include <map>
#include <string>
#include <vector>

namespace Mirex::Device {

// Device setting 24. read and parse append to the records held.
class DialStringList : public Setting {
public:
  struct Record {
    uint32 delay = 0;
    std::string dial_string;
    bool operator==(const Record&) const = default;
  };
  explicit DialStringList(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  std::vector<Record> records;
};

// File-synchronisation rules with options: device 114, server 43.
class FileSynchControlEx : public Setting {
public:
  static constexpr uint32 no_file_limit = 0xFFFFFFFFu;
  struct Record {
    std::string source_pattern;
    std::string destination_dir;
    bool force = false;
    uint32 max_files = no_file_limit;
    bool record_if_skipped = false;
    bool operator==(const Record&) const = default;
  };
  explicit FileSynchControlEx(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  // Records "{source} {destination} --force=... --max-files=... --record-if-skipped=...".
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  std::vector<Record> records;
};

// Device setting 96: file-synchronisation rules without options.
class SettingFileSynchControl : public Setting {
public:
  struct Record {
    std::string source_pattern;
    std::string destination_dir;
    bool force = false;
    bool operator==(const Record&) const = default;
  };
  SettingFileSynchControl() : Setting(96) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  std::vector<Record> records;
};

// Device setting 38: labels of input locations. read and parse append.
class SettingInlocIds : public Setting {
public:
  struct Record {
    uint16 identifier = 0;
    std::u16string field_name;
    bool operator==(const Record&) const = default;
  };
  explicit SettingInlocIds(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  std::vector<Record> records;
};

// Device setting 124: pooled terminal servers ("host:port", use RFC).
class PooledTerminalServersSetting : public Setting {
public:
  struct Record {
    std::string address;
    bool use_rfc = false;
    bool operator==(const Record&) const = default;
  };
  PooledTerminalServersSetting() : Setting(124) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  std::vector<Record> records;
};

// Device setting 115: the IP address through which each Trellan address
// (1 to 4094) is reached over TCP.
class TrellanTcpOutAddresses : public Setting {
public:
  TrellanTcpOutAddresses() : Setting(115) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  std::map<uint16, std::string> addresses;
};

// A set of Trellan addresses (1 to 4094), device setting 110. Text: the
// ranges separated by blanks, one address as its number, others "{b e}".
class TrellanAddressesList : public Setting {
public:
  explicit TrellanAddressesList(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  // A range whose end is below its begin is refused.
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  Qel::RangeList addresses;
};

// Device setting 93; a new object allows 1 to 4094.
class AllowedTrellanNeighbours : public TrellanAddressesList {
public:
  AllowedTrellanNeighbours() : TrellanAddressesList(93) { addresses.add(1, 4094); }
};

}  // namespace Mirex::Device
