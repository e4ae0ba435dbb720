// The device clients (settings enumerator, device setting setter, Trellan
// neighbour finder) against the stand-in server over TCP, and hand-written
// hostile settings lists fed to the enumerator.
#include "qel/messaging/testing/recording_clients.h"
#include "qel/messaging/clients/device_clients.h"
#include "qel/messaging/clients/links_enumerator.h"
#include "server_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using Mirex::Device::SettingSetter;
using Mirex::Device::SettingsEnumerator;
using Mirex::Device::TrellanNeighbourFinder;
using Qel::SharedPtr;

namespace {

using Logon = msgtest::RecordingClient;

std::string text_of(const Mirex::Setting& s) {
  std::ostringstream out;
  s.format(out);
  return std::to_string(s.get_identifier()) + "=" + out.str();
}

// Records every event as a line.
class EnumClient : public Mirex::Device::SettingsEnumeratorClient {
public:
  void on_started(SettingsEnumerator*) override { log.push_back("started"); }
  void on_failure(SettingsEnumerator*, uint32 code) override { log.push_back("failure " + std::to_string(code)); }
  void on_setting_changed(SettingsEnumerator*, SharedPtr<Mirex::Setting>& s) override {
    log.push_back("changed " + text_of(*s));
  }
  void on_setting_overridden(SettingsEnumerator*, SharedPtr<Mirex::Setting>& s) override {
    log.push_back("overridden " + text_of(*s));
  }
  void on_override_stopped(SettingsEnumerator*) override { log.push_back("override stopped"); }
  bool has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  std::vector<std::string> log;
};

class SetClient : public Mirex::Device::SettingSetterClient {
public:
  void on_complete(SettingSetter*, uint32 outcome) override { outcomes.push_back(outcome); }
  std::vector<uint32> outcomes;
};

class FindClient : public Mirex::Device::TrellanNeighbourFinderClient {
public:
  void on_started(TrellanNeighbourFinder*) override { log.push_back("started"); }
  void on_failure(TrellanNeighbourFinder*, uint32 code) override { log.push_back("failure " + std::to_string(code)); }
  std::vector<std::string> log;
};

// Takes hand-written frames as if they came from its device session.
class FedEnumerator : public SettingsEnumerator {
public:
  void feed(const std::string& frame_hex) {
    const auto bytes = msgtest::hex(frame_hex);
    Qel::Messaging::Message message(bytes.data(), uint32(bytes.size()), true);
    message.set_read_position(Qel::Messaging::Message::header_size);
    on_message(nullptr, message);
  }
};

class DeviceClientsTest : public msgtest::ServerFixture {
protected:
  DeviceClientsTest() {
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
  }
  ~DeviceClientsTest() override { Qel::Event::set_dispatcher(nullptr); }

  void log_on_first() {
    ASSERT_NE(server.add_device(7, "Station", "Router_1"), 0u);
    log_on(first);
    first.start(new_router());
    ASSERT_TRUE(run_until([&] { return first.ready > 0; }));
  }

  // An enumerator on a device, started from the first client.
  void begin_enumerator(SettingsEnumerator& e, EnumClient& client, const char16_t* device = u"Station") {
    e.set_device_name(device);
    e.start(&client, &first);
  }
  // An enumerator on Station that has reported its first list.
  void start_enumerator(SettingsEnumerator& e, EnumClient& client) {
    begin_enumerator(e, client);
    ASSERT_TRUE(run_until([&] { return client.has("started"); }));
  }

  SharedPtr<Mirex::Setting> device_setting(uint32 id, const char* text) {
    SharedPtr<Mirex::Setting> s(Mirex::Device::DeviceSettingFactory().make_setting(id).release());
    EXPECT_TRUE(s->parse(text));
    return s;
  }

