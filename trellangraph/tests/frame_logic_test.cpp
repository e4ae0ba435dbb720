// The program's window-free decisions: command line, log file lines, zoom
// text, menu labels and ids, node menu entries, outcome texts and routes.
#include "trellangraph/frame_logic.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using TrellanGraph::StartOptions;

// A login of the command line becomes the current one, its password kept
// (enciphered by the store) and automatic log-on set, saved at once.
TEST(StartOptions, LoginOfTheCommandLineIsRecorded) {
  tgtest::TempFolder folder{"startlogin"};
  struct Case {
    const char* line;
    const char* server;
    const char16_t* user;
    const char16_t* password;
  };
  for (const Case& c :
       {Case{"trellangraph --user=ann", "localhost", u"ann", u""},
        Case{"trellangraph --Server=hill:6790 --User=bob --Password=s3cret", "hill:6790", u"bob", u"s3cret"}}) {
    SCOPED_TRACE(c.line);
    Qel::LoginManager logins(StrAsc(folder.path() + "login"), true);
    TrellanGraph::record_start_login(logins, TrellanGraph::parse_start_options(c.line));
    Qel::LoginManager reread(StrAsc(folder.path() + "login"), true);
    reread.load();
    EXPECT_EQ(reread.get_server().to_string(), c.server);
    EXPECT_EQ(reread.get_user_name(), StrUni(c.user));
    EXPECT_EQ(reread.get_password(), StrUni(c.password));
    EXPECT_TRUE(reread.get_automatic());
  }
  // Without a login on the command line the store is left alone.
  Qel::LoginManager untouched(StrAsc(folder.path() + "other"), true);
  TrellanGraph::record_start_login(untouched, TrellanGraph::parse_start_options("trellangraph --workdir=/x"));
  EXPECT_FALSE(std::filesystem::exists(untouched.get_file_name().to_string()));
}

TEST(StartOptions, OptionsOfTheCommandLine) {
  StartOptions user_alone = TrellanGraph::parse_start_options("trellangraph --user=ann");
  EXPECT_TRUE(user_alone.login_given);
  EXPECT_EQ(user_alone.server, "localhost");
  EXPECT_EQ(user_alone.user, "ann");
  EXPECT_FALSE(user_alone.password_given);

  StartOptions all = TrellanGraph::parse_start_options(
      "trellangraph --SERVER=10.0.0.5:6790 --User=\"Ann Lee\" --password:s3cret --WorkDir=C:\\x plain");
  EXPECT_EQ(all.server, "10.0.0.5:6790");
  EXPECT_EQ(all.user, "Ann Lee");
  EXPECT_TRUE(all.password_given);
  EXPECT_EQ(all.password, "s3cret");
  EXPECT_FALSE(all.write_strings);

  StartOptions nothing = TrellanGraph::parse_start_options("trellangraph --workdir=/tmp");
  EXPECT_FALSE(nothing.login_given);

  StartOptions strings = TrellanGraph::parse_start_options("trellangraph --write-strings=/tmp/s --User=x");
  EXPECT_TRUE(strings.write_strings);
  EXPECT_EQ(strings.strings_dir, "/tmp/s");

  for (const char* bad : {"trellangraph --port=7", "trellangraph --User=\"open", "trellangraph --User={x"})
    EXPECT_THROW(TrellanGraph::parse_start_options(bad), std::exception) << bad;
}

// The joined line itself and the scrubbing are tested in lib/core.
TEST(StartOptions, ArgumentsJoinedReadBack) {
  std::vector<std::string> items = {"trellangraph", "--User=Ann Lee", "--Password=top secret", "--PASSWORD:abc",
                                    "--Server=host"};
  std::vector<char*> argv;
  for (auto& item : items) argv.push_back(item.data());
  const std::string line = Qel::join_arguments(int(argv.size()), argv.data(), TrellanGraph::start_argument_grouping);
  const StartOptions options = TrellanGraph::parse_start_options(line);
  EXPECT_EQ(options.user, "Ann Lee");
  EXPECT_EQ(options.password, "abc");
}

