// The server-routed Trellan session against the stand-in over TCP: the
// pass-through node A, the emulated node B and the unreachable node C; the
// settings manager on top of both. Expected bytes are written from the
// message layouts and the world file's values.
#include "qel/device_config/config_summary.h"
#include "qel/device_config/settings_manager.h"
#include "server_session_fixture.h"

#include "qel/platform/mirex_standin_device_config.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace DevorraTest {
namespace {

using Qel::Devorra::Message;
using Qel::Devorra::MirexTrellanSession;
using Qel::Devorra::SettingsManager;

TEST(MirexTrellanSessionNames, MapsServerModelsToDescriptionModels) {
  struct Case {
    const char* reported;
    const char* model;
  } cases[] = {
      {"lx105c", "LX105 Series"},   {"LX105F", "LX105 Series"}, {"LX116", "LX116 Series"},
      {"sx326C", "SX326 Series"},   {"PC:Server", "mirexlib3.dll"}, {"LX105", "LX105"},
      {"LX105c ", "LX105c "},       {"SIM-EMU", "SIM-EMU"},
  };
  Qel::Devorra::LibraryHandle library(new Qel::Devorra::LibraryManager(library_dir()));
  MirexTrellanSession session(library, Qel::SharedPtr<Mirex::ClientBase>(), u"Rtr", 3);
  for (const auto& c : cases) {
    std::string text = c.reported;
    session.map_model_name(text);
    EXPECT_EQ(text, c.model) << c.reported;
  }
  TranRecorder client;
  EXPECT_EQ(what_of([&] { session.send(&client, MessageHandle(new Message), 1, 1, true); }),
            "Cannot specify the server transaction number");
  EXPECT_EQ(session.get_state(), 0u);
  EXPECT_FALSE(session.supports_defaults());
}

TEST_F(DeviceServerTest, PassThroughNodeAnswersFromTheDevice) {
  auto session = new_session(node_a);
  TranRecorder client;
  session->send(&client, command(15, {0x00, 0x00}), 3, 3000, false);
  // A control code the device does not know, sent while connecting.
  session->send(&client, command(19, {0x00, 0x00, 0x09}), 3, 3000, false);
  ASSERT_TRUE(run_until([&] { return client.count() == 2; }));
  EXPECT_TRUE(session->is_pass_through());
  ASSERT_EQ(client.replies.size(), 2u);
  // 143: outcome 1, device type 901, version 2.0, more 1, then setting 1
  // (2 bytes 05 FB) and setting 2 (4 bytes).
  const Bytes head{0xF2, 143, 0x00, 0x01, 0x03, 0x85, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x05, 0xFB,
                   0x00, 0x02, 0x00, 0x04, 0x03, 0xE8, 0xFF, 0x9C};
  ASSERT_GE(client.replies[0].size(), head.size());
  EXPECT_EQ(Bytes(client.replies[0].begin(), client.replies[0].begin() + head.size()), head);
  EXPECT_LE(client.replies[0].size(), 3u + 998u);
  EXPECT_EQ(client.replies[1], (Bytes{0xF2, 147, 0x00, 0x07}));
}

TEST_F(DeviceServerTest, PassThroughControlCodesAndFragments) {
  auto session = new_session(node_a);
  TranRecorder client;
  struct Step {
    uint8_t type;
    Bytes body;
    Bytes reply;
    size_t pending;
  } steps[] = {
      // Nothing sent yet: commit has nothing to commit (3).
      {19, {0x00, 0x00, 0x01}, {0xF2, 147, 0x00, 0x03}, 0},
      // Defaults (3) become pending values (settings 1 and 32).
      {19, {0x00, 0x00, 0x03}, {0xF2, 147, 0x00, 0x05}, 2},
      // Cancel (2) drops them; its second form (5) too.
      {19, {0x00, 0x00, 0x02}, {0xF2, 147, 0x00, 0x04}, 0},
      {19, {0x00, 0x00, 0x05}, {0xF2, 147, 0x00, 0x04}, 0},
      // Code 4 answers 6; code 6 looks for networks again (1).
      {19, {0x00, 0x00, 0x04}, {0xF2, 147, 0x00, 0x06}, 0},
      {19, {0x00, 0x00, 0x06}, {0xF2, 147, 0x00, 0x01}, 0},
      // The last bytes of Notes (1001 bytes) from offset 990: 10 letters
      // and the terminator, no more.
      {17, {0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x03, 0xDE},
       {0xF2, 145, 0x00, 0x01, 0x00, 0x0B, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0x00}, 0},
      // A piece of setting 9 out of order fails (3).
      {18, {0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x05, 0x00, 0x01, 'x'}, {0xF2, 146, 0x00, 0x03}, 0},
  };
  for (const auto& step : steps) {
    const size_t before = client.count();
    session->send(&client, command(step.type, step.body), 3, 3000, false);
    ASSERT_TRUE(run_until([&] { return client.count() == before + 1; }));
    ASSERT_EQ(client.replies.size(), before + 1);
    EXPECT_EQ(client.replies.back(), step.reply) << int(step.type) << " " << int(step.body.back());
    EXPECT_EQ(qel::mirex::device_config_pending(server, "Node_A"), step.pending) << int(step.type);
  }
  // Code 6 made the network list (setting 36) again: Lab at -50 dBm,
  // Cafe at -80, Home at -40 (name, float, encrypted flag per level).
  EXPECT_EQ(qel::mirex::device_config_value(server, "Node_A", 36),
            (std::vector<uint8_t>{'L', 'a', 'b', 0, 0xC2, 0x48, 0, 0, 1,
                                  'C', 'a', 'f', 'e', 0, 0xC2, 0xA0, 0, 0, 0,
                                  'H', 'o', 'm', 'e', 0, 0xC2, 0x20, 0, 0, 1}));

  // With a security code every command carrying another one is refused (2).
  qel::mirex::set_device_config_security_code(server, "Node_A", 0x0102);
  session->send(&client, command(15, {0x00, 0x00}), 3, 3000, false);
  session->send(&client, command(19, {0x01, 0x02, 0x04}), 3, 3000, false);
  ASSERT_TRUE(run_until([&] { return client.replies.size() == std::size(steps) + 2; }));
  EXPECT_EQ(client.replies[std::size(steps)], (Bytes{0xF2, 143, 0x00, 0x02}));
  EXPECT_EQ(client.replies.back(), (Bytes{0xF2, 147, 0x00, 0x06}));
}

TEST_F(DeviceServerTest, EmulatedNodeAnswersFromItsTrellanSettings) {
  auto session = new_session(node_b);
  TranRecorder client;
  // Range 10 to 20 over identifiers 5, 10, 15, 20, ...: entries 10 and 15,
  // then "more"; sent twice while connecting, answered after the read.
  session->send(&client, command(15, {0x12, 0x34, 0x00, 0x0A, 0x00, 0x14}), 3, 3000, false);
  session->send(&client, command(15, {0x12, 0x35}), 3, 3000, false);
  EXPECT_EQ(session->get_state(), 1u);
  ASSERT_TRUE(run_until([&] { return client.count() == 2; }));
  EXPECT_FALSE(session->is_pass_through());
  EXPECT_EQ(client.replies[0], (Bytes{0xF2, 143, 0x00, 0x01, 0x03, 0x86, 0x00, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x04,
                                      0x00, 0x00, 0x01, 0x2C, 0x00, 0x0F, 0x00, 0x01, 0x07}));
  // The emulation does not check the security code: another code than the
  // device's SecurityCode setting gets every setting, the more byte clear.
  ASSERT_GT(client.replies[1].size(), 10u);
  EXPECT_EQ(Bytes(client.replies[1].begin(), client.replies[1].begin() + 11),
            (Bytes{0xF2, 143, 0x00, 0x01, 0x03, 0x86, 0x00, 0x00, 0x00, 0x00, 0x05}));
  EXPECT_TRUE(session->supports_defaults());

  // The name the description lacks is added to the description's own
  // catalogue, where the settings manager finds it.
  auto library_catalog = library->find_catalog(902, 0);
  ASSERT_TRUE(library_catalog);
  EXPECT_NE(library_catalog->find_by_name("RadioNotes"), library_catalog->end());
  EXPECT_EQ(session->get_catalog().get_rep(), library_catalog.get_rep());

  // Set settings: the unknown 99 answers 2 beside the known 15 (1); a
  // value sent in pieces cannot be taken by the emulation (3).
  session->send(&client, command(16, {0x12, 0x34, 0x00, 0x63, 0x00, 0x01, 0x05, 0x00, 0x0F, 0x00, 0x01, 0x03}), 3,
                3000, false);
  session->send(&client, command(16, {0x12, 0x34, 0x00, 0x0F, 0x83, 0xD4, 0x01}), 3, 3000, false);
  ASSERT_TRUE(run_until([&] { return client.count() == 4; }));
  EXPECT_EQ(client.replies[2], (Bytes{0xF2, 144, 0x00, 0x01, 0x00, 0x63, 0x02, 0x00, 0x0F, 0x01}));
  EXPECT_EQ(client.replies[3], (Bytes{0xF2, 144, 0x00, 0x03}));
}

// Drops its session (the only reference) when the answer arrives.
struct DroppingClient : TranRecorder {
  void on_message(MessageHandle& command, MessageHandle& reply) override {
    TranRecorder::on_message(command, reply);
    session.clear();
  }
  Qel::SharedPtr<MirexTrellanSession> session;
};

TEST_F(DeviceServerTest, EmulatedAnswerMayDropTheLastReferenceToTheSession) {
  DroppingClient client;
  client.session = new_session(node_b);
  client.session->send(&client, command(19, {0x12, 0x34, 0x04}), 3, 3000, false);
  ASSERT_TRUE(run_until([&] { return client.count() == 1; }));
  EXPECT_EQ(client.replies[0], (Bytes{0xF2, 147, 0x00, 0x06}));
  EXPECT_FALSE(client.session);
}

TEST_F(DeviceServerTest, EmulatedCommitWithNothingChangedEndsTheSession) {
  auto session = new_session(node_b);
  TranRecorder client;
  session->send(&client, command(19, {0x12, 0x34, 0x01}), 3, 3000, false);
  ASSERT_TRUE(run_until([&] { return client.count() == 1; }));
  EXPECT_EQ(client.replies[0], (Bytes{0xF2, 147, 0x00, 0x03}));
  EXPECT_EQ(session->get_state(), 0u);
  // The next command connects again.
  session->send(&client, command(19, {0x12, 0x34, 0x04}), 3, 3000, false);
  EXPECT_EQ(session->get_state(), 1u);
  ASSERT_TRUE(run_until([&] { return client.count() == 2; }));
  EXPECT_EQ(client.replies[1], (Bytes{0xF2, 147, 0x00, 0x06}));
}

TEST_F(DeviceServerTest, LostLinksFailEveryPendingCommand) {
  struct Case {
    const char* name;
    uint16_t node;
    std::function<void()> when_ready;
  } cases[] = {
      {"unreachable node", node_c, nullptr},
      {"hold stopped (519)", node_a, [&] { server.stop_trellan_holds(node_a, 3); }},
      {"reply dropped", node_a, [&] { qel::mirex::drop_device_config_replies(server, "Node_A", 1); }},
  };
  for (auto& c : cases) {
    auto session = new_session(c.node);
    TranRecorder client;
    if (c.when_ready) {
      session->send(&client, command(15, {0x00, 0x00, 0x00, 0x01, 0x00, 0x02}), 3, 3000, false);
      ASSERT_TRUE(run_until([&] { return client.count() == 1; })) << c.name;
      ASSERT_EQ(client.replies.size(), 1u) << c.name;
      c.when_ready();
    }
    session->send(&client, command(15, {0x00, 0x00}), 3, 3000, false);
    session->send(&client, command(19, {0x00, 0x00, 0x02}), 3, 3000, false);
    ASSERT_TRUE(run_until([&] { return client.failures.size() == 2; })) << c.name;
    EXPECT_EQ(client.failures, (std::vector<uint32_t>{1, 1})) << c.name;
    EXPECT_EQ(session->get_state(), 0u) << c.name;
  }
}

// A settings manager over a session to one node, started and loaded.
struct Loaded {
  Loaded(DeviceServerTest& test, Qel::SharedPtr<MirexTrellanSession> session_, uint16_t code)
      : session(session_), manager(new SettingsManager(test_library(test), false)) {
    manager->add_client(&client);
    manager->start(Qel::Devorra::SessionHandle(session), code);
  }
  static Qel::Devorra::LibraryHandle test_library(DeviceServerTest& test);
  Qel::SharedPtr<MirexTrellanSession> session;
  Qel::SharedPtr<SettingsManager> manager;
  RecordingClient client;
};

class ManagerServerTest : public DeviceServerTest {
protected:
  friend struct Loaded;
  // A summary of a loaded manager (before its commit, which empties it).
  std::string save_summary(Loaded& loaded) {
    // One file per test: the tests of this binary run side by side.
    const std::string path = ::testing::TempDir() + "device-summary-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             std::to_string(::getpid()) + ".xml";
    Qel::Devorra::ConfigSummary(*loaded.manager, false).save(path);
    return path;
  }
  // Changes the device's setting through another manager, then applies the
  // saved summary through a third one and commits: the device has the
  // summary's value again.
  void round_trip_summary(const std::string& path, uint16_t node, uint16_t code, uint16_t id,
                          const std::string& changed, const std::list<std::string>& errors = {}) {
    Loaded editor(*this, new_session(node), code);
    ASSERT_TRUE(wait_for(editor, "started;")) << editor.client.log;
    const std::string before = text_of(*editor.manager, id);
    editor.manager->get_setting(id)->input(changed, false);
    editor.manager->commit();
    ASSERT_TRUE(wait_for(editor, "committed;")) << editor.client.log;

    Qel::Devorra::ConfigSummary summary(path, library);
    EXPECT_EQ(summary.errors, errors);
    Loaded restorer(*this, new_session(node), code);
    ASSERT_TRUE(wait_for(restorer, "started;")) << restorer.client.log;
    EXPECT_EQ(text_of(*restorer.manager, id), changed);
    summary.apply(*restorer.manager, true);
    EXPECT_EQ(text_of(*restorer.manager, id), before);
    restorer.manager->commit();
    ASSERT_TRUE(wait_for(restorer, "committed;")) << restorer.client.log;
    std::remove(path.c_str());
  }
  bool wait_for(Loaded& l, const std::string& entry) {
    return run_until([&] { return l.client.log.find(entry) != std::string::npos; });
  }
  std::string text_of(SettingsManager& m, uint16_t id) {
    std::ostringstream out;
    m.get_setting(id)->format(out, false);
    std::string text = out.str();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
};

Qel::Devorra::LibraryHandle Loaded::test_library(DeviceServerTest& test) {
  return static_cast<ManagerServerTest&>(test).library;
}

TEST_F(ManagerServerTest, PassThroughDeviceLoadsEditsAndCommits) {
  Loaded a(*this, new_session(node_a), 0);
  ASSERT_TRUE(wait_for(a, "started;")) << a.client.log;
  EXPECT_EQ(a.client.log, "started;");
  EXPECT_EQ(a.manager->device_type, 901);
  EXPECT_EQ(a.manager->major_version, 2);
  // Notes (1001 bytes) and Cert (2106 bytes) came in pages and fragments.
  EXPECT_EQ(text_of(*a.manager, 11).size(), 1000u);
  EXPECT_EQ(text_of(*a.manager, 9), "Logger");

  // A 2000-byte value goes as 16 and two 18s, a short one packed; the device
  // keeps both after the commit.
  a.manager->get_setting(11)->input(std::string(2000, 'q'), false);
  a.manager->get_setting(9)->input("Field", false);
  // The device description's rules over the loaded values.
  std::list<std::string> messages;
  a.manager->get_setting(31)->input("95", false);
  EXPECT_FALSE(a.manager->validate(messages));
  EXPECT_EQ(messages, std::list<std::string>{"The gate is too high."});
  a.manager->get_setting(31)->input("50", false);
  EXPECT_TRUE(a.manager->validate(messages)) << messages.front();
  const std::string summary = save_summary(a);
  a.manager->commit();
  ASSERT_TRUE(wait_for(a, "committed;")) << a.client.log;
  auto name = qel::mirex::device_config_value(server, "Node_A", 9);
  EXPECT_EQ(name, (std::vector<uint8_t>{'F', 'i', 'e', 'l', 'd', 0}));
  auto notes = qel::mirex::device_config_value(server, "Node_A", 11);
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->size(), 2001u);
  EXPECT_EQ(qel::mirex::device_config_pending(server, "Node_A"), 0u);

