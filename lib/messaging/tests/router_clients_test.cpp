// The router clients against the stand-in server over TCP (built-in world:
// Router_1 (named after its port, TrellanPort_1) is node 7, North_Field node 8 at 120 ms, South_Field node 9 at
// 350 ms; Riverside, 2, is no Trellan node), on the headless loop with the
// event dispatcher. Command bytes are written from the message layouts.
#include "qel/messaging/testing/recording_clients.h"
#include "messaging_fuzz.h"
#include "qel/messaging/clients/router_comm_resource.h"
#include "qel/messaging/clients/pinger.h"
#include "qel/messaging/clients/router_settings.h"
#include "qel/messaging/clients/trelctrl_message_sender.h"
#include "server_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

using Qel::SharedPtr;
using Qel::Messaging::Message;
using Qel::Messaging::Router;
using Qel::Trellan::TrelCtrlMessage;
using namespace Mirex::TnRouter;

namespace {

// Keeps every frame the clients send.
class RecordingRouter : public Router {
public:
  using Router::Router;
  void send(Message& m) override {
    sent.push_back(m.to_bytes());
    Router::send(m);
  }
  // The body of the last frame of a type, as spaced hex.
  std::string last_body(uint32 type) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      Message m(it->data(), uint32(it->size()), false);
      if (m.get_message_type() == type) return spaced(msgtest::Bytes(it->begin() + 8, it->end()));
    }
    return "(none)";
  }
  int count(uint32 type) const {
    int n = 0;
    for (auto& f : sent) n += Message(f.data(), uint32(f.size()), false).get_message_type() == type;
    return n;
  }
  static std::string spaced(const msgtest::Bytes& b) {
    std::string s;
    for (auto c : b) {
      static const char* d = "0123456789ABCDEF";
      s += d[c >> 4];
      s += d[c & 15];
    }
    return s;
  }
  std::vector<msgtest::Bytes> sent;
};

std::string h(const std::string& text) { return RecordingRouter::spaced(msgtest::hex(text)); }

using Logon = msgtest::RecordingClient;

class RouterClientsTest : public msgtest::ServerFixture {
protected:
  RouterClientsTest() {
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
  }
  ~RouterClientsTest() override { Qel::Event::set_dispatcher(nullptr); }

  // A logged-on client on a recording router, for the other-client form:
  // the router session takes transaction 1 and the request 2.
  void log_on_first() {
    recorder = new RecordingRouter(new Qel::Win32::SocketConnection("127.0.0.1", server.port()));
    router = SharedPtr<Router>(recorder);
    log_on(first);
    first.start(router);
    ASSERT_TRUE(run_until([&] { return first.ready > 0; }));
  }
  // Runs until every event posted so far has been delivered.
  void drain() {
    struct Sentinel : Qel::EventReceiver {
      void receive(SharedPtr<Qel::Event>&) override { reached = true; }
      bool reached = false;
    } sentinel;
    (new Qel::Event(1, &sentinel))->post();
    ASSERT_TRUE(run_until([&] { return sentinel.reached; }));
  }

  // Starts a client on a router and logon of its own.
  template <class C, class Callback>
  void start_own(C& client, Callback* callback, const char16_t* router_name, const char16_t* password) {
    client.set_router_name(router_name);
    log_on(client, password);
    auto own = new_router();
    client.start(callback, own);
  }
  // A router name the server does not know, and a refused logon.
  struct Failure {
    const char16_t* router;
    const char16_t* password;
  };
  static constexpr Failure failures[] = {{u"Nowhere", u"pw"}, {u"TrellanPort_1", u"wrong"}};

  RecordingRouter* recorder = nullptr;
  SharedPtr<Router> router;
  Logon first;
};

// ---------------------------------------------------------------------------
// Resource manager

class HoldClient : public CommResourceManagerClient {
public:
  void on_started(CommResourceManager* m) override {
    log.push_back("started");
    state = m->get_request_state();
  }
  void on_failure(CommResourceManager* m, uint32 code) override {
    log.push_back("failure " + std::to_string(code));
    state = m->get_request_state();
  }
  std::vector<std::string> log;
  uint32 state = 99;
};

