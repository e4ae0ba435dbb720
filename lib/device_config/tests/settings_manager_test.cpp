// The settings manager over a scripted session: the bytes it sends (written
// by hand from the message layouts), the replies it accepts and the
// notifications its clients get.
#include "qel/device_config/settings_manager.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace DevorraTest;
using Qel::Devorra::SettingsManager;

namespace {


Bytes entry(uint16_t id, uint16_t header, const Bytes& value) {
  Bytes b{uint8_t(id >> 8), uint8_t(id), uint8_t(header >> 8), uint8_t(header)};
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// 143 head: success, device type 77, version 1.3, more flag.
Bytes head143(bool more) { return {1, 0, 77, 1, 3, uint8_t(more ? 1 : 0)}; }

// A manager of the small description with its own session and client.
struct Fresh {
  explicit Fresh(uint16_t code = 0) {
    m.add_client(&rc);
    m.start(keep, code);
  }
  SettingsManager m{small_library(), false};
  RecordingClient rc;
  ScriptedSession* s = new ScriptedSession;
  Qel::Devorra::SessionHandle keep{s};
};

struct ManagerTest : ::testing::Test {
  void SetUp() override {
    manager.add_client(&client);
    manager.start(session, 0x0102);
  }
  // Loads settings 7, 2, 3, 4 and 1 in two pages.
  void load() {
    ASSERT_EQ(session_bytes(), (Bytes{0xF2, 15, 0, 0x01, 0x02}));
    raw->reply(143, cat({head143(true), entry(1, 2, {'a', 0}), entry(7, 2, {0, 5})}));
    ASSERT_EQ(session_bytes(), (Bytes{0xF2, 15, 0, 0x01, 0x02, 0x80, 0x07}));
    raw->reply(143, cat({head143(false), entry(2, 2, {'b', 0}), entry(3, 2, {'c', 0}), entry(4, 2, {'d', 0}),
                         entry(7, 2, {0, 6})}));
    ASSERT_EQ(client.log, "started;");
  }
  Bytes session_bytes() const { return raw->next_bytes(); }
  void set_text(uint16_t id, size_t length) {
    manager.get_setting(id)->input(std::string(length - 1, 'y'), false);
  }

  ScriptedSession* raw = new ScriptedSession;
  Qel::Devorra::SessionHandle session{raw};
  SettingsManager manager{small_library(), false};
  RecordingClient client;
};

TEST_F(ManagerTest, LoadPagesSortsAndSkipsDuplicates) {
  load();
  ASSERT_EQ(manager.settings.size(), 5u);
  std::vector<uint16_t> order;
  for (auto& s : manager.settings) order.push_back(s->get_desc()->id);
  EXPECT_EQ(order, (std::vector<uint16_t>{7, 4, 3, 2, 1}));
  std::ostringstream seven;
  manager.get_setting(7)->format(seven, false);
  EXPECT_EQ(seven.str(), "5");  // the duplicate in the second page is passed over
  EXPECT_EQ(manager.minor_version, 3);
  EXPECT_FALSE(manager.has_changes());
  RecordingClient late;
  manager.add_client(&late);
  EXPECT_EQ(late.log, "started;");
}

TEST_F(ManagerTest, FragmentedValueUsesTwelveLengthBits) {
  // Setting 1 arrives in three parts: 2 bytes, then 5 bytes under a header
  // whose bits 12 to 14 are set (not part of the length), then the last 3.
  raw->reply(143, cat({head143(false), entry(1, 0x8002, {'a', 'b'})}));
  ASSERT_EQ(session_bytes(), (Bytes{0xF2, 17, 0, 0x01, 0x02, 0, 1, 0, 0, 0, 2}));
  raw->reply(145, cat({{1, 0xF0, 0x05}, Bytes(5, 'c')}));
  ASSERT_EQ(session_bytes(), (Bytes{0xF2, 17, 0, 0x01, 0x02, 0, 1, 0, 0, 0, 7}));
  raw->reply(145, {1, 0x00, 0x03, 'd', 'e', 0});
  ASSERT_EQ(client.log, "started;");
  std::ostringstream text;
  manager.get_setting(1)->format(text, false);
  EXPECT_EQ(text.str(), "abcccccde\n");
}

TEST_F(ManagerTest, LoadFailures) {
  struct Case {
    uint8_t type;
    Bytes body;
    std::string log;
  };
  const Case cases[] = {
      {143, {2}, "start_failure 4;"},
      {143, {9}, "start_failure 3;"},
      {143, {1, 0, 78, 1, 0, 0}, "start_failure 1;"},
      {143, {1, 0, 77, 4, 0, 0}, "start_failure 2;"},
      {143, {1, 0, 77, 1, 0, 0, 0, 1, 0, 9, 'a'}, "start_failure 3;"},  // value runs past the end
  };
  for (const Case& c : cases) {
    Fresh f;
    auto& [m, rc, s, keep] = f;
    s->reply(c.type, c.body);
    EXPECT_EQ(rc.log, c.log);
    EXPECT_EQ(m.get_state(), 0u);
  }
  // A fragment the device refuses ends the load with failure 4.
  raw->reply(143, cat({head143(false), entry(1, 0x8002, {'a', 'b'})}));
  raw->reply(145, {4});
  EXPECT_EQ(client.log, "start_failure 4;");
}

TEST_F(ManagerTest, PagesOfUnknownIdentifiersContinue) {
  // A device newer than its description may fill whole pages with settings
  // the catalogue lacks: they are passed over and the load goes on after
  // the last of them.
  raw->reply(143, cat({head143(true), entry(99, 1, {5}), entry(100, 1, {6})}));
  ASSERT_EQ(session_bytes(), (Bytes{0xF2, 15, 0, 0x01, 0x02, 0x80, 100}));
  raw->reply(143, cat({head143(true)}));  // an empty page asks from 0x8000
  ASSERT_EQ(session_bytes(), (Bytes{0xF2, 15, 0, 0x01, 0x02, 0x80, 0x00}));
  raw->reply(143, cat({head143(true), entry(7, 2, {0, 5}), entry(101, 1, {7})}));
  ASSERT_EQ(session_bytes(), (Bytes{0xF2, 15, 0, 0x01, 0x02, 0x80, 101}));
  raw->reply(143, cat({head143(false), entry(102, 1, {8})}));
  EXPECT_EQ(client.log, "started;");
  ASSERT_EQ(manager.settings.size(), 1u);
  EXPECT_EQ(manager.settings.front()->get_desc()->id, 7);
}

TEST_F(ManagerTest, EndlessMoreEnds) {
  // A device that answers a page it has given already makes no progress.
  const Bytes pages[][2] = {
      {cat({head143(true), entry(7, 2, {0, 5})}), cat({head143(true), entry(7, 2, {0, 5})})},
      {cat({head143(true), entry(99, 1, {1})}), cat({head143(true), entry(99, 1, {1})})},
      {cat({head143(true)}), cat({head143(true)})},
  };
  for (const auto& twice : pages) {
    Fresh f(0x0102);
    auto& [m, rc, s, keep] = f;
    s->reply(143, twice[0]);
    ASSERT_EQ(s->sent.size(), 1u);
    s->reply(143, twice[1]);
    EXPECT_EQ(rc.log, "start_failure 3;");
    EXPECT_TRUE(s->sent.empty());
  }
  // Pages that go round in a circle end as well.
  raw->reply(143, cat({head143(true), entry(99, 1, {1})}));
  raw->reply(143, cat({head143(true), entry(98, 1, {1})}));
  raw->reply(143, cat({head143(true), entry(99, 1, {1})}));
  EXPECT_EQ(client.log, "start_failure 3;");
  EXPECT_TRUE(raw->sent.empty());
}

TEST_F(ManagerTest, CommitOfLongValueGoesInPieces) {
  load();
  set_text(1, 2000);
  manager.commit();
  Bytes first = session_bytes();
  ASSERT_EQ(first.size(), 3u + 2 + 4 + 980);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 9), (Bytes{0xF2, 16, 0, 1, 2, 0, 1, 0x83, 0xD4}));
  raw->reply(144, {1, 0, 1, 1});
  Bytes second = session_bytes();
  ASSERT_EQ(second.size(), 3u + 2 + 2 + 4 + 2 + 980);
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 13),
            (Bytes{0xF2, 18, 0, 1, 2, 0, 1, 0, 0, 0x03, 0xD4, 0x83, 0xD4}));
  raw->reply(146, {1});
  Bytes third = session_bytes();
  ASSERT_EQ(third.size(), 3u + 2 + 2 + 4 + 2 + 40);
  EXPECT_EQ(Bytes(third.begin(), third.begin() + 13),
            (Bytes{0xF2, 18, 0, 1, 2, 0, 1, 0, 0, 0x07, 0xA8, 0x00, 0x28}));
  EXPECT_EQ(third.back(), 0);
  raw->reply(146, {1});
  EXPECT_EQ(session_bytes(), (Bytes{0xF2, 19, 0, 1, 2, 1}));
  EXPECT_EQ(raw->sent.front().timeout, 5000u);
  raw->reply(147, {1});
  EXPECT_EQ(client.log, "started;committed;");
  EXPECT_EQ(manager.get_state(), 0u);
}

