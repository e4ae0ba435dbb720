// The client bases and the server time estimator against the stand-in
// server over TCP, on the headless loop with a manual clock.
#include "qel/messaging/testing/recording_clients.h"
#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/clients/router_base.h"
#include "qel/messaging/clients/device_base.h"
#include "qel/messaging/clients/server_time_estimator.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>

using Qel::SharedPtr;
using Qel::Messaging::Router;

namespace {

using Client = msgtest::RecordingClient;

using RouterClient = msgtest::RecordingRouterClient;

using DeviceClient = msgtest::RecordingDeviceClient;

using EstimatorClient = msgtest::RecordingEstimatorClient;

using ClientsTest = msgtest::ServerFixture;

TEST_F(ClientsTest, LogonByServerVersion) {
  struct Case {
    const char* version;
    std::u16string password;
    bool ok;
  } cases[] = {
      {"1.3.13.1", u"pw", true},   // challenge logon: the stand-in refuses plain ones here
      {"1.3.13.1", u"px", false},
      {"1.3.12.9", u"pw", true},   // plain logon: the stand-in rejects the challenge here
      {"1.3.12.9", u"px", false},
  };
  for (auto& c : cases) {
    server.set_version(c.version);
    Client client;
    log_on(client, c.password);
    client.start(new_router());
    ASSERT_TRUE(run_until([&] { return client.ready > 0 || !client.failures.empty(); })) << c.version;
    if (c.ok) {
      EXPECT_TRUE(client.is_ready()) << c.version;
      EXPECT_EQ(client.get_server_version(), Qel::VersionNumber(c.version));
      EXPECT_TRUE(run_until([&] { return client.get_access_level() == 3000; })) << c.version;
    } else {
      EXPECT_EQ(client.failures, std::vector<uint32>{1}) << c.version;
      EXPECT_EQ(client.get_state(), 0u);
      EXPECT_EQ(client.get_session_no(), 0u);
    }
  }
}

TEST_F(ClientsTest, ClonedClientIsReadyAtOnceAndWorks) {
  Client first;
  log_on(first);
  first.start(new_router());
  ASSERT_TRUE(run_until([&] { return first.ready > 0; }));

  Client clone;
  clone.start(&first, false);
  EXPECT_EQ(clone.ready, 1);
  EXPECT_NE(clone.get_session_no(), first.get_session_no());

  // Work on the cloned session: the estimator asks for settings and clock.
  EstimatorClient callback;
  Mirex::Orvane::ServerTimeEstimator estimator;
  estimator.start(&callback, &clone, false);
  ASSERT_TRUE(run_until([&] { return callback.started; }));

  // A relogon with other credentials logs on again on the new session.
  Client other;
  other.set_logon_name(u"ann");
  other.set_logon_password(u"wrong");
  other.start(&first, true);
  EXPECT_EQ(other.get_state(), 1u);
  ASSERT_TRUE(run_until([&] { return !other.failures.empty(); }));
  EXPECT_EQ(other.failures, std::vector<uint32>{1});

  EXPECT_THROW(clone.start(&first, false), Mirex::ClientBase::exc_invalid_state);
  Client unready;
  EXPECT_THROW(other.start(&unready, false), std::invalid_argument);
}

TEST_F(ClientsTest, RouterBaseOpensItsSessionByVersion) {
  uint16 router_id = 0;
  for (auto& d : server.devices())
    if (d.name == "Router_1") router_id = uint16(d.id);
  ASSERT_NE(router_id, 0);
  struct Case {
    const char* version;
    std::u16string name;
    std::vector<uint32> failures;
  } cases[] = {
      {"1.3.14.2", u"TrellanPort_1", {}},                          // 197 by name
      {"1.3.4.7", std::u16string(u"") + char16_t(u'0' + router_id), {}},  // 182 by address
      {"1.3.14.2", u"Nowhere", {3}},
      {"1.3.4.7", u"99", {3}},
  };
  for (auto& c : cases) {
    start_server(c.version);
    RouterClient client;
    log_on(client);
    client.set_router_name(c.name);
    client.start(new_router());
    ASSERT_TRUE(run_until([&] { return client.ready > 0 || !client.failures.empty(); })) << c.version;
    EXPECT_EQ(client.failures, c.failures) << c.version;
    if (c.failures.empty()) {
      EXPECT_EQ(client.get_router_state(), 3u);
      ASSERT_TRUE(run_until([&] { return !client.addresses.empty(); }));
      EXPECT_EQ(client.addresses, std::vector<uint16>{router_id});
      EXPECT_EQ(client.get_router_access_level(), 3000u);
      EXPECT_THROW(client.set_router_name(u"x"), Mirex::ClientBase::exc_invalid_state);
    } else {
      EXPECT_EQ(client.get_router_state(), 0u);
      EXPECT_EQ(client.get_state(), 0u);
    }
  }
}

TEST_F(ClientsTest, DeviceBaseOpensItsSession) {
  Client first;
  log_on(first);
  first.start(new_router());
  ASSERT_TRUE(run_until([&] { return first.ready > 0; }));

  DeviceClient known;
  known.set_device_name(u"Riverside");
  known.start(&first);
  EXPECT_EQ(known.ready, 1);
  ASSERT_TRUE(run_until([&] { return known.get_device_access_level() == 3000; }));

  DeviceClient unknown;
  unknown.set_device_name(u"Nowhere");
  unknown.start(&first);
  ASSERT_TRUE(run_until([&] { return !unknown.failures.empty(); }));
  EXPECT_EQ(unknown.failures, std::vector<uint32>{3});
  std::ostringstream text;
  Mirex::Device::DeviceBase::format_failure(text, 3);
  EXPECT_EQ(text.str(), "Specified device is not defined");

  DeviceClient unnamed;
  EXPECT_THROW(unnamed.start(&first), std::invalid_argument);
}

TEST_F(ClientsTest, TimeEstimatorAddsElapsedTicks) {
  EstimatorClient callback;
  Mirex::Orvane::ServerTimeEstimator estimator;
  log_on(estimator);
  estimator.start(&callback, new_router());
  EXPECT_THROW(estimator.get_estimate(), Mirex::ClientBase::exc_invalid_state);
  ASSERT_TRUE(run_until([&] { return callback.started; }));
  EXPECT_EQ(callback.state_when_called, 3u);
  const int64 first = estimator.get_estimate().get_nanoseconds();
  using namespace std::chrono;
  const int64 now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() -
                    631152000LL * 1000000000;
  EXPECT_LT(std::llabs(now - first), 60LL * 1000000000);
  loop.advance(2500);
  EXPECT_EQ(estimator.get_estimate().get_nanoseconds() - first, 2500000000LL);
}

TEST_F(ClientsTest, TimeEstimatorReportsRefusedLogonInStandby) {
  EstimatorClient callback;
  Mirex::Orvane::ServerTimeEstimator estimator;
  log_on(estimator, u"wrong");
  estimator.start(&callback, new_router());
  ASSERT_TRUE(run_until([&] { return !callback.failures.empty(); }));
  EXPECT_EQ(callback.failures, std::vector<uint32>{1});
  EXPECT_EQ(callback.state_when_called, 0u);
  EXPECT_THROW(estimator.start(nullptr, new_router()), std::invalid_argument);
}

}  // namespace
