// Device settings whose value is a small fixed record: the fields in order
// on the wire, separated by blanks in text (dates in braces, names in
// quotes). A failed read or parse leaves the fields before the failing one
// changed.
#pragma once

#include "qel/messaging/settings/setting.h"

#include <string>

namespace Mirex::Device {

// Text: "1 {20240115 08:00:00.250} 86400000 5000".
class ClockCheckSchedule : public Setting {
public:
  explicit ClockCheckSchedule(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  bool scheduled_on = false;
  Qel::LgrDate base;
  uint32 interval = 0;
  uint32 max_deviation = 0;
};

// Text: schedule-on, the base in braces, then the four intervals and counts.
class CollectSchedule : public Setting {
public:
  explicit CollectSchedule(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  bool schedule_on = false;
  Qel::LgrDate base;
  uint32 collect_interval = 0;
  uint32 primary_collect_interval = 0;
  uint32 primary_max_retry_count = 0;
  uint32 secondary_collect_interval = 0;
};

// Text: interval, router offset and computer offset.
class LowLevelPollSchedule : public Setting {
public:
  explicit LowLevelPollSchedule(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  uint32 interval = 0;
  int32 router_offset = 0;
  int32 computer_offset = 0;
};

// The program running in the datalogger. Text: the response code, the name
// in quotes, the compile date in braces, the result text in quotes.
class LoggerProgramInfo : public Setting {
public:
  explicit LoggerProgramInfo(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  uint32 response_code = 0;
  std::string program_name;
  Qel::LgrDate when_compiled;
  std::string result_text;
};

// The telephony country. Text: the code, the name in braces, a line end.
class TapiCountryCode : public Setting {
public:
  explicit TapiCountryCode(uint32 identifier) : Setting(identifier) {}
  void format(std::ostream& out) const override;
  bool read(Qel::Messaging::Message& message) override;
  bool parse(const char* text) override;
  void write(Qel::Messaging::Message& message) const override;

  uint32 country_code = 1;
  std::string country_name = "United States of America";
};

}  // namespace Mirex::Device
