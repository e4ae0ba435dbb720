// Setting catalogues and descriptions, settings with repeat levels, their
// binary, text and HTML forms and the copies between settings.
#include "qel/core/exceptions.h"
#include "qel/device_config/components/address.h"
#include "qel/device_config/components/array_stamp.h"
#include "qel/device_config/components/bitfield.h"
#include "qel/device_config/library.h"
#include "qel/device_config/setting.h"
#include "qel/html/html.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

using namespace DevorraTest;
using namespace Qel::Devorra;

namespace {

SettingDescHandle setting_desc(const std::string& xml, const std::string& folder = "") {
  SettingDescHandle d(new SettingDesc);
  d->read(*parse(xml), folder);
  return d;
}

std::string text_of(const Setting& s, bool translate) {
  std::ostringstream out;
  s.format(out, translate);
  return out.str();
}

Bytes written(Setting& s) {
  MessageHandle m = empty_message();
  s.write(m);
  return body_of(m);
}

std::vector<std::string> component_texts(Setting& s) {
  std::vector<std::string> texts;
  for (auto it = s.components_begin(); it != s.components_end(); ++it) texts.push_back((*it)->get_str());
  return texts;
}

// The value bytes of sim-all.bin.xml by setting identifier.
std::map<uint16_t, Bytes> fixture_values() {
  std::ifstream in(data_dir() + "/sim-all.bin.xml", std::ios::binary);
  Qel::Xml::Element root;
  root.input(in);
  std::map<uint16_t, Bytes> values;
  for (auto& value : root) {
    Bytes bytes;
    for (auto& piece : *value) {
      const uint32_t repeat = piece->has_attribute("repeat") ? piece->get_attr_uint4("repeat") : 1;
      std::string text = piece->get_cdata_str().to_string();
      Bytes one;
      if (piece->get_name() == StrUni("hex")) {
        std::istringstream hex(text);
        std::string byte;
        while (hex >> byte) one.push_back(uint8_t(std::strtoul(byte.c_str(), nullptr, 16)));
      } else {
        for (size_t i = 0; i < text.size(); ++i) {
          if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            one.push_back('\n');
            ++i;
          } else {
            one.push_back(uint8_t(text[i]));
          }
        }
      }
      for (uint32_t r = 0; r < repeat; ++r) bytes.insert(bytes.end(), one.begin(), one.end());
    }
    values[value->get_attr_uint2("id")] = bytes;
  }
  return values;
}

}  // namespace

TEST(DevorraSettingDesc, AttributesAndDefaults) {
  SettingDescHandle d = setting_desc(
      "<setting id='5' name='S' read-only='TRUE' repeat-presentation='GRID' displayable='0'>"
      "<enable-expr>a</enable-expr><enable-expr>b</enable-expr>"
      "<uint1 name='A'><description>help</description></uint1><nothing/><int2 name='B'/></setting>");
  EXPECT_TRUE(d->read_only);
  EXPECT_TRUE(d->grid);
  EXPECT_FALSE(d->displayable);
  EXPECT_TRUE(d->disruptive);
  EXPECT_TRUE(d->include_after_commit);
  EXPECT_EQ(d->multi_line_height, -1);
  EXPECT_EQ(d->enable_expr, "b");
  EXPECT_EQ(d->components.size(), 2u);
  EXPECT_TRUE(d->comp_has_description(""));
  EXPECT_TRUE(d->comp_has_description("a"));
  EXPECT_FALSE(d->comp_has_description(1));
  EXPECT_EQ(what_of([&] { d->comp_has_description("C"); }), "Invalid component name");
  EXPECT_THROW(d->comp_description(2), std::out_of_range);

  for (const char* writable : {"yes", "0"})
    EXPECT_FALSE(setting_desc(std::string("<setting id='1' read-only='") + writable + "'/>")->read_only);
  EXPECT_THROW(setting_desc("<setting id='1' displayable='yes'/>"), std::invalid_argument);
  EXPECT_FALSE(setting_desc("<setting id='1' repeat-presentation='list'/>")->grid);

  const std::pair<const char*, int64_t> repeat[] = {{"", 1}, {" 4x", 4}, {"12", 12}, {"0", -1}, {"x", -1}};
  for (const auto& [text, expected] : repeat) {
    const std::string xml = std::string("<setting id='1' repeat-count='") + text + "'/>";
    if (expected < 0) {
      EXPECT_EQ(what_of([&] { setting_desc(xml); }), "Invalid repeat count specified") << text;
    } else {
      EXPECT_EQ(setting_desc(xml)->repeat_count, uint32_t(expected)) << text;
    }
  }
  EXPECT_THROW(setting_desc("<setting name='x'/>"), Qel::MsgExcept);
}

