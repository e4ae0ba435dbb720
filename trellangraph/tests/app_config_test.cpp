// The per-server configuration file: names, round trip, older and damaged
// files, node and network values.
#include "trellangraph/app_config.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace TrellanGraph;
using tgtest::read_file;
using tgtest::write_file;

namespace {

class AppConfigTest : public ::testing::Test {
protected:
  // A login store in the work folder whose current server is `server`.
  Qel::SharedPtr<Qel::LoginManager> login_for(const std::string& server) {
    Qel::SharedPtr<Qel::LoginManager> login(new Qel::LoginManager(StrAsc(folder.path() + "login"), true));
    login->set_login(StrAsc(server), StrUni(), StrUni(), false, false);
    return login;
  }
  std::string ini(const std::string& name) { return folder.path() + "sys/inifiles/" + name; }

  tgtest::TempFolder folder{"appconfig"};
};

const char* const full_file =
    "<TrellanGraph version=\"2.16.02\" last-language=\"1033\">\n"
    "  <frame>\n"
    "    <xpos>11</xpos>\n"
    "    <ypos>12</ypos>\n"
    "    <width>900</width>\n"
    "    <height>700</height>\n"
    "    <maximized>true</maximized>\n"
    "    <internal-layout>layout2|x</internal-layout>\n"
    "    <show-pan-btns>false</show-pan-btns>\n"
    "    <show-nav-window>false</show-nav-window>\n"
    "    <show_metrics>false</show_metrics>\n"
    "    <sort_by_name>true</sort_by_name>\n"
    "    <search_width>410</search_width>\n"
    "    <search_height>310</search_height>\n"
    "    <search_xpos>101</search_xpos>\n"
    "    <search_ypos>102</search_ypos>\n"
    "    <last_log_file_dir>/logs/</last_log_file_dir>\n"
    "    <router_selection>Hill Router</router_selection>\n"
    "  </frame>\n"
    "  <networks>\n"
    "    <network name=\"Hill Router\" origin-x=\"12.5\" origin-y=\"-3\" scale-factor=\"1.25\">\n"
    "      <node address=\"12\">\n"
    "        <value name=\"is-locked\">true</value>\n"
    "        <value name=\"locked-x\">120.5</value>\n"
    "        <value name=\"ping_count\">4</value>\n"
    "      </node>\n"
    "    </network>\n"
    "  </networks>\n"
    "</TrellanGraph>";

}  // namespace

TEST(ServerFileName, SafeCharactersOnly) {
  struct Case {
    const char* server;
    const char* name;
  } cases[] = {{"::1", "localhost"},          {"127.0.0.1", "localhost"},    {"localhost", "localhost"},
               {"fe80::1", "fe80__1"},         {"logger-3.example", "logger-3.example"},
               {"../etc/x", "..%2Fetc%2Fx"},   {"a\\b c", "a%5Cb%20c"},      {"Wéir", "W%C3%A9ir"}};
  for (const Case& c : cases) EXPECT_EQ(server_file_name(c.server), c.name) << c.server;
  for (const char* refused : {"", ".", ".."}) EXPECT_THROW(server_file_name(refused), std::invalid_argument);
}

// The frame members of full_file up to the pan and navigation choices.
void expect_frame_head_of_full_file(const AppConfig& config) {
  EXPECT_EQ(config.xpos, 11);
  EXPECT_EQ(config.height, 700);
  EXPECT_TRUE(config.maximized);
  EXPECT_EQ(config.internal_layout, "layout2|x");
  EXPECT_FALSE(config.show_pan_btns);
  EXPECT_FALSE(config.show_nav_window);
}

