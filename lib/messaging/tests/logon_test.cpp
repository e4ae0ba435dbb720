// Logon, client bases and the estimator against a recording connection:
// the exact bytes they send and how they take the server's replies.
#include "qel/messaging/testing/recording_clients.h"
#include "test_support.h"

#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/clients/router_base.h"
#include "qel/messaging/clients/server_time_estimator.h"
#include "qel/platform/mainloop.h"

#include <memory>

#include <gtest/gtest.h>
#include <mbedtls/md5.h>
#include <mbedtls/version.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "qel/core/string_context.h"

using namespace msgtest;
using Qel::SharedPtr;
using Qel::Messaging::Router;

namespace {

using Client = msgtest::RecordingClient;

using RouterClient = msgtest::RecordingRouterClient;

class ResetClient : public Mirex::TnRouter::RouterResetterClient {
public:
  void on_complete(Mirex::TnRouter::RouterResetter* r, uint32 outcome) override {
    outcomes.push_back(outcome);
    state = r->get_resetter_state();
  }
  std::vector<uint32> outcomes;
  uint32 state = 99;
};

using EstimatorClient = msgtest::RecordingEstimatorClient;

void fixed_nonce(uint8 nonce[4]) {
  nonce[0] = 0x01;
  nonce[1] = 0x02;
  nonce[2] = 0x03;
  nonce[3] = 0x04;
}

class LogonTest : public ::testing::Test {
protected:
  void SetUp() override { Mirex::ClientBase::set_nonce_source(fixed_nonce); }
  void TearDown() override { Mirex::ClientBase::set_nonce_source(nullptr); }

  void start(Mirex::ClientBase& client) {
    client.set_logon_name(u"ann");
    client.set_logon_password(u"pw");
    client.set_application_name(u"Q");
    client.start(router);
  }
  // Query server reply naming server "S" and the version.
  void answer_query(const std::string& version_units) {
    std::string compact;
    for (char ch : version_units)
      if (ch != ' ') compact.push_back(ch);
    char n[24];
    std::snprintf(n, sizeof n, "%08zX", compact.size() / 4);
    receive("00000001 00000006 00000001 0053 " + std::string(n) + compact);
  }
  void receive(const std::string& frame) {
    connection->receive(hex(frame));
    loop.run_until_idle();
  }
  Bytes last() const { return connection->sent.back(); }

