// The setting poller and the control transaction over a scripted session:
// request runs, fragments, outcomes and their texts.
#include "qel/device_config/address_text.h"
#include "qel/device_config/setting_poller.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace DevorraTest;
using Qel::Devorra::Setting;

namespace {

struct Poller : Qel::Devorra::SettingPoller {
  void on_poll_complete(int32_t outcome) override { outcomes.push_back(outcome); }
  std::vector<int32_t> outcomes;
};

struct Control : Qel::Devorra::ControlTran {
  explicit Control(uint8_t code) : ControlTran(code) {}
  void on_control_complete(int32_t outcome) override { outcomes.push_back(outcome); }
  std::vector<int32_t> outcomes;
};

// Settings of the small description by identifier (1 to 4 texts, 7 a uint2).
Qel::SharedPtr<Setting> setting(uint16_t id) {
  static Qel::Devorra::LibraryHandle library = small_library();
  auto catalog = library->find_catalog(77, 1);
  return Qel::SharedPtr<Setting>(new Setting(*catalog->find_by_id(id)));
}

std::string text_of(const Qel::SharedPtr<Setting>& s) {
  std::ostringstream out;
  s->format(out, false);
  return out.str();
}

const Bytes head = {1, 0, 77, 1, 0, 0};

Bytes with(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SettingPoller, RequestsRunsOfConsecutiveIdentifiers) {
  // Identifiers 7, 3, 4, 2 -> runs (2,5), (7,8); the first reply answers
  // only 2 and 3, so the next run starts at 4.
  Poller poller;
  auto s7 = setting(7), s3 = setting(3), s4 = setting(4), s2 = setting(2);
  for (auto& s : {s7, s3, s4, s2}) poller.add_setting(s);
  ScriptedSession* session = new ScriptedSession;
  Qel::Devorra::SessionHandle keep(session);
  poller.start(keep, 0x0102);
  EXPECT_EQ(session->next_bytes(), (Bytes{0xF2, 15, 0, 1, 2, 0, 2, 0, 5}));
  EXPECT_EQ(session->sent.front().retries, 1u);
  EXPECT_EQ(session->sent.front().timeout, 3000u);
  poller.start(keep, 0);  // ignored while running
  poller.add_setting(setting(1));
  EXPECT_EQ(session->sent.size(), 1u);
  session->reply(143, with(head, {0, 2, 0, 2, 'b', 0, 0, 9, 0, 1, 'q', 0, 3, 0, 2, 'c', 0}));
  EXPECT_EQ(session->next_bytes(), (Bytes{0xF2, 15, 0, 1, 2, 0, 4, 0, 5}));
  session->reply(143, with(head, {0, 4, 0, 2, 'd', 0}));
  EXPECT_EQ(session->next_bytes(), (Bytes{0xF2, 15, 0, 1, 2, 0, 7, 0, 8}));
  // Setting 7 arrives in fragments: one byte, then one more.
  session->reply(143, with(head, {0, 7, 0x80, 1, 0x12}));
  EXPECT_EQ(session->next_bytes(), (Bytes{0xF2, 17, 0, 1, 2, 0, 7, 0, 0, 0, 1}));
  session->reply(145, {1, 0x00, 0x01, 0x34});
  EXPECT_TRUE(session->sent.empty());
  EXPECT_EQ(poller.outcomes, (std::vector<int32_t>{1}));
  EXPECT_EQ(text_of(s2) + text_of(s3) + text_of(s4) + text_of(s7), "b\nc\nd\n4660");
}

TEST(SettingPoller, FailuresEndWithOutcomeTwoAndDropFragmentReads) {
  struct Case {
    uint8_t type;
    Bytes body;
  };
  const Case cases[] = {
      {143, {2}},
      {143, {1, 0}},                             // too short
      {143, with(head, {0, 9, 0, 2, 0, 0})},     // none of the asked settings
      {145, {1, 0x80, 0x00}},                    // more, but no bytes
      {147, {1}},                                // not a reply to a get command
  };
  for (const Case& c : cases) {
    Poller poller;
    poller.add_setting(setting(7));
    ScriptedSession* session = new ScriptedSession;
    Qel::Devorra::SessionHandle keep(session);
    poller.start(keep, 0);
    if (c.type == 145) session->reply(143, with(head, {0, 7, 0x80, 1, 0x12}));
    session->reply(c.type, c.body);
    EXPECT_EQ(poller.outcomes, (std::vector<int32_t>{2}));
    // The next poll starts clean: with nothing listed it ends at once.
    poller.start(keep, 0);
    EXPECT_EQ(poller.outcomes, (std::vector<int32_t>{2, 1}));
    EXPECT_TRUE(session->sent.empty());
  }
  Poller poller;
  ScriptedSession* session = new ScriptedSession;
  Qel::Devorra::SessionHandle keep(session);
  poller.add_setting(setting(7));
  poller.start(keep, 0);
  session->fail();
  EXPECT_EQ(poller.outcomes, (std::vector<int32_t>{2}));
}

TEST(SettingPoller, OutcomeTexts) {
  const std::pair<int32_t, const char*> cases[] = {
      {1, "settings poll succeeded"},
      {2, "the link failed while polling settings"},
      {3, "commands timed out while polling settings"},
      {4, "settings poll protocol error"},
      {7, "unrecognised setting poll failure"},
  };
  for (auto& [outcome, text] : cases) {
    std::ostringstream out;
    Qel::Devorra::format_poll_outcome(out, outcome);
    EXPECT_EQ(out.str(), text);
  }
}

TEST(ControlTran, SendsOneCommandAndMapsOutcomes) {
  struct Case {
    bool fail;
    uint32_t reason;
    Bytes body;
    int32_t outcome;
  };
  const Case cases[] = {
      {false, 0, {10}, 10}, {false, 0, {11}, 0}, {false, 0, {0}, 0}, {false, 0, {}, 0},
      {true, 1, {}, -1},    {true, 2, {}, -2},   {true, 5, {}, 0},
  };
  for (const Case& c : cases) {
    Control control(6);
    ScriptedSession* session = new ScriptedSession;
    Qel::Devorra::SessionHandle keep(session);
    control.start(keep, 258);
    control.start(keep, 1);  // ignored while running
    ASSERT_EQ(session->sent.size(), 1u);
    EXPECT_EQ(session->next_bytes(), (Bytes{0xF2, 19, 0, 1, 2, 6}));
    EXPECT_EQ(session->sent.front().timeout, 10000u);
    if (c.fail) {
      Sent s = session->sent.front();
      session->sent.pop_front();
      s.client->on_failure(s.command, c.reason);
    } else {
      session->reply(147, c.body);
    }
    EXPECT_EQ(control.outcomes, (std::vector<int32_t>{c.outcome}));
  }
}

}  // namespace