TEST_F(RouterClientsTest, ResourceManagerHoldsTheNodeUntilStopped) {
  log_on_first();
  struct Case {
    std::function<void()> stop;
    const char* failure;
  } cases[] = {
      {[&] { server.stop_trellan_holds(8, 3); }, "failure 6"},
      {[&] { server.set_trellan_reachable(8, false); }, "failure 7"},
      {[&] { server.stop_trellan_holds(8, 9); }, "failure 0"},
  };
  for (auto& c : cases) {
    server.set_trellan_reachable(8, true);
    HoldClient client;
    CommResourceManager manager;
    manager.set_router_name(u"TrellanPort_1");
    manager.set_address(8);
    manager.set_option(3);
    manager.start(&client, &first);
    ASSERT_TRUE(run_until([&] { return !client.log.empty(); }));
    EXPECT_EQ(client.log, std::vector<std::string>{"started"});
    EXPECT_EQ(client.state, 2u);
    EXPECT_EQ(recorder->last_body(516), h("00000002 0008 00000003"));
    EXPECT_EQ(server.trellan_holds(8), 1u);
    EXPECT_THROW(manager.set_address(9), Mirex::ClientBase::exc_invalid_state);

    c.stop();
    ASSERT_TRUE(run_until([&] { return client.log.size() == 2; }));
    EXPECT_EQ(client.log[1], c.failure);
    EXPECT_EQ(client.state, 0u);
    EXPECT_EQ(server.trellan_holds(8), 0u);
  }

  // The hold ends when the manager finishes (its router session closes).
  server.set_trellan_reachable(8, true);
  HoldClient client;
  CommResourceManager manager;
  manager.set_router_name(u"TrellanPort_1");
  manager.set_address(8);
  manager.start(&client, &first);
  ASSERT_TRUE(run_until([&] { return !client.log.empty(); }));
  EXPECT_EQ(recorder->last_body(516), h("00000002 0008 00000001"));
  manager.finish();
  EXPECT_TRUE(run_until([&] { return server.trellan_holds(8) == 0; }));
}