TEST(DevorraCatalog, IncludesLookupsAndAddedSettings) {
  SettingCatalog catalog;
  const std::string dir = library_dir();
  catalog.read(*parse("<setting-catalog major-version='258'><setting id='41' name='Speed'><uint1 name='v'/></setting>"
                      "<include href='sim-include.xml'/><other/></setting-catalog>"),
               dir);
  EXPECT_EQ(catalog.major_version, 2);
  ASSERT_EQ(catalog.settings.size(), 2u);  // the include's setting without id is left out
  EXPECT_EQ(catalog.settings[1]->name, "Included");
  SettingCatalog with_separator;
  with_separator.read(*parse("<setting-catalog major-version='1'><include href='sim-include.xml'/></setting-catalog>"),
                      dir + "/");
  EXPECT_EQ(with_separator.settings.size(), 1u);
  EXPECT_EQ(catalog.find_by_name("SPEED"), catalog.settings.begin());
  EXPECT_EQ(catalog.find_by_name("Spee"), catalog.end());
  EXPECT_EQ(catalog.find_by_id(40), catalog.settings.begin() + 1);

  auto added = catalog.find_or_add("Extra", true);
  EXPECT_EQ((*added)->id, 42);
  ASSERT_EQ((*added)->components.size(), 1u);
  EXPECT_EQ((*added)->components[0]->type_code, SettingComp::type_string);
  EXPECT_EQ(catalog.find_or_add("extra", true), added);
  EXPECT_EQ(catalog.find_or_add("Other", false), catalog.end());

  SettingCatalog full;
  full.read(*parse("<setting-catalog major-version='1'><setting id='65535' name='Last'/>"
                   "<setting id='1' name='First'/></setting-catalog>"),
            dir);
  EXPECT_EQ((*full.find_or_add("New", true))->id, 2);  // no wrap to 0

  SettingCatalog broken;
  EXPECT_THROW(broken.read(*parse("<setting-catalog major-version='1'><setting id='1' name='A'/>"
                                  "<setting name='B'/></setting-catalog>"),
                           dir),
               Qel::MsgExcept);
  EXPECT_EQ(broken.settings.size(), 1u);
  SettingCatalog missing;
  EXPECT_THROW(missing.read(*parse("<setting-catalog major-version='1'><include href='none.xml'/></setting-catalog>"), dir),
               Qel::Win32::OsException);
}

