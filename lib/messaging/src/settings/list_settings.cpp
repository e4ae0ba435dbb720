#include "qel/messaging/settings/list_settings.h"

#include "qel/core/strings.h"
#include "qel/messaging/message.h"
#include "setting_text.h"

#include <ostream>

namespace Mirex::Device {

using Detail::component;
using Detail::guarded_parse;
using Detail::number_component;
using Detail::ParseError;
using Detail::write_flag;
using Qel::Messaging::Message;

namespace {

// Reads the record count, then records with read_record (each at least
// min_record bytes) until one cannot be read; true when all were read.
template <class ReadRecord>
bool read_records(Message& message, uint32 min_record, ReadRecord&& read_record) {
  uint32 count = 0;
  if (!message.read_uint4(count)) return false;
  const uint32 readable = Detail::readable_records(message, count, min_record);
  for (uint32 i = 0; i < readable; ++i)
    if (!read_record()) return false;
  return readable == count;
}

// Every component of the text is a record, split again into its fields.
template <class Body>
void each_record(const char* text, Body&& body, std::initializer_list<const char*> options = {}) {
  Qel::CommandLine records;
  Detail::split(records, text);
  for (const auto& record : records.get_arguments()) {
    Qel::CommandLine fields;
    Detail::split(fields, record.c_str(), options);
    body(fields);
  }
}

// The first component is the record count, the next ones the records.
template <class Body>
void counted_records(const char* text, const char* count_missing, const char* count_wrong,
                     const char* record_missing, Body&& body) {
  Qel::CommandLine records;
  Detail::split(records, text);
  const uint32 count = number_component<uint32>(records, 0, count_missing, count_wrong);
  for (uint32 i = 1; i <= count; ++i) {
    Qel::CommandLine fields;
    Detail::split(fields, component(records, i, record_missing).c_str());
    body(fields);
  }
}

// An option's boolean: absent is false.
bool flag_option(const Qel::CommandLine& fields, const char* name, const char* wrong) {
  StrAsc value;
  if (!fields.get_option_value(name, value)) return false;
  bool flag = false;
  if (!Detail::parse_bool_word(value.c_str(), flag)) throw ParseError(wrong);
  return flag;
}

std::string utf8_of(const std::u16string& text) { return StrUni(std::u16string_view(text)).to_utf8().to_string(); }

// A Trellan address component: 1 to 4094.
// A Trellan address up to 4094; lowest is 1 for a range, 0 for the address
// of a TCP-out entry.
uint16 trellan_address(const Qel::CommandLine& fields, uint32 index, const char* missing, const char* wrong,
                       uint32 lowest = 1) {
  const uint32 address = number_component<uint32>(fields, index, missing, wrong);
  if (address < lowest || address > 4094) throw ParseError(wrong);
  return uint16(address);
}

}  // namespace

void DialStringList::format(std::ostream& out) const {
  out << records.size() << std::endl;
  for (const auto& r : records) out << '{' << r.delay << " {" << r.dial_string << "}}" << std::endl;
}

bool DialStringList::read(Message& message) {
  return read_records(message, 8, [&] {
    Record r;
    if (!message.read_uint4(r.delay) || !message.read_str(r.dial_string)) return false;
    records.push_back(std::move(r));
    return true;
  });
}

bool DialStringList::parse(const char* text) {
  return guarded_parse([&] {
    counted_records(text, "Expected the number of records to follow", "Invalid number of records",
                    "Insufficient records specified", [&](const Qel::CommandLine& fields) {
                      Record r;
                      r.delay = number_component<uint32>(fields, 0, "Expected the delay component",
                                                         "Invalid delay component");
                      r.dial_string = component(fields, 1, "Expected the contents component");
                      records.push_back(std::move(r));
                    });
  });
}

void DialStringList::write(Message& message) const {
  message.write_uint4(uint32(records.size()));
  for (const auto& r : records) {
    message.write_uint4(r.delay);
    message.write_str(r.dial_string);
  }
}

void FileSynchControlEx::format(std::ostream& out) const {
  for (const auto& r : records) {
    out << "{{" << r.source_pattern << "} {" << r.destination_dir << '}';
    if (r.force) out << " --force=true";
    if (r.max_files != no_file_limit) out << " --max-files=" << r.max_files;
    if (r.record_if_skipped) out << " --record-if-skipped=true";
    out << "}\n";
  }
}

bool FileSynchControlEx::read(Message& message) {
  records.clear();
  return read_records(message, 14, [&] {
    Record r;
    if (!message.read_str(r.source_pattern) || !message.read_str(r.destination_dir) || !message.read_bool(r.force) ||
        !message.read_uint4(r.max_files) || !message.read_bool(r.record_if_skipped))
      return false;
    records.push_back(std::move(r));
    return true;
  });
}

bool FileSynchControlEx::parse(const char* text) {
  records.clear();
  return guarded_parse([&] {
    each_record(
        text,
        [&](const Qel::CommandLine& fields) {
          Record r;
          r.source_pattern = component(fields, 0, "expected the source pattern");
          r.destination_dir = component(fields, 1, "expected the destination dir");
          r.force = flag_option(fields, "force", "invalid force value");
          StrAsc max_files;
          if (fields.get_option_value("max-files", max_files) &&
              (!Detail::parse_number(max_files.c_str(), r.max_files) || r.max_files == 0))
            throw ParseError("invalid max-files");
          r.record_if_skipped = flag_option(fields, "record-if-skipped", "invalid record-if-skipped");
          records.push_back(std::move(r));
        },
        {"force", "max-files", "record-if-skipped"});
  });
}

void FileSynchControlEx::write(Message& message) const {
  message.write_uint4(uint32(records.size()));
  for (const auto& r : records) {
    message.write_str(r.source_pattern);
    message.write_str(r.destination_dir);
    write_flag(message, r.force);
    message.write_uint4(r.max_files);
    write_flag(message, r.record_if_skipped);
  }
}

void SettingFileSynchControl::format(std::ostream& out) const {
  for (const auto& r : records)
    out << "{{" << r.source_pattern << "} {" << r.destination_dir << "} " << (r.force ? '1' : '0') << "}\n";
}

bool SettingFileSynchControl::read(Message& message) {
  records.clear();
  return read_records(message, 9, [&] {
    Record r;
    if (!message.read_str(r.source_pattern) || !message.read_str(r.destination_dir) || !message.read_bool(r.force))
      return false;
    records.push_back(std::move(r));
    return true;
  });
}

bool SettingFileSynchControl::parse(const char* text) {
  records.clear();
  return guarded_parse([&] {
    each_record(text, [&](const Qel::CommandLine& fields) {
      Record r;
      r.source_pattern = component(fields, 0, "expected the file source pattern");
      r.destination_dir = component(fields, 1, "expected the destination dir");
      r.force = Detail::bool_component(fields, 2, "expected the force parameter", "Invalid force value");
      records.push_back(std::move(r));
    });
  });
}

void SettingFileSynchControl::write(Message& message) const {
  message.write_uint4(uint32(records.size()));
  for (const auto& r : records) {
    message.write_str(r.source_pattern);
    message.write_str(r.destination_dir);
    write_flag(message, r.force);
  }
}

void SettingInlocIds::format(std::ostream& out) const {
  out << records.size() << std::endl;
  for (const auto& r : records) out << '{' << r.identifier << " {" << utf8_of(r.field_name) << "}}" << std::endl;
}

bool SettingInlocIds::read(Message& message) {
  return read_records(message, 6, [&] {
    Record r;
    if (!message.read_uint2(r.identifier) || !message.read_wstr(r.field_name)) return false;
    records.push_back(std::move(r));
    return true;
  });
}

bool SettingInlocIds::parse(const char* text) {
  return guarded_parse([&] {
    counted_records(text, "Expected the count of location records", "Invalid count of location records",
                    "Expected a location record", [&](const Qel::CommandLine& fields) {
                      Record r;
                      r.identifier = number_component<uint16>(fields, 0, "Expected an input location identifier",
                                                              "Invalid input location identifier");
                      const StrUni name(component(fields, 1, "Expected a field name").c_str(), true);
                      r.field_name.assign(name.c_str(), name.length());
                      records.push_back(std::move(r));
                    });
  });
}

void SettingInlocIds::write(Message& message) const {
  message.write_uint4(uint32(records.size()));
  for (const auto& r : records) {
    message.write_uint2(r.identifier);
    message.write_wstr(r.field_name);
  }
}

void PooledTerminalServersSetting::format(std::ostream& out) const {
  for (const auto& r : records) out << "\r\n{ " << r.address << ' ' << (r.use_rfc ? "true" : "false") << " }";
}

bool PooledTerminalServersSetting::read(Message& message) {
  std::vector<Record> fresh;
  const bool complete = read_records(message, 5, [&] {
    Record r;
    if (!message.read_str(r.address) || !message.read_bool(r.use_rfc)) return false;
    fresh.push_back(std::move(r));
    return true;
  });
  if (complete) records = std::move(fresh);
  return complete;
}

bool PooledTerminalServersSetting::parse(const char* text) {
  std::vector<Record> fresh;
  const bool parsed = guarded_parse([&] {
    each_record(text, [&](const Qel::CommandLine& fields) {
      Record r;
      r.address = component(fields, 0, "");
      const auto colon = r.address.rfind(':');
      uint16 port = 0;
      if (colon == std::string::npos || !Detail::parse_number(r.address.c_str() + colon + 1, port) || port == 0)
        throw ParseError("");
      if (fields.get_argument_count() > 1) r.use_rfc = Detail::bool_component(fields, 1, "", "");
      fresh.push_back(std::move(r));
    });
  });
  if (parsed) records = std::move(fresh);
  return parsed;
}

void PooledTerminalServersSetting::write(Message& message) const {
  message.write_uint4(uint32(records.size()));
  for (const auto& r : records) {
    message.write_str(r.address);
    write_flag(message, r.use_rfc);
  }
}

void TrellanTcpOutAddresses::format(std::ostream& out) const {
  for (const auto& [address, ip] : addresses) out << '{' << address << " {" << ip << "}}\n";
}

bool TrellanTcpOutAddresses::read(Message& message) {
  std::map<uint16, std::string> fresh;
  const bool complete = read_records(message, 6, [&] {
    uint16 address = 0;
    std::string ip;
    if (!message.read_uint2(address) || !message.read_str(ip)) return false;
    fresh[address] = std::move(ip);
    return true;
  });
  if (complete) addresses = std::move(fresh);
  return complete;
}

bool TrellanTcpOutAddresses::parse(const char* text) {
  std::map<uint16, std::string> fresh;
  const bool parsed = guarded_parse([&] {
    each_record(text, [&](const Qel::CommandLine& fields) {
      const uint16 address =
          trellan_address(fields, 0, "expected the trellan address field", "Invalid Trellan address", 0);
      fresh[address] = component(fields, 1, "Expected the IP address");
    });
  });
  if (parsed) addresses = std::move(fresh);
  return parsed;
}

void TrellanTcpOutAddresses::write(Message& message) const {
  message.write_uint4(uint32(addresses.size()));
  for (const auto& [address, ip] : addresses) {
    message.write_uint2(address);
    message.write_str(ip);
  }
}

void TrellanAddressesList::format(std::ostream& out) const {
  const char* separator = "";
  for (const auto& [begin, end] : addresses) {
    out << separator;
    separator = " ";
    if (begin == end)
      out << begin;
    else
      out << '{' << begin << ' ' << end << '}';
  }
}

bool TrellanAddressesList::read(Message& message) {
  addresses.clear();
  return read_records(message, 4, [&] {
    uint16 begin = 0, end = 0;
    // A range whose end lies below its begin would wrap over the whole
    // number space; it is refused.
    if (!message.read_uint2(begin) || !message.read_uint2(end) || end < begin) return false;
    addresses.add(begin, end);
    return true;
  });
}

bool TrellanAddressesList::parse(const char* text) {
  Qel::RangeList fresh;
  const bool parsed = guarded_parse([&] {
    each_record(text, [&](const Qel::CommandLine& fields) {
      const uint16 begin = trellan_address(fields, 0, "missing begin range", "invalid range begin");
      const uint16 end =
          fields.get_argument_count() > 1 ? trellan_address(fields, 1, "", "invalid range end") : begin;
      if (fields.get_argument_count() > 2) throw ParseError("invalid range format");
      if (end < begin) throw ParseError("invalid range: end below begin");
      fresh.add(begin, end);
    });
  });
  if (parsed) addresses = std::move(fresh);
  return parsed;
}

void TrellanAddressesList::write(Message& message) const {
  message.write_uint4(uint32(addresses.ranges().size()));
  for (const auto& [begin, end] : addresses) {
    message.write_uint2(uint16(begin));
    message.write_uint2(uint16(end));
  }
}

}  // namespace Mirex::Device