TEST_F(AppConfigTest, RoundTripKeepsEveryMemberAndTheNetworks) {
  write_file(ini("localhost.xml"), full_file);
  {
    AppConfig config(folder.path(), login_for("127.0.0.1"));
    EXPECT_EQ(config.file_name, ini("localhost.xml"));
    EXPECT_FALSE(config.changed);
    expect_frame_head_of_full_file(config);
    EXPECT_TRUE(config.sort_by_name);
    EXPECT_EQ(config.search_ypos, 102);
    EXPECT_EQ(config.router_selection, "Hill Router");
    EXPECT_EQ(config.last_language, 1033u);
    bool locked = false;
    double x = 0;
    int32 count = 0;
    config.get_node_value(locked, 12, "is-locked");
    config.get_node_value(x, 12, "locked-x");
    config.get_node_value(count, 12, "ping_count");
    EXPECT_TRUE(locked);
    EXPECT_EQ(x, 120.5);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(config.get_scale_factor("Hill Router"), 1.25);
    EXPECT_EQ(config.get_origin_y("Hill Router"), -3.0);
    config.save();
  }
  // The file as written holds the same tree, frame members in the file's order.
  const std::string written = read_file(ini("localhost.xml"));
  Qel::Xml::Element expected, actual;
  std::istringstream expected_in(full_file), actual_in(written);
  expected.input(expected_in);
  actual.input(actual_in);
  EXPECT_TRUE(expected == actual) << written;
  EXPECT_EQ(written.rfind("<TrellanGraph ", 0), 0u) << "no declaration";
  EXPECT_NE(written.find("\n  <frame>\n    <xpos>11</xpos>\n    <ypos>12</ypos>\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(ini("localhost.xml.tmp")));
}

TEST_F(AppConfigTest, OlderFileLacksOnlyTheLayout) {
  // Before 2.8.3 the layout was not kept: an element of that name is not read.
  std::string old = full_file;
  old.replace(old.find("2.16.02"), 7, "2.8.2");
  write_file(ini("localhost.xml"), old);
  AppConfig config(folder.path(), login_for("localhost"));
  EXPECT_EQ(config.internal_layout, "");
  EXPECT_EQ(config.width, 900);
  EXPECT_FALSE(config.show_nav_window);
  EXPECT_EQ(config.router_selection, "Hill Router");
}

TEST_F(AppConfigTest, ReadingStopsAtTheFirstMissingOrUnreadableMember) {
  struct Case {
    const char* what;
    std::string text;
  };
  std::string missing = full_file;
  const auto at = missing.find("    <show_metrics>");
  missing.erase(at, missing.find('\n', at) - at + 1);
  std::string unreadable = full_file;
  unreadable.replace(unreadable.find("<show_metrics>false"), 19, "<show_metrics>maybe");
  for (const Case& c : {Case{"missing", missing}, Case{"unreadable", unreadable}}) {
    SCOPED_TRACE(c.what);
    write_file(ini("localhost.xml"), c.text);
    {
      AppConfig config(folder.path(), login_for("localhost"));
      EXPECT_TRUE(config.changed);
      // Read before the member that failed.
      expect_frame_head_of_full_file(config);
      // From there on the defaults, the language too.
      EXPECT_TRUE(config.show_metrics);
      EXPECT_FALSE(config.sort_by_name);
      EXPECT_EQ(config.search_width, 400);
      EXPECT_EQ(config.last_log_file_dir, folder.path());
      EXPECT_EQ(config.router_selection, "");
      EXPECT_EQ(config.last_language, 0u);
      // The node values stay for the next save.
      config.router_selection = "Hill Router";
      bool locked = false;
      config.get_node_value(locked, 12, "is-locked");
      EXPECT_TRUE(locked);
    }
    EXPECT_NE(read_file(ini("localhost.xml")).find("<value name=\"locked-x\">120.5</value>"), std::string::npos);
  }
}

TEST_F(AppConfigTest, DamagedOrForeignFileGivesDefaults) {
  for (const char* text : {"<Other><frame/></Other>", "<TrellanGraph><frame>", "not xml at all"}) {
    write_file(ini("localhost.xml"), text);
    AppConfig config(folder.path(), login_for("localhost"));
    EXPECT_TRUE(config.changed) << text;
    EXPECT_EQ(config.width, 725);
    EXPECT_EQ(config.last_log_file_dir, folder.path());
    ASSERT_NE(config.networks.get_rep(), nullptr);
    EXPECT_EQ(config.networks->size(), 0u);
    config.changed = false;  // keep the file for the next case
  }
}

TEST_F(AppConfigTest, ANewServerKeepsAllButLayoutAndRouter) {
  write_file(ini("localhost.xml"), full_file);
  auto login = login_for("localhost");
  AppConfig config(folder.path(), login);
  login->set_login("fe80::1", StrUni(), StrUni(), false, false);
  config.width = 1000;
  config.changed = true;
  config.reload_for_current_server();
  EXPECT_NE(read_file(ini("localhost.xml")).find("<width>1000</width>"), std::string::npos);
  EXPECT_EQ(config.file_name, ini("fe80__1.xml"));
  EXPECT_TRUE(config.changed);
  // Only the layout and the router are cleared.
  EXPECT_EQ(config.internal_layout, "");
  EXPECT_EQ(config.router_selection, "");
  EXPECT_EQ(config.width, 1000);
  EXPECT_EQ(config.xpos, 11);
  EXPECT_TRUE(config.maximized);
  EXPECT_FALSE(config.show_metrics);
  EXPECT_TRUE(config.sort_by_name);
  EXPECT_EQ(config.search_xpos, 101);
  EXPECT_EQ(config.last_log_file_dir, "/logs/");
  EXPECT_EQ(config.last_language, 1033u);
  ASSERT_EQ(config.networks->size(), 1u);
  // Saved under the new server's name.
  config.save();
  const std::string saved = read_file(ini("fe80__1.xml"));
  EXPECT_NE(saved.find("<width>1000</width>"), std::string::npos);
  EXPECT_NE(saved.find("<network name=\"Hill Router\""), std::string::npos);
}

TEST_F(AppConfigTest, HostileServerNameStaysInTheFolder) {
  AppConfig config(folder.path(), login_for("../../outside"));
  EXPECT_EQ(config.file_name, ini("..%2F..%2Foutside.xml"));
  config.save();
  EXPECT_TRUE(std::filesystem::exists(config.file_name));
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "outside.xml"));
}

