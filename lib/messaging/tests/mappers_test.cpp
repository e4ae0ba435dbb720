// The network-map clients against the stand-in server over TCP, on the
// headless loop with a manual clock and the event dispatcher.
#include "qel/messaging/testing/recording_clients.h"
#include "qel/messaging/clients/device_mapper.h"
#include "qel/messaging/clients/links_enumerator.h"
#include "qel/messaging/clients/network_mapper.h"
#include "qel/messaging/clients/nodes_lister.h"
#include "qel/messaging/clients/trellan_routers_enumerator.h"
#include "server_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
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

// Takes hand-written frames as if they came from its session.
template <class Client>
class Fed : public Client {
public:
  void feed(const std::string& frame_hex) {
    const auto bytes = msgtest::hex(frame_hex);
    Qel::Messaging::Message message(bytes.data(), uint32(bytes.size()), true);
    message.set_read_position(Qel::Messaging::Message::header_size);
    this->on_message(nullptr, message);
  }
};

using Logon = msgtest::RecordingClient;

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

// ---------------------------------------------------------------------------
// Device mapper

namespace {

using Mirex::Orvane::DeviceMapper;
using Handle = DeviceMapper::device_handle;

class DeviceClient : public Mirex::Orvane::DeviceMapperClient {
public:
  void on_change_start(DeviceMapper*) override { log.push_back("start"); }
  void on_change_complete(DeviceMapper*) override {
    log.push_back("complete");
    ++completes;
  }
  void on_device_added(DeviceMapper*, Handle& d) override {
    log.push_back("add " + name(d) + " parent " + std::to_string(d->get_parent_id()));
  }
  void on_device_deleted(DeviceMapper*, Handle& d) override { log.push_back("delete " + name(d)); }
  void on_device_renamed(DeviceMapper*, Handle& d, const StrUni& old_name) override {
    log.push_back("rename " + old_name.to_utf8().to_string() + " " + name(d));
  }
  void on_device_parent_change(DeviceMapper*, Handle& d, uint32 old_parent) override {
    log.push_back("parent " + name(d) + " " + std::to_string(old_parent) + ">" + std::to_string(d->get_parent_id()));
  }
  void on_failure(DeviceMapper* m, uint32 code) override {
    failures.push_back(code);
    state_on_failure = m->get_mapper_state();
  }
  static std::string name(const Handle& d) { return d->get_name().to_utf8().to_string(); }
  std::vector<std::string> log;
  std::vector<uint32> failures;
  int completes = 0;
  uint32 state_on_failure = 99;
};

class FedMapper : public Fed<DeviceMapper> {
public:
  void feed_body(const std::string& body_hex) { feed("00000000 00000069" + body_hex); }
};
// One record: type, identifier, name (count, UTF-16 units), level.
std::string record(const char* type, const char* id, const char* name_hex, const char* level) {
  return std::string(type) + id + name_hex + level;
}

class DeviceMapperTest : public MapperTest {
protected:
  // A mapper on a session cloned from a logged-on client, past the first
  // notification of the stand-in's own map.
  void start_mapper() {
    log_on(first);
    first.start(new_router());
    ASSERT_TRUE(run_until([&] { return first.ready > 0; }));
    mapper.start(&client, &first);
    ASSERT_TRUE(run_until([&] { return client.completes == 1; }));
    client.log.clear();
  }
  std::vector<std::string> feed(const std::string& body_hex) {
    const int before = client.completes;
    mapper.feed_body(body_hex);
    EXPECT_TRUE(run_until([&] { return client.completes > before; }));
    auto log = client.log;
    client.log.clear();
    return log;
  }
  Logon first;
  DeviceClient client;
  FedMapper mapper;
};

const char* const kA = "00000001 0041";   // "A"
const char* const kB = "00000001 0042";   // "B"
const char* const kC = "00000001 0043";   // "C"
const char* const kc = "00000001 0063";   // "c"
const char* const kD = "00000001 0044";   // "D"

}  // namespace

