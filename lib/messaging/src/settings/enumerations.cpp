#include "qel/messaging/settings/enumerations.h"

#include "qel/core/strings.h"
#include "qel/messaging/message.h"
#include "setting_text.h"

#include <ostream>

namespace Mirex {

using Qel::Messaging::Message;

void SettingEnumeration::format(std::ostream& out) const {
  const auto found = keywords_.find(value_);
  if (found != keywords_.end())
    out << found->second;
  else
    out << value_;
}

bool SettingEnumeration::read(Message& message) {
  uint32 value = 0;
  if (!message.read_uint4(value) || !has_keyword(value)) return false;
  value_ = value;
  return true;
}

bool SettingEnumeration::parse(const char* text) {
  if (text == nullptr) return false;
  for (const auto& [value, keyword] : keywords_) {
    if (Qel::same_ignoring_case(text, keyword.c_str())) {
      value_ = value;
      return true;
    }
  }
  uint32 value = 0;
  if (!Detail::parse_number(text, value) || !has_keyword(value)) return false;
  value_ = value;
  return true;
}

void SettingEnumeration::write(Message& message) const { message.write_uint4(value_); }

namespace Device {

SettingTableDefsPolicy::SettingTableDefsPolicy(uint32 identifier)
    : SettingEnumeration(identifier, {{1, "manual"}, {2, "automatic"}}) {}

FileSynchMode::FileSynchMode(uint32 identifier)
    : SettingEnumeration(identifier, {{1, "disabled"}, {2, "bound-to-data"}, {3, "independent"}}) {}

SettingTableFileStationNameSelector::SettingTableFileStationNameSelector(uint32 identifier)
    : SettingEnumeration(identifier, {{1, "use-network-map"}, {2, "use-datalogger-reported"}}) {}

SettingGenericRtsCtsUse::SettingGenericRtsCtsUse()
    : SettingEnumeration(52, {{1, "flow-control"}, {2, "raise-rts"}, {3, "lower-rts"}}) {}

namespace CollectArea {

SettingFsOutputFormat::SettingFsOutputFormat(uint32 identifier)
    : SettingEnumeration(identifier, {{1, "binary"}, {2, "comma-delimited-ascii"}, {3, "printable-ascii"}}) {}

SettingFsCollectMode::SettingFsCollectMode(uint32 identifier)
    : SettingEnumeration(identifier, {{1, "logged-since-last"}, {2, "most-recently-logged"}, {3, "all-values"}}) {}

SettingDataFileOutputOption::SettingDataFileOutputOption(uint32 identifier)
    : SettingEnumeration(identifier, {{1, "do-not-create"}, {2, "append"}, {3, "overwrite"}, {4, "unique-name"}}) {}

SettingTableCollectMode::SettingTableCollectMode(uint32 identifier)
    : SettingEnumeration(identifier,
                         {{1, "logged-since-last"}, {2, "most-recently-logged"}, {3, "at-most"}, {4, "at-most-interval"}}) {}

SettingTableFileFormat::SettingTableFileFormat(uint32 identifier)
    : SettingEnumeration(identifier, {{1, "ascii-without-header"},
                                      {2, "TQACI1"},
                                      {3, "TQA5"},
                                      {4, "TQB1"},
                                      {5, "ODxP"},
                                      {6, "custom-csv"},
                                      {7, "qelxml"}}) {}

SettingDataFileTimestampResolution::SettingDataFileTimestampResolution(uint32 identifier)
    : SettingEnumeration(identifier, {{0, "none"},
                                      {1, "1-10"},
                                      {2, "1-100"},
                                      {3, "1-1000"},
                                      {4, "1-10000"},
                                      {5, "1-100000"},
                                      {6, "1-1000000"},
                                      {7, "1-10000000"},
                                      {9, "1-100000000"},
                                      {10, "available"}}) {}

SettingDataFileOutputFormat::SettingDataFileOutputFormat(uint32 identifier)
    : SettingEnumeration(identifier, {{1, "table-ascii"}, {2, "odxp"}, {3, "tqb1"}}) {}

SettingDataFileTqaHeaderFormat::SettingDataFileTqaHeaderFormat(uint32 identifier)
    : SettingEnumeration(identifier, {{1, "no-header"}, {2, "tqa1"}, {3, "tqa5"}, {4, "tqb1"}}) {}

}  // namespace CollectArea
}  // namespace Device

void SettingStrAscList::format(std::ostream& out) const {
  for (const auto& value : values) out << '{' << value << '}' << std::endl;
}

bool SettingStrAscList::read(Message& message) {
  uint32 count = 0;
  if (!message.read_uint4(count)) return false;
  const uint32 readable = Detail::readable_records(message, count, 4);
  std::vector<std::string> fresh;
  for (uint32 i = 0; i < readable; ++i) {
    fresh.emplace_back();
    if (!message.read_str(fresh.back())) return false;
  }
  if (readable != count) return false;
  values = std::move(fresh);
  return true;
}

bool SettingStrAscList::parse(const char* text) {
  return Detail::guarded_parse([&] {
    Qel::CommandLine words;
    Detail::split(words, text);
    std::vector<std::string> fresh;
    for (const auto& word : words.get_arguments()) fresh.push_back(word.to_string());
    values = std::move(fresh);
  });
}

void SettingStrAscList::write(Message& message) const {
  message.write_uint4(uint32(values.size()));
  for (const auto& value : values) message.write_str(value);
}

namespace {

std::string utf8_of(const std::u16string& name) { return StrUni(std::u16string_view(name)).to_utf8().to_string(); }
const std::string& utf8_of(const std::string& name) { return name; }
bool read_name(Message& message, std::u16string& name) { return message.read_wstr(name); }
bool read_name(Message& message, std::string& name) { return message.read_str(name); }
void write_name(Message& message, const std::u16string& name) { message.write_wstr(name); }
void write_name(Message& message, const std::string& name) { message.write_str(name); }
void assign_name(std::u16string& name, const std::string& utf8) {
  const StrUni wide(utf8.c_str(), true);
  name.assign(wide.c_str(), wide.length());
}
void assign_name(std::string& name, const std::string& utf8) { name = utf8; }

// The name lists: the count and a line end, then each name in braces.
template <class Name>
void format_names(std::ostream& out, const std::vector<Name>& names) {
  out << names.size() << std::endl;
  for (const auto& name : names) out << '{' << utf8_of(name) << '}' << std::endl;
}

template <class Name>
bool read_names(Message& message, std::vector<Name>& names) {
  names.clear();
  uint32 count = 0;
  if (!message.read_uint4(count)) return false;
  const uint32 readable = Detail::readable_records(message, count, 4);
  for (uint32 i = 0; i < readable; ++i) {
    Name name;
    if (!read_name(message, name)) return false;
    names.push_back(std::move(name));
  }
  return readable == count;
}

template <class Name>
bool parse_names(const char* text, std::vector<Name>& names) {
  names.clear();
  return Detail::guarded_parse([&] {
    Qel::CommandLine words;
    Detail::split(words, text);
    const uint32 count = Detail::number_component<uint32>(words, 0, "Expected the count", "Invalid count");
    for (uint32 i = 1; i <= count; ++i) {
      Qel::CommandLine name_words;
      Detail::split(name_words, Detail::component(words, i, "Expected a name").c_str());
      Name name;
      assign_name(name, Detail::component(name_words, 0, ""));
      names.push_back(std::move(name));
    }
  });
}

template <class Name>
void write_names(Message& message, const std::vector<Name>& names) {
  message.write_uint4(uint32(names.size()));
  for (const auto& name : names) write_name(message, name);
}

}  // namespace

void SettingNameSet::format(std::ostream& out) const { format_names(out, names); }
bool SettingNameSet::read(Message& message) { return read_names(message, names); }
bool SettingNameSet::parse(const char* text) { return parse_names(text, names); }
void SettingNameSet::write(Message& message) const { write_names(message, names); }

void SettingAsciiNameSet::format(std::ostream& out) const { format_names(out, names); }
bool SettingAsciiNameSet::read(Message& message) { return read_names(message, names); }
bool SettingAsciiNameSet::parse(const char* text) { return parse_names(text, names); }
void SettingAsciiNameSet::write(Message& message) const { write_names(message, names); }

}  // namespace Mirex