TEST_F(AppConfigTest, NodeAndNetworkValues) {
  AppConfig config(folder.path(), login_for("localhost"));
  config.changed = false;
  // No network shown: nothing is stored.
  config.set_node_value(3.5, 7, "locked-x");
  EXPECT_FALSE(config.changed);
  EXPECT_EQ(config.networks->size(), 0u);

  config.router_selection = "R1";
  config.set_node_value(3.25, 7, "locked-x");
  auto first = config.find_node_value("R1", 7, "locked-x", false);
  ASSERT_NE(first.get_rep(), nullptr);
  config.set_node_value(1234567.0, 7, "locked-x");
  EXPECT_EQ(config.find_node_value("R1", 7, "locked-x", false).get_rep(), first.get_rep());
  EXPECT_EQ(first->get_cdata_str().to_string(), "1.23457e+06");  // %g, six digits
  config.set_node_value(false, 7, "is-locked");
  config.set_node_value(int32(-4), 8, "ping_xpos");
  EXPECT_EQ(config.networks->size(), 1u);

  config.set_scale_factor(0.1, "R2");
  config.set_origin(1.0 / 3.0, 2, "R2");
  EXPECT_EQ(config.networks->size(), 2u);
  EXPECT_EQ(config.get_origin_x("R2"), 0.333333333333333);
  EXPECT_EQ(config.get_scale_factor("R2"), 0.1);
  EXPECT_EQ(config.get_scale_factor("none"), 0.0);
  config.set_scale_factor(2, "");
  EXPECT_EQ(config.networks->size(), 2u);

  // An unreadable stored value reaches the caller.
  first->set_cdata_wstr(u"abc");
  double x = 1;
  EXPECT_THROW(config.get_node_value(x, 7, "locked-x"), std::exception);
  EXPECT_EQ(x, 0.0);
}
