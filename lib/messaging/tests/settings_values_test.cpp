// Setting values: scalars, strings, time stamps, enumerations, name lists
// and the fixed records. Wire bytes are written by hand from the layouts.
#include "qel/messaging/settings/enumerations.h"
#include "qel/messaging/settings/record_settings.h"
#include "qel/messaging/settings/setting.h"
#include "settings_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace msgtest;
using Mirex::Setting;

namespace {

using Maker = std::function<std::unique_ptr<Setting>()>;

template <class T, class... A>
Maker maker(A... args) {
  return [=] { return std::unique_ptr<Setting>(new T(args...)); };
}

// 2024-01-15 08:00:00.25 as nanoseconds since 1990: 12432 days, 8 hours.
const char* const jan15_wire = "0ee82902211bb280";

// Reads the wire bytes (all of them) and formats the text; a message one
// byte shorter is refused. Returns the object read.
std::unique_ptr<Setting> check_read(const Maker& make, const std::string& wire, const char* text) {
  auto read = make();
  uint32 left = 99;
  EXPECT_TRUE(read_hex(*read, wire, &left));
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(text_of(*read), text);
  auto shortened = make();
  EXPECT_FALSE(read_hex(*shortened, wire.substr(0, wire.size() - 2)));
  return read;
}

TEST(SettingValues, WireAndTextForms) {
  using namespace Mirex;
  using Mirex::Device::CollectArea::SettingTableFileFormat;
  struct Row {
    const char* name;
    Maker make;
    const char* wire;         // read from these bytes
    const char* text;         // format gives this
    const char* written;      // parse(text) then write gives these (null: wire)
  } rows[] = {
      {"bool true", maker<SettingBool>(1u), "ff", "1", nullptr},
      {"bool any non-zero", maker<SettingBool>(1u), "01", "1", "ff"},
      {"bool false", maker<SettingBool>(1u), "00", "0", nullptr},
      {"byte", maker<SettingByte>(26u), "5c", "92", nullptr},
      {"uint2", maker<SettingUInt2>(11u), "0ffc", "4092", nullptr},
      {"uint4", maker<SettingUInt4>(9u), "ffffffff", "4294967295", nullptr},
      {"int4", maker<SettingInt4>(20u), "fffffffb", "-5", nullptr},
      {"int8", maker<SettingInt8>(64u), "8000000000000000", "-9223372036854775808", nullptr},
      {"narrow", maker<SettingStrAsc>(21u), "00000005 6120622020", "a b  ", nullptr},
      {"narrow empty", maker<SettingStrAsc>(21u), "00000000", "", nullptr},
      {"wide", maker<SettingStrUni>(68u), "00000002 00e9 0041", "\xc3\xa9" "A", nullptr},
      {"password shown", maker<SettingAscPassword>(105u), "00000002 7077", "pw", nullptr},
      {"time 0", maker<TimeSetting>(17u), "0000000000000000", "1990-01-01 00:00:00", nullptr},
      {"time", maker<TimeSetting>(17u), jan15_wire, "2024-01-15 08:00:00.25", nullptr},
      {"com port", maker<Device::ComPortIdSetting>(15u), "00000009 686f73743a36373835", "host:6785", nullptr},
      {"enumeration", maker<SettingTableFileFormat>(57u), "00000003", "TQA5", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    check_read(row.make, row.wire, row.text);
    auto parsed = row.make();
    ASSERT_TRUE(parsed->parse(row.text));
    EXPECT_EQ(body_of(*parsed), hex(row.written ? row.written : row.wire));
  }
}

// Each row: a value set from seed, then the input parsed; a refused input
// leaves the seed's text.
struct ParseRow {
  const char* input;
  bool accepted;
  const char* text;  // format after the parse
};

void check_parse(const Maker& make, const char* seed, std::initializer_list<ParseRow> rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("input \"") + row.input + "\"");
    auto setting = make();
    ASSERT_TRUE(setting->parse(seed));
    EXPECT_EQ(setting->parse(row.input), row.accepted);
    EXPECT_EQ(text_of(*setting), row.text);
  }
}