TEST_F(RouterClientsTest, ResourceManagerFailures) {
  const char* expected[] = {"failure 4", "failure 2"};
  for (int i = 0; i < 2; ++i) {
    HoldClient client;
    CommResourceManager manager;
    manager.set_address(8);
    start_own(manager, &client, failures[i].router, failures[i].password);
    ASSERT_TRUE(run_until([&] { return !client.log.empty(); }));
    EXPECT_EQ(client.log, std::vector<std::string>{expected[i]});
  }

  // A lost connection.
  HoldClient client;
  CommResourceManager manager;
  manager.set_router_name(u"TrellanPort_1");
  manager.set_address(8);
  log_on(manager);
  auto r = new_router();
  manager.start(&client, r);
  ASSERT_TRUE(run_until([&] { return !client.log.empty(); }));
  for (auto id : server.connections()) server.drop_connection(id);
  ASSERT_TRUE(run_until([&] { return client.log.size() == 2; }));
  drain();
  EXPECT_EQ(client.log, (std::vector<std::string>{"started", "failure 1"}));

  // A client gone before the router session is ready: standby, no 516.
  log_on_first();
  CommResourceManager orphan;
  orphan.set_router_name(u"TrellanPort_1");
  {
    HoldClient gone;
    orphan.start(&gone, &first);
  }
  ASSERT_TRUE(run_until([&] { return orphan.get_request_state() == 0 && orphan.get_state() == 0; }));
  drain();
  EXPECT_EQ(recorder->count(516), 0);
  EXPECT_THROW(orphan.start(nullptr, &first), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// TrelCtrl message sender

class SenderClient : public TrelctrlMessageSenderClient {
public:
  void on_complete(TrelctrlMessageSender* s, uint32 outcome_, SharedPtr<TrelCtrlMessage>& reply_, uint32 value_) override {
    ++calls;
    outcome = outcome_;
    reply = reply_;
    value = value_;
    state = s->get_request_state();
  }
  int calls = 0;
  uint32 outcome = 99, value = 99, state = 99;
  SharedPtr<TrelCtrlMessage> reply;
};

SharedPtr<TrelCtrlMessage> command(uint8 type, uint16 destination, const std::string& body_hex = "") {
  SharedPtr<TrelCtrlMessage> m(new TrelCtrlMessage);
  m->set_message_type(type);
  m->set_transaction(0x77);  // not sent: the server numbers its own
  m->destination = destination;
  m->priority = 1;
  const auto body = msgtest::hex(body_hex);
  m->write_bytes(body.data(), uint32(body.size()));
  m->set_read_position(m->bytes_stored());
  return m;
}

TEST_F(RouterClientsTest, SenderSendsTheCommandAndRebuildsTheReply) {
  log_on_first();
  SenderClient client;
  TrelctrlMessageSender sender;
  sender.set_router_name(u"TrellanPort_1");
  sender.command = command(TrelCtrlMessage::type_get_neighbours, 8);
  sender.start(&client, &first);
  ASSERT_TRUE(run_until([&] { return client.calls > 0; }));
  EXPECT_EQ(recorder->last_body(522), h("00000002 0B 01 FF 0008 000003E8 00000003 00000000"));
  EXPECT_EQ(client.outcome, 1u);
  EXPECT_EQ(client.state, 0u);
  EXPECT_EQ(client.value, 120u);
  ASSERT_TRUE(client.reply);
  // North_Field's neighbour list: version 1, then Router_1 as a router at
  // hop metric 0.
  EXPECT_EQ(RecordingRouter::spaced(client.reply->to_bytes()), h("8B 02 01 8007"));
  EXPECT_EQ(client.reply->get_message_type(), 0x8B);
  EXPECT_EQ(client.reply->get_transaction(), 2);
  EXPECT_EQ(client.reply->source, 8);
  EXPECT_EQ(client.reply->destination, 7);  // the router's address
  EXPECT_EQ(client.reply->priority, 1);
  EXPECT_EQ(client.reply->protocol, 0);
  EXPECT_EQ(client.reply->get_read_position(), 2u);

  // An echo with a body, sent without expecting an answer from a node that
  // gives none, with the owner's timing.
  SenderClient second;
  sender.command = command(TrelCtrlMessage::type_reset_routes, 9, "01");
  sender.expects_response = false;
  sender.response_time = 5000;
  sender.retries = 0;
  sender.start(&second, &first);
  ASSERT_TRUE(run_until([&] { return second.calls > 0; }));
  EXPECT_EQ(recorder->last_body(522), h("00000002 0C 01 00 0009 00001388 00000000 00000001 01"));
  EXPECT_EQ(second.outcome, 1u);
}

TEST_F(RouterClientsTest, SenderOutcomes) {
  log_on_first();
  struct Case {
    uint32 injected;  // 0: none
    uint8 type;
    uint16 node;
    uint32 outcome;
  } cases[] = {
      {2, 11, 8, 2}, {3, 11, 8, 7}, {4, 11, 8, 8}, {5, 11, 8, 9}, {6, 11, 8, 10}, {9, 11, 8, 0},
      {0, 99, 8, 10},  // a type the node does not serve
      {0, 11, 2, 2},   // no node there
  };
  for (auto& c : cases) {
    if (c.injected) server.fail_next(522, c.injected);
    SenderClient client;
    TrelctrlMessageSender sender;
    sender.set_router_name(u"TrellanPort_1");
    sender.command = command(c.type, c.node);
    sender.start(&client, &first);
    ASSERT_TRUE(run_until([&] { return client.calls > 0; })) << c.injected;
    EXPECT_EQ(client.outcome, c.outcome) << c.injected << " " << int(c.type);
    EXPECT_FALSE(client.reply) << c.injected;
    EXPECT_EQ(client.value, 0u);
  }
  server.set_trellan_reachable(9, false);
  SenderClient unreachable;
  TrelctrlMessageSender sender;
  sender.set_router_name(u"TrellanPort_1");
  sender.command = command(5, 9);
  sender.start(&unreachable, &first);
  ASSERT_TRUE(run_until([&] { return unreachable.calls > 0; }));
  EXPECT_EQ(unreachable.outcome, 7u);

  // Router failures, on the sender's own router.
  const uint32 expected[] = {4, 3};
  for (int i = 0; i < 2; ++i) {
    SenderClient client;
    TrelctrlMessageSender own;
    own.command = command(11, 8);
    start_own(own, &client, failures[i].router, failures[i].password);
    ASSERT_TRUE(run_until([&] { return client.calls > 0; }));
    EXPECT_EQ(client.outcome, expected[i]);
  }

  // Misuse: the client is checked first, then the command.
  SenderClient client;
  TrelctrlMessageSender bare;
  bare.set_router_name(u"TrellanPort_1");
  auto r = new_router();
  struct Misuse {
    std::function<void()> start;
    const char* text;
  } misuses[] = {
      {[&] { bare.start(nullptr, r); }, "Invalid client pointer"},
      {[&] { bare.start(&client, r); }, "invalid command pointer"},
      {[&] { bare.start(&client, &first); }, "Invalid command pointer"},
  };
  for (auto& m : misuses) {
    try {
      m.start();
      ADD_FAILURE() << m.text;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), m.text);
    }
    EXPECT_EQ(bare.get_request_state(), 0u);
  }
}

