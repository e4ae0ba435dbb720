// Validation rules over a loaded manager: the component's value, other
// settings and levels, the WEP check, and rules that cannot be checked.
#include "qel/device_config/settings_manager.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace DevorraTest;
using Qel::Devorra::SettingsManager;

namespace {

const char* rules_dd() {
  return R"(<?xml version="1.0"?>
<device-description model-no="SIM-RULES" device-type="78">
  <setting-catalog major-version="1">
    <setting id="3" name="Longs"><uint4 name="A"/><int4 name="B"/></setting>
    <setting id="7" name="Rep" repeat-count="2" fixed-repeat="true"><uint2 name="X"/><uint2 name="Y"/></setting>
    <setting id="8" name="Gate"><uint1 name="G"><validate>
      <rule><predicate>value &gt; 100</predicate><message>too high</message></rule>
      <rule><predicate>value = 1 AND NOT CompValue(3, 0)</predicate><message>needs A</message></rule>
    </validate></uint1></setting>
    <setting id="9" name="Key"><string name="K" length="40"><validate>
      <rule><predicate>NOT ValidWepPassword(value)</predicate><message>bad key</message></rule>
    </validate></string></setting>
    <setting id="10" name="Cross"><uint2 name="C"><validate>
      <rule><predicate>CompValue(7, 2) &lt;&gt; value</predicate><message>cross</message></rule>
    </validate></uint2></setting>
    <setting id="11" name="Broken"><uint1 name="Z"><validate>
      <rule><predicate>value +* (</predicate><message></message></rule>
      <rule><predicate>value = 0</predicate><message>never compiled</message></rule>
    </validate></uint1></setting>
    <setting id="12" name="Unreported"><uint1 name="U"><validate>
      <rule><predicate>value = 0</predicate><message>zero</message></rule>
      <rule><predicate>SettingVal(99) = 1</predicate><message>missing</message></rule>
      <rule><predicate>value = 0</predicate><message>after missing</message></rule>
    </validate></uint1></setting>
    <setting id="13" name="Lower"><uint1 name="L"><validate>
      <rule><predicate>validwepPassword(value)</predicate><message>lower case</message></rule>
    </validate></uint1></setting>
  </setting-catalog>
</device-description>)";
}

Bytes entry(uint16_t id, const Bytes& value) {
  Bytes b{uint8_t(id >> 8), uint8_t(id), 0, uint8_t(value.size())};
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

struct Loaded {
  Loaded() {
    const std::string text = rules_dd();
    manager.reset(new SettingsManager(
        Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(text.data(), uint32_t(text.size()), "")),
        false));
    manager->start(keep, 0);
    Bytes body{1, 0, 78, 1, 0, 0};
    for (const Bytes& e : {entry(3, {0, 0, 0, 0, 0, 0, 0, 0}), entry(7, {0, 1, 0, 2, 0, 3, 0, 4}), entry(8, {50}),
                           entry(9, {'a', 'b', 'c', 'd', 'e', 0}), entry(10, {0, 3}), entry(11, {0}),
                           entry(12, {1}), entry(13, {0})})
      body.insert(body.end(), e.begin(), e.end());
    session->reply(143, body);
  }
  std::list<std::string> validate(uint16_t id, const std::string& text) {
    manager->get_setting(id)->input(text, false);
    std::list<std::string> list;
    manager->validate(list);
    return list;
  }
  ScriptedSession* session = new ScriptedSession;
  Qel::Devorra::SessionHandle keep{session};
  std::unique_ptr<SettingsManager> manager;
};

TEST(Validation, RulesOverValues) {
  Loaded loaded;
  ASSERT_TRUE(loaded.manager->has_loaded());
  // Settings 11 to 13 carry rules that cannot be checked: one that does not
  // compile (the valid rule after it is never compiled), one reading a
  // setting the device did not report (the rule after it is not checked),
  // and the lower-case name that is not the WEP function (a call the base
  // factory cannot evaluate). Each passes; the log names it.
  const std::list<std::string> broken;
  struct Case {
    uint16_t id;
    std::string text;
    std::list<std::string> extra;
  };
  const Case cases[] = {
      {8, "50", {}},
      {8, "150", {"too high"}},
      {8, "1", {"needs A"}},                   // CompValue(3, 0) is 0
      {9, "0123456789", {}},                   // ten hex digits
      {9, "01234567890", {"bad key"}},         // eleven digits
      {9, "0123456789abcdef0123456789", {}},   // 26 hex digits
      {10, "3", {}},                           // CompValue(7, 2): first component of level 2
      {10, "4", {"cross"}},
  };
  for (const Case& c : cases) {
    std::list<std::string> expected = c.extra;
    if (c.id == 8 || c.id == 9 || c.id == 10) {
      expected.insert(expected.end(), broken.begin(), broken.end());
    }
    EXPECT_EQ(loaded.validate(c.id, c.text), expected) << c.id << " " << c.text;
    loaded.validate(c.id, c.id == 8 ? "50" : c.id == 9 ? "abcde" : "3");
  }
  std::list<std::string> list;
  // NOT is bitwise: with A = 1 the rule still fires (NOT 1 is -2).
  std::istringstream one("1");
  loaded.manager->get_setting(3)->input_component(one, 0, false, 0);
  loaded.manager->get_setting(8)->input("1", false);
  EXPECT_FALSE(loaded.manager->validate(list));
  EXPECT_EQ(list.front(), "needs A");
  loaded.manager->get_setting(8)->input("2", false);
  loaded.manager->validate(list);
  EXPECT_EQ(list, broken);
  // The rules before an unchecked one still count.
  EXPECT_EQ(loaded.validate(12, "0"), std::list<std::string>{"zero"});
}

TEST(Validation, RulesBeforeOneThatDoesNotCompileCountFromTheNextValidation) {
  const std::string text = R"(<?xml version="1.0"?>
<device-description model-no="SIM-LATE" device-type="79">
  <setting-catalog major-version="1">
    <setting id="14" name="Late"><uint1 name="V"><validate>
      <rule><predicate>value &gt; 100</predicate><message>too high</message></rule>
      <rule><predicate>value +* (</predicate><message>broken</message></rule>
    </validate></uint1></setting>
  </setting-catalog>
</device-description>)";
  ScriptedSession* session = new ScriptedSession;
  Qel::Devorra::SessionHandle keep{session};
  SettingsManager manager(
      Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(text.data(), uint32_t(text.size()), "")), false);
  manager.start(keep, 0);
  Bytes body{1, 0, 79, 1, 0, 0};
  const Bytes late = entry(14, {150});
  body.insert(body.end(), late.begin(), late.end());
  session->reply(143, body);
  ASSERT_TRUE(manager.has_loaded());
  std::ostringstream log;
  std::streambuf* saved = std::clog.rdbuf(log.rdbuf());
  std::list<std::string> first, second;
  const bool first_passed = manager.validate(first);
  manager.validate(second);
  std::clog.rdbuf(saved);
  // The validation that compiles the rules ends the component's checks at
  // the rule that does not compile; later ones check the rule before it.
  EXPECT_TRUE(first_passed);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::list<std::string>{"too high"});
}

TEST(Validation, UncheckedRulesPassAndAreNamedInTheLogOnce) {
  std::ostringstream log;
  std::streambuf* saved = std::clog.rdbuf(log.rdbuf());
  std::list<std::string> first, second;
  {
    Loaded loaded;
    loaded.manager->validate(first);
    loaded.manager->validate(second);
  }
  std::clog.rdbuf(saved);
  EXPECT_TRUE(first.empty());
  EXPECT_TRUE(second.empty());
  std::vector<std::string> lines;
  std::istringstream in(log.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << log.str();
  const char* const named[] = {"\"value +* (\" of Broken.Z", "\"SettingVal(99) = 1\" of Unreported.U",
                               "\"validwepPassword(value)\" of Lower.L"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(lines[i].find(named[i]), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find("cannot be checked and passes: "), std::string::npos) << lines[i];
  }
}

}  // namespace