TEST_F(ManagerTest, CommitPacking) {
  // Settings 2, 3 and 4 changed; sizes 400 pack two then one, 500 one each.
  struct Case {
    size_t length;
    std::vector<size_t> per_message;
  };
  for (const Case& c : {Case{400, {2, 1}}, Case{500, {1, 1, 1}}}) {
    Fresh f;
    auto& [m, rc, s, keep] = f;
    s->reply(143, cat({head143(false), entry(2, 2, {'b', 0}), entry(3, 2, {'c', 0}), entry(4, 2, {'d', 0})}));
    for (uint16_t id : {2, 3, 4}) m.get_setting(id)->input(std::string(c.length - 1, 'z'), false);
    m.commit();
    std::vector<size_t> counts;
    while (s->next_bytes()[1] == 16) {
      Bytes b = s->next_bytes();
      counts.push_back((b.size() - 5) / (4 + c.length));
      EXPECT_EQ(b.size(), 5 + counts.back() * (4 + c.length));
      EXPECT_EQ(b[7], uint8_t(c.length >> 8));  // the length carries no flag bits
      s->reply(144, {1});
    }
    EXPECT_EQ(counts, c.per_message);
  }
}

TEST_F(ManagerTest, CommitRefusalsBecomeMessages) {
  load();
  set_text(2, 3);
  set_text(3, 3);
  set_text(4, 3);
  manager.commit();
  raw->reply(144, {1, 0, 2, 2, 0, 3, 3, 0, 4, 4, 0, 9, 2, 0});
  raw->reply(147, {3});
  EXPECT_EQ(client.log, "started;committed;");
  EXPECT_EQ(manager.messages, (std::list<std::string>{
                                  "Setting ID 2, Two, was not recognised by the device.",
                                  "Setting ID 3, Three, was reported as malformed or out of range.",
                                  "Setting ID 4, Four, has been reported as read only."}));
}