TEST_F(DeviceMapperTest, FirstNotificationMirrorsTheServersMap) {
  log_on(mapper);
  auto router = new_router();
  mapper.start(&client, router);
  EXPECT_EQ(mapper.get_mapper_state(), 1u);
  ASSERT_TRUE(run_until([&] { return client.completes == 1; }));
  EXPECT_EQ(mapper.get_mapper_state(), 2u);
  const auto devices = server.devices();
  ASSERT_EQ(mapper.get_devices().size(), devices.size());
  for (auto& d : devices) {
    Handle found;
    ASSERT_TRUE(mapper.find_device(d.id, found)) << d.name;
    EXPECT_EQ(DeviceClient::name(found), d.name);
    EXPECT_EQ(found->get_device_type(), d.type);
    EXPECT_EQ(found->get_level(), d.level);
    Handle by_name;
    ASSERT_TRUE(mapper.find_device(StrUni(d.name.c_str()), by_name));
    EXPECT_EQ(by_name.get_rep(), found.get_rep());
  }
  EXPECT_EQ(client.log.front(), "start");
  EXPECT_EQ(client.log.back(), "complete");

  // A rename on the server reaches the client as a rename.
  client.log.clear();
  ASSERT_TRUE(server.rename_device(devices.back().name, "Renamed"));
  ASSERT_TRUE(run_until([&] { return client.completes == 2; }));
  EXPECT_EQ(client.log, (std::vector<std::string>{"start", "rename " + devices.back().name + " Renamed", "complete"}));

  Handle none(mapper.get_devices().front());
  EXPECT_FALSE(mapper.find_device(u"Nowhere", none));
  EXPECT_FALSE(none);
  EXPECT_FALSE(mapper.find_device(0xfffffff0u, none));
  EXPECT_THROW(mapper.start(&client, router), Mirex::ClientBase::exc_invalid_state);
  DeviceMapper other;
  EXPECT_THROW(other.start(nullptr, &mapper), std::invalid_argument);
}

TEST_F(DeviceMapperTest, ChangesBetweenNotifications) {
  start_mapper();
  // Version 1: A and B at the top, C under B.
  const std::string v1 = "00000101 00000000 00000003" + record("00000005", "00000064", kA, "00000000") +
                         record("00000005", "000000c8", kB, "00000000") +
                         record("00000006", "0000012c", kC, "00000001");
  auto log = feed(v1);
  ASSERT_GE(log.size(), 2u);
  // Every earlier device is gone; the new ones follow the records.
  std::vector<std::string> adds, parents;
  for (auto& line : log) {
    if (line.rfind("add", 0) == 0) adds.push_back(line);
    if (line.rfind("parent", 0) == 0) parents.push_back(line);
  }
  // Added devices are seen after the parent pass.
  EXPECT_EQ(adds, (std::vector<std::string>{"add A parent 100", "add B parent 100", "add C parent 200"}));
  EXPECT_EQ(parents, (std::vector<std::string>{"parent A 0>100", "parent B 0>100", "parent C 0>200"}));
  Handle a;
  ASSERT_TRUE(mapper.find_device(100, a));
  EXPECT_EQ(a->get_children(), (std::list<uint32>{100, 200}));

  // The same map under a new version: nothing to report.
  EXPECT_EQ(feed("00000102 00000000 00000003" + record("00000005", "00000064", kA, "00000000") +
                 record("00000005", "000000c8", kB, "00000000") + record("00000006", "0000012c", kC, "00000001")),
            (std::vector<std::string>{"start", "complete"}));

  // C changes only its letter case and its type, and moves under A; D is
  // new; B is gone.
  EXPECT_EQ(feed("00000103 00000000 00000003" + record("00000005", "00000064", kA, "00000000") +
                 record("00000009", "0000012c", kc, "00000001") + record("00000005", "00000190", kD, "00000000")),
            (std::vector<std::string>{"start", "add D parent 100", "delete B", "parent C 200>100", "parent D 0>100", "complete"}));
  Handle c;
  ASSERT_TRUE(mapper.find_device(300, c));
  EXPECT_EQ(DeviceClient::name(c), "C");
  EXPECT_EQ(c->get_device_type(), 6u);
  EXPECT_EQ(a->get_children(), (std::list<uint32>{100, 300, 400}));

  // A real rename.
  EXPECT_EQ(feed("00000104 00000000 00000003" + record("00000005", "00000064", kA, "00000000") +
                 record("00000006", "0000012c", kD, "00000001") + record("00000005", "00000190", kB, "00000000")),
            (std::vector<std::string>{"start", "rename C D", "rename D B", "complete"}));

  // An empty map deletes everything, ascending by identifier.
  EXPECT_EQ(feed("00000105 00000000 00000000"),
            (std::vector<std::string>{"start", "delete A", "delete D", "delete B", "complete"}));
  EXPECT_TRUE(mapper.get_devices().empty());

  // A short notification is still processed as far as it goes.
  feed("00000106 00000000 00000002" + record("00000005", "00000064", kA, "00000000"));
  EXPECT_EQ(mapper.get_devices().size(), 2u);
}

