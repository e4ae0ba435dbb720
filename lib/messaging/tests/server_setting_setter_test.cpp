// The server setting setter against the stand-in server over TCP, and the
// stand-in's server settings read back through the server setting factory.
#include "qel/messaging/testing/recording_clients.h"
#include "qel/messaging/clients/server_setting_setter.h"
#include "qel/messaging/settings/setting_factory.h"
#include "server_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using Mirex::Orvane::SettingSetter;
using Qel::SharedPtr;
using Qel::Messaging::Message;
using Qel::Messaging::Router;

namespace {

// A TCP connection that keeps a copy of every frame it sends.
class RecordingConnection : public Qel::Win32::SocketConnection {
public:
  using SocketConnection::SocketConnection;
  void send(Message& message) override {
    sent.push_back(message.to_bytes());
    SocketConnection::send(message);
  }
  std::vector<msgtest::Bytes> sent;
};

using Logon = msgtest::RecordingClient;

class SetterClient : public Mirex::Orvane::SettingSetterClient {
public:
  void on_complete(SettingSetter* setter, uint32 outcome) override {
    outcomes.push_back(outcome);
    state_when_called = setter->get_setter_state();
  }
  std::vector<uint32> outcomes;
  uint32 state_when_called = 99;
};

// Takes hand-written frames as if they came from its session.
class FedSetter : public SettingSetter {
public:
  void feed(const std::string& frame_hex) {
    const auto bytes = msgtest::hex(frame_hex);
    Message message(bytes.data(), uint32(bytes.size()), true);
    message.set_read_position(Message::header_size);
    on_message(nullptr, message);
  }
};

class SetterTest : public msgtest::ServerFixture {
protected:
  SetterTest() {
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
  }
  ~SetterTest() override { Qel::Event::set_dispatcher(nullptr); }

  // Server setting 11 (the server's Trellan address) made by the factory
  // and parsed from text, as the network-graph tool does.
  SharedPtr<Mirex::Setting> trellan_address(const char* text) {
    SharedPtr<Mirex::Setting> setting(Mirex::Orvane::OrvaneSettingFactory().make_setting(11).release());
    EXPECT_TRUE(setting->parse(text));
    return setting;
  }

  // A logged-on client on a recording connection, for setters to clone.
  void log_on_first() {
    connection = new RecordingConnection("127.0.0.1", server.port());
    SharedPtr<Router> router(new Router(connection));
    log_on(first);
    first.start(router);
    ASSERT_TRUE(run_until([&] { return first.ready > 0; }));
  }

  // Writes the setting with a setter of its own on a new logged-on session.
  std::vector<uint32> write_once(SharedPtr<Mirex::Setting>& setting) {
    SetterClient client;
    SettingSetter setter;
    log_on(setter);
    setter.set_setting(setting);
    auto router = new_router();
    setter.start(&client, router);
    EXPECT_TRUE(run_until([&] { return !client.outcomes.empty(); }));
    return client.outcomes;
  }

