// The communication-resource and connection-manager clients against the
// stand-in server over TCP: the path by server version, the stop reasons,
// the connection manager's outcomes, late messages, dead clients, misuse.
#include "qel/messaging/clients/device_comm_resource.h"

#include "qel/platform/mirex_standin_stations.h"
#include "qel/messaging/testing/recording_clients.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using Mirex::Device::CommResourceManager;
using Mirex::Device::ConnectionManager;

namespace {

class ResourceLog : public Mirex::Device::CommResourceManagerClient {
public:
  void on_started(CommResourceManager*) override { log.push_back("started"); }
  void on_failure(CommResourceManager* m, uint32 code) override {
    log.push_back("failure " + std::to_string(code));
    state_at_failure = m->get_resource_state();
  }
  std::vector<std::string> log;
  uint32 state_at_failure = 99;
};

class ConnectionLog : public Mirex::Device::ConnectionManagerClient {
public:
  void on_started(ConnectionManager*) override { log.push_back("started"); }
  void on_state_change(ConnectionManager*, bool state) override {
    log.push_back(std::string("state ") + (state ? "true" : "false"));
  }
  void on_failure(ConnectionManager*, uint32 code, const std::u16string& text) override {
    log.push_back("failure " + std::to_string(code) + " " + StrUni(text).to_utf8().to_string());
  }
  std::vector<std::string> log;
};

class CommResourceTest : public msgtest::ServerFixture {
protected:
  CommResourceTest() {
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
  }
  ~CommResourceTest() override { Qel::Event::set_dispatcher(nullptr); }