TEST(LogFile, LinesQuoteAndDoubleQuotes) {
  EXPECT_EQ(TrellanGraph::log_file_line("14:03:07.250", "link added"), "\"14:03:07.250\",\"link added\"\n");
  EXPECT_EQ(TrellanGraph::log_file_line("t", "say \"hi\"\ntwo"), "\"t\",\"say \"\"hi\"\"\ntwo\"\n");
  int32 longest = 0;
  EXPECT_TRUE(TrellanGraph::log_needs_refit("abc", longest));
  EXPECT_EQ(longest, 3);
  EXPECT_FALSE(TrellanGraph::log_needs_refit("ab", longest));
  EXPECT_TRUE(TrellanGraph::log_needs_refit("a\nb", longest));  // a line break, though not longer
  EXPECT_EQ(longest, 3);
}

TEST(SecurityCode, LowSixteenBitsOfTheDecimalText) {
  const std::pair<const char*, uint16> cases[] = {{"1234", 1234}, {"65535", 65535}, {"65537", 1}, {"", 0},
                                                  {"abc", 0},     {" 42", 42},     {"70000", 4464}};
  for (const auto& c : cases) EXPECT_EQ(TrellanGraph::security_code_from_text(c.first), c.second) << c.first;
}

TEST(ZoomText, OnlyFiniteNumbersWrittenWhole) {
  struct Case {
    const char* text;
    double scale;  // 0: refused
  } cases[] = {{"150", 1.5},  {"150%", 1.5}, {"87.5%", 0.875}, {"150 %", 0}, {" 150", 0}, {"abc", 0},
               {"nan", 0},    {"inf%", 0},   {"-50%", 0},      {"0", 0},    {"", 0},     {"1e400", 0},
               {"12%%", 0},   {"25%x", 0.25}};
  for (const Case& c : cases) {
    const auto scale = TrellanGraph::parse_zoom_text(c.text);
    if (c.scale == 0)
      EXPECT_FALSE(scale) << c.text;
    else
      EXPECT_EQ(scale.value_or(-1), c.scale) << c.text;
  }
  EXPECT_EQ(TrellanGraph::zoom_text(1.25), "125%");
  EXPECT_EQ(TrellanGraph::zoom_text(1.1), "110%");
}

// The kept width stays while the toolbar fits; otherwise the window widens
// just enough to show the toolbar whole, never past the screen.
TEST(MainWindowWidth, WidensOnlyForAToolbarThatDoesNotFit) {
  EXPECT_EQ(TrellanGraph::width_for_toolbar(725, 700, 10, 1280), 725);
  EXPECT_EQ(TrellanGraph::width_for_toolbar(725, 715, 10, 1280), 725);
  EXPECT_EQ(TrellanGraph::width_for_toolbar(725, 790, 10, 1280), 800);
  EXPECT_EQ(TrellanGraph::width_for_toolbar(725, 1400, 10, 1280), 1280);
  EXPECT_EQ(TrellanGraph::width_for_toolbar(1400, 1500, 10, 1280), 1400);
  EXPECT_EQ(TrellanGraph::width_for_toolbar(725, 790, 10, 0), 800);
  EXPECT_EQ(TrellanGraph::width_for_toolbar(725, 0, 10, 1280), 725);
}

TEST(NetworkMenu, LabelsEscapedAndStaleItemsRefused) {
  EXPECT_EQ(TrellanGraph::menu_label("R&D && more"), "R&&D &&&& more");
  const std::vector<std::string> routers = {"Port", "R&D"};
  EXPECT_EQ(TrellanGraph::network_item_index(6100, routers, "R&D").value_or(-1), 1);
  EXPECT_FALSE(TrellanGraph::network_item_index(6100, routers, "Port"));  // the list changed since
  EXPECT_FALSE(TrellanGraph::network_item_index(6101, routers, "R&D"));
  EXPECT_FALSE(TrellanGraph::network_item_index(6098, routers, "Port"));
  EXPECT_FALSE(TrellanGraph::network_item_index(7000, routers, "Port"));
}