// ---------------------------------------------------------------------------
// Pinger

class PingClient : public PingerClient {
public:
  void on_complete(Pinger* p, uint32 outcome_, uint32 round_trip_, uint16 size_) override {
    ++calls;
    outcome = outcome_;
    round_trip = round_trip_;
    size = size_;
    state = p->get_request_state();
  }
  int calls = 0;
  uint32 outcome = 99, round_trip = 99, state = 99;
  uint16 size = 99;
};

TEST_F(RouterClientsTest, DirectPingBySeverVersion) {
  struct Case {
    const char* version;
    uint16 address;
    uint32 outcome, round_trip;
    uint16 size;
  } cases[] = {
      {"1.3.4.2", 8, 1, 120, 0},  {"1.3.4.3", 8, 1, 120, 998}, {"1.3.14.2", 9, 1, 350, 998},
      {"1.3.4.2", 2, 8, 0, 0},    {"1.3.4.3", 4095, 8, 0, 998},
  };
  for (auto& c : cases) {
    start_server(c.version);
    auto* own = new RecordingRouter(new Qel::Win32::SocketConnection("127.0.0.1", server.port()));
    SharedPtr<Router> r(own);
    PingClient client;
    Pinger pinger;
    // Up to interface version 1.3.4.7 a router is named by its address.
    pinger.set_router_name(Qel::VersionNumber(c.version) > Qel::VersionNumber("1.3.4.7") ? u"TrellanPort_1" : u"7");
    pinger.set_address(c.address);
    log_on(pinger);
    pinger.start(&client, r);
    ASSERT_TRUE(run_until([&] { return client.calls > 0; })) << c.version;
    // After the transaction number (the logon's form varies by version).
    EXPECT_EQ(own->last_body(514).substr(8), RecordingRouter::spaced({uint8(c.address >> 8), uint8(c.address)}) + h("03E8"));
    EXPECT_EQ(own->count(522), 0);
    EXPECT_EQ(client.outcome, c.outcome) << c.version << " " << c.address;
    EXPECT_EQ(client.round_trip, c.round_trip) << c.version << " " << c.address;
    EXPECT_EQ(client.size, c.size) << c.version << " " << c.address;
    EXPECT_EQ(client.state, 0u);
  }
  // Injected outcomes and an unknown router.
  start_server("1.3.14.2");
  log_on_first();
  struct Injected {
    uint32 server_outcome, outcome;
  } injected[] = {{3, 6}, {5, 8}, {6, 9}, {2, 0}};
  for (auto& i : injected) {
    server.fail_next(514, i.server_outcome);
    PingClient client;
    Pinger pinger;
    pinger.set_router_name(u"TrellanPort_1");
    pinger.set_address(8);
    pinger.start(&client, &first);
    ASSERT_TRUE(run_until([&] { return client.calls > 0; }));
    EXPECT_EQ(client.outcome, i.outcome) << i.server_outcome;
  }
  PingClient client;
  Pinger pinger;
  pinger.set_router_name(u"Nowhere");
  pinger.set_address(8);
  pinger.start(&client, &first);
  ASSERT_TRUE(run_until([&] { return client.calls > 0; }));
  EXPECT_EQ(client.outcome, 3u);
}

