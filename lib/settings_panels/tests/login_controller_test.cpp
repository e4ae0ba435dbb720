// The log-in dialog's logic against the stand-in server over TCP.
#include "qel/settings_panels/login_controller.h"

#include "../../messaging/tests/server_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Qel::Panels;

namespace {

class FakeStatus : public ConnectionStatusSink {
public:
  void set_connection_state(int32 s, const std::u16string& detail) override {
    state = s;
    text = detail;
    ++calls;
  }
  int32 get_connection_state() const override { return state; }
  int32 state = 1;
  std::u16string text;
  int calls = 0;
};

class LoginControllerTest : public msgtest::ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("qelpanels_login_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // A store as the application holds it: read from its file.
  Qel::SharedPtr<Qel::LoginManager> store() {
    Qel::SharedPtr<Qel::LoginManager> s(new Qel::LoginManager(folder.string().c_str(), true));
    s->load();
    return s;
  }
  std::string here() { return "127.0.0.1:" + std::to_string(server.port()); }
  // Types the entries as the user would and presses OK.
  static void enter(LoginController& login, const std::string& server_text, const std::string& user,
                    const std::string& password, bool remember = false) {
    login.text_changed(LoginController::field_server, server_text);
    login.text_changed(LoginController::field_user_name, user);
    login.text_changed(LoginController::field_password, password);
    if (remember) login.remember_ticked = true;
    login.ok();
  }

  std::filesystem::path folder;
};

TEST_F(LoginControllerTest, EmptyStoreOffersLocalhost) {
  LoginController login(store(), nullptr, u"Trellan Graph 2.16", true);
  EXPECT_EQ(login.server_text, "localhost");
  EXPECT_TRUE(login.user_name.empty());
  EXPECT_TRUE(login.password.empty());
  EXPECT_FALSE(login.remember_ticked);
  EXPECT_FALSE(login.automatic_ticked);
  EXPECT_EQ(login.previous_state, 2);
  ASSERT_EQ(login.remembered.size(), 1u);
}

TEST_F(LoginControllerTest, FieldRulesFollowTheRememberedLogins) {
  {
    auto s = store();
    s->set_login("other:7000", u"bob", u"b", false, false);
    s->set_login("Alpha", u"ann", u"secret", true, true);
  }
  LoginController login(store(), nullptr, u"T", true);
  EXPECT_EQ(login.server_text, "Alpha");
  EXPECT_EQ(login.user_name, u"ann");
  EXPECT_TRUE(login.remember_ticked && login.automatic_ticked);
  EXPECT_FALSE(login.remember_enabled);
  int changes = 0;
  login.OnChanged = [&] { ++changes; };

  // The first edit unticks both boxes and enables "remember".
  login.text_changed(LoginController::field_password, "x");
  EXPECT_FALSE(login.remember_ticked || login.automatic_ticked);
  EXPECT_TRUE(login.remember_enabled);
  // A server typed in another case fills its login; an unknown one empties.
  login.text_changed(LoginController::field_server, "ALPHA");
  EXPECT_EQ(login.user_name, u"ann");
  EXPECT_EQ(login.password, u"secret");
  EXPECT_TRUE(login.remember_ticked);
  login.text_changed(LoginController::field_server, "nowhere");
  EXPECT_TRUE(login.user_name.empty() && login.password.empty());
  // Choosing a login that is not remembered empties the fields.
  login.server_selected(1);
  EXPECT_EQ(login.server_text, "other:7000");
  EXPECT_TRUE(login.user_name.empty());
  EXPECT_FALSE(login.remember_ticked);
  login.server_selected(7);  // outside the list: nothing
  EXPECT_EQ(login.server_text, "other:7000");
  login.automatic_clicked(true);
  EXPECT_TRUE(login.remember_ticked);
  EXPECT_FALSE(login.remember_enabled);
  login.automatic_clicked(false);
  EXPECT_TRUE(login.remember_ticked && login.remember_enabled);
  EXPECT_EQ(changes, 6);
}

TEST_F(LoginControllerTest, SuccessStoresTheLoginFirst) {
  {
    auto s = store();
    for (int i = 0; i < 12; ++i) s->set_login(("host" + std::to_string(i)).c_str(), u"u", u"p", true, false);
  }
  FakeStatus status;
  LoginController login(store(), &status, u"T", false);
  int result = 0;
  login.OnEnd = [&](int r) { result = r; };
  enter(login, here(), "ann", "pw", true);
  EXPECT_EQ(status.state, 0);
  EXPECT_EQ(status.text, u"127.0.0.1");
  EXPECT_FALSE(login.inputs_enabled || login.ok_enabled);
  EXPECT_EQ(login.message_area, "Please wait while we connect to 127.0.0.1:" + std::to_string(server.port()) + "\n");
  ASSERT_TRUE(run_until([&] { return result != 0; }));
  EXPECT_EQ(result, 5100);
  EXPECT_EQ(status.state, 1);
  EXPECT_TRUE(login.estimator);

  auto reread = store();
  reread->load();
  ASSERT_EQ(reread->get_logins().size(), 10u);
  EXPECT_EQ(reread->get_server(), here().c_str());
  EXPECT_EQ(std::u16string(reread->get_password().c_str()), u"pw");
}

TEST_F(LoginControllerTest, ChallengeAndPlainLogon) {
  // Servers from 1.3.13.1 on take the challenge logon; older ones the plain.
  for (const char* version : {"1.3.13.1", "1.3.12.9"}) {
    start_server(version);
    LoginController login(store(), nullptr, u"T", true);
    int result = 0;
    login.OnEnd = [&](int r) { result = r; };
    enter(login, here(), "ann", "pw");
    ASSERT_TRUE(run_until([&] { return result != 0 || login.ok_enabled; })) << version;
    EXPECT_EQ(result, 5100) << version;
  }
}

TEST_F(LoginControllerTest, FailuresReportTheirCause) {
  FakeStatus status;
  LoginController login(store(), &status, u"T", true);
  std::vector<std::string> boxes;
  login.OnErrorBox = [&](const std::string& text) { boxes.push_back(text); };
  enter(login, here(), "ann", "wrong");
  ASSERT_TRUE(run_until([&] { return login.ok_enabled; }));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], LoginController::failure_message(1));
  EXPECT_EQ(boxes[0].find("\nThe server did not recognise your user name/password\n\nYou can change"), 0u);
  EXPECT_EQ(status.state, 2);
  EXPECT_EQ(status.text, u"localhost");
  EXPECT_TRUE(login.inputs_enabled);

  // Again with the right password: a new estimator on a new connection.
  auto* first = login.estimator.get();
  login.text_changed(LoginController::field_password, "pw");
  int result = 0;
  login.OnEnd = [&](int r) { result = r; };
  login.ok();
  EXPECT_NE(login.estimator.get(), first);
  ASSERT_TRUE(run_until([&] { return result == 5100; }));

  struct Case {
    uint32 code;
    uint32 text;
  } cases[] = {{0, 7}, {1, 8}, {2, 9}, {3, 10}, {4, 10}, {99, 7}};
  for (const Case& c : cases) EXPECT_EQ(LoginController::failure_text_no(c.code), c.text) << c.code;
  // Text 10 as users and translations know it, its wording included.
  EXPECT_NE(LoginController::failure_message(3).find("The server does recognise our protocol"), std::string::npos);
}