// Each device hangs under the nearest earlier device (after the first) at a
// lower level, however far back; the first stands in for the top level.
TEST_F(DeviceMapperTest, ParentIsTheNearestEarlierDeviceAbove) {
  start_mapper();
  // Levels A0 B0 C1 D2 E2 F1 H3 G0 (identifiers 100 .. 800).
  const char* const levels[] = {"00000000", "00000000", "00000001", "00000002",
                                "00000002", "00000001", "00000003", "00000000"};
  std::string body = "00000201 00000000 00000008";
  for (int i = 0; i < 8; ++i) {
    char id[9], name[15];
    std::snprintf(id, sizeof id, "%08x", 100 * (i + 1));
    std::snprintf(name, sizeof name, "00000001 %04x", "ABCDEFHG"[i]);
    body += record("00000005", id, name, levels[i]);
  }
  feed(body);
  auto children = [&](uint32 id) {
    Handle d;
    EXPECT_TRUE(mapper.find_device(id, d));
    return d ? d->get_children() : std::list<uint32>{};
  };
  EXPECT_EQ(children(100), (std::list<uint32>{100, 200, 800}));
  EXPECT_EQ(children(200), (std::list<uint32>{300, 600}));
  EXPECT_EQ(children(300), (std::list<uint32>{400, 500}));
  EXPECT_EQ(children(600), (std::list<uint32>{700}));
  EXPECT_TRUE(children(400).empty());
  EXPECT_TRUE(children(800).empty());
}

TEST_F(DeviceMapperTest, FailuresAndForeignEvents) {
  log_on(mapper, u"wrong");
  auto router = new_router();
  mapper.start(&client, router);
  ASSERT_TRUE(run_until([&] { return !client.failures.empty(); }));
  EXPECT_EQ(client.failures, std::vector<uint32>{1});
  EXPECT_EQ(client.state_on_failure, 0u);
  struct {
    uint32 code;
    const char* text_of;
  } cases[] = {{3, nullptr}, {77, nullptr}};
  for (auto& c : cases) {
    std::ostringstream mine, base;
    DeviceMapper::format_failure(mine, c.code);
    Mirex::ClientBase::format_failure(base, c.code <= 4 ? c.code : 0);
    EXPECT_EQ(mine.str(), base.str());
  }

  // An event left from another client finishes the mapper, undelivered.
  DeviceClient old_client;
  start_mapper();
  (new Mirex::Orvane::DeviceMapperHelpers::event_change_start(&mapper, &old_client))->post();
  ASSERT_TRUE(run_until([&] { return mapper.get_mapper_state() == 0; }));
  EXPECT_TRUE(old_client.log.empty());
  EXPECT_TRUE(client.log.empty());
}

// ---------------------------------------------------------------------------
// Trellan routers enumerator