TEST_F(RouterClientsTest, RelayedPingGoesThroughAnotherNode) {
  log_on_first();
  PingClient client;
  Pinger pinger;
  pinger.set_router_name(u"TrellanPort_1");
  pinger.set_address(9);
  pinger.set_relay_address(8);
  pinger.start(&client, &first);
  EXPECT_EQ(pinger.get_request_state(), 2u);
  ASSERT_TRUE(run_until([&] { return client.calls > 0; }));
  EXPECT_EQ(recorder->count(514), 0);
  EXPECT_EQ(recorder->last_body(522), h("00000002 14 02 FF 0008 000003E8 00000000 00000004 0009 03E8"));
  EXPECT_EQ(client.outcome, 1u);
  EXPECT_EQ(client.round_trip, 470u);
  EXPECT_EQ(client.size, 1000);
  EXPECT_EQ(client.state, 0u);
  EXPECT_EQ(pinger.get_router_session_no(), 0u);

  struct Case {
    std::function<void()> arrange;
    uint32 outcome;
  } cases[] = {
      {[&] { server.set_trellan_reachable(9, false); }, 10},  // 148 outcome 1
      {[&] { server.fail_next(522, 3); }, 10},                 // the relay is unreachable
      {[&] { server.fail_next(522, 6); }, 7},
      {[&] { server.fail_next(522, 2); }, 6},
  };
  for (auto& c : cases) {
    c.arrange();
    PingClient again;
    pinger.start(&again, &first);
    ASSERT_TRUE(run_until([&] { return again.calls > 0; }));
    EXPECT_EQ(again.outcome, c.outcome);
    EXPECT_EQ(again.round_trip, 0u);
    EXPECT_EQ(again.size, 0);
  }
  // The relay sender's router failures, on the pinger's own logon.
  PingClient refused;
  Pinger own;
  own.set_address(9);
  own.set_relay_address(8);
  start_own(own, &refused, u"TrellanPort_1", u"wrong");
  ASSERT_TRUE(run_until([&] { return refused.calls > 0; }));
  EXPECT_EQ(refused.outcome, 2u);
}

// ---------------------------------------------------------------------------
// Settings getter and setter

class GetClient : public SettingsGetterClient {
public:
  void on_complete(SettingsGetter*, uint32 outcome_, const SettingPairs& settings) override {
    ++calls;
    outcome = outcome_;
    pairs.clear();
    for (auto& [name, value] : settings) pairs.push_back(name.to_string() + "=" + value.to_string());
  }
  int calls = 0;
  uint32 outcome = 99;
  std::vector<std::string> pairs;
};

class SetClient : public SettingsSetterClient {
public:
  void on_complete(SettingsSetter*, uint32 outcome_, uint32 value_) override {
    ++calls;
    outcome = outcome_;
    value = value_;
  }
  int calls = 0;
  uint32 outcome = 99, value = 99;
};

TEST_F(RouterClientsTest, SettingsAreReadAndWrittenByName) {
  log_on_first();
  GetClient all;
  SettingsGetter getter;
  getter.set_router_name(u"TrellanPort_1");
  getter.set_address(8);
  getter.start(&all, &first);
  ASSERT_TRUE(run_until([&] { return all.calls > 0; }));
  EXPECT_EQ(recorder->last_body(503), h("00000002 0008 00000000"));
  EXPECT_EQ(all.outcome, 1u);
  EXPECT_EQ(all.pairs, (std::vector<std::string>{"Model=SIM-EMU", "Power=5", "SerialNumber=1042", "StationName=North_Field",
                                                  "TrelCtrlCodes= 1 5 11 20 ", "VerifyInterval=300"}));

  // One line feed at the end is dropped, of two one stays.
  SetClient set;
  SettingsSetter setter;
  setter.set_router_name(u"TrellanPort_1");
  setter.set_address(8);
  setter.add_setting("StationName", "North\n");
  setter.add_setting("VerifyInterval", "60\n\n");
  setter.start(&set, &first);
  EXPECT_THROW(setter.add_setting("A", "B"), Mirex::ClientBase::exc_invalid_state);
  ASSERT_TRUE(run_until([&] { return set.calls > 0; }));
  EXPECT_EQ(recorder->last_body(505),
            h("00000002 0008 00000002 0000000B 53746174696F6E4E616D65 00000005 4E6F727468"
              "0000000E 566572696679496E74657276616C 00000003 36300A"));
  EXPECT_EQ(set.outcome, 1u);
  EXPECT_EQ(set.value, 0u);
  EXPECT_EQ(server.trellan_settings(8).at("StationName"), "North");
  EXPECT_EQ(server.trellan_settings(8).at("VerifyInterval"), "60\n");

  GetClient named;
  getter.add_name("StationName");
  getter.add_name("Nothing");
  getter.start(&named, &first);
  ASSERT_TRUE(run_until([&] { return named.calls > 0; }));
  EXPECT_EQ(recorder->last_body(503), h("00000002 0008 00000002 0000000B 53746174696F6E4E616D65 00000007 4E6F7468696E67"));
  EXPECT_EQ(named.pairs, std::vector<std::string>{"StationName=North"});
}

