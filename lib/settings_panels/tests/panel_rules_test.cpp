// Table tests of the settings panel's headless rules: the search distance,
// the red block, the refresh predicate, the editor table, the load texts,
// the comparison report, the browser history and the Wi-Fi merge.
#include "editor_fixture.h"
#include "qel/settings_panels/browser_history.h"
#include "qel/settings_panels/panel_rules.h"
#include "qel/settings_panels/ssid_list.h"
#include "qel/settings_panels/summary_compare.h"
#include "qel/settings_panels/summary_pages.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <memory>
#include <cmath>

using namespace PanelSettingsEditor2;
using namespace DlgDevorraSsidHelpers;

TEST(SearchDistance, Table) {
  struct Case {
    const char* name;
    const char* text;
    int distance;
  };
  const Case cases[] = {
      {"Frequency", "frq", 1},    // one insertion
      {"Frequency", "FREQ", 0},   // case ignored, substring
      {"Frequency", "quenc", 0},
      {"Frequency", "xyz", 2},    // "cy": one substitution, one deletion
      {"Max", "x", 0},            // one letter: contained
      {"Max", "X", 0},
      {"Max", "q", 3},            // one letter: the name's length
      {"", "anything", -1},       // an empty name always matches
      {"Gate", "gaet", 1},         // "gat" with one deletion
      {"Gate", "wxyz", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(approximate_distance(c.name, c.text), c.distance) << c.name << "/" << c.text;
  EXPECT_TRUE(search_matches("Frequency", true, "frq"));
  EXPECT_FALSE(search_matches("Frequency", false, "frq"));  // a disabled editor never matches
  EXPECT_FALSE(search_matches("Frequency", true, "wxyz"));
  EXPECT_TRUE(search_matches("", true, "xyz"));
}

TEST(RedBlock, PlacedAfterBodyOrAtStart) {
  const std::list<std::string> messages{"The gate is too high.", "Two"};
  const std::string block =
      "<font color=\"red\"><hr>The gate is too high.<br>Two<br><hr></font><br>";
  EXPECT_EQ(insert_error_block("<html><body>help</body></html>", messages),
            "<html><body>" + block + "help</body></html>");
  EXPECT_EQ(insert_error_block("<HTML><BODY>help", messages), "<HTML><BODY>" + block + "help");
  EXPECT_EQ(insert_error_block("plain help", messages), block + "plain help");
  EXPECT_EQ(insert_error_block("plain help", {}), "plain help");
}

TEST(AutoRefresh, PollsOnlyWhenEveryConditionHolds) {
  EXPECT_TRUE(should_poll(RefreshConditions{}));
  using Field = bool RefreshConditions::*;
  const std::pair<Field, bool> blockers[] = {
      {&RefreshConditions::poll_pending, true}, {&RefreshConditions::own_schedule, false},
      {&RefreshConditions::has_changes, true},  {&RefreshConditions::cancelling, true},
      {&RefreshConditions::auto_refresh, false}, {&RefreshConditions::shown, false},
      {&RefreshConditions::has_session, false}, {&RefreshConditions::modal_open, true},
  };
  for (const auto& [field, value] : blockers) {
    RefreshConditions c;
    c.*field = value;
    EXPECT_FALSE(should_poll(c));
  }
}

TEST(EditorTable, TypeCodesAndReadOnly) {
  struct Case {
    int32_t code;
    EditorKind normal;
    EditorKind read_only;
  };
  const Case cases[] = {
      {1, EditorKind::integer, EditorKind::string},      {6, EditorKind::integer, EditorKind::string},
      {7, EditorKind::boolean, EditorKind::string},      {9, EditorKind::floating, EditorKind::string},
      {11, EditorKind::enumeration, EditorKind::string}, {13, EditorKind::string, EditorKind::string},
      {14, EditorKind::choice, EditorKind::string},      {15, EditorKind::integer, EditorKind::string},
      {16, EditorKind::ip_address, EditorKind::string},  {17, EditorKind::tls_key, EditorKind::tls_key},
      {18, EditorKind::tls_certificate, EditorKind::tls_certificate},
      {19, EditorKind::string, EditorKind::string},      {20, EditorKind::ssid, EditorKind::ssid},
      {21, EditorKind::ip_address6, EditorKind::string}, {22, EditorKind::string, EditorKind::string},
      {24, EditorKind::time_stamp, EditorKind::time_stamp}, {99, EditorKind::string, EditorKind::string},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor_for_type(c.code, false), c.normal) << c.code;
    EXPECT_EQ(editor_for_type(c.code, true), c.read_only) << c.code;
  }
}

TEST(EditorTable, HiddenBitfieldAndWholeSettings) {
  editor_test::FakeManager m;
  SettingHandle reversed = m.add(17);  // its third bit field is hidden
  EXPECT_EQ(choose_editor(*reversed, reversed->get_component(1).get_rep()), EditorKind::integer);
  EXPECT_EQ(choose_editor(*reversed, reversed->get_component(2).get_rep()), EditorKind::none);
  SettingHandle flag = m.add(4);  // a read-only setting
  EXPECT_EQ(choose_editor(*flag, flag->get_component(0).get_rep()), EditorKind::string);
  EXPECT_EQ(choose_editor(*m.add(30), nullptr), EditorKind::repeating);
  EXPECT_EQ(choose_editor(*m.add(9), nullptr), EditorKind::string);
}

TEST(LoadFailure, Texts) {
  const std::string start = "Load Failed: \n";
  EXPECT_EQ(load_failure_text(1, 901, 2).rfind(start + "There is no device description file that describes device type code 901.", 0), 0u);
  EXPECT_NE(load_failure_text(2, 901, 7).find("code 901 does not contain a\ncatalog for major version 7."), std::string::npos);
  EXPECT_EQ(load_failure_text(3, 0, 0), start + "Communication with the device failed or timed out");
  EXPECT_EQ(load_failure_text(4, 0, 0), start + "An invalid security code was supplied");
  EXPECT_EQ(load_failure_text(5, 0, 0),
            start + "Setting changes cannot be made because another client is changing the settings");
  EXPECT_EQ(load_failure_text(6, 0, 0), start + "The device description file for this device could not be read.");
  EXPECT_EQ(load_failure_text(0, 0, 0), start + "Unrecognised error condition");
}

namespace {
CompareSetting setting(uint16_t id, const std::string& name, const std::string& text) {
  return CompareSetting{id, name, false, false, text, "<tt>" + text + "</tt>"};
}
CompareSummary summary(const std::string& file, std::vector<CompareSetting> settings, uint16_t type = 901) {
  CompareSummary s;
  s.present = true;
  s.file_name = file;
  s.device_type = type;
  s.model_no = "SIM";
  s.settings = std::move(settings);
  return s;
}
std::string body(const CompareSummary& a, const CompareSummary& b) {
  std::string html = render_html(*make_compare_report(a, b));
  const size_t from = html.find("<body>") + 6;
  return html.substr(from, html.find("</body>") - from);
}
}  // namespace

TEST(CompareReport, Cases) {
  const std::string heading = "<h1>Comparison Results</h1>";
  const std::string none = "<p>There are no differences in setting values between the summaries.</p>";
  struct Case {
    const char* what;
    CompareSummary first, second;
    std::string expected;
  };
  CompareSetting ro = setting(5, "Locked", "1");
  ro.read_only = true;
  CompareSetting ignored = setting(6, "Skip", "1");
  ignored.ignore_summary = true;
  const Case cases[] = {
      {"equal", summary("", {setting(1, "A", "1")}), summary("/s/b.xml", {setting(1, "A", "1")}), heading + none},
      {"only in the second", summary("", {setting(1, "A", "1")}),
       summary("/s/b.xml", {setting(1, "A", "1"), setting(2, "B", "2")}),
       heading + "<p>Setting <tt>B</tt> is present in /s/b.xml but not in the first summary.</p>" + none},
      {"letter case", summary("/s/a.xml", {setting(1, "A", "on")}), summary("/s/b.xml", {setting(1, "A", "ON")}),
       heading + "<b><p>Setting <tt>A</tt> values differ:</p></b><blockquote><p>/s/a.xml</p><blockquote><tt>on</tt>"
                 "</blockquote><p>/s/b.xml</p><blockquote><tt>ON</tt></blockquote></blockquote>"},
      {"read-only and ignore-summary", summary("", {ro, ignored}), summary("/s/b.xml", {}), heading + none},
      {"other device type", summary("/s/a.xml", {}), summary("/s/<b>.xml", {}, 77),
       "<p>Error: The device type for /s/a.xml, SIM, does not match the device type for /s/&lt;b&gt;.xml, SIM</p>"},
  };
  for (const Case& c : cases) {
    std::string got = body(c.first, c.second);
    std::erase(got, '\n');
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(CompareReport, EachUnreadableFileNamedNotValidAndEscaped) {
  CompareSummary a, b;
  a.file_name = "/s/a<1>.xml";
  a.failure = "bad <xml>";
  b.file_name = "/s/b.xml";
  b.failure = "no such file";
  std::string got = body(a, b);
  std::erase(got, '\n');
  EXPECT_EQ(got,
            "<p>Error: /s/a&lt;1&gt;.xml is not valid.</p>"
            "<p>Error: /s/b.xml is not valid.</p>");
  CompareSummary good = summary("", {});
  good.load_errors = {"line <3>"};
  got = body(good, summary("/s/c.xml", {}));
  std::erase(got, '\n');
  EXPECT_NE(got.find("<font color=\"red\"><b><p>There were errors encountered while loading the first summary</p>"
                     "</b><ul>"),
            std::string::npos);
  EXPECT_NE(got.find("line &lt;3&gt;"), std::string::npos);
}

// A saved summary never holds a secret: read back, the secret is the
// component's initial value. Comparing the summary with its own file must
// not report the secret as a difference (both sides show "value is
// protected"), while any other changed value still is one.
TEST(CompareReport, SecretsLeftOutOfAFileAreNoDifference) {
  Qel::Devorra::LibraryHandle library(
      new Qel::Devorra::LibraryManager(std::string(QEL_DEVORRA_TEST_DATA) + "/summaries"));
  auto make = [&](const char* label) {
    auto summary = std::make_shared<Qel::Devorra::ConfigSummary>(library, 44, 1);
    summary->add_setting(1)->input(std::string(label) + "\n", false);
    summary->add_setting(4)->input("hunter2\n", false);
    return summary;
  };
  const std::string path = ::testing::TempDir() + "compare-secret.xml";
  make("Gauge")->save(path);
  const CompareSummary saved = read_compare_record(path, library);
  ASSERT_TRUE(saved.present) << saved.failure;

  std::string same = body(compare_record(*make("Gauge"), ""), saved);
  std::erase(same, '\n');
  EXPECT_EQ(same, "<h1>Comparison Results</h1>"
                  "<p>There are no differences in setting values between the summaries.</p>");

  std::string other = body(compare_record(*make("Weir"), ""), saved);
  std::erase(other, '\n');
  EXPECT_NE(other.find("Setting <tt>Name</tt> values differ"), std::string::npos) << other;
  EXPECT_EQ(other.find("Setting <tt>Secret</tt> values differ"), std::string::npos) << other;
  std::remove(path.c_str());
}

TEST(BrowserHistory, BackTwiceThenNewFileDropsTheRest) {
  BrowserHistory h;
  EXPECT_FALSE(h.can_back());
  for (const char* f : {"A", "B", "C"}) h.viewed(f);
  EXPECT_TRUE(h.can_back());
  EXPECT_EQ(h.back().value(), "B");
  EXPECT_EQ(h.back().value(), "A");
  EXPECT_FALSE(h.can_back());
  EXPECT_TRUE(h.can_forward());
  EXPECT_EQ(h.current(), "A");
  h.viewed("D");
  EXPECT_EQ(h.get_entries(), (std::deque<std::string>{"A", "D"}));
  EXPECT_FALSE(h.can_forward());
  EXPECT_EQ(h.back().value(), "A");
  EXPECT_EQ(h.forward().value(), "D");
  EXPECT_FALSE(h.forward().has_value());
}

TEST(SummaryFileName, WithAndWithoutSerial) {
  std::tm t{};
  t.tm_year = 125;
  t.tm_mon = 0;
  t.tm_mday = 1;
  EXPECT_EQ(summary_file_name("Model", "", t), "Model-20250101.xml");
  EXPECT_EQ(summary_file_name("Model", "1234", t), "Model-1234-20250101.xml");
}

TEST(SsidMerge, StrongestLevelCaseAndOrder) {
  std::deque<ServiceHandle> list;
  merge(list, {{"Lab", -70, false}, {"Home", -40, true}, {"LAB", -55, true}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->ssid, "Lab");  // the first spelling stays
  EXPECT_EQ(list[0]->dbm, -55.0f);
  EXPECT_TRUE(list[0]->encrypted);  // the last record's flag
  EXPECT_EQ(signal_arcs(list[0]->dbm), 3);
  merge(list, {{"Lab", -60, false}});  // Home gone
  ASSERT_EQ(list.size(), 1u);
  merge(list, {{"Home", -40, true}, {"Lab", -60, false}});  // back: at the end
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->ssid, "Lab");
  EXPECT_EQ(list[1]->ssid, "Home");
  merge(list, {});
  EXPECT_TRUE(list.empty());
}

TEST(SsidMerge, IconsAndLevels) {
  const std::pair<float, int> cases[] = {{-50, 4}, {-50.5f, 3}, {-60, 3}, {-70, 2}, {-80, 1}, {-80.5f, 0},
                                         {-FLT_MAX, 0}, {NAN, 0}, {-10, 4}};
  for (const auto& [dbm, arcs] : cases) EXPECT_EQ(signal_arcs(dbm), arcs) << dbm;
  EXPECT_EQ(level_text(-67), "-67 dBm");
}

TEST(SsidMerge, LayoutCheckedAndConversionErrorKeepsTheList) {
  EXPECT_NO_THROW(make_layout(3, 0, 1, 2));
  for (auto bad : {std::array<int64_t, 3>{3, 1, 2}, {0, -1, 2}, {0, 1, 9}})
    EXPECT_THROW(make_layout(3, bad[0], bad[1], bad[2]), std::invalid_argument);
  EXPECT_THROW(make_layout(0, 0, 0, 0), std::invalid_argument);
  SettingHandle pick = editor_test::inline_setting(
      R"(<setting id="30" name="Nets" repeat-count="4"><string name="N" length="32"/><string name="Db" length="8"/>)"
      R"(<uint1 name="E"/></setting>)");
  pick->input("Lab\n-67\n1\nCafe\nloud\n0\n", false);
  const RecordLayout layout = make_layout(3, 0, 1, 2);
  EXPECT_FALSE(read_records(*pick, layout).has_value());  // "loud" is no level
  pick->input("Lab\n-67\n1\n", false);
  auto records = read_records(*pick, layout);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].dbm, -67.0f);
  EXPECT_TRUE((*records)[0].encrypted);
}

TEST(SsidSchedule, ScanAt100ThenPollEverySecond) {
  auto clock = std::make_shared<qel::platform::ManualClock>();
  qel::platform::HeadlessLoop loop(clock);
  qel::platform::ScopedMainLoop scope(loop);
  std::string log;
  PickerSchedule* self = nullptr;
  PickerSchedule schedule([&] { log += "scan@" + std::to_string(clock->now_ms()) + ";"; },
                          [&] { log += "poll@" + std::to_string(clock->now_ms()) + ";"; });
  self = &schedule;
  schedule.start();
  loop.advance(99);
  EXPECT_EQ(log, "");
  loop.advance(1);
  EXPECT_EQ(log, "scan@100;");
  loop.advance(1000);  // the tick finds the scan outstanding
  EXPECT_EQ(log, "scan@100;");
  self->scan_complete();  // a read follows the scan at once
  EXPECT_EQ(log, "scan@100;poll@1100;");
  self->poll_complete();
  loop.advance(1000);
  EXPECT_EQ(log, "scan@100;poll@1100;poll@2100;");
  loop.advance(1000);  // still polling: nothing
  EXPECT_EQ(log, "scan@100;poll@1100;poll@2100;");
  self->poll_complete();
  self->refresh();
  EXPECT_EQ(log, "scan@100;poll@1100;poll@2100;scan@3100;");
}