namespace {

using Mirex::Orvane::TrellanRoutersEnumerator;

class RoutersClient : public Mirex::Orvane::TrellanRoutersEnumeratorClient {
public:
  void on_router_added(TrellanRoutersEnumerator*, const StrUni& name) override {
    log.push_back("+" + name.to_utf8().to_string());
  }
  void on_router_deleted(TrellanRoutersEnumerator*, const StrUni& name) override {
    log.push_back("-" + name.to_utf8().to_string());
  }
  void on_started(TrellanRoutersEnumerator*) override { log.push_back("started"); }
  void on_failure(TrellanRoutersEnumerator* e, uint32 code) override {
    log.push_back("failure " + std::to_string(code) + " in state " + std::to_string(e->get_enumerator_state()));
  }
  std::vector<std::string> log;
};

struct Sentinel : Qel::EventReceiver {
  void receive(Qel::SharedPtr<Qel::Event>&) override { reached = true; }
  bool reached = false;
};

using FedEnumerator = Fed<TrellanRoutersEnumerator>;

}  // namespace

TEST_F(MapperTest, RoutersEnumeratorAsksByNameOrByAddressByServerVersion) {
  uint32 router_id = 0;
  for (auto& d : server.devices())
    if (d.name == "Router_1") router_id = d.id;
  ASSERT_NE(router_id, 0u);
  const std::string by_address = "+" + std::to_string(router_id);
  struct Case {
    const char* version;
    std::vector<std::string> log;
  } cases[] = {
      {"1.3.4.7", {by_address, "started"}},
      {"1.3.4", {by_address, "started"}},
      {"1.3.4.7.1", {"started", "+TrellanPort_1"}},
      {"1.3.5", {"started", "+TrellanPort_1"}},
  };
  for (auto& c : cases) {
    start_server(c.version);
    RoutersClient client;
    TrellanRoutersEnumerator enumerator;
    log_on(enumerator);
    auto router = new_router();
    enumerator.start(&client, router);
    ASSERT_TRUE(run_until([&] { return client.log.size() >= c.log.size(); })) << c.version;
    EXPECT_EQ(client.log, c.log) << c.version;
    EXPECT_EQ(enumerator.get_enumerator_state(), 2u);
  }
}

