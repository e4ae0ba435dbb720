// Strings, choices, URL addresses and network names.
#include "qel/device_config/components/text.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace DevorraTest;
using namespace Qel::Devorra;
using namespace Qel::Devorra::SettingComp;

namespace {

}  // namespace

TEST(DevorraString, LengthPatternAndText) {
  DescHandle d = make_desc("<string name='Code' length='8' validate='[0-9]+'/>");
  CompHandle c = make_comp(d);
  EXPECT_EQ(what_of([&] { c->set_str("123456789", true); }), "too long");
  EXPECT_EQ(what_of([&] { c->set_str("12a", true); }), "invalid content");
  c->set_str("1234", true);
  EXPECT_EQ(c->get_str(), "1234");
  EXPECT_EQ(what_of([&] { input_text(*c.operator->(), "12a\n", false); }), "Code");
  c->set_str("123456789012", false);
  EXPECT_EQ(written(*c.operator->()), (Bytes{'1', '2', '3', '4', '5', '6', '7', '8', 0}));
  EXPECT_EQ(text_of(*c.operator->(), false), "123456789012\n");
  EXPECT_EQ(text_of(*c.operator->(), true), "123456789012");

  MessageHandle m = message_of({'a', 'b', 0, 'c'});
  c->read(m);
  EXPECT_EQ(c->get_str(), "ab");
  EXPECT_EQ(m->bytes_left(), 1u);
  MessageHandle unended = message_of({'a', 'b'});
  EXPECT_THROW(c->read(unended), Qel::Stream::ReadException);

  DescHandle free = make_desc("<string name='F' length='4'/>");
  CompHandle f = make_comp(free);
  f->set_str("", true);
  f->set_int2(-7);
  EXPECT_EQ(f->get_str(), "-7");
  f->set_str("42abc");
  EXPECT_EQ(f->get_int4(), 42);
  f->set_str("300");
  EXPECT_THROW(f->get_uint1(), InvalidComponentConversion);
  f->set_double(0.1);
  EXPECT_EQ(f->get_str(), "0.1");
  EXPECT_THROW(make_desc("<string name='N'/>"), Qel::MsgExcept);
}

TEST(DevorraString, WideFormOfOddTexts) {
  // The wide form decodes the stored text as the library's strings do:
  // surrogates written one by one pair up, an unpaired one stays as it is,
  // and text that is not UTF-8 is read in the ANSI code page.
  const struct {
    const char* stored;
    std::wstring wide;
  } cases[] = {
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
      {"\xED\xA0\xBD\xED\xB8\x80", L"\U0001F600"},
      {"\xED\xA0\xBDx", {wchar_t(0xD83D), L'x'}},
      {"\xED\xB8\x80\xED\xA0\xBD", {wchar_t(0xDE00), wchar_t(0xD83D)}},
      {"caf\xE9", L"caf\u00E9"},
  };
  DescHandle d = make_desc("<string name='W' length='32'/>");
  CompHandle c = make_comp(d);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.stored);
    c->set_str(k.stored, false);
    std::wostringstream wide;
    c->format(wide, true);
    EXPECT_EQ(wide.str(), k.wide);
  }
}

TEST(DevorraString, WriteCutsAtACharacterBoundary) {
  DescHandle d = make_desc("<string name='U' length='4'/>");
  CompHandle c = make_comp(d);
  c->set_str("ab\xC3\xA9\xC3\xA9");  // "abéé": the fourth byte is inside "é"
  EXPECT_EQ(written(*c.operator->()), (Bytes{'a', 'b', 0xC3, 0xA9, 0}));
  c->set_str("abc\xC3\xA9");
  EXPECT_EQ(written(*c.operator->()), (Bytes{'a', 'b', 'c', 0}));
}

TEST(DevorraString, MultiLineAndLongTextsAgainstThePattern) {
  DescHandle d = make_desc("<string name='M' length='100000' multi-line='true' validate='[a-z\\n ]*'/>");
  CompHandle c = make_comp(d);
  input_text(*c.operator->(), "one\ntwo  \n\n", false);
  EXPECT_EQ(c->get_str(), "one\ntwo");
  const std::string long_text(65536, 'a');
  EXPECT_NO_THROW(c->set_str(long_text, true));
  EXPECT_THROW(c->set_str(long_text + "A", true), std::invalid_argument);

  DescHandle password = make_desc("<string name='P' length='8' password='1'/>");
  auto* pd = dynamic_cast<StringCompDesc*>(password.get());
  EXPECT_TRUE(pd->is_password());
  EXPECT_TRUE(pd->get_needs_confirm());
  DescHandle bad = make_desc("<string name='B' length='8' validate='[a-'/>");
  EXPECT_THROW(make_comp(bad)->set_str("a", true), std::regex_error);
}

TEST(DevorraChoice, ItemsAndCurrentValue) {
  DescHandle d = make_desc(
      "<choice name='Pow' length='4'><item name='Off' value='0'/><item name='On' value='1'/></choice>");
  CompHandle c = make_comp(d);
  EXPECT_EQ(c->get_str(), "0");
  EXPECT_EQ(text_of(*c.operator->(), true), "Off");
  input_text(*c.operator->(), "on", true);
  EXPECT_EQ(c->get_str(), "1");
  EXPECT_EQ(text_of(*c.operator->(), false), "1");
  EXPECT_THROW(input_text(*c.operator->(), "2", false), std::range_error);
  c->set_str("2");
  EXPECT_EQ(text_of(*c.operator->(), false), "");
  c->set_int4(1);
  EXPECT_EQ(c->get_str(), "1");
  c->set_int4(2);
  c->set_int4(-1);
  EXPECT_EQ(c->get_str(), "1");

  DescHandle accept = make_desc(
      "<choice name='A' length='4' accept-current-value='1'><item name='Off' value='0'/></choice>");
  CompHandle a = make_comp(accept);
  input_text(*a.operator->(), "2", false);
  EXPECT_EQ(a->get_str(), "2");
  EXPECT_EQ(text_of(*a.operator->(), true), "2");
}

TEST(DevorraUrlAndSsid, LengthsAndCase) {
  DescHandle d = make_desc("<url-address name='U' min-length='5'/>");
  CompHandle u = make_comp(d);
  try {
    input_text(*u.operator->(), "  abc def", false);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "address is too short");
  }
  input_text(*u.operator->(), " host.name rest", false);
  EXPECT_EQ(dynamic_cast<UrlAddress*>(u.get())->get_address(), "host.name");
  EXPECT_THROW(u->set_str(std::string(256, 'x')), std::invalid_argument);

  DescHandle s = make_desc("<ssid name='S' pick='3' ssid-pos='0' dbm-pos='1' encrypted-pos='2'/>");
  EXPECT_THROW(make_desc("<ssid name='S' pick='3'/>"), Qel::MsgExcept);
  CompHandle ssid = make_comp(s);
  ssid->set_str("MyNet");
  ssid->changed = false;
  ssid->set_str("mynet");
  EXPECT_FALSE(ssid->changed);
  EXPECT_EQ(ssid->get_str(), "MyNet");
  EXPECT_THROW(ssid->set_str(std::string(33, 'n'), true), std::invalid_argument);
  const std::string long_name(33, 'n');
  Bytes bytes(long_name.begin(), long_name.end());
  bytes.push_back(0);
  MessageHandle m = message_of(bytes);
  ssid->read(m);
  Bytes expected(32, 'n');
  expected.push_back(0);
  EXPECT_EQ(written(*ssid.operator->()), expected);
}