TEST(SettingValues, ScalarParsingIsStrict) {
  using namespace Mirex;
  check_parse(maker<SettingBool>(1u), "0",
              {{"TRUE", true, "1"}, {"True", true, "1"}, {"1", true, "1"}, {"FaLsE", true, "0"}, {"yes", false, "0"},
               {" true", false, "0"}, {"", false, "0"}});
  check_parse(maker<SettingByte>(26u), "44",
              {{"255", true, "255"}, {" 7 ", true, "7"}, {"300", false, "44"}, {"256", false, "44"},
               {"-1", false, "44"}, {"+5", false, "44"}, {"abc", false, "44"}, {"", false, "44"}, {"1 2", false, "44"}});
  check_parse(maker<SettingUInt2>(11u), "4094",
              {{"65535", true, "65535"}, {"0", true, "0"}, {"70000", false, "4094"}, {"4092x", false, "4094"}});
  check_parse(maker<SettingUInt4>(9u), "7",
              {{"4294967295", true, "4294967295"}, {"4294967296", false, "7"}, {"-1", false, "7"},
               {"abc", false, "7"}, {"99999999999999999999999", false, "7"}});
  check_parse(maker<SettingInt4>(20u), "1",
              {{"-2147483648", true, "-2147483648"}, {"+7", true, "7"}, {"2147483648", false, "1"},
               {"-2147483649", false, "1"}, {"-", false, "1"}});
  check_parse(maker<SettingInt8>(64u), "1",
              {{"-9223372036854775808", true, "-9223372036854775808"},
               {"9223372036854775807", true, "9223372036854775807"},
               {"9223372036854775808", false, "1"}, {"", false, "1"}, {"x", false, "1"}});
  check_parse(maker<TimeSetting>(17u), "1990-01-01 00:00:00",
              {{"20240115 08:00:00.250", true, "2024-01-15 08:00:00.25"}, {"no date", false, "1990-01-01 00:00:00"}});
  check_parse(maker<Device::ComPortIdSetting>(15u), "COM1",
              {{"COM3", true, "COM3"}, {"host:6785", true, "host:6785"}, {"host:65534", true, "host:65534"},
               {"host:0", false, "COM1"}, {"host:65535", false, "COM1"}, {"host:x", false, "COM1"},
               {"host:", false, "COM1"}});
  check_parse(maker<SettingStrAsc>(21u), "x", {{" {a} \"b\" ", true, " {a} \"b\" "}});
}

TEST(SettingValues, HiddenPasswordsShowStarsAndKeepTheClearText) {
  Mirex::SettingAscPassword password(116);
  password.hide_value();
  EXPECT_EQ(text_of(password), "*");
  ASSERT_TRUE(password.parse("abc"));
  EXPECT_EQ(text_of(password), "***");
  EXPECT_EQ(password.get_value(), "abc");
  EXPECT_EQ(body_of(password), hex("00000003 616263"));
  ASSERT_TRUE(read_hex(password, "00000002 7879"));
  EXPECT_EQ(text_of(password), "**");
}

TEST(SettingValues, Enumerations) {
  using namespace Mirex::Device;
  using namespace Mirex::Device::CollectArea;
  const auto resolution = maker<SettingDataFileTimestampResolution>(60u);
  check_parse(resolution, "1-10",
              {{"available", true, "available"}, {"NONE", true, "none"}, {"1-100", true, "1-100"},
               {"9", true, "1-100000000"}, {"8", false, "1-10"}, {"bogus", false, "1-10"}, {" 2", true, "1-100"}});
  check_parse(maker<SettingTableFileFormat>(81u), "1",
              {{"Custom-CSV", true, "custom-csv"}, {"tqa5", true, "TQA5"}, {"3", true, "TQA5"}, {"0", false, "ascii-without-header"},
               {"-3", false, "ascii-without-header"}});

  // read: a number without a keyword is dropped and the value kept.
  SettingDataFileTimestampResolution device_60(60);
  ASSERT_TRUE(read_hex(device_60, "00000009"));
  EXPECT_EQ(text_of(device_60), "1-100000000");
  EXPECT_FALSE(read_hex(device_60, "00000008"));
  EXPECT_EQ(device_60.get_value(), 9u);
  EXPECT_FALSE(read_hex(device_60, "000000"));

  // A value without a keyword formats as its number.
  EXPECT_EQ(text_of(FileSynchMode(111)), "0");
  EXPECT_EQ(SettingGenericRtsCtsUse().get_identifier(), 52u);
}

