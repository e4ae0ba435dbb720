#include "qel/messaging/settings/record_settings.h"

#include "qel/messaging/message.h"
#include "setting_text.h"

#include <ostream>

namespace Mirex::Device {

using Detail::bool_component;
using Detail::component;
using Detail::guarded_parse;
using Detail::number_component;
using Detail::write_flag;
using Qel::Messaging::Message;

namespace {

bool read_date(Message& message, Qel::LgrDate& date) {
  int64 nanoseconds = 0;
  if (!message.read_int8(nanoseconds)) return false;
  date = Qel::LgrDate(nanoseconds);
  return true;
}

Qel::LgrDate date_component(const Qel::CommandLine& words, uint32 index, const char* missing) {
  return Qel::LgrDate::from_str(component(words, index, missing).c_str());
}

const char* flag_text(bool value) { return value ? "1" : "0"; }

}  // namespace

void ClockCheckSchedule::format(std::ostream& out) const {
  out << flag_text(scheduled_on) << ' ';
  base.format(out, "{%Y%m%d %H:%M:%S.%3} ");
  out << interval << ' ' << max_deviation;
}

bool ClockCheckSchedule::read(Message& message) {
  return message.read_bool(scheduled_on) && read_date(message, base) && message.read_uint4(interval) &&
         message.read_uint4(max_deviation);
}

bool ClockCheckSchedule::parse(const char* text) {
  return guarded_parse([&] {
    Qel::CommandLine words;
    Detail::split(words, text);
    scheduled_on =
        bool_component(words, 0, "Expected the scheduled-on component", "Syntax error interpreting scheduled-on");
    base = date_component(words, 1, "Expected the schedule base time component");
    interval = number_component<uint32>(words, 2, "Expected the interval component", "Invalid interval component");
    max_deviation = number_component<uint32>(words, 3, "Expected the maximum deviation component",
                                             "Invalid maximum deviation component");
  });
}

void ClockCheckSchedule::write(Message& message) const {
  write_flag(message, scheduled_on);
  message.write_int8(base.get_nanoseconds());
  message.write_uint4(interval);
  message.write_uint4(max_deviation);
}

void CollectSchedule::format(std::ostream& out) const {
  out << flag_text(schedule_on) << ' ';
  base.format(out, "{%Y%m%d %H:%M:%S.%3} ");
  out << collect_interval << ' ' << primary_collect_interval << ' ' << primary_max_retry_count << ' '
      << secondary_collect_interval;
}

bool CollectSchedule::read(Message& message) {
  return message.read_bool(schedule_on) && read_date(message, base) && message.read_uint4(collect_interval) &&
         message.read_uint4(primary_collect_interval) && message.read_uint4(primary_max_retry_count) &&
         message.read_uint4(secondary_collect_interval);
}

bool CollectSchedule::parse(const char* text) {
  return guarded_parse([&] {
    Qel::CommandLine words;
    Detail::split(words, text);
    schedule_on = bool_component(words, 0, "Expecting the schedule-on component", "Syntax error for schedule_on");
    // The components are positional: a missing base shows as a missing interval.
    base = date_component(words, 1, "Expecting the collect-interval component");
    collect_interval = number_component<uint32>(words, 2, "Expecting the collect-interval component",
                                                 "Invalid collect-interval component");
    primary_collect_interval = number_component<uint32>(words, 3, "Expecting the primary-collect-interval component",
                                                         "Invalid primary-collect-interval component");
    primary_max_retry_count = number_component<uint32>(words, 4, "Expecting the primary-max-retry-count component",
                                                       "Invalid primary-max-retry-count component");
    secondary_collect_interval = number_component<uint32>(
        words, 5, "Expecting the secondary-collect-interval component", "Invalid secondary-collect-interval component");
  });
}

void CollectSchedule::write(Message& message) const {
  write_flag(message, schedule_on);
  message.write_int8(base.get_nanoseconds());
  message.write_uint4(collect_interval);
  message.write_uint4(primary_collect_interval);
  message.write_uint4(primary_max_retry_count);
  message.write_uint4(secondary_collect_interval);
}

void LowLevelPollSchedule::format(std::ostream& out) const {
  out << interval << ' ' << router_offset << ' ' << computer_offset;
}

bool LowLevelPollSchedule::read(Message& message) {
  return message.read_uint4(interval) && message.read_int4(router_offset) && message.read_int4(computer_offset);
}

bool LowLevelPollSchedule::parse(const char* text) {
  return guarded_parse([&] {
    Qel::CommandLine words;
    Detail::split(words, text);
    interval = number_component<uint32>(words, 0, "Expected the interval component", "Invalid interval component");
    router_offset =
        number_component<int32>(words, 1, "Expected the router-offset component", "Invalid router-offset component");
    computer_offset = number_component<int32>(words, 2, "Expected the computer-offset component",
                                              "Invalid computer-offset component");
  });
}

void LowLevelPollSchedule::write(Message& message) const {
  message.write_uint4(interval);
  message.write_int4(router_offset);
  message.write_int4(computer_offset);
}

void LoggerProgramInfo::format(std::ostream& out) const {
  out << response_code << " \"" << program_name << "\" ";
  when_compiled.format(out, "{%Y%m%d %H:%M:%S} ");
  out << '"' << result_text << '"';
}

bool LoggerProgramInfo::read(Message& message) {
  return message.read_uint4(response_code) && message.read_str(program_name) && read_date(message, when_compiled) &&
         message.read_str(result_text);
}

bool LoggerProgramInfo::parse(const char* text) {
  return guarded_parse([&] {
    Qel::CommandLine words;
    Detail::split(words, text);
    response_code =
        number_component<uint32>(words, 0, "Expected the resp-code component", "Invalid resp-code component");
    program_name = component(words, 1, "Expected the program-name component");
    when_compiled = date_component(words, 2, "Expected the when_compiled component");
    result_text = component(words, 3, "Expected the result-text component");
  });
}

void LoggerProgramInfo::write(Message& message) const {
  message.write_uint4(response_code);
  message.write_str(program_name);
  message.write_int8(when_compiled.get_nanoseconds());
  message.write_str(result_text);
}

void TapiCountryCode::format(std::ostream& out) const { out << country_code << " {" << country_name << '}' << std::endl; }

bool TapiCountryCode::read(Message& message) {
  return message.read_uint4(country_code) && message.read_str(country_name);
}

bool TapiCountryCode::parse(const char* text) {
  return guarded_parse([&] {
    Qel::CommandLine words;
    Detail::split(words, text);
    country_code = number_component<uint32>(words, 0, "", "");
    country_name = component(words, 1, "");
  });
}

void TapiCountryCode::write(Message& message) const {
  message.write_uint4(country_code);
  message.write_str(country_name);
}

}  // namespace Mirex::Device
