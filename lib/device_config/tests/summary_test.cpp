// Configuration summaries and their converters over the synthetic
// descriptions and the older summaries of tests/data/summaries.
#include "qel/device_config/config_summary.h"
#include "qel/device_config/settings_manager.h"
#include "qel/device_config/summary_converter.h"
#include "qel/html/html.h"
#include "qel/xml/element.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace DevorraTest {
namespace {

using Qel::Devorra::ConfigSummary;

std::string summaries_dir() { return data_dir() + "/summaries"; }

Qel::Devorra::LibraryHandle summary_library() {
  return Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(summaries_dir()));
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string text_of(const Qel::Devorra::Setting& s) {
  std::ostringstream out;
  s.format(out, false);
  std::string text = out.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The settings of a summary as "id=text" in order.
std::vector<std::string> listing(const ConfigSummary& summary) {
  std::vector<std::string> out;
  for (const auto& s : summary.settings) out.push_back(std::to_string(s->get_desc()->id) + "=" + text_of(*s));
  return out;
}

std::string temp_path(const char* name) { return ::testing::TempDir() + name; }

// A summary of the synthetic device type 44 with a text, a secret, a grid
// of two levels and a serial number, taken at a fixed time.
std::unique_ptr<ConfigSummary> sample(const Qel::Devorra::LibraryHandle& library) {
  std::unique_ptr<ConfigSummary> summary(new ConfigSummary(library, 44, 1));
  summary->serial_no = "SN<7>";
  summary->timestamp = Qel::LgrDate::from_str("2020-01-02T03:04:05");
  summary->add_setting(1)->input("Gauge & <co>\n", false);
  summary->add_setting(4)->input("hunter2\n", false);
  auto grid = summary->add_setting(5);
  const char* values[] = {"1", "2", "3", "4"};
  for (int i = 0; i < 4; ++i) {
    std::istringstream in(values[i]);
    grid->input_component(in, i % 2, false, i / 2);
  }
  return summary;
}

std::string expected_file() {
  return "<?xml version=\"1.0\"?>\n"
         "<?xml-stylesheet type=\"text/xsl\" href=\"file:///" + summaries_dir() + "/summary.xsl\"?>\n"
         "<device-config device-type=\"44\" major-version=\"1\" minor-version=\"255\" model-no=\"SIM-SUM\" "
         "serial-no=\"SN&lt;7&gt;\" timestamp=\"2020-01-02T03:04:05\">\n"
         "  <setting id=\"1\" name=\"Label\">\n"
         "    <component name=\"Label\" repeat-count=\"0\">Gauge &amp; &lt;co&gt;&#10;</component>\n"
         "  </setting>\n"
         "  <setting id=\"4\" name=\"Pass\">\n"
         "    <component name=\"Pass\" protected=\"true\" repeat-count=\"0\" />\n"
         "  </setting>\n"
         "  <setting id=\"5\" name=\"Grid\">\n"
         "    <component name=\"A\" repeat-count=\"0\">1</component>\n"
         "    <component name=\"B\" repeat-count=\"0\">2</component>\n"
         "    <component name=\"A\" repeat-count=\"1\">3</component>\n"
         "    <component name=\"B\" repeat-count=\"1\">4</component>\n"
         "  </setting>\n"
         "</device-config>\n\n";
}

TEST(ConfigSummaryTest, SavesTheFileByteForByteAndReadsItBack) {
  auto library = summary_library();
  auto summary = sample(library);
  const std::string path = temp_path("summary-saved.xml");
  summary->save(path);
  EXPECT_EQ(file_text(path), expected_file());
  EXPECT_EQ(file_text(path).find("hunter2"), std::string::npos);

  ConfigSummary read(path, library);
  EXPECT_EQ(read.model_name, "Sim <Sum>");
  EXPECT_EQ(read.device_type, 44);
  EXPECT_EQ(read.serial_no, "SN<7>");
  EXPECT_TRUE(read.errors.empty());
  EXPECT_EQ(listing(read), (std::vector<std::string>{"1=Gauge & <co>", "4=", "5=1\n 2\n 3\n 4"}));
  const std::string again = temp_path("summary-again.xml");
  read.save(again);
  EXPECT_EQ(file_text(again), expected_file());
  std::remove(path.c_str());
  std::remove(again.c_str());

  // A component with a summary value writes that text. One component per
  // level over two levels is two components: the setting is named after
  // its description.
  summary->add_setting(6)->input("3", false);
  summary->add_setting(10)->input("1 2", false);
  Qel::Xml::Element root;
  summary->write_xml(root);
  std::ostringstream out;
  root.output(out, false);
  EXPECT_NE(out.str().find("<component name=\"M\" repeat-count=\"0\">auto</component>"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("<setting id=\"10\" name=\"Levels\">"), std::string::npos) << out.str();
}

TEST(ConfigSummaryTest, ReadsLevelsInOrderAndCollectsErrors) {
  auto library = summary_library();
  ConfigSummary summary(summaries_dir() + "/sim-sum-v1.xml", library);
  // No device-type: found by the presented model name. Levels 0, 0, 1, 1, 0
  // land at (0,0), (1,0), (0,1), (1,1), (0,0); unknown 99 and the
  // ignore-summary 7 are skipped; a second setting 2 after a failed one.
  EXPECT_EQ(summary.device_type, 44);
  EXPECT_EQ(listing(summary), (std::vector<std::string>{"1=Field", "3=7", "4=", "5=9\n 2\n 3\n 4", "2=12"}));
  EXPECT_EQ(summary.errors, (std::list<std::string>{"The setting, N, has a value that is out of range",
                                                    "Failed to read a setting: Label"}));
}

TEST(ConfigSummaryTest, RefusesFilesItCannotPlace) {
  auto library = summary_library();
  struct Case {
    const char* xml;
    const char* error;
  } cases[] = {
      {"<device-confix model-no=\"SIM-SUM\" major-version=\"1\" minor-version=\"0\" timestamp=\"2020-01-02\"/>",
       "Invalid tag type"},
      {"<device-config model-no=\"NOPE\" major-version=\"1\" minor-version=\"0\" timestamp=\"2020-01-02\"/>",
       "The model number is not defined"},
      {"<device-config model-no=\"SIM-SUM\" major-version=\"9\" minor-version=\"0\" timestamp=\"2020-01-02\"/>",
       "Unsupported major version"},
      {"<Device-Config model-no=\"SIM-SUM\" major-version=\"2\" minor-version=\"0\" timestamp=\"2020-01-02\"/>", ""},
  };
  for (const auto& c : cases) {
    auto root = parse(c.xml);
    EXPECT_EQ(what_of([&] { ConfigSummary summary(*root, library); }), c.error) << c.xml;
  }
  EXPECT_EQ(what_of([&] { ConfigSummary summary(library, 45, 1); }), "Invalid device type");
  EXPECT_EQ(what_of([&] { ConfigSummary summary(library, 44, 3); }), "Unsupported major version");
  EXPECT_NE(what_of([&] { ConfigSummary summary(temp_path("no-such-summary.xml"), library); }), "");
}

std::string html_of(ConfigSummary& summary) {
  Qel::Html::Document document("summary");
  summary.make_html(document);
  std::ostringstream html;
  document.format_start(html);
  document.format_body(html);
  document.format_end(html);
  return html.str();
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ConfigSummaryTest, RendersEscapedHtmlWithProtectedValues) {
  auto library = summary_library();
  auto summary = sample(library);
  std::string html = html_of(*summary);
  EXPECT_NE(html.find("<h2>\nConfiguration of Sim &lt;Sum&gt;, SN&lt;7&gt;\n</h2>"), std::string::npos) << html;
  EXPECT_NE(html.find("Configured on: Thu Jan  2 03:04:05 2020<br>"), std::string::npos) << html;
  EXPECT_EQ(count_of(html, "<hr><br>"), 1u);
  EXPECT_NE(html.find("<td><b>Setting Name</b></td><td><b>Setting Value</b></td>"), std::string::npos);
  EXPECT_NE(html.find("<pre>\nGauge &amp; &lt;co&gt;\n</pre>"), std::string::npos);
  EXPECT_NE(html.find("<b>\nSecret\n</b>\n</td><td>\n<pre>\nvalue is protected\n</pre>"), std::string::npos);
  EXPECT_EQ(html.find("hunter2"), std::string::npos);

  summary->serial_no.clear();
  summary->errors = {"bad <value>", "second"};
  summary->add_setting(9)->input("x\n", false);
  html = html_of(*summary);
  EXPECT_NE(html.find("Configuration of Sim &lt;Sum&gt;\n</h2>"), std::string::npos) << html;
  EXPECT_EQ(count_of(html, "<hr><br>"), 2u);
  EXPECT_NE(html.find("<font color=\"red\">\n\n<ul>\n\n<li>\nbad &lt;value&gt;\n</li>\n\n<li>\nsecond\n</li>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<b>\nNote &amp; &lt;more&gt;\n</b>"), std::string::npos);
}

// A manager of device type 44, major 1, loaded over the scripted session
// from a reply written by hand: Name "Dev", Count 1, Fixed 2, Secret "old",
// Grid one level (5, 6).
struct LoadedManager {
  explicit LoadedManager(const Qel::Devorra::LibraryHandle& library) : manager(library, false) {
    manager.add_client(&client);
    manager.start(Qel::Devorra::SessionHandle(session), 0);
    session->reply(143, {0x01, 0x00, 0x2C, 0x01, 0x00, 0x00,                   // type 44, 1.0, no more
                         0x00, 0x01, 0x00, 0x04, 'D', 'e', 'v', 0x00,           // 1 Name
                         0x00, 0x02, 0x00, 0x01, 0x01,                          // 2 Count
                         0x00, 0x03, 0x00, 0x02, 0x00, 0x02,                    // 3 Fixed
                         0x00, 0x04, 0x00, 0x04, 'o', 'l', 'd', 0x00,           // 4 Secret
                         0x00, 0x05, 0x00, 0x02, 0x05, 0x06});                  // 5 Grid
  }
  std::string text(uint16_t id) { return text_of(*manager.get_setting(id)); }
  Qel::SharedPtr<ScriptedSession> session{new ScriptedSession};
  RecordingClient client;
  Qel::Devorra::SettingsManager manager;
};

TEST(ConfigSummaryTest, AppliesWritableSettingsButNeverSecrets) {
  auto library = summary_library();
  LoadedManager loaded(library);
  ASSERT_EQ(loaded.client.log, "started;");

  ConfigSummary taken(loaded.manager, false);
  EXPECT_EQ(taken.model_no, "SIM-SUM");
  EXPECT_EQ(taken.model_name, "Sim <Sum>");
  EXPECT_EQ(taken.settings.size(), 5u);

  ConfigSummary file(summaries_dir() + "/sim-sum-v1.xml", library);
  file.apply(loaded.manager, false);
  EXPECT_EQ(loaded.text(1), "Field");
  EXPECT_EQ(loaded.text(2), "12");
  EXPECT_EQ(loaded.text(3), "2");     // read-only: never copied
  EXPECT_EQ(loaded.text(4), "old");   // protected: the device keeps its own
  EXPECT_EQ(loaded.text(5), "9\n 2\n 3\n 4");
  EXPECT_TRUE(loaded.manager.has_changes());

  // A summary of another major version converts first (type 44: by text).
  ConfigSummary newer(library, 44, 2);
  newer.add_setting(2)->input("7", false);
  newer.apply(loaded.manager, true);
  EXPECT_EQ(loaded.text(2), "7");

  ConfigSummary other(summaries_dir() + "/nx204-v2.xml", library);
  EXPECT_EQ(what_of([&] { other.apply(loaded.manager, false); }), "Invalid model number");
}

TEST(SummaryConverterTest, ConvertsOlderSummariesByDeviceType) {
  auto library = summary_library();
  struct Case {
    const char* file;
    uint8_t target;
    std::vector<std::string> settings;
    const char* error;
  } cases[] = {
      {"nx204-v2.xml", 3, {"3=6", "4=north"}, ""},
      {"nx223-v2.xml", 3, {"2=6"}, ""},                      // 9 is gone from version 3
      {"lx123-v4.xml", 5, {"56=5\n 6", "57=9\n 7"}, ""},
      {"nx214-v8.xml", 7, {"0=4", "1=8", "6=1"}, ""},
      {"nx214-v8-no-routes.xml", 7, {"0=3", "1=7"}, ""},
      {"nx214-v8-bad-os.xml", 7, {}, "The summary is using an incompatible SDC address for this OS"},
      {"nx214-v7.xml", 8, {"0=2"}, ""},
      {"nx214-v7.xml", 6, {},
       "There is no conversion defined between major version 7 and major version 6 for this device."},
      {"nx204-v2.xml", 4, {}, "There is no conversion defined between major version 2 and major version 4 for this device."},
      {"sim-sum-v1.xml", 2, {"1=Field", "5=9\n 2\n 3\n 4", "2=12"}, ""},
      {"sim-sum-v1.xml", 1, {"1=Field", "3=7", "4=", "5=9\n 2\n 3\n 4", "2=12"}, ""},
  };
  for (const auto& c : cases) {
    ConfigSummary source(summaries_dir() + "/" + c.file, library);
    std::unique_ptr<ConfigSummary> converted;
    EXPECT_EQ(what_of([&] { converted.reset(Qel::Devorra::convert_summary(source, c.target)); }), c.error) << c.file;
    if (!converted) continue;
    EXPECT_EQ(listing(*converted), c.settings) << c.file;
    EXPECT_EQ(converted->major_version, c.target);
    EXPECT_EQ(converted->minor_version, 255);
    EXPECT_TRUE(converted->serial_no.empty());
    EXPECT_TRUE(converted->errors.empty());
  }
}

}  // namespace
}  // namespace DevorraTest