  // Setting 1's component writes its summary value, which does not read back.
  round_trip_summary(summary, node_a, 0, 9, "Changed", {"Failed to read a setting: U1"});
  EXPECT_EQ(qel::mirex::device_config_value(server, "Node_A", 9), (std::vector<uint8_t>{'F', 'i', 'e', 'l', 'd', 0}));
  // The password (setting 10) never left the device through the summary.
  EXPECT_EQ(qel::mirex::device_config_value(server, "Node_A", 10),
            (std::vector<uint8_t>{'s', 'e', 'c', 'r', 'e', 't', 0}));
}

TEST_F(ManagerServerTest, PassThroughRefusalsReachTheManager) {
  struct Case {
    const char* name;
    std::function<void()> hook;
    const char* log;
  } cases[] = {
      {"locked", [&] { qel::mirex::set_device_config_locked(server, "Node_A", true); }, "started;commit_failure 3;"},
      {"no memory", [&] { qel::mirex::set_device_config_entry_outcome(server, "Node_A", 9, 5); },
       "started;commit_failure 7;"},
  };
  for (auto& c : cases) {
    qel::mirex::set_device_config_locked(server, "Node_A", false);
    qel::mirex::set_device_config_entry_outcome(server, "Node_A", 9, 0);
    Loaded a(*this, new_session(node_a), 0);
    ASSERT_TRUE(wait_for(a, "started;")) << c.name << a.client.log;
    c.hook();
    a.manager->get_setting(9)->input("Other", false);
    a.manager->commit();
    ASSERT_TRUE(wait_for(a, "commit_failure")) << c.name << a.client.log;
    EXPECT_EQ(a.client.log, c.log) << c.name;
    EXPECT_EQ(qel::mirex::device_config_value(server, "Node_A", 9),
              (std::vector<uint8_t>{'L', 'o', 'g', 'g', 'e', 'r', 0}))
        << c.name;
  }
}

TEST_F(ManagerServerTest, EmulatedDeviceCommitsThroughTrellanSettings) {
  // The emulation does not check the security code.
  Loaded other_code(*this, new_session(node_b), 1);
  ASSERT_TRUE(wait_for(other_code, "started;")) << other_code.client.log;
  EXPECT_EQ(other_code.client.log, "started;");
  EXPECT_EQ(text_of(*other_code.manager, 5), "Node_B");

  Loaded b(*this, new_session(node_b), node_b_code);
  ASSERT_TRUE(wait_for(b, "started;")) << b.client.log;
  EXPECT_EQ(b.manager->device_type, 902);
  EXPECT_EQ(text_of(*b.manager, 5), "Node_B");
  EXPECT_EQ(text_of(*b.manager, 10), "300");
  // Beacon was not reported: its initial value.
  EXPECT_EQ(text_of(*b.manager, 35), "0");
  // RadioNotes is missing from the description: the session added it, and
  // the manager shows it with the device's value.
  auto notes = b.manager->find_setting_by_name("RadioNotes");
  ASSERT_NE(notes, b.manager->settings.end());
  EXPECT_EQ(text_of(*b.manager, (*notes)->get_desc()->id), "north mast");
  b.manager->get_setting(5)->input("Mast", false);
  b.manager->get_setting(15)->input("9", false);
  const std::string summary = save_summary(b);
  b.manager->commit();
  ASSERT_TRUE(wait_for(b, "committed;")) << b.client.log;
  auto settings = server.trellan_settings(node_b);
  EXPECT_EQ(settings["StationName"], "Mast");
  EXPECT_EQ(settings["Power"], "9");
  EXPECT_EQ(settings["VerifyInterval"], "300");
  EXPECT_EQ(b.session->get_state(), 0u);

  round_trip_summary(summary, node_b, node_b_code, 5, "Elsewhere");
  settings = server.trellan_settings(node_b);
  EXPECT_EQ(settings["StationName"], "Mast");
  EXPECT_EQ(settings["RadioPassword"], "hunter2");
}

}  // namespace
}  // namespace DevorraTest