TEST(SettingValues, SplittingRules) {
  struct Row {
    const char* text;
    bool accepted;
    std::vector<std::string> words;
    const char* failure;
  } rows[] = {
      {"", true, {}, ""},
      {"a  b\tc", true, {"a", "b", "c"}, ""},
      {"{a b} c", true, {"a b", "c"}, ""},
      {"{a {b c}} d", true, {"a {b c}", "d"}, ""},
      {"\"a b\" c", true, {"a b", "c"}, ""},
      {"a # the rest {\nb", true, {"a", "b"}, ""},
      {"a --unexpected", false, {"old"}, "Unrecognised command line option"},
      {"{a b", false, {"old"}, "Unmatched braces in input"},
      {"a}", false, {"old"}, "Unmatched braces in input"},
      {"\"a b", false, {"old"}, "Unmatched quotation marks in input"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    Mirex::SettingStrAscList list(20);
    list.values = {"old"};
    EXPECT_EQ(list.parse(row.text), row.accepted);
    EXPECT_EQ(list.values, row.words);
    EXPECT_EQ(parse_failure(), row.failure);
  }
}

TEST(SettingValues, StringListWireForms) {
  Mirex::SettingStrAscList list(20);
  ASSERT_TRUE(read_hex(list, "00000002 00000001 61 00000003 622063"));
  EXPECT_EQ(list.values, (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(text_of(list), "{a}\n{b c}\n");
  EXPECT_EQ(body_of(list), hex("00000002 00000001 61 00000003 622063"));
  // A short list, and a count far beyond the bytes, keep the old list.
  EXPECT_FALSE(read_hex(list, "00000002 00000001 61"));
  EXPECT_FALSE(read_hex(list, "ffffffff 00000001 61"));
  EXPECT_EQ(list.values.size(), 2u);
  ASSERT_TRUE(list.parse(text_of(list).c_str()));
  EXPECT_EQ(list.values, (std::vector<std::string>{"a", "b c"}));
}

TEST(SettingValues, NameSets) {
  Mirex::Device::TablesToExclude tables;
  EXPECT_EQ(tables.get_identifier(), 19u);
  ASSERT_TRUE(read_hex(tables, "00000002 00000001 0061 00000002 00e9 0062"));
  EXPECT_EQ(text_of(tables), "2\n{a}\n{\xc3\xa9" "b}\n");
  EXPECT_EQ(body_of(tables), hex("00000002 00000001 0061 00000002 00e9 0062"));

  Mirex::SettingNameSet names(19);
  ASSERT_TRUE(names.parse(text_of(tables).c_str()));
  EXPECT_EQ(names.names, tables.names);
  // A name with blanks keeps its first word unless doubly braced.
  ASSERT_TRUE(names.parse("2 {x y} {{p q}} extra"));
  EXPECT_EQ(names.names, (std::vector<std::u16string>{u"x", u"p q"}));

  struct Row {
    const char* text;
    std::vector<std::u16string> left;
    const char* failure;
  } refusals[] = {
      {"3 {a} {b}", {u"a", u"b"}, "Expected a name"},
      {"", {}, "Expected the count"},
      {"two {a}", {}, "Invalid count"},
      {"1 {}", {}, ""},
  };
  for (const auto& row : refusals) {
    SCOPED_TRACE(row.text);
    EXPECT_FALSE(names.parse(row.text));
    EXPECT_EQ(names.names, row.left);
    EXPECT_EQ(parse_failure(), row.failure);
  }
  // read: the names before a short one stay; a huge count is not trusted.
  EXPECT_FALSE(read_hex(names, "ffffffff 00000001 0061 00000005 00"));
  EXPECT_EQ(names.names, std::vector<std::u16string>{u"a"});

  Mirex::SettingAsciiNameSet ascii(1);
  ASSERT_TRUE(read_hex(ascii, "00000001 00000002 6162"));
  EXPECT_EQ(text_of(ascii), "1\n{ab}\n");
  EXPECT_FALSE(ascii.parse("2 {a}"));
  EXPECT_EQ(ascii.names, std::vector<std::string>{"a"});
}

TEST(RecordSettings, WireAndTextForms) {
  using namespace Mirex::Device;
  struct Row {
    const char* name;
    Maker make;
    std::string wire;
    const char* text;
  } rows[] = {
      {"clock check", maker<ClockCheckSchedule>(1u), std::string("ff") + jan15_wire + "05265c00 00001388",
       "1 {20240115 08:00:00.250} 86400000 5000"},
      {"collect", maker<CollectSchedule>(5u),
       std::string("00") + jan15_wire + "0000003c 0000000a 00000003 00000e10",
       "0 {20240115 08:00:00.250} 60 10 3 3600"},
      {"low-level poll", maker<LowLevelPollSchedule>(14u), "0000003c fffffffb 00000007", "60 -5 7"},
      {"program", maker<LoggerProgramInfo>(13u), "00000000 00000000 0000000000000000 00000002 6f6b",
       "0 \"\" {19900101 00:00:00} \"ok\""},
      {"program named", maker<LoggerProgramInfo>(13u),
       std::string("00000001 00000005 612062 2e71 ") + "0ee82902211bb280" + "00000000",
       "1 \"a b.q\" {20240115 08:00:00} \"\""},
      {"country", maker<TapiCountryCode>(64u), "0000002c 00000006 4e6f72776179", "44 {Norway}\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    check_read(row.make, row.wire, row.text);
    auto parsed = row.make();
    ASSERT_TRUE(parsed->parse(row.text)) << parse_failure();
    EXPECT_EQ(text_of(*parsed), row.text);
  }
  // The program's date loses its fraction in text; the wire form is exact.
  LoggerProgramInfo program(13);
  ASSERT_TRUE(program.parse("1 \"a b.q\" {20240115 08:00:00} \"\""));
  EXPECT_EQ(body_of(program), hex(std::string("00000001 00000005 612062 2e71 ") + "0ee8290212350000" + "00000000"));
  EXPECT_EQ(text_of(TapiCountryCode(64)), "1 {United States of America}\n");
}

TEST(RecordSettings, ParseFailuresKeepTheFieldsBefore) {
  using namespace Mirex::Device;
  const std::string base = "{20240115 08:00:00.250}";
  struct Row {
    Maker make;
    std::string text;
    const char* failure;
    const char* left;  // format after the failure, from a new object
  } rows[] = {
      {maker<ClockCheckSchedule>(1u), "", "Expected the scheduled-on component", "0 {19900101 00:00:00.000} 0 0"},
      {maker<ClockCheckSchedule>(1u), "yes " + base + " 1 2", "Syntax error interpreting scheduled-on",
       "0 {19900101 00:00:00.000} 0 0"},
      {maker<ClockCheckSchedule>(1u), "1", "Expected the schedule base time component", "1 {19900101 00:00:00.000} 0 0"},
      {maker<ClockCheckSchedule>(1u), "1 {someday} 5 6", "Unknown date format", "1 {19900101 00:00:00.000} 0 0"},
      {maker<ClockCheckSchedule>(1u), "1 " + base, "Expected the interval component",
       "1 {20240115 08:00:00.250} 0 0"},
      {maker<ClockCheckSchedule>(1u), "1 " + base + " 9", "Expected the maximum deviation component",
       "1 {20240115 08:00:00.250} 9 0"},
      {maker<ClockCheckSchedule>(1u), "1 " + base + " -1 5", "Invalid interval component",
       "1 {20240115 08:00:00.250} 0 0"},
      {maker<CollectSchedule>(5u), "true", "Expecting the collect-interval component",
       "1 {19900101 00:00:00.000} 0 0 0 0"},
      {maker<CollectSchedule>(5u), "on", "Syntax error for schedule_on", "0 {19900101 00:00:00.000} 0 0 0 0"},
      {maker<CollectSchedule>(5u), "1 " + base + " 60 10 3", "Expecting the secondary-collect-interval component",
       "1 {20240115 08:00:00.250} 60 10 3 0"},
      {maker<LowLevelPollSchedule>(14u), "60 -5", "Expected the computer-offset component", "60 -5 0"},
      {maker<LowLevelPollSchedule>(14u), "60 4294967291 1", "Invalid router-offset component", "60 0 0"},
      {maker<LoggerProgramInfo>(13u), "7 \"p\"", "Expected the when_compiled component",
       "7 \"p\" {19900101 00:00:00} \"\""},
      {maker<LoggerProgramInfo>(13u), "x", "Invalid resp-code component", "0 \"\" {19900101 00:00:00} \"\""},
      {maker<TapiCountryCode>(64u), "44", "", "44 {United States of America}\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto setting = row.make();
    EXPECT_FALSE(setting->parse(row.text.c_str()));
    EXPECT_EQ(parse_failure(), row.failure);
    EXPECT_EQ(text_of(*setting), row.left);
  }
}

}  // namespace
