// Settings that hold one value out of a keyword table (a uint4 on the wire,
// a keyword in text), and the lists of bare strings and names.
#pragma once

#include "qel/messaging/settings/setting.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Mirex {

class SettingEnumeration : public Setting {
public:
  using Keywords = std::map<uint32, std::string>;

  // The keyword of the value, or the value in decimal when it has none.
  void format(std::ostream& out) const override;
  // A number without a keyword is refused and the value kept.
  bool read(Qel::Messaging::Message& message) override;
  // A keyword (without regard to case) or the number of a keyword.
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  uint32 get_value() const { return value_; }
  void set_value(uint32 value) { value_ = value; }
  const Keywords& get_keywords() const { return keywords_; }
  bool has_keyword(uint32 value) const { return keywords_.count(value) != 0; }

protected:
  SettingEnumeration(uint32 identifier, std::initializer_list<Keywords::value_type> keywords)
      : Setting(identifier), keywords_(keywords) {}

private:
  uint32 value_ = 0;
  Keywords keywords_;
};

namespace Device {

class SettingTableDefsPolicy : public SettingEnumeration {
public:
  explicit SettingTableDefsPolicy(uint32 identifier);
};

class FileSynchMode : public SettingEnumeration {
public:
  explicit FileSynchMode(uint32 identifier);
};

class SettingTableFileStationNameSelector : public SettingEnumeration {
public:
  explicit SettingTableFileStationNameSelector(uint32 identifier);
};

// Device setting 52.
class SettingGenericRtsCtsUse : public SettingEnumeration {
public:
  SettingGenericRtsCtsUse();
};

namespace CollectArea {

class SettingFsOutputFormat : public SettingEnumeration {
public:
  explicit SettingFsOutputFormat(uint32 identifier);
};

class SettingFsCollectMode : public SettingEnumeration {
public:
  explicit SettingFsCollectMode(uint32 identifier);
};

class SettingDataFileOutputOption : public SettingEnumeration {
public:
  explicit SettingDataFileOutputOption(uint32 identifier);
};

class SettingTableCollectMode : public SettingEnumeration {
public:
  explicit SettingTableCollectMode(uint32 identifier);
};

class SettingTableFileFormat : public SettingEnumeration {
public:
  explicit SettingTableFileFormat(uint32 identifier);
};

class SettingDataFileTimestampResolution : public SettingEnumeration {
public:
  explicit SettingDataFileTimestampResolution(uint32 identifier);
};

class SettingDataFileOutputFormat : public SettingEnumeration {
public:
  explicit SettingDataFileOutputFormat(uint32 identifier);
};

class SettingDataFileTqaHeaderFormat : public SettingEnumeration {
public:
  explicit SettingDataFileTqaHeaderFormat(uint32 identifier);
};

}  // namespace CollectArea
}  // namespace Device

// Narrow strings in order; text: each as "{" string "}" and a line end.
class SettingStrAscList : public Setting {
public:
  explicit SettingStrAscList(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  // The list is replaced only when every string was read.
  bool read(Qel::Messaging::Message& message) override;
  // The plain words of the text replace the list.
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  std::vector<std::string> values;
};

// Wide names in order; text: the count and a line end, then each name in
// UTF-8 as "{" name "}" and a line end.
class SettingNameSet : public Setting {
public:
  explicit SettingNameSet(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  // Empties the list; names read before a short one stay.
  bool read(Qel::Messaging::Message& message) override;
  // Empties the list; the count, then one word per name (its first word
  // after a second split). Names parsed before a failure stay.
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  std::vector<std::u16string> names;
};

namespace Device {

// Device setting 19: tables excluded from collection.
class TablesToExclude : public SettingNameSet {
public:
  TablesToExclude() : SettingNameSet(19) {}
};

}  // namespace Device

// The narrow twin of SettingNameSet.
class SettingAsciiNameSet : public Setting {
public:
  explicit SettingAsciiNameSet(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  std::vector<std::string> names;
};

}  // namespace Mirex