namespace DevorraTest {
namespace {

TEST(AddressTextTest, TurnsAddressesIntoTextAndBack) {
  struct Case {
    uint32_t value;
    const char* text;
  } cases[] = {{0u, "0.0.0.0"}, {0xC0A80001u, "192.168.0.1"}, {0x0A010203u, "10.1.2.3"}, {0xFFFFFFFFu, "255.255.255.255"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Qel::Devorra::ip_address_to_string(c.value).to_string(), c.text);
    EXPECT_EQ(Qel::Devorra::ip_address_to_uint4(c.text), c.value) << c.text;
  }
  EXPECT_EQ(Qel::Devorra::ip_address_to_uint4(""), 0u);
  EXPECT_EQ(Qel::Devorra::ip_address_to_uint4(nullptr), 0u);
  EXPECT_EQ(Qel::Devorra::ip_address_to_uint4("not an address"), 0xFFFFFFFFu);
}

TEST(AddressTextTest, ListsThisComputersAddresses) {
  EXPECT_FALSE(Qel::Devorra::get_host_name().to_string().empty());
  std::list<StrAsc> all, v4;
  Qel::Devorra::get_host_addresses(all, false);
  Qel::Devorra::get_host_addresses(v4, true);
  EXPECT_FALSE(all.empty());
  for (const auto& a : v4) {
    EXPECT_EQ(a.to_string().find(':'), std::string::npos) << a.to_string();
    EXPECT_NE(Qel::Devorra::ip_address_to_uint4(a.c_str()), 0xFFFFFFFFu) << a.to_string();
  }
  for (const auto& a : all) EXPECT_EQ(a.to_string().find('%'), std::string::npos) << a.to_string();
}

}  // namespace
}  // namespace DevorraTest