TEST_F(LoginControllerTest, RefusedConnectionShowsNoBox) {
  const uint16 port = server.port();
  server.stop();
  FakeStatus status;
  LoginController login(store(), &status, u"T", true);
  int boxes = 0;
  login.OnErrorBox = [&](const std::string&) { ++boxes; };
  login.text_changed(LoginController::field_server, "127.0.0.1:" + std::to_string(port));
  login.ok();
  ASSERT_TRUE(run_until([&] { return login.ok_enabled; }));
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(status.state, 2);
}

TEST_F(LoginControllerTest, UnwritableStoreStillEndsTheLogon) {
  FakeStatus status;
  LoginController login(store(), &status, u"T", false);
  int result = 0;
  login.OnEnd = [&](int r) { result = r; };
  enter(login, here(), "ann", "pw");
  std::filesystem::remove_all(folder);
  std::ofstream(folder.string()) << "a file where the folder was";
  ASSERT_TRUE(run_until([&] { return result != 0; }));
  EXPECT_EQ(result, 5100);
  EXPECT_NE(login.message_area.find("is not a directory\""), std::string::npos) << login.message_area;
  std::filesystem::remove(folder);
}

TEST_F(LoginControllerTest, BadServerTextReportsInTheMessageArea) {
  LoginController login(store(), nullptr, u"T", false);
  login.text_changed(LoginController::field_server, "host:99999");
  login.ok();
  EXPECT_TRUE(login.ok_enabled);
  EXPECT_FALSE(login.busy);
  EXPECT_NE(login.message_area.find("Connection to the server failed for the following reason:\n\n\""),
            std::string::npos);
}

TEST_F(LoginControllerTest, ServerWithoutClockSettingNeverCompletes) {
  const auto world = folder / "world.json";
  std::ofstream(world) << R"({"security": true, "accounts": [{"name": "ann", "password": "pw"}], "settings": {}})";
  server.stop();
  qel::mirex::StandInOptions options;
  options.port = 0;
  options.world_file = world.string();
  std::string error;
  ASSERT_TRUE(server.start(options, &error)) << error;
  LoginController login(store(), nullptr, u"T", true);
  int result = 0;
  bool failed = false;
  login.OnEnd = [&](int r) { result = r; };
  login.OnErrorBox = [&](const std::string&) { failed = true; };
  enter(login, here(), "ann", "pw");
  EXPECT_FALSE(loop.run_until([&] { return result != 0 || login.ok_enabled; }, 1500));
  EXPECT_FALSE(failed);
  EXPECT_EQ(result, 0);
}

}  // namespace