TEST(NodeMenu, EntriesByAccessLevelVersionAndNode) {
  using TrellanGraph::NodeMenuEntry;
  auto ids = [](const std::vector<NodeMenuEntry>& entries) {
    std::vector<int> result;
    for (const auto& e : entries) result.push_back(e.enabled ? e.id : -e.id);
    return result;
  };
  // Level 2500 on a 1.3.6.4 server: no verify entry, settings and reset greyed.
  EXPECT_EQ(ids(TrellanGraph::node_menu_entries(2500, false, false, false)), (std::vector<int>{-7001, 7003, -7000}));
  EXPECT_EQ(ids(TrellanGraph::node_menu_entries(4000, true, true, true)),
            (std::vector<int>{7001, 7003, 7007, 7000, 0, 7004, 7005, 7002, 0, 7006}));
  EXPECT_EQ(ids(TrellanGraph::node_menu_entries(0, false, true, true)),
            (std::vector<int>{-7001, -7003, -7000, 0, -7004, -7005, -7002, 0, 7006}));
  EXPECT_FALSE(TrellanGraph::server_can_verify(Qel::VersionNumber("1.3.6.4")));
  EXPECT_TRUE(TrellanGraph::server_can_verify(Qel::VersionNumber("1.3.6.5")));
  EXPECT_TRUE(TrellanGraph::server_can_verify(Qel::VersionNumber("1.3.14.2")));
}

TEST(NodeMenu, OutcomeTexts) {
  const uint32 reset[][2] = {{1, 31}, {4, 34}, {8, 38}, {0, 39}, {9, 39}};
  for (const auto& c : reset) EXPECT_EQ(TrellanGraph::broadcast_reset_text(c[0]), c[1]) << c[0];
  const uint32 server[][2] = {{1, 48}, {2, 49}, {9, 56}, {0, 57}, {10, 57}};
  for (const auto& c : server) EXPECT_EQ(TrellanGraph::server_address_text(c[0]), c[1]) << c[0];
  const uint32 device[][2] = {{0, 57}, {1, 48}, {2, 50}, {3, 58}, {4, 49}, {10, 56}, {11, 57}};
  for (const auto& c : device) EXPECT_EQ(TrellanGraph::device_address_text(c[0]), c[1]) << c[0];
}

// A small network: leaves 10 and 20 hang off routers 1 and 2; leaf 30 lies
// between routers 1 and 3.
class RouteTest : public ::testing::Test, public TrellanGraph::GraphModelView {
protected:
  void node_shape_added(const TrellanGraph::GraphNode&, bool) override {}
  void node_shape_changed(const TrellanGraph::GraphNode&) override {}
  void node_shape_removed(uint16) override {}
  void link_shape_added(const TrellanGraph::GraphLink&) override {}
  void link_shape_changed(const TrellanGraph::GraphLink&) override {}
  void link_shape_removed(const TrellanGraph::GraphLink&) override {}
  void add_log_message(const std::string&) override {}

  static TrellanGraph::TrackerNode node(uint16 address, bool router) {
    TrellanGraph::TrackerNode n;
    n.address = address;
    n.is_router = router;
    return n;
  }
  void link(uint16 a, bool ra, uint16 b, bool rb, uint32 metric) {
    model.on_link_added(node(a, ra), node(b, rb), metric, false);
  }
  TrellanGraph::GraphModel model{*this};
};

TEST_F(RouteTest, ThroughRoutersOnlyWithTiesByDistanceThenAddress) {
  link(10, false, 1, true, 5);
  link(1, true, 2, true, 7);
  link(2, true, 20, false, 11);
  link(1, true, 30, false, 1);
  link(30, false, 3, true, 1);
  auto route = TrellanGraph::find_route(model, 10, 20);
  ASSERT_TRUE(route.found);
  EXPECT_EQ(route.total, 23u);
  EXPECT_EQ(route.hops, (std::vector<std::pair<uint16, uint16>>{{20, 2}, {2, 1}, {1, 10}}));
  // Router 3 is reached only through leaf 30: no route.
  EXPECT_FALSE(TrellanGraph::find_route(model, 10, 3).found);
  EXPECT_FALSE(TrellanGraph::find_route(model, 0, 3).found);

  // Two paths of 10 from router 4 to leaf 9: through 6 (settled first,
  // lower address) rather than 5 only when its distance is lower; on equal
  // distance the lower address (5) wins.
  link(4, true, 5, true, 5);
  link(4, true, 6, true, 5);
  link(5, true, 9, false, 5);
  link(6, true, 9, false, 5);
  route = TrellanGraph::find_route(model, 4, 9);
  ASSERT_TRUE(route.found);
  EXPECT_EQ(route.total, 10u);
  EXPECT_EQ(route.hops.front(), (std::pair<uint16, uint16>{9, 5}));
}

}  // namespace