TEST_F(RouterClientsTest, SettingsOutcomes) {
  log_on_first();
  struct GetCase {
    uint32 injected;
    uint16 node;
    uint32 outcome;
  } gets[] = {{3, 8, 6}, {4, 8, 7}, {5, 8, 8}, {2, 8, 0}, {9, 8, 0}, {0, 2, 6}, {0, 4095, 6}};
  for (auto& c : gets) {
    if (c.injected) server.fail_next(503, c.injected);
    GetClient client;
    SettingsGetter getter;
    getter.set_router_name(u"TrellanPort_1");
    getter.set_address(c.node);
    getter.start(&client, &first);
    ASSERT_TRUE(run_until([&] { return client.calls > 0; }));
    EXPECT_EQ(client.outcome, c.outcome) << c.injected << " " << c.node;
    EXPECT_TRUE(client.pairs.empty());
  }
  struct SetCase {
    uint32 injected;
    uint32 outcome;
  } sets[] = {{1, 1}, {2, 7}, {3, 6}, {4, 9}, {5, 10}, {6, 11}, {7, 12}, {8, 13}, {20, 20}, {0, 0}};
  for (auto& c : sets) {
    server.fail_next(505, c.injected);
    SetClient client;
    SettingsSetter setter;
    setter.set_router_name(u"TrellanPort_1");
    setter.set_address(8);
    setter.add_setting("StationName", "X");
    setter.start(&client, &first);
    ASSERT_TRUE(run_until([&] { return client.calls > 0; }));
    EXPECT_EQ(client.outcome, c.outcome) << c.injected;
  }
  // A name the node lacks: the server's outcome 2 and the pair's position.
  SetClient unknown;
  SettingsSetter setter;
  setter.set_router_name(u"TrellanPort_1");
  setter.set_address(8);
  setter.add_setting("StationName", "Y");
  setter.add_setting("Colour", "red");
  setter.start(&unknown, &first);
  ASSERT_TRUE(run_until([&] { return unknown.calls > 0; }));
  EXPECT_EQ(unknown.outcome, 7u);
  EXPECT_EQ(unknown.value, 2u);
  EXPECT_EQ(server.trellan_settings(8).at("StationName"), "X");  // from the injected success above

  // Router failures.
  const uint32 expected[] = {3, 2};
  for (int i = 0; i < 2; ++i) {
    GetClient get;
    SettingsGetter getter;
    start_own(getter, &get, failures[i].router, failures[i].password);
    SetClient set;
    SettingsSetter setter_of_its_own;
    start_own(setter_of_its_own, &set, failures[i].router, failures[i].password);
    ASSERT_TRUE(run_until([&] { return get.calls > 0 && set.calls > 0; }));
    EXPECT_EQ(get.outcome, expected[i]);
    EXPECT_EQ(set.outcome, expected[i]);
  }
}

// ---------------------------------------------------------------------------
// Replies that cannot be read whole are failures, never data.