TEST_F(ManagerTest, ControlOutcomesByState) {
  struct Case {
    bool cancel;
    bool second_form;
    std::vector<std::pair<Bytes, uint8_t>> exchange;  // expected command, reply outcome
    std::string log;
  };
  const Case cases[] = {
      {false, false, {{{0xF2, 19, 0, 1, 2, 1}, 2}}, "commit_failure 1;"},
      {false, false, {{{0xF2, 19, 0, 1, 2, 1}, 7}, }, "commit_failure 3;"},
      {false, false, {{{0xF2, 19, 0, 1, 2, 1}, 8}}, "commit_failure 8;"},
      {false, false, {{{0xF2, 19, 0, 1, 2, 1}, 9}}, "commit_failure 0;"},
      {true, false, {{{0xF2, 19, 0, 1, 2, 2}, 4}}, "cancelled;"},
      {true, true,
       {{{0xF2, 19, 0, 1, 2, 5}, 6}, {{0xF2, 19, 0, 1, 2, 2}, 3}, {{0xF2, 19, 0, 1, 2, 1}, 1}},
       "cancelled;"},
      {true, true, {{{0xF2, 19, 0, 1, 2, 5}, 6}, {{0xF2, 19, 0, 1, 2, 2}, 1}}, "cancelled;"},
      {true, false, {{{0xF2, 19, 0, 1, 2, 2}, 2}}, "commit_failure 1;"},
  };
  for (const Case& c : cases) {
    Fresh f(0x0102);
    auto& [m, rc, s, keep] = f;
    s->reply(143, head143(false));
    rc.log.clear();
    if (c.cancel) m.cancel(c.second_form); else m.commit();
    for (auto& [command, outcome] : c.exchange) {
      ASSERT_EQ(s->next_bytes(), command);
      s->reply(147, {outcome});
    }
    EXPECT_EQ(rc.log, c.log);
    EXPECT_TRUE(s->sent.empty());
  }
}

TEST_F(ManagerTest, SessionFailureEndsEveryState) {
  load();
  manager.cancel(true);
  raw->reply(147, {6});  // now repeating the cancel with code 2
  raw->fail();
  EXPECT_EQ(client.log, "started;commit_failure 2;");
  EXPECT_EQ(manager.get_state(), 0u);
}

TEST_F(ManagerTest, RevertReloadsInDeviceOrder) {
  load();
  manager.revert();
  EXPECT_EQ(session_bytes(), (Bytes{0xF2, 19, 0, 1, 2, 3}));
  raw->reply(147, {5});
  EXPECT_EQ(session_bytes(), (Bytes{0xF2, 15, 0, 1, 2}));
  raw->reply(143, cat({head143(false), entry(1, 2, {'a', 0}), entry(7, 2, {0, 9})}));
  EXPECT_EQ(client.log, "started;defaults;");
  ASSERT_EQ(manager.settings.size(), 2u);
  EXPECT_EQ(manager.settings[0]->get_desc()->id, 1);
  EXPECT_TRUE(manager.has_changes());
}

TEST_F(ManagerTest, WrongStateCallsThrow) {
  EXPECT_THROW(manager.commit(), Qel::MsgExcept);
  EXPECT_THROW(manager.start(session, 0), Qel::MsgExcept);
  load();
  EXPECT_THROW(manager.get_setting(99), std::invalid_argument);
  EXPECT_THROW(manager.add_client(nullptr), Qel::MsgExcept);
  std::ostringstream a, b;
  Qel::Devorra::format_load_outcome(a, 6);
  Qel::Devorra::format_session_outcome(b, 42);
  EXPECT_EQ(a.str(), "Cannot read settings from the device description file");
  EXPECT_EQ(b.str(), "An unrecognized error occurred");
}

}  // namespace
