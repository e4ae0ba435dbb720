// Validation rules over a loaded manager: the component's value, other
// settings and levels, the WEP check, and rules that cannot be checked.
#include "qel/device_config/settings_manager.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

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
      <rule><predicate>SettingVal(99) = 1</predicate><message>missing</message></rule>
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
                           entry(9, {'a', 'b', 'c', 'd', 'e', 0}), entry(10, {0, 3}), entry(11, {0})})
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
  // Setting 11 always carries three rules that cannot be checked: one that
  // does not compile (generic text), one reading a missing setting, and the
  // lower-case name that is not the WEP function (a call the base factory
  // cannot evaluate). Each fails with its message instead of passing.
  const std::list<std::string> broken = {"A validation rule of Broken could not be checked.", "missing",
                                         "lower case"};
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
}

}  // namespace
