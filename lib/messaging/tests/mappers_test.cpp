// The network-map clients against the stand-in server over TCP, on the
// headless loop with a manual clock and the event dispatcher.
#include "qel/messaging/clients/network_mapper.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using Qel::SharedPtr;
using Qel::Messaging::Router;

namespace {

class MapperTest : public msgtest::ServerFixture {
protected:
  MapperTest() {
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
  }
  ~MapperTest() override { Qel::Event::set_dispatcher(nullptr); }
};

class Logon : public Mirex::ClientBase {
public:
  void on_ready() override { ++ready; }
  void on_failure(uint32) override {}
  int ready = 0;
};

// ---------------------------------------------------------------------------
// Network mapper

struct NetworkCall {
  bool notify;
  uint32 a, b;  // version and transaction, or type and identifier
  std::string name;
  uint32 count_or_level;
  bool flag;  // first, or last
};

class NetworkClient : public Mirex::Orvane::NetworkMapperClient {
public:
  void on_failure(Mirex::Orvane::NetworkMapper* m, uint32 code) override {
    failures.push_back(code);
    state_on_failure = m->get_mapper_state();
  }
  void on_notify(Mirex::Orvane::NetworkMapper*, uint32 version, uint32 tran, bool first, uint32 count) override {
    calls.push_back({true, version, tran, "", count, first});
    ++notifications;
  }
  void on_device(Mirex::Orvane::NetworkMapper*, uint32 type, uint32 id, const StrUni& name, uint32 level,
                 bool last) override {
    calls.push_back({false, type, id, name.to_utf8().to_string(), level, last});
  }
  std::vector<NetworkCall> calls;
  std::vector<uint32> failures;
  int notifications = 0;
  uint32 state_on_failure = 99;
};

TEST_F(MapperTest, NetworkMapperPassesEachNotificationOn) {
  NetworkClient client;
  Mirex::Orvane::NetworkMapper mapper;
  log_on(mapper);
  auto router = new_router();
  mapper.start(&client, router);
  EXPECT_EQ(mapper.get_mapper_state(), 1u);
  ASSERT_TRUE(run_until([&] { return client.notifications == 1; }));
  EXPECT_EQ(mapper.get_mapper_state(), 3u);

  const auto devices = server.devices();
  ASSERT_FALSE(devices.empty());
  ASSERT_EQ(client.calls.size(), devices.size() + 1);
  EXPECT_TRUE(client.calls[0].notify);
  EXPECT_EQ(client.calls[0].a, server.netmap_version());
  EXPECT_EQ(client.calls[0].count_or_level, devices.size());
  EXPECT_TRUE(client.calls[0].flag);
  for (size_t i = 0; i < devices.size(); ++i) {
    const auto& call = client.calls[i + 1];
    EXPECT_FALSE(call.notify);
    EXPECT_EQ(call.a, devices[i].type) << i;
    EXPECT_EQ(call.b, devices[i].id) << i;
    EXPECT_EQ(call.name, devices[i].name) << i;
    EXPECT_EQ(call.count_or_level, devices[i].level) << i;
    EXPECT_EQ(call.flag, i + 1 == devices.size()) << i;
  }

  // A change brings a new notification, no longer the first.
  client.calls.clear();
  server.add_device(7, "Pumphouse", devices[0].name);
  ASSERT_TRUE(run_until([&] { return client.notifications == 2; }));
  ASSERT_TRUE(run_until([&] { return client.calls.size() == devices.size() + 2; }));
  EXPECT_FALSE(client.calls[0].flag);
  bool found = false;
  for (auto& call : client.calls) found |= !call.notify && call.name == "Pumphouse" && call.a == 7;
  EXPECT_TRUE(found);

  EXPECT_THROW(mapper.start(&client, router), Mirex::ClientBase::exc_invalid_state);
  mapper.finish();
  EXPECT_EQ(mapper.get_mapper_state(), 0u);
  EXPECT_EQ(mapper.get_client(), nullptr);
}

TEST_F(MapperTest, NetworkMapperOnAClonedSession) {
  Logon first;
  log_on(first);
  first.start(new_router());
  ASSERT_TRUE(run_until([&] { return first.ready > 0; }));
  NetworkClient client;
  Mirex::Orvane::NetworkMapper mapper;
  mapper.start(&client, &first);
  EXPECT_EQ(mapper.get_mapper_state(), 2u);
  ASSERT_TRUE(run_until([&] { return client.notifications == 1; }));
  EXPECT_NE(mapper.get_session_no(), first.get_session_no());

  Mirex::Orvane::NetworkMapper other;
  EXPECT_THROW(other.start(nullptr, &first), std::invalid_argument);
  EXPECT_EQ(other.get_mapper_state(), 0u);
}

TEST_F(MapperTest, NetworkMapperFailuresFinishItFirst) {
  NetworkClient client;
  Mirex::Orvane::NetworkMapper mapper;
  log_on(mapper, u"wrong");
  auto router = new_router();
  mapper.start(&client, router);
  ASSERT_TRUE(run_until([&] { return !client.failures.empty(); }));
  EXPECT_EQ(client.failures, std::vector<uint32>{1});
  EXPECT_EQ(client.state_on_failure, 0u);
  EXPECT_EQ(mapper.get_state(), 0u);
  std::ostringstream text;
  Mirex::Orvane::NetworkMapper::format_failure(text, 1);
  EXPECT_FALSE(text.str().empty());

  // A lost connection reaches the client as a failed session.
  NetworkClient second;
  log_on(mapper);
  auto second_router = new_router();
  mapper.start(&second, second_router);
  ASSERT_TRUE(run_until([&] { return second.notifications == 1; }));
  for (auto c : server.connections()) server.drop_connection(c);
  ASSERT_TRUE(run_until([&] { return !second.failures.empty(); }));
  EXPECT_EQ(second.failures, std::vector<uint32>{2});
  EXPECT_EQ(mapper.get_mapper_state(), 0u);
}

TEST_F(MapperTest, NetworkMapperDropsEventsOfAnEarlierClient) {
  using namespace Mirex::Orvane::NetworkMapperHelpers;
  NetworkClient old_client, client;
  Mirex::Orvane::NetworkMapper mapper;
  log_on(mapper);
  auto router = new_router();
  mapper.start(&client, router);
  ASSERT_TRUE(run_until([&] { return client.notifications == 1; }));
  (new event_failure(&mapper, &old_client, 2))->post();
  (new event_notify(&mapper, &old_client, 1, 2, true, 0))->post();
  (new event_notify(&mapper, &client, 9, 0, false, 0))->post();
  ASSERT_TRUE(run_until([&] { return client.notifications == 2; }));
  EXPECT_TRUE(old_client.calls.empty());
  EXPECT_TRUE(old_client.failures.empty());
  EXPECT_EQ(mapper.get_mapper_state(), 3u);
  // A count of zero: one notify, and no call with a last flag.
  EXPECT_EQ(client.calls.back().a, 9u);
  EXPECT_EQ(client.calls.back().count_or_level, 0u);

  // A client gone before its event arrives: the mapper finishes itself.
  {
    NetworkClient gone;
    mapper.finish();
    log_on(mapper);
    mapper.start(&gone, router);
    (new event_notify(&mapper, &gone, 1, 0, true, 0))->post();
  }
  ASSERT_TRUE(run_until([&] { return mapper.get_mapper_state() == 0; }));
}

}  // namespace