  Logon first;
};

TEST_F(DeviceClientsTest, EnumeratorReportsEverySettingThenStartedThenChanges) {
  log_on_first();
  EnumClient client;
  SettingsEnumerator e;
  start_enumerator(e, client);
  ASSERT_GE(client.log.size(), 2u);
  EXPECT_EQ(client.log.back(), "started");  // after every setting of the first list
  std::set<uint32> reported;
  for (std::size_t i = 0; i + 1 < client.log.size(); ++i) {
    ASSERT_EQ(client.log[i].rfind("changed ", 0), 0u) << client.log[i];
    reported.insert(uint32(std::stoul(client.log[i].substr(8))));
  }
  for (uint32 id : reported) EXPECT_FALSE(server.device_setting("Station", id).empty()) << id;
  EXPECT_EQ(e.get_enumerator_state(), 3u);

  // A later change posts only the changed setting, no second start.
  client.log.clear();
  ASSERT_TRUE(server.set_device_setting("Station", 55, msgtest::hex("0011")));
  ASSERT_TRUE(run_until([&] { return !client.log.empty(); }));
  EXPECT_EQ(client.log, std::vector<std::string>{"changed 55=17"});

  // Overrides are reported as overrides only; their end by itself.
  client.log.clear();
  ASSERT_TRUE(server.override_device_settings("Station", {{55, msgtest::hex("0022")}}));
  ASSERT_TRUE(server.stop_device_overrides("Station"));
  ASSERT_TRUE(run_until([&] { return client.log.size() == 2; }));
  EXPECT_EQ(client.log, (std::vector<std::string>{"overridden 55=34", "override stopped"}));

  // Status: any status but 1 marks the setting, 1 clears it.
  ASSERT_TRUE(server.set_device_setting_status("Station", 7, 2));
  ASSERT_TRUE(run_until([&] { return e.setting_has_status(7); }));
  ASSERT_TRUE(server.set_device_setting_status("Station", 7, 1));
  ASSERT_TRUE(run_until([&] { return !e.setting_has_status(7); }));
  EXPECT_THROW(SettingsEnumerator().setting_has_status(7), Mirex::ClientBase::exc_invalid_state);
}

TEST_F(DeviceClientsTest, EnumeratorUsesTheOlderStartBeforeVersion121) {
  // The stand-in answers 201 only before 1.2.1 and 304 only from 1.2.1 on:
  // either way round would be refused and end the enumeration.
  for (const char* version : {"1.2.0", "1.2.1"}) {
    SCOPED_TRACE(version);
    start_server(version);
    Logon logon;
    log_on(logon);
    logon.start(new_router());
    ASSERT_TRUE(run_until([&] { return logon.ready > 0; }));
    ASSERT_NE(server.add_device(7, "Station", "Router_1"), 0u);
    EnumClient client;
    SettingsEnumerator e;
    e.set_device_name(u"Station");
    e.start(&client, &logon);
    ASSERT_TRUE(run_until([&] { return client.has("started") || client.log.size() > 200; }));
    EXPECT_FALSE(client.has("failure 0"));
  }
}

TEST_F(DeviceClientsTest, MalformedListsAreDroppedWholeAndBadEntriesAlone) {
  log_on_first();
  EnumClient client;
  FedEnumerator e;
  start_enumerator(e, client);
  // Header of a frame: session 1, then the type.
  const std::string n305 = "00000001 00000131 00000009 ";
  const std::string n306 = "00000001 00000132 00000009 ";
  struct Case {
    const char* what;
    std::string frame;
    std::vector<std::string> expected;
  } cases[] = {
      {"good", n305 + "00000001 00000037 00000002 0011", {"changed 55=17"}},
      {"unknown identifier skipped by its length", n305 + "00000002 0000270F 00000003 AABBCC 00000037 00000002 0012",
       {"changed 55=18"}},
      {"oversized value dropped alone", n305 + "00000002 00000037 00000004 00130000 00000037 00000002 0014",
       {"changed 55=20"}},
      {"failed read dropped alone", n305 + "00000002 00000037 00000001 00 00000037 00000002 0015", {"changed 55=21"}},
      {"override", n306 + "00000001 00000037 00000002 0016", {"overridden 55=22"}},
      {"older list", "00000001 000000CA 00000001 00000037 00000002 0017", {"changed 55=23"}},
      {"short", n305.substr(0, 18), {}},
      {"no count", n305, {}},
      {"count beyond the bytes", n305 + "00000003 00000037 00000002 0011", {}},
      {"huge count", n305 + "FFFFFFFF 00000037 00000002 0011", {}},
      {"length past the end", n305 + "00000002 00000037 00000002 0011 00000037 00000009 0011", {}},
      {"override length past the end", n306 + "00000001 00000037 00000003 0011", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    client.log.clear();
    e.feed(c.frame);
    loop.run_until([] { return false; }, 50);
    EXPECT_EQ(client.log, c.expected);
  }
  // Status lists: a count beyond the bytes drops the list whole.
  e.feed("00000001 000003EF 00000009 00000002 00000007 00000002");
  e.feed("00000001 000003EF 00000009 00000001 00000008");
  EXPECT_FALSE(e.setting_has_status(7));
  EXPECT_FALSE(e.setting_has_status(8));
  e.feed("00000001 000003EF 00000009 00000002 00000007 00000002 00000008 00000001");
  EXPECT_TRUE(e.setting_has_status(7));
  EXPECT_FALSE(e.setting_has_status(8));
}

TEST_F(DeviceClientsTest, FirstListStartsEvenWhenItCannotBeRead) {
  log_on_first();
  EnumClient client;
  FedEnumerator e;
  begin_enumerator(e, client);
  // Before the server's own list: a first notification whose count runs
  // past its bytes reports nothing but still starts the enumeration.
  e.feed("00000001 00000131 00000009 00000003 00000037 00000002 0011");
  ASSERT_TRUE(run_until([&] { return !client.log.empty(); }));
  EXPECT_EQ(client.log.front(), "started");
  EXPECT_EQ(std::count(client.log.begin(), client.log.end(), "started"), 1);
}

TEST_F(DeviceClientsTest, SetterPatchesTheLengthAndMapsOutcomes) {
  log_on_first();
  // Device setting 86 (the station's router name) is a text: its length
  // field carries the bytes its value writes.
  struct Case {
    uint32 acknowledged, reported, stored;
  } cases[] = {{0, 1, 1}, {1, 7, 5}, {2, 8, 4}, {3, 9, 2}, {4, 10, 6}, {7, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acknowledged);
    server.fail_next(203, c.acknowledged);
    auto setting = device_setting(55, "4000");
    SetClient client;
    SettingSetter setter;
    setter.set_device_name(u"Station");
    setter.set_setting(setting);
    setter.start(&client, &first);
    EXPECT_EQ(setter.get_setter_state(), 2u);
    ASSERT_TRUE(run_until([&] { return !client.outcomes.empty(); }));
    EXPECT_EQ(client.outcomes, std::vector<uint32>{c.reported});
    EXPECT_EQ(setting->get_outcome(), c.stored);
    EXPECT_EQ(setter.get_setter_state(), 0u);
  }
  // Without a forced outcome the value is stored.
  auto setting = device_setting(55, "4000");
  SetClient client;
  SettingSetter setter;
  setter.set_device_name(u"Station");
  setter.set_setting(setting);
  setter.start(&client, &first);
  ASSERT_TRUE(run_until([&] { return !client.outcomes.empty(); }));
  EXPECT_EQ(client.outcomes, std::vector<uint32>{1});
  EXPECT_EQ(server.device_setting("Station", 55), msgtest::hex("0FA0"));

  SettingSetter empty;
  empty.set_device_name(u"Station");
  try {
    empty.start(&client, &first);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid setting handle");
  }
}

TEST_F(DeviceClientsTest, FinderStartsAndMapsStopReasons) {
  log_on_first();
  struct Case {
    uint32 reason, code;
  } cases[] = {{3, 5}, {4, 6}, {5, 7}, {1, 0}, {9, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    FindClient client;
    TrellanNeighbourFinder finder;
    finder.set_device_name(u"Station");
    finder.start(&client, &first);
    ASSERT_TRUE(run_until([&] { return !client.log.empty(); }));
    EXPECT_EQ(client.log, std::vector<std::string>{"started"});
    ASSERT_TRUE(server.stop_neighbour_search("Station", c.reason));
    ASSERT_TRUE(run_until([&] { return client.log.size() == 2; }));
    EXPECT_EQ(client.log.back(), "failure " + std::to_string(c.code));
    EXPECT_EQ(finder.get_finder_state(), 0u);
  }
  TrellanNeighbourFinder finder;
  finder.set_device_name(u"Station");
  try {
    finder.start(reinterpret_cast<Mirex::Device::TrellanNeighbourFinderClient*>(&first), &first);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "invalid client pointer");
  }
}

TEST_F(DeviceClientsTest, UnknownDeviceGivesEachClientItsCode) {
  log_on_first();
  EnumClient enum_client;
  SettingsEnumerator e;
  begin_enumerator(e, enum_client, u"Nowhere");
  SetClient set_client;
  SettingSetter setter;
  setter.set_device_name(u"Nowhere");
  setter.set_setting(device_setting(55, "1"));
  setter.start(&set_client, &first);
  FindClient find_client;
  TrellanNeighbourFinder finder;
  finder.set_device_name(u"Nowhere");
  finder.start(&find_client, &first);
  ASSERT_TRUE(run_until(
      [&] { return !enum_client.log.empty() && !set_client.outcomes.empty() && !find_client.log.empty(); }));
  EXPECT_EQ(enum_client.log, std::vector<std::string>{"failure 4"});
  EXPECT_EQ(set_client.outcomes, std::vector<uint32>{3});
  EXPECT_EQ(find_client.log, std::vector<std::string>{"failure 4"});
  std::ostringstream text;
  SettingsEnumerator::format_failure(text, 4);
  EXPECT_EQ(text.str(), "Specified device is not defined");
}

class LinksClient : public Mirex::TnRouter::LinksEnumeratorClient {
public:
  void on_started(Mirex::TnRouter::LinksEnumerator*) override { log.push_back("started"); }
  void on_failure(Mirex::TnRouter::LinksEnumerator*, uint32 code) override { codes.push_back(code); }
  void on_link_added(Mirex::TnRouter::LinksEnumerator*, uint16 a1, uint32, bool r1, uint16 a2, uint32, bool,
                     uint32) override {
    log.push_back("added " + std::to_string(a1) + (r1 ? "R" : "") + "-" + std::to_string(a2));
  }
  void on_link_deleted(Mirex::TnRouter::LinksEnumerator*, uint16 a1, uint32, uint16 a2, uint32) override {
    log.push_back("deleted " + std::to_string(a1) + "-" + std::to_string(a2));
  }
  std::vector<uint32> codes;
  std::vector<std::string> log;
};

class ResetClient : public Mirex::TnRouter::RouterResetterClient {
public:
  void on_complete(Mirex::TnRouter::RouterResetter*, uint32 outcome) override { outcomes.push_back(outcome); }
  std::vector<uint32> outcomes;
};

// The router's reset (512/513): its outcomes, and a hard reset announcing
// the router's links again, all deleted, then all added.
TEST_F(DeviceClientsTest, RouterResetOutcomesAndHardResetReannouncesLinks) {
  log_on_first();
  uint16 station = 0, router = 0;
  for (const auto& d : server.devices()) {
    if (d.name == "Router_1") router = uint16(d.id);
    if (d.name == "Station") station = uint16(d.id);
  }
  LinksClient links_client;
  Mirex::TnRouter::LinksEnumerator links;
  links.set_router_name(u"TrellanPort_1");
  links.start(&links_client, &first);
  ASSERT_TRUE(run_until([&] { return !links_client.log.empty() && links_client.log.back() == "started"; }));
  const std::vector<std::string> first_list(links_client.log.begin(), links_client.log.end() - 1);
  const std::string station_link = "added " + std::to_string(router) + "R-" + std::to_string(station);
  EXPECT_NE(std::find(first_list.begin(), first_list.end(), station_link), first_list.end());

  ASSERT_TRUE(server.set_trellan_reachable(station, false));
  struct Case {
    uint16 address;
    uint32 outcome;  // the resetter's: 1 done, 8 bad address, 6 node not reachable
  } cases[] = {{5000, 8}, {0, 8}, {station, 6}, {4095, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    links_client.log.clear();
    ResetClient client;
    Mirex::TnRouter::RouterResetter resetter;
    resetter.set_router_name(u"TrellanPort_1");
    resetter.set_address(c.address);
    resetter.start(&client, &first);
    ASSERT_TRUE(run_until([&] { return !client.outcomes.empty(); }));
    EXPECT_EQ(client.outcomes, std::vector<uint32>{c.outcome});
  }
  // The last (hard) reset re-announced every link: deletes, then adds.
  ASSERT_TRUE(run_until([&] { return links_client.log.size() == 2 * first_list.size(); }));
  for (std::size_t i = 0; i < first_list.size(); ++i) {
    EXPECT_EQ(links_client.log[i].rfind("deleted ", 0), 0u) << links_client.log[i];
    EXPECT_EQ(links_client.log[first_list.size() + i], first_list[i]);
  }
}

// The server refuses an unknown router by its acknowledgement alone, so the
// client reports the router as not found (links enumerator code 4), not a
// failed session (5).
TEST_F(DeviceClientsTest, UnknownRouterIsNotFoundRatherThanASessionFailure) {
  log_on_first();
  LinksClient client;
  Mirex::TnRouter::LinksEnumerator links;
  links.set_router_name(u"Nowhere");
  links.start(&client, &first);
  ASSERT_TRUE(run_until([&] { return !client.codes.empty(); }));
  loop.run_until([] { return false; }, 50);
  EXPECT_EQ(client.codes, std::vector<uint32>{4});
}

}  // namespace