TEST(DevorraSetting, LevelsAndBinaryRead) {
  SettingDescHandle three = setting_desc("<setting id='1' name='T'><uint1 name='a'/><uint1 name='b'/><uint1 name='c'/></setting>");
  Setting single(three);
  EXPECT_EQ(single.size(), 3u);
  auto first = single.get_component(0);
  MessageHandle m = message_of({1, 2, 3, 4});
  single.read(m);
  EXPECT_EQ(single.get_component(0).get(), first.get());  // read into the same objects
  EXPECT_EQ(component_texts(single), (std::vector<std::string>{"1", "2", "3"}));
  for (auto it = single.components_begin(); it != single.components_end(); ++it) EXPECT_FALSE((*it)->changed);
  MessageHandle none = empty_message();
  single.read(none);
  EXPECT_EQ(single.size(), 0u);

  SettingDescHandle rep = setting_desc("<setting id='2' name='Pairs' repeat-count='3'><uint2 name='a'/><uint2 name='b'/></setting>");
  Setting s(rep);
  EXPECT_EQ(s.size(), 0u);
  const struct {
    size_t bytes;
    uint32_t levels;
    std::string error;
  } cases[] = {{12, 3, ""}, {8, 2, ""}, {14, 2, "Too many values specified for the Pairs setting."}, {10, 2, "Stream read exception"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    MessageHandle two = message_of(Bytes(8, 7));
    s.read(two);
    Bytes bytes;
    for (size_t i = 0; i < c.bytes; ++i) bytes.push_back(uint8_t(i));
    MessageHandle msg = message_of(bytes);
    EXPECT_EQ(what_of([&] { s.read(msg); }), c.error);
    EXPECT_EQ(s.get_levels(), c.levels);
    if (!c.error.empty()) {
      EXPECT_EQ(s.get_component(0)->get_uint2(), 0x0707);
    }
  }
  MessageHandle nine = message_of({0, 1, 0, 2, 0, 3, 0, 4});
  s.read(nine);
  s.insert_level(0);
  EXPECT_EQ(component_texts(s), (std::vector<std::string>{"0", "0", "1", "2", "3", "4"}));
  s.insert_level();
  EXPECT_EQ(s.get_levels(), 3u);
  s.remove_level(7);
  EXPECT_EQ(s.get_levels(), 3u);
  s.remove_level(0);
  EXPECT_EQ(written(s), (Bytes{0, 1, 0, 2, 0, 3, 0, 4}));
  s.remove_level(1);
  auto found = s.find_or_add_component(1, 1);
  EXPECT_EQ(found - s.components_begin(), 3);
  EXPECT_EQ(s.find_or_add_component(0, 2), s.components_end());

  // A level that takes no byte cannot hold what is left: too many values,
  // and the setting keeps what it had.
  SettingDescHandle bare = setting_desc("<setting id='3' name='Bare' repeat-count='3'></setting>");
  Setting empty_levels(bare);
  MessageHandle stray = message_of({1, 2});
  EXPECT_EQ(what_of([&] { empty_levels.read(stray); }), "Too many values specified for the Bare setting.");
  EXPECT_EQ(empty_levels.size(), 0u);

  Setting ro(three);
  ro.set_read_only(true);
  ro.get_component(0)->set_uint1(9);
  EXPECT_FALSE(ro.has_changed());
}

TEST(DevorraSetting, TextForms) {
  SettingDescHandle one = setting_desc("<setting id='1' name='One'><uint2 name='v'/></setting>");
  Setting s(one);
  s.get_component(0)->set_uint2(7);
  EXPECT_EQ(text_of(s, false), "7");
  s.input("  7", false);
  EXPECT_EQ(s.get_component(0)->get_uint2(), 7);
  s.changed = false;
  s.input("", false);
  EXPECT_EQ(s.size(), 0u);
  EXPECT_TRUE(s.changed);

  SettingDescHandle rep = setting_desc("<setting id='2' name='Rep' repeat-count='3' default='4'><uint2 name='v'/></setting>");
  Setting r(rep);
  r.input("1 2 3", false);
  EXPECT_EQ(text_of(r, false), "1 2 3");
  EXPECT_EQ(text_of(r, true), "1\n2\n3");
  EXPECT_EQ(what_of([&] { r.input("1 2 3 4", false); }), "Too many values specified for the Rep setting.");
  EXPECT_EQ(what_of([&] { r.input("1 2 3 ", false); }), "Too many values specified for the Rep setting.");
  EXPECT_EQ(what_of([&] { r.input("1 2 ", false); }), "v");
  EXPECT_EQ(text_of(r, false), "1 2 3");
  EXPECT_TRUE(r.set_to_default());
  EXPECT_EQ(text_of(r, false), "4");

  SettingDescHandle pair = setting_desc("<setting id='3' name='Pair'><uint2 name='a'/><uint2 name='b'/></setting>");
  Setting p(pair);
  p.input("1\n2", false);
  EXPECT_EQ(text_of(p, false), "1\n 2\n");
  p.input("1", false);
  EXPECT_EQ(p.size(), 0u);

  SettingDescHandle fixes = setting_desc(
      "<setting id='4' name='Fix' repeat-count='2'><uint2 name='a' format-prefix='a='/>"
      "<uint2 name='b' format-prefix='[b' format-postfix=']'/></setting>");
  Setting f(fixes);
  f.input("  a=1\n [b2] a=3\n[b4]", false);
  EXPECT_EQ(component_texts(f), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(what_of([&] { f.input("a=1\n x", false); }),
            "An invalid character, 'x', was found while searching for the prefix for b.");
  EXPECT_EQ(what_of([&] { f.input("a=1\n [", false); }), "Expected the prefix, \"[b\", before b");
  EXPECT_EQ(what_of([&] { f.input("a=1\n [b2", false); }), "");  // the last postfix may be missing
  EXPECT_EQ(f.size(), 2u);
  EXPECT_EQ(what_of([&] { f.input("a=1\n [", false); }), "Expected the prefix, \"[b\", before b");
  EXPECT_EQ(what_of([&] { f.input("[b2]", false); }), "An invalid character, '[', was found while searching for the prefix for a.");
  f.input("a=1\n[b2]", false);
  EXPECT_EQ(what_of([&] { f.input("a=1\n[b2]a=7", false); }), "");
  EXPECT_EQ(f.size(), 2u);

  // A level that takes no character ends the text instead of repeating.
  SettingDescHandle many = setting_desc("<setting id='6' name='Many' repeat-count='4000000000'><ipaddr6 name='a'/></setting>");
  Setting six(many);
  six.input("x", false);
  EXPECT_EQ(six.get_levels(), 1u);

  SettingDescHandle bad_default = setting_desc("<setting id='5' name='D' default='x'><uint2 name='v'/></setting>");
  Setting d(bad_default);
  d.get_component(0)->set_uint2(3);
  EXPECT_FALSE(d.set_to_default());
  EXPECT_EQ(d.get_component(0)->get_uint2(), 3);
  EXPECT_FALSE(Setting(one).set_to_default());

  std::ostringstream single;
  p.input("5\n6", false);
  p.format_component(single, 1, true);
  EXPECT_EQ(single.str(), "6");
  EXPECT_THROW(p.format_component(single, 2, true), std::out_of_range);
  EXPECT_EQ(what_of([&] { p.format_component(single, 2, true, 0); }), "Invalid component name");
  std::istringstream nine("9");
  p.input_component(nine, 0, false, 1);
  EXPECT_EQ(p.get_levels(), 2u);
  EXPECT_EQ(p.get_component(2)->get_uint2(), 9);
}

TEST(DevorraSetting, TextEndingInsideARecordIsDroppedWhenBlankElseRefused) {
  // A record whose first component is text: its line end may be the last
  // character of the text, which must not leave half a record behind.
  SettingDescHandle nets = setting_desc(
      "<setting id='36' name='Networks' repeat-count='8'><string name='Net' length='32'/>"
      "<float name='Db' min='-150' max='50'/><uint1 name='Enc'/></setting>");
  struct Case {
    const char* text;
    bool translate;
    size_t components;   // what is kept
    const char* error;   // or the refusal
  } cases[] = {
      {"\n", false, 0, ""},
      {"\n", true, 0, ""},
      {"Lab\n\n-50\n1\n\n", false, 3, ""},
      {"Lab\n", false, 0, "Expected the postfix, \"\n\", following the \"Db\" component."},
      {"Lab\n", true, 0, "Expected the postfix, \"\n\", following the \"Db\" component."},
      {"Lab\n\n-50\n1\n Far\n", false, 0, "Expected the postfix, \"\n\", following the \"Db\" component."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Setting s(nets);
    EXPECT_EQ(what_of([&] { s.input(c.text, c.translate); }), c.error) << c.translate;
    if (*c.error) continue;
    EXPECT_EQ(s.size(), c.components);
    // What was taken is written as bytes that read back alike.
    const Bytes bytes = written(s);
    Setting back(nets);
    MessageHandle m = message_of(bytes);
    EXPECT_NO_THROW(back.read(m));
    EXPECT_EQ(written(back), bytes);
  }
}

TEST(DevorraSetting, HtmlEscapesAndProtects) {
  SettingDescHandle rep = setting_desc(
      "<setting id='1' name='H' repeat-count='2'><string name='a&lt;b' length='9'/>"
      "<string name='p' length='9' password='1'/></setting>");
  Setting s(rep);
  s.input("x<y\n pw\n z>&\"\n pw2\n", false);
  Qel::Html::Document page("t");
  s.format_html(page);
  std::ostringstream html;
  page.format_body(html);
  const std::string text = html.str();
  EXPECT_NE(text.find("<b>\na<b\n</b>"), std::string::npos) << text;  // the description's name as written
  EXPECT_NE(text.find("<pre>\nx&lt;y\n</pre>"), std::string::npos) << text;
  EXPECT_NE(text.find("<pre>\nz&gt;&amp;\"\n</pre>"), std::string::npos) << text;  // quotes stay
  EXPECT_NE(text.find("value is protected"), std::string::npos);
  EXPECT_EQ(text.find("pw2"), std::string::npos);
  EXPECT_EQ(text.find("pw\n"), std::string::npos);
  EXPECT_TRUE(s.has_protected_value());

  SettingDescHandle key = setting_desc("<setting id='2' name='K'><tls-private-key name='k'/></setting>");
  Setting k(key);
  k.input("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", false);
  Qel::Html::Document key_page("k");
  k.format_html(key_page);
  std::ostringstream key_html;
  key_page.format_body(key_html);
  EXPECT_EQ(key_html.str().find("AAAA"), std::string::npos);
  EXPECT_NE(key_html.str().find("value is protected"), std::string::npos);
}

TEST(DevorraSetting, CopiesBetweenSettings) {
  const std::string xml = "<setting id='1' name='C' repeat-count='4'><uint2 name='a'/><uint2 name='b'/></setting>";
  SettingDescHandle d = setting_desc(xml);
  Setting a(d);
  a.input("1\n 2\n 3\n 4\n", false);
  std::unique_ptr<Setting> b(a.clone());
  EXPECT_EQ(text_of(*b, false), text_of(a, false));
  Setting level1(a, 1);
  EXPECT_EQ(component_texts(level1), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(Setting(a, 5).size(), 0u);

  Setting c(d);
  c.input("9\n 9\n", false);
  c.copy_level(a, 2, 0);
  EXPECT_EQ(component_texts(c), (std::vector<std::string>{"9", "9", "0", "0", "1", "2", "3", "4"}));
  EXPECT_EQ(what_of([&] { c.copy_level(a, 0, 3); }), "invalid source level specified");

  SettingDescHandle twin = setting_desc(xml);
  Setting other(twin);
  EXPECT_EQ(what_of([&] { other.copy(a); }), "Cannot copy unrelated settings");
  EXPECT_EQ(what_of([&] { other.copy_level(a, 0, 0); }), "setting descriptions don't match");
}

TEST(DevorraSimAll, FixtureBytesThroughTextAndBack) {
  const std::string dir = library_dir();
  std::ifstream in(dir + "/sim-all.dd", std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LibraryManager library(file.data(), uint32_t(file.size()), dir);
  SettingCatalogHandle catalog = library.find_catalog(901, 2);
  ASSERT_TRUE(catalog);
  const auto values = fixture_values();
  std::set<int32_t> types;
  for (auto& desc : catalog->settings) {
    SCOPED_TRACE(desc->name);
    auto value = values.find(desc->id);
    ASSERT_NE(value, values.end());
    for (auto& c : desc->components) types.insert(c->type_code);
    Setting s(desc);
    MessageHandle m = message_of(value->second);
    s.read(m);
    EXPECT_EQ(written(s), value->second);
    for (const bool translate : {false, true}) {
      const std::string text = text_of(s, translate);
      Setting back(desc);
      back.input(text, translate);
      EXPECT_EQ(written(back), value->second) << text;
    }
  }
  EXPECT_EQ(types.size(), 24u);
  EXPECT_EQ(catalog->settings.size(), values.size());
}

// What the settings panels' editors read and write through small helpers.
TEST(DevorraSimAll, EditorHelpers) {
  const std::string dir = library_dir();
  std::ifstream in(dir + "/sim-all.dd", std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LibraryManager library(file.data(), uint32_t(file.size()), dir);
  SettingCatalogHandle catalog = library.find_catalog(901, 2);
  ASSERT_TRUE(catalog);
  auto setting = [&](uint16_t id) { return Setting(*catalog->find_by_id(id)); };

  Setting bytes = setting(1);
  EXPECT_EQ(bytes.get_comp_text(0), "1");
  EXPECT_EQ(bytes.get_comp_int4(1), -10);
  EXPECT_EQ(bytes.get_comp_float(0), 1.0);
  EXPECT_THROW(bytes.get_comp_text(2), std::out_of_range);

  Setting reversed = setting(17);
  auto& shown = dynamic_cast<SettingComp::Bitfield&>(*reversed.get_component(0).operator->());
  auto& hidden = dynamic_cast<SettingComp::Bitfield&>(*reversed.get_component(2).operator->());
  EXPECT_FALSE(shown.is_hidden());
  EXPECT_TRUE(hidden.is_hidden());
  hidden.desc->hidden = false;  // then only its min-minor of 1 hides it
  hidden.minor_version = 0;
  EXPECT_TRUE(hidden.is_hidden());
  hidden.minor_version = 1;
  EXPECT_FALSE(hidden.is_hidden());
  hidden.desc->hidden = true;

  Setting ip6 = setting(21);
  auto& address = dynamic_cast<SettingComp::CompIpAddr6&>(*ip6.get_component(0).operator->());
  address.changed = false;
  EXPECT_EQ(what_of([&] { address.set_address(Qel::SocketAddress("10.0.0.1", 0)); }), "invalid socket address");
  EXPECT_FALSE(address.changed);
  address.set_address(Qel::SocketAddress("fe80::1", 0));
  EXPECT_TRUE(address.changed);
  EXPECT_EQ(address.get_str(), "fe80::1");

  Setting clock = setting(26);
  auto& stamp = dynamic_cast<SettingComp::TimeStamp&>(*clock.get_component(0).operator->());
  stamp.set_value(Qel::LgrDate(2024, 3, 10, 12));
  EXPECT_EQ(stamp.get_value().get_nanoseconds(), Qel::LgrDate(2024, 3, 10, 12).get_nanoseconds());

  SettingDescHandle helped = *catalog->find_by_id(32);
  EXPECT_TRUE(helped->comp_help_is_link(""));
  EXPECT_TRUE(helped->comp_help_is_link("h"));
  EXPECT_NE(helped->comp_help_text("H").find("helped.html"), std::string::npos);
  EXPECT_FALSE((*catalog->find_by_id(31))->comp_help_is_link(""));
  EXPECT_EQ(what_of([&] { helped->comp_help_text("nope"); }), "Invalid component name");
}
