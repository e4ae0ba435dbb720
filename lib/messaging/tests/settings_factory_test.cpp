// The setting factories, the server-only settings (log control and the IP
// manager's key) and the replay of the settings fuzz corpus.
#include "qel/messaging/settings/enumerations.h"
#include "qel/messaging/settings/list_settings.h"
#include "qel/messaging/settings/record_settings.h"
#include "qel/messaging/settings/setting_factory.h"
#include "qel/platform/registry.h"
#include "settings_fuzz.h"
#include "settings_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <typeindex>
#include <vector>

using namespace msgtest;
using namespace Mirex;
using namespace Mirex::Device;
using namespace Mirex::Device::CollectArea;
using Mirex::Orvane::LogControl;
using Mirex::Orvane::SettingIpManagerKey;

namespace {

using Expected = std::map<uint32, std::type_index>;

void expect(Expected& table, std::type_index type, std::initializer_list<std::pair<uint32, uint32>> spans) {
  for (auto [first, last] : spans)
    for (uint32 id = first; id <= last; ++id) table.emplace(id, type);
}

// The server's identifier table.
Expected server_table() {
  Expected t;
  expect(t, typeid(SettingBool), {{1, 1}, {7, 8}, {12, 12}, {16, 16}, {19, 19}, {28, 28}, {31, 36}, {44, 45},
                                  {48, 48}, {54, 54}, {65, 65}});
  expect(t, typeid(LogControl), {{2, 5}, {15, 15}});
  expect(t, typeid(SettingUInt2), {{6, 6}, {11, 11}, {13, 13}});
  expect(t, typeid(SettingUInt4), {{9, 10}, {18, 18}, {22, 23}, {38, 39}, {42, 42}, {49, 50}, {55, 56},
                                   {58, 62}, {69, 69}});
  expect(t, typeid(SettingIpManagerKey), {{14, 14}});
  expect(t, typeid(TimeSetting), {{17, 17}, {41, 41}});
  expect(t, typeid(SettingStrAscList), {{20, 20}});
  expect(t, typeid(SettingStrAsc), {{21, 21}, {24, 25}, {27, 27}, {52, 52}, {66, 67}});
  expect(t, typeid(SettingByte), {{26, 26}});
  expect(t, typeid(ClockCheckSchedule), {{29, 29}});
  expect(t, typeid(CollectSchedule), {{30, 30}});
  expect(t, typeid(SettingTableDefsPolicy), {{37, 37}});
  expect(t, typeid(FileSynchMode), {{40, 40}});
  expect(t, typeid(FileSynchControlEx), {{43, 43}});
  expect(t, typeid(SettingFsOutputFormat), {{46, 46}});
  expect(t, typeid(SettingFsCollectMode), {{47, 47}});
  expect(t, typeid(SettingDataFileOutputOption), {{51, 51}});
  expect(t, typeid(SettingTableCollectMode), {{53, 53}});
  expect(t, typeid(SettingTableFileFormat), {{57, 57}});
  expect(t, typeid(SettingTableFileStationNameSelector), {{63, 63}});
  expect(t, typeid(SettingInt8), {{64, 64}});
  expect(t, typeid(SettingStrUni), {{68, 68}});
  return t;
}

// The device's identifier table; identifiers not named are switches.
Expected device_table() {
  Expected t;
  expect(t, typeid(ClockCheckSchedule), {{1, 1}});
  expect(t, typeid(SettingUInt4), {{2, 4}, {11, 11}, {21, 21}, {34, 35}, {37, 37}, {45, 45}, {53, 54}, {69, 70},
                                   {76, 76}, {83, 83}, {85, 85}, {91, 91}, {94, 94}, {97, 100}, {103, 103},
                                   {113, 113}, {121, 121}, {132, 132}});
  expect(t, typeid(CollectSchedule), {{5, 5}});
  expect(t, typeid(SettingStrAsc), {{6, 6}, {43, 43}, {48, 49}, {59, 59}, {65, 66}, {77, 77}, {87, 87}, {89, 89},
                                    {104, 104}, {108, 108}, {127, 128}, {133, 133}});
  expect(t, typeid(SettingByte), {{12, 12}, {73, 73}, {75, 75}});
  expect(t, typeid(LoggerProgramInfo), {{13, 13}});
  expect(t, typeid(LowLevelPollSchedule), {{14, 14}});
  expect(t, typeid(ComPortIdSetting), {{15, 15}});
  expect(t, typeid(SettingUInt2), {{16, 16}, {44, 44}, {55, 55}, {71, 71}, {74, 74}, {79, 79}, {82, 82},
                                   {109, 109}, {119, 119}, {131, 131}});
  expect(t, typeid(TablesToExclude), {{19, 19}});
  expect(t, typeid(SettingInt4), {{20, 20}});
  expect(t, typeid(DialStringList), {{24, 24}});
  expect(t, typeid(SettingStrUni), {{25, 25}, {47, 47}, {86, 86}, {90, 90}});
  expect(t, typeid(SettingInlocIds), {{38, 38}});
  expect(t, typeid(SettingGenericRtsCtsUse), {{52, 52}});
  expect(t, typeid(SettingDataFileOutputOption), {{58, 58}});
  expect(t, typeid(SettingDataFileTimestampResolution), {{60, 60}});
  expect(t, typeid(SettingDataFileOutputFormat), {{61, 61}});
  expect(t, typeid(SettingDataFileTqaHeaderFormat), {{62, 62}});
  expect(t, typeid(TapiCountryCode), {{64, 64}});
  expect(t, typeid(SettingTableDefsPolicy), {{78, 78}});
  expect(t, typeid(SettingTableFileFormat), {{81, 81}});
  expect(t, typeid(AllowedTrellanNeighbours), {{93, 93}});
  expect(t, typeid(SettingFileSynchControl), {{96, 96}});
  expect(t, typeid(SettingAscPassword), {{105, 107}, {116, 116}, {130, 130}});
  expect(t, typeid(TrellanAddressesList), {{110, 110}});
  expect(t, typeid(FileSynchMode), {{111, 111}});
  expect(t, typeid(TimeSetting), {{112, 112}});
  expect(t, typeid(FileSynchControlEx), {{114, 114}});
  expect(t, typeid(TrellanTcpOutAddresses), {{115, 115}});
  expect(t, typeid(SettingStrAscList), {{123, 123}});
  expect(t, typeid(PooledTerminalServersSetting), {{124, 124}});
  expect(t, typeid(SettingTableFileStationNameSelector), {{126, 126}});
  for (uint32 id = 1; id <= 133; ++id) {
    const bool none = id == 7 || id == 8 || id == 9 || id == 17 || id == 23 || id == 26 || (id >= 29 && id <= 33);
    if (!none) t.emplace(id, typeid(SettingBool));
  }
  return t;
}

// A value other than the default, as text, for each class.
std::string sample_text(const Setting& setting) {
  if (auto* e = dynamic_cast<const SettingEnumeration*>(&setting)) return e->get_keywords().rbegin()->second;
  static const std::map<std::type_index, const char*> samples = {
      {typeid(SettingBool), "true"},
      {typeid(SettingByte), "92"},
      {typeid(SettingUInt2), "4092"},
      {typeid(SettingUInt4), "86400000"},
      {typeid(SettingInt4), "-5"},
      {typeid(SettingInt8), "-9000000000"},
      {typeid(SettingStrAsc), "a b"},
      {typeid(SettingStrUni), "\xc3\xa9 x"},
      {typeid(SettingAscPassword), "secret"},
      {typeid(TimeSetting), "2024-01-15 08:00:00.25"},
      {typeid(ComPortIdSetting), "host:6785"},
      {typeid(SettingStrAscList), "{a b} c"},
      {typeid(TablesToExclude), "2 {t1} {t2}"},
      {typeid(ClockCheckSchedule), "1 {20240115 08:00:00.250} 86400000 5000"},
      {typeid(CollectSchedule), "1 {20240115 08:00:00.250} 60 10 3 3600"},
      {typeid(LowLevelPollSchedule), "60 -5 7"},
      {typeid(LoggerProgramInfo), "1 \"a b\" {20240115 08:00:00} \"ok\""},
      {typeid(TapiCountryCode), "44 {Norway}"},
      {typeid(DialStringList), "1 {500 {ATDT 123}}"},
      {typeid(SettingInlocIds), "1 {7 {\xc3\xa9 x}}"},
      {typeid(FileSynchControlEx), "{{*.dat} {/d} --force=true --max-files=10}"},
      {typeid(SettingFileSynchControl), "{a b 1}"},
      {typeid(PooledTerminalServersSetting), "{h:1 true}"},
      {typeid(TrellanTcpOutAddresses), "{1 {10.0.0.1}} {4094 {x}}"},
      {typeid(TrellanAddressesList), "{1 3} 7"},
      {typeid(AllowedTrellanNeighbours), "{1 3} 7"},
      {typeid(LogControl), "0 3 1000"},
      {typeid(SettingIpManagerKey), "00112233445566778899aabbccddeeff"},
  };
  return samples.at(typeid(setting));
}

// The clear text of the secret settings, whose text form shows stars.
const std::string* clear_text(const Setting& setting) {
  if (auto* p = dynamic_cast<const SettingAscPassword*>(&setting)) return &p->get_value();
  if (auto* k = dynamic_cast<const SettingIpManagerKey*>(&setting)) return &k->get_value();
  return nullptr;
}

void check_factory(const SettingFactory& factory, const Expected& table, uint32 last) {
  for (uint32 id = 0; id <= last; ++id) {
    SCOPED_TRACE("identifier " + std::to_string(id));
    std::unique_ptr<Setting> made = factory.make_setting(id);
    const auto expected = table.find(id);
    if (expected == table.end()) {
      EXPECT_EQ(made, nullptr);
      continue;
    }
    ASSERT_NE(made, nullptr);
    const auto& object = *made;
    EXPECT_EQ(std::type_index(typeid(object)), expected->second);
    EXPECT_EQ(made->get_identifier(), id);

    // make, sample value, write, read, format, parse: the same value.
    ASSERT_TRUE(made->parse(sample_text(*made).c_str())) << parse_failure();
    const Bytes wire = body_of(*made);
    std::unique_ptr<Setting> read = factory.make_setting(id);
    Qel::Messaging::Message message = message_of(wire);
    ASSERT_TRUE(read->read(message));
    EXPECT_EQ(message.bytes_left(), 0u);
    std::string text = text_of(*read);
    if (const std::string* clear = clear_text(*read)) {
      EXPECT_EQ(text, std::string(clear->size(), '*'));
      text = *clear;
    }
    std::unique_ptr<Setting> parsed = factory.make_setting(id);
    ASSERT_TRUE(parsed->parse(text.c_str())) << text << ": " << parse_failure();
    EXPECT_EQ(body_of(*parsed), wire) << text;
    EXPECT_EQ(text_of(*parsed), text_of(*read));
  }
}

TEST(SettingFactories, MakeTheTablesClassesAndRoundTripEveryIdentifier) {
  check_factory(Orvane::OrvaneSettingFactory(), server_table(), 70);
  check_factory(DeviceSettingFactory(), device_table(), 134);
}

TEST(SettingFactories, DeviceSecretsAreHidden) {
  for (uint32 id : {105u, 106u, 107u, 116u, 130u}) {
    std::unique_ptr<Setting> secret = DeviceSettingFactory().make_setting(id);
    EXPECT_EQ(text_of(*secret), "*") << id;
    ASSERT_TRUE(secret->parse("abc"));
    EXPECT_EQ(text_of(*secret), "***") << id;
  }
}

TEST(ServerSettings, LogControl) {
  LogControl log(2);
  EXPECT_EQ(text_of(log), "1 5 1200000");
  EXPECT_EQ(body_of(log), hex("ff 00000005 00124f80"));
  ASSERT_TRUE(read_hex(log, "00 00000003 000003e8"));
  EXPECT_EQ(text_of(log), "0 3 1000");
  EXPECT_FALSE(read_hex(log, "ff 00000007"));
  EXPECT_EQ(text_of(log), "1 7 1000");
  struct Row {
    const char* text;
    const char* failure;
    const char* left;
  } rows[] = {
      {"", "expected to_disc", "1 5 1200000"},
      {"on 1 2", "syntax error interpreting to_disc", "1 5 1200000"},
      {"0", "expected bale_count", "0 5 1200000"},
      {"0 7", "expected bale_size", "0 7 1200000"},
      {"0 -7 1", "invalid bale_count", "0 5 1200000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    LogControl fresh(3);
    EXPECT_FALSE(fresh.parse(row.text));
    EXPECT_EQ(parse_failure(), row.failure);
    EXPECT_EQ(text_of(fresh), row.left);
  }
}

class IpManagerKeyTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("qel-ipkey-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    qel::platform::Registry::set_store_files((dir / "machine").string(), (dir / "user").string());
  }
  void TearDown() override {
    qel::platform::Registry::set_store_files("", "");
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(IpManagerKeyTest, ParsesExactlyThirtyTwoDigits) {
  const std::string digits = "0123456789abcdef0123456789abcdef";
  SettingIpManagerKey key;
  EXPECT_EQ(key.get_identifier(), 14u);
  struct Row {
    std::string text;
    bool accepted;
  } rows[] = {
      {"  " + digits, true},
      {digits + " and more", true},
      {digits.substr(1), false},
      {digits + "g", false},
      {digits + "0", false},
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    SettingIpManagerKey fresh;
    EXPECT_EQ(fresh.parse(row.text.c_str()), row.accepted);
    EXPECT_EQ(fresh.get_value(), row.accepted ? digits : std::string(SettingIpManagerKey::default_key));
  }
  // The key is a secret: stars in its text form, the clear text on the wire.
  ASSERT_TRUE(key.parse(digits.c_str()));
  EXPECT_EQ(text_of(key), std::string(32, '*'));
  EXPECT_EQ(body_of(key), hex("00000020 3031323334353637383961626364656630313233343536373839616263646566"));
  EXPECT_FALSE(read_hex(key, "0000001f 30313233343536373839616263646566303132333435363738396162636465"));
  EXPECT_EQ(key.get_value().size(), 31u);
}

TEST_F(IpManagerKeyTest, NewKeysTakeTheConfiguredKey) {
  using qel::platform::Registry;
  using qel::platform::RegistryRoot;
  EXPECT_EQ(SettingIpManagerKey().get_value(), "7D1E4B90A3C85F2E6B07D4C91A8E3F52");
  const std::string machine = "00000000000000000000000000000001";
  const std::string user = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA2";
  ASSERT_TRUE(Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell", "IpManagerKey", machine));
  EXPECT_EQ(SettingIpManagerKey().get_value(), machine);
  ASSERT_TRUE(Registry::write_string(RegistryRoot::CurrentUser, "SOFTWARE\\Tarvell", "IpManagerKey", user));
  EXPECT_EQ(SettingIpManagerKey().get_value(), user);
  // A value that is no key is passed over.
  ASSERT_TRUE(Registry::write_string(RegistryRoot::CurrentUser, "SOFTWARE\\Tarvell", "IpManagerKey", "short"));
  EXPECT_EQ(SettingIpManagerKey().get_value(), machine);
}

// Replays every file of a folder through an entry point; a broken property
// aborts the test program.
int replay(const std::filesystem::path& folder, int (*one_input)(const uint8_t*, size_t)) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    one_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  return files;
}

TEST(SettingsFuzzCorpus, ReplaysWithoutBreakingAProperty) {
  EXPECT_GT(replay("fuzz_corpus/settings_read", Mirex::Fuzz::setting_read_one_input), 0);
  EXPECT_GT(replay("fuzz_corpus/settings_parse", Mirex::Fuzz::setting_parse_one_input), 0);
}

}  // namespace