TEST_F(RouterClientsTest, ShortOrHostileRepliesAreFailures) {
  struct GetCase {
    const char* body;
    uint32 outcome;
    size_t pairs;
  } gets[] = {
      {"00000001 00000001 00000001 00000001 41 00000001 42", 1, 1},
      {"00000001 00000001 FFFFFFFF", 0, 0},                          // billions of pairs
      {"00000001 00000001 00000002 00000001 41 00000001 42", 0, 0},  // one pair short
      {"00000001 00000001 00000001 00000001 41 7FFFFFFF 42", 0, 0},  // a text longer than the reply
      {"00000001 00000001", 0, 0},
      {"00000001 00000003 00000000", 6, 0},
  };
  for (auto& c : gets) {
    GetClient client;
    Qel::Fuzz::Armed<SettingsGetter> getter;
    getter.arm(&client);
    const auto body = msgtest::hex(c.body);
    getter.feed(504, body.data(), body.size());
    drain();
    EXPECT_EQ(client.calls, 1) << c.body;
    EXPECT_EQ(client.outcome, c.outcome) << c.body;
    EXPECT_EQ(client.pairs.size(), c.pairs) << c.body;
  }
  struct SenderCase {
    const char* body;
    uint32 outcome;
  } replies[] = {
      {"00000001 00000001 8B 05 00000001 01 00000009", 1},
      {"00000001 00000001 8B 05 FFFFFFFF 01 00000009", 0},  // body length beyond the reply
      {"00000001 00000001 8B 05 00000001 01", 0},           // no trailing value
      {"00000001 00000001 8B", 0},
      {"00000001", 0},
  };
  for (auto& c : replies) {
    SenderClient client;
    Qel::Fuzz::Armed<TrelctrlMessageSender> sender;
    sender.command = command(11, 8);
    sender.arm(&client);
    const auto body = msgtest::hex(c.body);
    sender.feed(523, body.data(), body.size());
    drain();
    EXPECT_EQ(client.calls, 1) << c.body;
    EXPECT_EQ(client.outcome, c.outcome) << c.body;
    EXPECT_EQ(bool(client.reply), c.outcome == 1) << c.body;
  }
  struct PingCase {
    const char* version;
    const char* body;
    uint32 outcome, round_trip;
  } pings[] = {
      {"1.3.4.3", "00000001 00000001 0010 0000000000000000 0000000005F5E100 0000000000000000", 1, 100},
      {"1.3.4.3", "00000001 00000001 0010 0000000000000000 0000000005F5E100", 0, 0},  // no remote time
      {"1.3.4.2", "00000001 00000003 0000000000000000 0000000005F5E100", 6, 100},
      {"1.3.4.3", "00000001 00000003 0000000000000000 0000000005F5E100", 0, 0},  // no size field
  };
  for (auto& c : pings) {
    PingClient client;
    Qel::Fuzz::Armed<Pinger> pinger;
    pinger.arm(&client, c.version);
    const auto body = msgtest::hex(c.body);
    pinger.feed(515, body.data(), body.size());
    drain();
    EXPECT_EQ(client.calls, 1) << c.body;
    EXPECT_EQ(client.outcome, c.outcome) << c.body;
    EXPECT_EQ(client.round_trip, c.round_trip) << c.body;
  }
  SetClient set;
  Qel::Fuzz::Armed<SettingsSetter> setter;
  setter.arm(&set);
  const auto body = msgtest::hex("00000001 00000001");
  setter.feed(506, body.data(), body.size());
  drain();
  EXPECT_EQ(set.outcome, 0u);
}

// Every router failure code, per client: unknown, logon refused, session
// failed, router not found, unsupported, not enough access, and one past.
TEST_F(RouterClientsTest, RouterFailuresMappedPerClient) {
  const std::vector<uint32> codes = {0, 1, 2, 3, 4, 5, 6};
  auto each = [&](auto make_and_fail) {
    std::vector<uint32> got;
    for (uint32 code : codes) got.push_back(make_and_fail(code));
    return got;
  };
  EXPECT_EQ(each([&](uint32 code) {
              HoldClient client;
              Qel::Fuzz::Armed<CommResourceManager> m;
              m.arm(&client);
              m.fail(code);
              drain();
              return client.log.empty() ? 99u : uint32(std::stoul(client.log[0].substr(8)));
            }),
            (std::vector<uint32>{0, 2, 1, 4, 5, 3, 0}));
  EXPECT_EQ(each([&](uint32 code) {
              SenderClient client;
              Qel::Fuzz::Armed<TrelctrlMessageSender> s;
              s.arm(&client);
              s.fail(code);
              drain();
              return client.outcome;
            }),
            (std::vector<uint32>{0, 3, 6, 4, 11, 5, 0}));
  EXPECT_EQ(each([&](uint32 code) {
              PingClient client;
              Qel::Fuzz::Armed<Pinger> p;
              p.arm(&client);
              p.fail(code);
              drain();
              return client.outcome;
            }),
            (std::vector<uint32>{0, 2, 5, 3, 7, 4, 0}));
  EXPECT_EQ(each([&](uint32 code) {
              GetClient client;
              Qel::Fuzz::Armed<SettingsGetter> g;
              g.arm(&client);
              g.fail(code);
              drain();
              return client.outcome;
            }),
            (std::vector<uint32>{0, 2, 5, 3, 9, 4, 0}));
  EXPECT_EQ(each([&](uint32 code) {
              SetClient client;
              Qel::Fuzz::Armed<SettingsSetter> st;
              st.arm(&client);
              st.fail(code);
              drain();
              return client.outcome;
            }),
            (std::vector<uint32>{0, 2, 5, 3, 8, 4, 0}));
}

}  // namespace