  // A manager started on the station; true once it reported anything.
  bool start(CommResourceManager& m, ResourceLog& client, const std::u16string& station = u"North_Field",
             const std::u16string& password = u"pw") {
    m.set_logon_name(u"ann");
    m.set_logon_password(password);
    m.set_application_name(u"Setwright");
    m.set_device_name(station);
    auto router = new_router();
    m.start(&client, router);
    return run_until([&] { return !client.log.empty(); });
  }
};

TEST_F(CommResourceTest, ServerVersionChoosesTheRequest) {
  struct Case {
    const char* version;
    bool connection_manager;
  } cases[] = {{"1.3", true}, {"1.3.0.9", true}, {"1.3.1", false}, {"1.3.1.0", false}, {"1.4", false}};
  for (const Case& c : cases) {
    start_server(c.version);
    ResourceLog client;
    CommResourceManager m;
    ASSERT_TRUE(start(m, client)) << c.version;
    EXPECT_EQ(client.log, std::vector<std::string>{"started"}) << c.version;
    EXPECT_EQ(bool(m.get_connection_manager()), c.connection_manager) << c.version;
    EXPECT_EQ(qel::mirex::comm_resource_holds(server, "North_Field"), c.connection_manager ? 0u : 1u) << c.version;
    EXPECT_EQ(m.get_resource_state(), c.connection_manager ? 1u : 2u);
    // Finishing releases the hold (no stop command: the session closes).
    m.finish();
    EXPECT_TRUE(run_until([&] { return qel::mirex::comm_resource_holds(server, "North_Field") == 0; }));
  }
}

TEST_F(CommResourceTest, StopReasonsBecomeTheirFailures) {
  struct Case {
    uint32 reason;
    uint32 code;
    const char* text;
  } cases[] = {{3, 5, "the device has been shut down"},
               {4, 6, "communication has been disabled"},
               {7, 0, "An unrecognized failure has occurred"}};
  start_server("1.4");
  for (const Case& c : cases) {
    ResourceLog client;
    CommResourceManager m;
    ASSERT_TRUE(start(m, client));
    ASSERT_EQ(qel::mirex::end_comm_resource(server, "North_Field", c.reason), 1u);
    ASSERT_TRUE(run_until([&] { return client.log.size() == 2; }));
    EXPECT_EQ(client.log.back(), "failure " + std::to_string(c.code));
    // Finished before the client heard of it.
    EXPECT_EQ(client.state_at_failure, 0u);
    std::ostringstream text;
    CommResourceManager::format_failure(text, c.code);
    EXPECT_EQ(text.str(), c.text);
  }
}

TEST_F(CommResourceTest, FailureTexts) {
  const char* texts[] = {"An unrecognized failure has occurred",
                         "Communication with the server has been lost",
                         "Invalid logon information supplied to the server",
                         "The Orvane account does not have enough access",
                         "Specified device is not defined",
                         "the device has been shut down",
                         "communication has been disabled",
                         "this transaction is not supported for the device",
                         "the device cannot be reached",
                         "maximum time on-line has been exceeded"};
  for (uint32 code = 0; code < 10; ++code) {
    std::ostringstream out;
    CommResourceManager::format_failure(out, code);
    EXPECT_EQ(out.str(), texts[code]) << code;
  }
}

TEST_F(CommResourceTest, LogonAndDeviceFailures) {
  start_server("1.4");
  {
    ResourceLog client;
    CommResourceManager m;
    ASSERT_TRUE(start(m, client, u"North_Field", u"wrong"));
    EXPECT_EQ(client.log, std::vector<std::string>{"failure 2"});
  }
  {
    ResourceLog client;
    CommResourceManager m;
    ASSERT_TRUE(start(m, client, u"Nowhere"));
    EXPECT_EQ(client.log, std::vector<std::string>{"failure 4"});
  }
}

TEST_F(CommResourceTest, ConnectionManagerOutcomesReachTheResourceClient) {
  start_server("1.3");
  // Outcome 2 is the connection manager's failure 1, which is code 0 here.
  server.fail_next(273, 2);
  {
    ResourceLog client;
    CommResourceManager m;
    ASSERT_TRUE(start(m, client));
    EXPECT_EQ(client.log, std::vector<std::string>{"failure 0"});
    EXPECT_FALSE(m.get_connection_manager());
  }
  // A blocked device: outcome 4 with the blocker's name is code 8.
  ASSERT_TRUE(qel::mirex::set_blocking_device(server, "North_Field", "Modem1"));
  {
    ResourceLog client;
    CommResourceManager m;
    ASSERT_TRUE(start(m, client));
    EXPECT_EQ(client.log, std::vector<std::string>{"failure 8"});
  }
  ASSERT_TRUE(qel::mirex::set_blocking_device(server, "North_Field", ""));
  // A status with its first flag set: code 5.
  {
    ResourceLog client;
    CommResourceManager m;
    ASSERT_TRUE(start(m, client));
    ASSERT_EQ(client.log, std::vector<std::string>{"started"});
    ASSERT_EQ(qel::mirex::send_connection_status(server, "North_Field", true, false), 1u);
    ASSERT_TRUE(run_until([&] { return client.log.size() == 2; }));
    EXPECT_EQ(client.log.back(), "failure 5");
  }
}

TEST_F(CommResourceTest, ConnectionManagerStatesFailuresAndLateMessages) {
  start_server("1.3");
  msgtest::RecordingClient first;
  log_on(first);
  first.start(new_router());
  ASSERT_TRUE(run_until([&] { return first.ready > 0; }));

  ConnectionLog client;
  ConnectionManager m;
  m.set_device_name(u"North_Field");
  m.set_priority(3);
  m.start(&client, &first);
  EXPECT_THROW(m.set_keep_open(false), Mirex::ClientBase::exc_invalid_state);
  EXPECT_TRUE(m.get_keep_open());
  ASSERT_TRUE(run_until([&] { return client.log.size() == 2; }));
  EXPECT_EQ(client.log, (std::vector<std::string>{"started", "state true"}));

  // The first flag: the state change, then failure 6.
  ASSERT_EQ(qel::mirex::send_connection_status(server, "North_Field", true, false), 1u);
  ASSERT_TRUE(run_until([&] { return client.log.size() == 4; }));
  EXPECT_EQ(client.log[2], "state false");
  EXPECT_EQ(client.log[3], "failure 6 ");
  EXPECT_EQ(m.get_manager_state(), 0u);
  // Late: whether or not the server has seen the session close yet, a
  // status that comes now reaches nobody.
  qel::mirex::send_connection_status(server, "North_Field", false, true);
  loop.run_until([] { return false; }, 50);
  EXPECT_EQ(client.log.size(), 4u);

  // A blocked device: failure 8 with the server's text.
  ASSERT_TRUE(qel::mirex::set_blocking_device(server, "North_Field", "Modem1"));
  ConnectionLog blocked;
  ConnectionManager b;
  b.set_device_name(u"North_Field");
  b.start(&blocked, &first);
  ASSERT_TRUE(run_until([&] { return !blocked.log.empty(); }));
  EXPECT_EQ(blocked.log, std::vector<std::string>{"failure 8 Modem1"});
}

TEST_F(CommResourceTest, DeadClientsAndMisuse) {
  start_server("1.4");
  CommResourceManager m;
  {
    ResourceLog gone;
    auto router = new_router();
    m.set_logon_name(u"ann");
    m.set_logon_password(u"pw");
    m.set_device_name(u"North_Field");
    m.start(&gone, router);
    EXPECT_THROW(m.start(&gone, router), Mirex::ClientBase::exc_invalid_state);
    EXPECT_THROW(m.set_device_name(u"x"), Mirex::ClientBase::exc_invalid_state);
  }
  // The client is gone before the outcome: nobody is called; a failure
  // still finishes the manager.
  ASSERT_TRUE(run_until([&] { return qel::mirex::comm_resource_holds(server, "North_Field") == 1; }));
  ASSERT_EQ(qel::mirex::end_comm_resource(server, "North_Field", 3), 1u);
  ASSERT_TRUE(run_until([&] { return m.get_resource_state() == 0; }));

  ResourceLog client;
  auto router = new_router();
  EXPECT_THROW(m.start(nullptr, router), std::invalid_argument);
  CommResourceManager unnamed;
  try {
    unnamed.start(&client, router);
    FAIL() << "no device name";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid device name");
  }
  EXPECT_EQ(unnamed.get_resource_state(), 0u);
  ConnectionManager cm;
  try {
    cm.start(nullptr, &m);
    FAIL() << "no client";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid client pointer");
  }
}

}  // namespace