TEST_F(MapperTest, RoutersEnumeratorNotificationsAndFailures) {
  Logon first;
  log_on(first);
  first.start(new_router());
  ASSERT_TRUE(run_until([&] { return first.ready > 0; }));
  RoutersClient client;
  FedEnumerator enumerator;
  enumerator.start(&client, &first);
  ASSERT_TRUE(run_until([&] { return client.log.size() == 2; }));  // the stand-in's own list
  client.log.clear();
  const std::string session = "00000000";
  enumerator.feed(session + "000000B2 00000001 00000001 00000002 0001 0FFE");
  enumerator.feed(session + "000000B3 00000001 00000002 0004");
  enumerator.feed(session + "000000B3 00000001 00000007 0005");
  enumerator.feed(session + "000000B3 00000001 00000001 0006");
  enumerator.feed(session + "000000C2 00000001 00000002 00000002 00410042");
  ASSERT_TRUE(run_until([&] { return client.log.size() == 7; }));
  EXPECT_EQ(client.log, (std::vector<std::string>{"+1", "+4094", "started", "-4", "-5", "+6", "-AB"}));

  // Each of these ends the enumeration; later events of it are dropped.
  struct Case {
    const char* frame;
    const char* failure;
  } cases[] = {
      {"000000B5", "failure 1 in state 0"},
      {"000000C4", "failure 1 in state 0"},
      {"000000B2 00000001 00000000 00000000", "failure 0 in state 0"},
      {"000000B2 00000001", "failure 0 in state 0"},
  };
  for (auto& c : cases) {
    RoutersClient fresh;
    FedEnumerator fed;
    fed.start(&fresh, &first);
    ASSERT_TRUE(run_until([&] { return fresh.log.size() == 2; }));
    fresh.log.clear();
    fed.feed(session + c.frame);
    fed.feed(session + "000000B3 00000001 00000001 0006");
    Sentinel sentinel;
    (new Qel::Event(1, &sentinel))->post();  // delivered after everything posted before it
    ASSERT_TRUE(run_until([&] { return sentinel.reached; })) << c.frame;
    EXPECT_EQ(fed.get_enumerator_state(), 0u);
    EXPECT_EQ(fresh.log, std::vector<std::string>{c.failure}) << c.frame;
  }

  // A refused logon.
  RoutersClient refused;
  TrellanRoutersEnumerator other;
  log_on(other, u"wrong");
  auto router = new_router();
  other.start(&refused, router);
  ASSERT_TRUE(run_until([&] { return !refused.log.empty(); }));
  EXPECT_EQ(refused.log, std::vector<std::string>{"failure 2 in state 0"});
  EXPECT_THROW(other.start(nullptr, router), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Nodes lister

namespace {

using Mirex::TnRouter::NodesLister;

class NodesClient : public Mirex::TnRouter::NodesListerClient {
public:
  void on_complete(NodesLister* lister, uint32 outcome, const std::list<NodesLister::node_type>& list) override {
    outcomes.push_back(outcome);
    nodes = list;
    state_when_called = lister->get_lister_state();
  }
  std::vector<uint32> outcomes;
  std::list<NodesLister::node_type> nodes;
  uint32 state_when_called = 99;
};

}  // namespace

TEST_F(MapperTest, NodesListerServesOneListAndFinishes) {
  ASSERT_NE(server.add_device(7, "Station", "Router_1"), 0u);
  std::vector<std::string> expected;
  std::set<std::string> routers;
  for (auto& d : server.devices())
    if (d.type == 45) routers.insert(d.name);
  for (auto& d : server.devices())
    if (routers.count(d.parent)) expected.push_back(std::to_string(d.id) + " " + d.name);

  Logon first;
  log_on(first);
  first.start(new_router());
  ASSERT_TRUE(run_until([&] { return first.ready > 0; }));
  struct Case {
    const char16_t* router;
    const char16_t* password;  // null: a clone of the first session
    uint32 outcome;
  } cases[] = {
      {u"TrellanPort_1", nullptr, 1},
      {u"TrellanPort_1", u"pw", 1},
      {u"Nowhere", nullptr, 3},
      {u"TrellanPort_1", u"wrong", 2},
  };
  for (auto& c : cases) {
    NodesClient client;
    NodesLister lister;
    lister.set_router_name(c.router);
    auto router = new_router();
    if (c.password) {
      log_on(lister, c.password);
      lister.start(&client, router);
    } else {
      lister.start(&client, &first);
    }
    ASSERT_TRUE(run_until([&] { return !client.outcomes.empty(); }));
    EXPECT_EQ(client.outcomes, std::vector<uint32>{c.outcome});
    EXPECT_EQ(client.state_when_called, 0u);
    EXPECT_EQ(lister.get_state(), 0u);
    std::vector<std::string> got;
    for (auto& n : client.nodes) {
      EXPECT_EQ(n.via_address, n.address);
      got.push_back(std::to_string(n.address) + " " + n.name.to_utf8().to_string());
    }
    EXPECT_EQ(got, c.outcome == 1 ? expected : std::vector<std::string>{});
  }
  EXPECT_FALSE(expected.empty());

  // A client gone before the reply is not called; the lister still finishes.
  NodesLister lister;
  lister.set_router_name(u"TrellanPort_1");
  {
    NodesClient gone;
    lister.start(&gone, &first);
  }
  ASSERT_TRUE(run_until([&] { return lister.get_state() == 0; }));
  NodesLister unnamed;
  EXPECT_THROW(unnamed.start(nullptr, &first), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Links enumerator

namespace {

using Mirex::TnRouter::LinksEnumerator;

class LinksClient : public Mirex::TnRouter::LinksEnumeratorClient {
public:
  void on_started(LinksEnumerator*) override { log.push_back("started"); }
  void on_failure(LinksEnumerator* e, uint32 code) override {
    log.push_back("failure " + std::to_string(code) + " in state " + std::to_string(e->get_enumerator_state()));
  }
  void on_link_added(LinksEnumerator*, uint16 a1, uint32 d1, bool r1, uint16 a2, uint32 d2, bool r2,
                     uint32 time) override {
    log.push_back("+" + link(a1, d1, r1, a2, d2, r2, time));
  }
  void on_link_changed(LinksEnumerator*, uint16 a1, uint32 d1, bool r1, uint16 a2, uint32 d2, bool r2,
                       uint32 time) override {
    log.push_back("~" + link(a1, d1, r1, a2, d2, r2, time));
  }
  void on_link_deleted(LinksEnumerator*, uint16 a1, uint32 d1, uint16 a2, uint32 d2) override {
    log.push_back("-" + std::to_string(a1) + "/" + std::to_string(d1) + " " + std::to_string(a2) + "/" +
                  std::to_string(d2));
  }
  static std::string link(uint16 a1, uint32 d1, bool r1, uint16 a2, uint32 d2, bool r2, uint32 time) {
    return std::to_string(a1) + "/" + std::to_string(d1) + (r1 ? "R" : "") + " " + std::to_string(a2) + "/" +
           std::to_string(d2) + (r2 ? "R" : "") + " " + std::to_string(time);
  }
  std::vector<std::string> log;
};

using FedLinks = Fed<LinksEnumerator>;

}  // namespace

TEST_F(MapperTest, LinksEnumeratorReportsLinksThenChanges) {
  uint32 router_id = 0;
  for (auto& d : server.devices())
    if (d.name == "Router_1") router_id = d.id;
  const uint32 station = server.add_device(7, "Station", "Router_1");
  ASSERT_NE(station, 0u);
  std::vector<std::string> initial;
  for (auto& d : server.devices())
    if (d.parent == "Router_1")
      initial.push_back("+" + LinksClient::link(uint16(router_id), router_id, true, uint16(d.id), d.id, d.type == 45, 0));
  initial.push_back("started");

  Logon first;
  log_on(first);
  first.start(new_router());
  ASSERT_TRUE(run_until([&] { return first.ready > 0; }));
  LinksClient client;
  FedLinks links;
  links.set_router_name(u"TrellanPort_1");
  links.start(&client, &first);
  ASSERT_TRUE(run_until([&] { return client.log.size() == initial.size(); }));
  EXPECT_EQ(client.log, initial);
  EXPECT_EQ(links.get_enumerator_state(), 2u);
  client.log.clear();

  links.feed("00000000 000001FD 00000001 0003 0005 00000006 01 0007 00000008 00 00000009");
  links.feed("00000000 000001FD 00000001 0002 0005 00000006 01 0007 00000008 00 00000009");
  links.feed("00000000 000001FD 00000001 0001 0005 00000006 00 0007 00000008 01 0000000A");
  links.feed("00000000 000001FD 00000001 0004 0005 00000006 00 0007 00000008 01 0000000A");
  links.feed("00000000 000001FF");
  ASSERT_TRUE(run_until([&] { return client.log.size() == 4; }));
  EXPECT_EQ(client.log, (std::vector<std::string>{"~5/6R 7/8 9", "-5/6 7/8", "+5/6 7/8R 10", "failure 0 in state 0"}));
  EXPECT_EQ(links.get_state(), 0u);
}

TEST_F(MapperTest, LinksEnumeratorFailures) {
  struct Case {
    const char16_t* router;
    const char16_t* password;
    const char* failure;
  } cases[] = {
      {u"Nowhere", u"pw", "failure 4 in state 0"},
      {u"TrellanPort_1", u"wrong", "failure 2 in state 0"},
  };
  for (auto& c : cases) {
    LinksClient client;
    LinksEnumerator links;
    links.set_router_name(c.router);
    log_on(links, c.password);
    auto router = new_router();
    links.start(&client, router);
    ASSERT_TRUE(run_until([&] { return !client.log.empty(); }));
    EXPECT_EQ(client.log, std::vector<std::string>{c.failure});
  }
  // A client gone before the acknowledgement: the enumerator finishes itself.
  LinksEnumerator links;
  links.set_router_name(u"TrellanPort_1");
  log_on(links);
  auto router = new_router();
  {
    LinksClient gone;
    links.start(&gone, router);
  }
  ASSERT_TRUE(run_until([&] { return links.get_state() == 0; }));
  EXPECT_THROW(links.start(nullptr, router), std::invalid_argument);
}
