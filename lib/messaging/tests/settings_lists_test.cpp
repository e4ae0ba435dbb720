// Device settings with list values. Wire bytes are written by hand from
// the layouts.
#include "qel/messaging/settings/list_settings.h"
#include "settings_support.h"

#include <gtest/gtest.h>

using namespace msgtest;
using namespace Mirex::Device;

namespace {

using Refusals = std::initializer_list<std::pair<const char*, const char*>>;

// Parses each text into the setting and expects a refusal with the given
// internal text; with keeps set, the format is left unchanged too.
void expect_refusals(Mirex::Setting& setting, Refusals rows, bool keeps = true) {
  for (const auto& [text, failure] : rows) {
    SCOPED_TRACE(text);
    const std::string before = text_of(setting);
    EXPECT_FALSE(setting.parse(text));
    EXPECT_EQ(parse_failure(), failure);
    if (keeps) {
      EXPECT_EQ(text_of(setting), before);
    }
  }
}

TEST(ListSettings, DialStrings) {
  const char* wire = "00000002 00000000 00000004 41544454 000001f4 00000008 41544454 20313233";
  const char* text = "2\n{0 {ATDT}}\n{500 {ATDT 123}}\n";
  DialStringList list(24);
  ASSERT_TRUE(read_hex(list, wire));
  EXPECT_EQ(text_of(list), text);
  EXPECT_EQ(body_of(list), hex(wire));

  // parse appends: into an empty list the same records, into this one twice.
  DialStringList parsed(24);
  ASSERT_TRUE(parsed.parse(text));
  EXPECT_EQ(parsed.records, list.records);
  ASSERT_TRUE(list.parse(text));
  EXPECT_EQ(list.records.size(), 4u);

  DialStringList refused(24);
  struct Row {
    const char* text;
    const char* failure;
    size_t records;
  } rows[] = {
      {"", "Expected the number of records to follow", 0},
      {"2 {1 {x}}", "Insufficient records specified", 1},
      {"1 {}", "Expected the delay component", 1},
      {"1 {5}", "Expected the contents component", 1},
      {"1 {-5 {x}}", "Invalid delay component", 1},
      {"many {1 {x}}", "Invalid number of records", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_FALSE(refused.parse(row.text));
    EXPECT_EQ(parse_failure(), row.failure);
    EXPECT_EQ(refused.records.size(), row.records);
  }
  // read appends too, and stops at a short record; a huge count is bounded.
  EXPECT_FALSE(read_hex(refused, "ffffffff 00000007 00000001 41 00000001"));
  EXPECT_EQ(refused.records.size(), 2u);
  EXPECT_EQ(refused.records.back().dial_string, "A");
}

TEST(ListSettings, FileSynchRules) {
  const char* wire =
      "00000002"
      " 00000005 2a2e646174 00000002 2f64 ff ffffffff 00"
      " 00000001 61 00000001 62 00 0000000a ff";
  const char* text = "{{*.dat} {/d} --force=true}\n{{a} {b} --max-files=10 --record-if-skipped=true}\n";
  FileSynchControlEx rules(114);
  ASSERT_TRUE(read_hex(rules, wire));
  EXPECT_EQ(text_of(rules), text);
  FileSynchControlEx parsed(43);
  ASSERT_TRUE(parsed.parse(text));
  EXPECT_EQ(body_of(parsed), hex(wire));
  ASSERT_TRUE(parsed.parse("{{x y} z}"));
  EXPECT_EQ(text_of(parsed), "{{x y} {z}}\n");

  // The list is emptied before the records are parsed.
  expect_refusals(parsed,
                  {{"{a b --max-files=0}", "invalid max-files"},
                   {"{a b --max-files=x}", "invalid max-files"},
                   {"{a b --force=maybe}", "invalid force value"},
                   {"{a b --record-if-skipped=x}", "invalid record-if-skipped"},
                   {"{a b --other=1}", "Unrecognised command line option"},
                   {"{a}", "expected the destination dir"},
                   {"{}", "expected the source pattern"}},
                  false);
  EXPECT_TRUE(parsed.records.empty());
  // A short second record: the first stays.
  EXPECT_FALSE(read_hex(rules, "00000002 00000001 61 00000001 62 00 0000000a ff 00000001"));
  EXPECT_EQ(rules.records.size(), 1u);

  SettingFileSynchControl plain;
  EXPECT_EQ(plain.get_identifier(), 96u);
  ASSERT_TRUE(read_hex(plain, "00000001 00000001 61 00000001 62 01"));
  EXPECT_EQ(text_of(plain), "{{a} {b} 1}\n");
  ASSERT_TRUE(plain.parse("{{a} {b} 1}\n{c d false}"));
  EXPECT_EQ(body_of(plain), hex("00000002 00000001 61 00000001 62 ff 00000001 63 00000001 64 00"));
  expect_refusals(plain,
                  {{"{a b maybe}", "Invalid force value"},
                   {"{a b}", "expected the force parameter"},
                   {"{a}", "expected the destination dir"},
                   {"{}", "expected the file source pattern"}},
                  false);
}

TEST(ListSettings, InputLocationLabels) {
  const char* wire = "00000001 0007 00000002 00e9 0078";
  SettingInlocIds labels(38);
  ASSERT_TRUE(read_hex(labels, wire));
  EXPECT_EQ(text_of(labels), "1\n{7 {\xc3\xa9x}}\n");
  SettingInlocIds parsed(38);
  ASSERT_TRUE(parsed.parse(text_of(labels).c_str()));
  EXPECT_EQ(body_of(parsed), hex(wire));
  expect_refusals(parsed,
                  {{"", "Expected the count of location records"},
                   {"2 {1 {a}}", "Expected a location record"},
                   {"1 {}", "Expected an input location identifier"},
                   {"1 {70000 {x}}", "Invalid input location identifier"},
                   {"1 {1}", "Expected a field name"}},
                  false);
  EXPECT_EQ(parsed.records.size(), 2u);  // the one record of "2 {1 {a}}" was appended
}

TEST(ListSettings, PooledTerminalServers) {
  const char* wire = "00000002 00000009 686f73743a36373835 ff 00000003 683a31 00";
  PooledTerminalServersSetting pool;
  EXPECT_EQ(pool.get_identifier(), 124u);
  ASSERT_TRUE(read_hex(pool, wire));
  EXPECT_EQ(text_of(pool), "\r\n{ host:6785 true }\r\n{ h:1 false }");
  PooledTerminalServersSetting parsed;
  ASSERT_TRUE(parsed.parse(text_of(pool).c_str()));
  EXPECT_EQ(body_of(parsed), hex(wire));
  ASSERT_TRUE(parsed.parse("{a:b:65535}"));
  EXPECT_EQ(text_of(parsed), "\r\n{ a:b:65535 false }");
  expect_refusals(pool, {{"{h:0}", ""}, {"{h:70000}", ""}, {"{host}", ""}, {"{h:1 maybe}", ""}, {"{h:-1}", ""}});
  // A short record keeps the old list.
  EXPECT_FALSE(read_hex(pool, "00000001 00000003 683a31"));
  EXPECT_EQ(pool.records.size(), 2u);
}

TEST(ListSettings, TrellanTcpOutAddresses) {
  TrellanTcpOutAddresses out;
  EXPECT_EQ(out.get_identifier(), 115u);
  ASSERT_TRUE(read_hex(out, "00000003 0ffe 00000001 78 0001 00000001 61 0001 00000008 31302e302e302e31"));
  EXPECT_EQ(text_of(out), "{1 {10.0.0.1}}\n{4094 {x}}\n");
  EXPECT_EQ(body_of(out), hex("00000002 0001 00000008 31302e302e302e31 0ffe 00000001 78"));
  TrellanTcpOutAddresses parsed;
  ASSERT_TRUE(parsed.parse("{3 {a}} {3 {b}}"));
  EXPECT_EQ(text_of(parsed), "{3 {b}}\n");
  // The whole number is checked: 65537 is no address 1. Address 0 is
  // taken.
  ASSERT_TRUE(parsed.parse("{0 {z}} {3 {b}}"));
  EXPECT_EQ(text_of(parsed), "{0 {z}}\n{3 {b}}\n");
  expect_refusals(out, {{"{65537 {x}}", "Invalid Trellan address"},
                        {"{4095 {x}}", "Invalid Trellan address"},
                        {"{5}", "Expected the IP address"},
                        {"{}", "expected the trellan address field"}});
  EXPECT_FALSE(read_hex(out, "00000002 0005 00000001 61 0006"));
  EXPECT_EQ(out.addresses.size(), 2u);
}

TEST(ListSettings, TrellanAddressRanges) {
  TrellanAddressesList list(110);
  ASSERT_TRUE(list.parse("5 {1 3} {4 10}"));
  EXPECT_EQ(text_of(list), "{1 10}");
  ASSERT_TRUE(list.parse("{1 3} 7 {9 12}"));
  EXPECT_EQ(text_of(list), "{1 3} 7 {9 12}");
  EXPECT_EQ(body_of(list), hex("00000003 0001 0003 0007 0007 0009 000c"));
  expect_refusals(list, {{"0", "invalid range begin"},
                         {"4095", "invalid range begin"},
                         {"x", "invalid range begin"},
                         {"{1 4095}", "invalid range end"},
                         {"{5 3}", "invalid range: end below begin"},
                         {"{1 2 3}", "invalid range format"},
                         {"{}", "missing begin range"}});

  // Wire ranges that touch become one, written back as one record.
  ASSERT_TRUE(read_hex(list, "00000002 0001 0005 0006 0009"));
  EXPECT_EQ(text_of(list), "{1 9}");
  EXPECT_EQ(body_of(list), hex("00000001 0001 0009"));
  // A reversed wire range would wrap; a short record stops the read.
  EXPECT_FALSE(read_hex(list, "00000001 0009 0001"));
  EXPECT_FALSE(read_hex(list, "00000002 0001 0002 0003"));
  EXPECT_EQ(text_of(list), "{1 2}");

  AllowedTrellanNeighbours neighbours;
  EXPECT_EQ(neighbours.get_identifier(), 93u);
  EXPECT_EQ(text_of(neighbours), "{1 4094}");
  EXPECT_EQ(body_of(neighbours), hex("00000001 0001 0ffe"));
}

}  // namespace