  qel::platform::HeadlessLoop loop{std::make_shared<qel::platform::ManualClock>(1000)};
  qel::platform::ScopedMainLoop scoped{loop};
  FakeConnection* connection = new FakeConnection;
  SharedPtr<Router> router{new Router(connection)};
};

// "1.3.13.1" and friends as UTF-16 units.
const char* const v1_3_13_1 = "0031 002E 0033 002E 0031 0033 002E 0031";
const char* const v1_3_12_9 = "0031 002E 0033 002E 0031 0032 002E 0039";

TEST_F(LogonTest, LogonCommandByServerVersion) {
  struct Case {
    const char* version;
    const char* logon;
  } cases[] = {
      {v1_3_12_9, "00000001 0000007C 00000001 00000003 0061006E006E 00000002 00700077 00000001 0051"},
      {"0031 002E 0033", "00000001 0000007C 00000001 00000003 0061006E006E 00000002 00700077 00000001 0051"},
      {v1_3_13_1, "00000001 0000039F 00000001 00000003 0061006E006E 00000001 0051"},
      {"0031 002E 0033 002E 0031 0033 002E 0031 002E 0030",
       "00000001 0000039F 00000001 00000003 0061006E006E 00000001 0051"},
      {"0031 002E 0034", "00000001 0000039F 00000001 00000003 0061006E006E 00000001 0051"},
  };
  for (auto& c : cases) {
    connection = new FakeConnection;
    router = SharedPtr<Router>(new Router(connection));
    Client client;
    start(client);
    EXPECT_EQ(connection->sent.at(0), hex("00000001 00000005"));
    answer_query(c.version);
    ASSERT_EQ(connection->sent.size(), 2u);
    EXPECT_EQ(connection->sent[1], hex(c.logon)) << c.version;
  }
}

TEST_F(LogonTest, ChallengeIsAnsweredOnceWhileLoggingOn) {
  Client client;
  start(client);
  answer_query(v1_3_13_1);
  receive("00000001 000003A0 00000001 AABBCCDD 00000002 EEFF");
  // Digest input: nonce, challenge, password as UTF-16 high byte first.
  const Bytes input = hex("01020304 AABBCCDD 0070 0077");
  uint8 digest[16];
#if MBEDTLS_VERSION_NUMBER >= 0x03000000
  mbedtls_md5(input.data(), input.size(), digest);
#else
  mbedtls_md5_ret(input.data(), input.size(), digest);
#endif
  Bytes expected = hex("00000001 000003A1 00000001 00000003 0061006E006E 01020304 00000010");
  expected.insert(expected.end(), digest, digest + 16);
  EXPECT_EQ(last(), expected);
  const size_t sent = connection->sent.size();
  receive("00000001 000003A0 00000001 11223344 00000000");
  EXPECT_EQ(connection->sent.size(), sent);  // a second challenge goes unanswered
  receive("00000001 000003A2 00000001 FF");
  EXPECT_EQ(client.ready, 1);
  receive("00000001 000003A0 00000002 11223344 00000000");
  EXPECT_EQ(connection->sent.size(), sent);  // nor one when ready
}

TEST_F(LogonTest, UnreadableChallengeOrRefusalFailsWithCodeOne) {
  for (const char* reply : {"00000001 000003A0 00000001 AABB", "00000001 000003A2 00000001 00",
                            "00000001 000003A2 00000001"}) {
    connection = new FakeConnection;
    router = SharedPtr<Router>(new Router(connection));
    Client client;
    start(client);
    answer_query(v1_3_13_1);
    receive(reply);
    EXPECT_EQ(client.failures, std::vector<uint32>{1}) << reply;
    EXPECT_EQ(client.get_state(), 0u);
    EXPECT_EQ(last(), hex("00000001 00000002")) << reply;  // session close command
  }
}

TEST_F(LogonTest, RejectionsAndMisuse) {
  Client client;
  start(client);
  EXPECT_THROW(client.start(router), Mirex::ClientBase::exc_invalid_state);
  Client second;
  EXPECT_THROW(second.start(router), std::invalid_argument);  // the router has a session
  answer_query(v1_3_12_9);
  receive("00000001 0000007D 00000001 FF");
  ASSERT_TRUE(client.is_ready());
  receive("00000001 00000004 00000004 00000000");
  receive("00000001 00000004 00000001 00000000");
  receive("00000001 00000004 00000007 00000000");
  EXPECT_EQ(client.failures, (std::vector<uint32>{4, 3, 0}));
  EXPECT_TRUE(client.is_ready());
  receive("00000001 000000BD 00000BB8");
  EXPECT_EQ(client.get_access_level(), 3000u);

  std::ostringstream text;
  Mirex::ClientBase::format_failure(text, 7);
  EXPECT_EQ(text.str(), "An unrecognized failure has occurred");

  // The session ends under a ready client: on_session_failure gives code 2.
  receive("00000001 00000003 00000003");
  EXPECT_EQ(client.failures.back(), 2u);
  EXPECT_EQ(client.get_session_no(), 0u);
}

TEST_F(LogonTest, RouterBaseOpenCommandAndResetter) {
  struct Case {
    const char* version;
    const char* open;
  } cases[] = {
      {"0031 002E 0033 002E 0034 002E 0037", "00000001 000000B6 00000002 0400 00000002"},
      {"0031 002E 0033 002E 0034 002E 0038", "00000001 000000C5 00000002 00000004 0031003000320034 00000002"},
  };
  for (auto& c : cases) {
    connection = new FakeConnection;
    router = SharedPtr<Router>(new Router(connection));
    RouterClient client;
    client.set_router_name(u"1024");
    start(client);
    EXPECT_THROW(client.set_router_name(u"x"), Mirex::ClientBase::exc_invalid_state);
    answer_query(c.version);
    receive("00000001 0000007D 00000001 FF");
    EXPECT_EQ(last(), hex(c.open)) << c.version;
  }

  // The router session ends while it is opening (closed with reason 1,
  // the object does not exist): a failed session, reported once.
  for (const char* reason : {"00000001", "00000002"}) {
    connection = new FakeConnection;
    router = SharedPtr<Router>(new Router(connection));
    RouterClient client;
    client.set_router_name(u"Gone");
    start(client);
    answer_query(v1_3_12_9);
    receive("00000001 0000007D 00000001 FF");
    receive(std::string("00000002 00000003 ") + reason);
    receive("00000001 000000C6 00000002 00000002");
    EXPECT_EQ(client.failures, std::vector<uint32>{2}) << reason;
    EXPECT_EQ(client.get_router_state(), 0u) << reason;
  }

  // A default resetter on a new router: logon 1, open 2, reset 3.
  connection = new FakeConnection;
  router = SharedPtr<Router>(new Router(connection));
  ResetClient callback;
  Mirex::TnRouter::RouterResetter resetter;
  resetter.set_router_name(u"R");
  resetter.set_logon_name(u"ann");
  resetter.set_logon_password(u"pw");
  resetter.set_application_name(u"Q");
  resetter.start(&callback, router);
  answer_query(v1_3_12_9);
  receive("00000001 0000007D 00000001 FF");
  receive("00000001 000000C6 00000002 00000001");
  EXPECT_EQ(last(), hex("00000002 00000200 00000003 0FFF FF"));
  receive("00000002 00000201 00000003 00000003");
  EXPECT_EQ(callback.outcomes, std::vector<uint32>{6});
  EXPECT_EQ(callback.state, 0u);
}

TEST_F(LogonTest, EstimatorAsksTheClockForEachListedClockSetting) {
  EstimatorClient callback;
  Mirex::Orvane::ServerTimeEstimator estimator;
  estimator.set_logon_name(u"ann");
  estimator.set_logon_password(u"pw");
  estimator.start(&callback, router);
  answer_query(v1_3_12_9);
  receive("00000001 0000007D 00000001 FF");
  EXPECT_EQ(last(), hex("00000001 00000065"));
  const size_t before = connection->sent.size();
  receive("00000001 00000066 00000003 00000003 00000001 FF 00000009 00000004 00000000 00000009 00000000");
  ASSERT_EQ(connection->sent.size(), before + 2);
  EXPECT_EQ(connection->sent[before], hex("00000001 00000090 00000002"));
  EXPECT_EQ(connection->sent[before + 1], hex("00000001 00000090 00000003"));
  EXPECT_THROW(estimator.get_estimate(), Mirex::ClientBase::exc_invalid_state);
  receive("00000001 00000091 00000002 0000000000000064");
  EXPECT_TRUE(callback.started);
  EXPECT_EQ(estimator.get_estimate().get_nanoseconds(), 100);
}

// The failure texts come from the string tables of "Mirex::ClientBase" and
// "Mirex::Device::DeviceBase", so string files translate them.
TEST(ClientFailureTexts, TranslatedByStringFiles) {
  std::ostringstream english;
  Mirex::ClientBase::format_failure(english, 4);
  Mirex::Device::DeviceBase::format_failure(english, 3);
  EXPECT_EQ(english.str(), "The Orvane account does not have enough accessSpecified device is not defined");

  const std::filesystem::path base = std::filesystem::path(::testing::TempDir()) / "client_strings";
  std::filesystem::create_directories(base / "mirextools" / "1.23");
  std::ofstream(base / "mirextools" / "1.23" / "de.str", std::ios::binary)
      << "<?xml version='1.0'?>\n<stringfile product=\"mirextools\" version=\"1.23\" languageid=\"1031\">"
         "<group name=\"Mirex::ClientBase\"><string name=\"5\"><english/><translated>Zu wenig Rechte"
         "</translated></string></group><group name=\"Mirex::Device::DeviceBase\"><string name=\"1\"><english/>"
         "<translated>Unbekanntes Ger\xC3\xA4t</translated></string></group></stringfile>\n";
  Qel::LocalStringLoader::load_string_files(StrAsc((base.string() + "/").c_str()), 1031);
  std::ostringstream german;
  Mirex::ClientBase::format_failure(german, 4);
  Mirex::Device::DeviceBase::format_failure(german, 3);
  EXPECT_EQ(german.str(), "Zu wenig RechteUnbekanntes Ger\xC3\xA4t");
  for (Qel::LocalStringLoader* context : Qel::LocalStringLoader::registered()) context->clear_translations();
  std::filesystem::remove_all(base);
}

}  // namespace