  Logon first;
  RecordingConnection* connection = nullptr;
};

TEST_F(SetterTest, WritesTheSettingWithItsLengthPatched) {
  log_on_first();
  auto setting = trellan_address("4092");
  SetterClient client;
  SettingSetter setter;
  setter.set_setting(setting);
  setter.start(&client, &first);  // a cloned session is ready at once
  EXPECT_EQ(setter.get_setter_state(), 2u);
  ASSERT_FALSE(connection->sent.empty());
  char session[9];
  std::snprintf(session, sizeof session, "%08x", setter.get_session_no());
  EXPECT_EQ(connection->sent.back(),
            msgtest::hex(std::string(session) + "00000067 00000001 00000001 0000000b 00000002 0ffc"));
  EXPECT_THROW(setter.set_setting(setting), Mirex::ClientBase::exc_invalid_state);

  ASSERT_TRUE(run_until([&] { return !client.outcomes.empty(); }));
  EXPECT_EQ(client.outcomes, std::vector<uint32>{1});
  EXPECT_EQ(client.state_when_called, 0u);
  EXPECT_EQ(setting->get_outcome(), 1u);
  EXPECT_EQ(server.setting(11), msgtest::hex("0ffc"));

  // One setting per start: the setter is back in standby and can go again.
  setter.set_setting(setting = trellan_address("17"));
  setter.start(&client, &first);
  ASSERT_TRUE(run_until([&] { return client.outcomes.size() == 2; }));
  EXPECT_EQ(server.setting(11), msgtest::hex("0011"));
}

TEST_F(SetterTest, AcknowledgedOutcomes) {
  struct Case {
    uint32 acknowledged;
    uint32 reported;
    uint32 stored;
  } cases[] = {{0, 1, 1}, {1, 6, 5}, {2, 7, 4}, {3, 8, 2}, {4, 9, 6}, {5, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acknowledged);
    server.fail_next(103, c.acknowledged);
    auto setting = trellan_address("4092");
    EXPECT_EQ(write_once(setting), std::vector<uint32>{c.reported});
    EXPECT_EQ(setting->get_outcome(), c.stored);
  }
  // The stand-in's own refusal of a read-only setting (the working folder).
  SharedPtr<Mirex::Setting> folder(Mirex::Orvane::OrvaneSettingFactory().make_setting(24).release());
  EXPECT_EQ(write_once(folder), std::vector<uint32>{8});
  EXPECT_EQ(folder->get_outcome(), 2u);
}

TEST_F(SetterTest, StartChecksAndFailures) {
  SetterClient client;
  SettingSetter setter;
  log_on(setter);
  auto router = new_router();
  try {
    setter.start(&client, router);
    ADD_FAILURE() << "started without a setting";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid seting object");
  }
  auto setting = trellan_address("1");
  setter.set_setting(setting);
  try {
    setter.start(nullptr, router);
    ADD_FAILURE() << "started without a client";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid client pointer");
  }

  // A refused logon.
  log_on(setter, u"wrong");
  setter.start(&client, router);
  EXPECT_THROW(setter.start(&client, router), Mirex::ClientBase::exc_invalid_state);
  ASSERT_TRUE(run_until([&] { return !client.outcomes.empty(); }));
  EXPECT_EQ(client.outcomes, std::vector<uint32>{3});
  EXPECT_EQ(setter.get_setter_state(), 0u);
}

TEST_F(SetterTest, AShortAcknowledgementIsNoSuccess) {
  log_on_first();
  auto setting = trellan_address("4092");
  SetterClient client;
  FedSetter setter;
  setter.set_setting(setting);
  setter.start(&client, &first);
  ASSERT_EQ(setter.get_setter_state(), 2u);
  setter.feed("00000000 0000007b 00000001 00000001 0000000b");  // no outcome field
  ASSERT_TRUE(run_until([&] { return !client.outcomes.empty(); }));
  EXPECT_EQ(client.outcomes, std::vector<uint32>{0});
  EXPECT_EQ(setting->get_outcome(), 0u);
}

// Asks for the server's settings once and keeps the 102 notification.
class SettingsReader : public Mirex::ClientBase {
public:
  void on_ready() override {
    Message command(session_no_, 101);
    command.write_uint4(next_transaction());
    send(command);
  }
  void on_failure(uint32) override {}
  void on_message(Router* router, Message& message) override {
    if (message.get_message_type() == 102)
      body = message.to_bytes();
    else
      ClientBase::on_message(router, message);
  }
  msgtest::Bytes body;
};

TEST_F(SetterTest, EveryServedSettingReadsBackWithItsDeclaredLength) {
  SettingsReader reader;
  log_on(reader);
  reader.start(new_router());
  ASSERT_TRUE(run_until([&] { return !reader.body.empty(); }));
  Message notification(reader.body.data(), uint32(reader.body.size()), true);
  notification.set_read_position(Message::header_size);
  uint32 count = 0;
  ASSERT_TRUE(notification.read_uint4(count));
  EXPECT_GT(count, 20u);
  const Mirex::Orvane::OrvaneSettingFactory factory;
  for (uint32 i = 0; i < count; ++i) {
    uint32 id = 0, length = 0;
    ASSERT_TRUE(notification.read_uint4(id));
    ASSERT_TRUE(notification.read_uint4(length));
    SCOPED_TRACE("setting " + std::to_string(id));
    ASSERT_LE(length, notification.bytes_left());
    // The value alone, in a message of its own.
    msgtest::Bytes value(Message::header_size, 0);
    const uint8* at = notification.get_data() + notification.get_read_position();
    value.insert(value.end(), at, at + length);
    ASSERT_TRUE(notification.try_skip(length));
    Message one(value.data(), uint32(value.size()), true);
    one.set_read_position(Message::header_size);
    std::unique_ptr<Mirex::Setting> setting = factory.make_setting(id);
    ASSERT_NE(setting, nullptr);
    EXPECT_TRUE(setting->read(one));
    EXPECT_EQ(one.bytes_left(), 0u);
  }
  EXPECT_EQ(notification.bytes_left(), 0u);
}

}  // namespace
