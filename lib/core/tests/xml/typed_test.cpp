#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "qel/xml/element.h"
#include "qel/xml/streams.h"
#include "xml_test_util.h"

using Qel::Xml::Element;
using namespace xmltest;

namespace {

const char* attr_failure = R"(Failed to get attribute "v" from element "e")";

struct GetCase {
  const char* text;
  std::function<std::string(Element&)> get;
  std::string expected;  // the value as text, or the error message
};

std::string str(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

}  // namespace

TEST(XmlTyped, AttributeGettersReadOrRefuse) {
  auto i1 = [](Element& e) { return std::to_string(e.get_attr_int1(u("v"))); };
  auto u1 = [](Element& e) { return std::to_string(e.get_attr_uint1(u("v"))); };
  auto i2 = [](Element& e) { return std::to_string(e.get_attr_int2(u("v"))); };
  auto u2 = [](Element& e) { return std::to_string(e.get_attr_uint2(u("v"))); };
  auto i4 = [](Element& e) { return std::to_string(e.get_attr_int4(u("v"))); };
  auto u4 = [](Element& e) { return std::to_string(e.get_attr_uint4(u("v"))); };
  auto i8 = [](Element& e) { return std::to_string(e.get_attr_int8(u("v"))); };
  auto b = [](Element& e) { return std::string(e.get_attr_bool(u("v")) ? "true" : "false"); };
  auto d = [](Element& e) { return str(e.get_attr_double(u("v"))); };
  auto f = [](Element& e) { return str(e.get_attr_float(u("v"))); };
  const GetCase cases[] = {
      {"TRUE", b, "true"},
      {"1", b, "true"},
      {"False", b, "false"},
      {"0", b, "false"},
      {"yes", b, "Unable to interpret attribute as boolean"},
      {"", b, "Unable to interpret attribute as boolean"},
      {" 12abc", i2, "12"},
      {"-32768", i2, "-32768"},
      {"70000", i2, attr_failure},
      {"65535", u2, "65535"},
      {"-1", u2, attr_failure},
      {"-128", i1, "-128"},
      {"127", i1, "127"},
      {"300", i1, "44"},  // read as 16 bits, the low 8 bits kept
      {"200", i1, "-56"},
      {"70000", i1, attr_failure},
      {"255", u1, "255"},
      {"256", u1, "0"},
      {"65535", u1, "255"},
      {"65536", u1, attr_failure},
      {"-2147483648", i4, "-2147483648"},
      {"2147483648", i4, attr_failure},
      {"4294967295", u4, "4294967295"},
      {"-4", u4, attr_failure},
      {"+9223372036854775807", i8, "9223372036854775807"},
      {"-9223372036854775808", i8, "-9223372036854775808"},
      {"9223372036854775808", i8, attr_failure},
      {"abc", i4, attr_failure},
      {"", i4, attr_failure},
      {"0.1", d, "0.1"},
      {"-2.5e3", d, "-2500"},
      {"", d, "0"},
      {"nan", d, "nan"},
      {"-INF", d, "-inf"},
      {"x1", d, "invalid floating point conversion"},
      {"1.5", f, "1.5"},
  };
  for (const auto& c : cases) {
    Element e(u("e"));
    e.set_attr_wstr(u("v"), u(c.text));
    EXPECT_EQ(error_of([&] { throw std::runtime_error(c.get(e)); }), c.expected) << c.text;
  }
  // a missing attribute fails and is left behind empty
  Element e(u("e"));
  EXPECT_EQ(error_of([&] { e.get_attr_int4(u("v")); }), attr_failure);
  EXPECT_TRUE(e.has_attribute(u("v")));
}

TEST(XmlTyped, AttributeSettersWriteClassicText) {
  Element e(u("e"));
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { e.set_attr_bool(u("v"), true); }, "true"},
      {[&] { e.set_attr_int1(u("v"), -5); }, "-5"},
      {[&] { e.set_attr_uint1(u("v"), 200); }, "200"},
      {[&] { e.set_attr_int2(u("v"), -300); }, "-300"},
      {[&] { e.set_attr_uint4(u("v"), 4000000000u); }, "4000000000"},
      {[&] { e.set_attr_int8(u("v"), -1234567890123); }, "-1234567890123"},
      {[&] { e.set_attr_double(u("v"), 0.1); }, "0.1"},
      {[&] { e.set_attr_double(u("v"), 1.0 / 3); }, "0.333333333333333"},
      {[&] { e.set_attr_float(u("v"), 1.0f / 3); }, "0.3333333"},
      {[&] { e.set_attr_double(u("v"), 1e20); }, "1e+20"},
      {[&] { e.set_attr_colour(Qel::Colour::rgba(255, 255, 255), u("v")); }, "RGBA(255,255,255,1)"},
      {[&] { e.set_attr_str(u("v"), StrAsc("\xC3\xA9")); }, "\xC3\xA9"},
  };
  for (const auto& [set, expected] : cases) {
    e.set_attr_wstr(u("v"), u("old text"));
    set();
    EXPECT_EQ(narrow(e.get_attr_wstr(u("v"))), expected);
  }
}

TEST(XmlTyped, CharacterDataGettersAndSetters) {
  Element e(u("e"));
  auto text_after = [&](std::function<void()> set) {
    set();
    return narrow(e.get_cdata());
  };
  EXPECT_EQ(text_after([&] { e.set_cdata_double(1.0 / 3); }), "0.333333");
  EXPECT_EQ(text_after([&] { e.set_cdata_float(2.5f); }), "2.5");
  EXPECT_EQ(text_after([&] { e.set_cdata_int4(-7); }), "-7");
  EXPECT_EQ(text_after([&] { e.set_cdata_bool(false); }), "false");
  EXPECT_EQ(text_after([&] { e.set_cdata_hex(StrBin("\x0a\xff", 2)); }), "0aff");
  EXPECT_EQ(text_after([&] { e.set_cdata_base64("Man", 3); }), "TWFu");
  EXPECT_EQ(text_after([&] { e.set_cdata_base64("Ma", 2); }), "TWE=");

  struct CdataCase {
    const char* text;
    std::function<std::string()> get;
    std::string expected;
  };
  const CdataCase cases[] = {
      {"nan", [&] { return str(e.get_cdata_double()); }, "XML cdata extraction error"},
      {" 42 ", [&] { return std::to_string(e.get_cdata_int4()); }, "42"},
      {"300", [&] { return std::to_string(e.get_cdata_int1()); }, "44"},
      {"70000", [&] { return std::to_string(e.get_cdata_int1()); }, "XML cdata extraction error"},
      {"511", [&] { return std::to_string(e.get_cdata_uint1()); }, "255"},
      {"x", [&] { return std::to_string(e.get_cdata_uint2()); }, "XML cdata extraction error"},
      {"1", [&] { return std::string(e.get_cdata_bool() ? "t" : "f"); }, "t"},
      {"maybe", [&] { return std::string(e.get_cdata_bool() ? "t" : "f"); }, "Cannot read cdata bool"},
      {"1e40", [&] { return str(e.get_cdata_float()); }, "XML cdata extraction error"},
  };
  for (const auto& c : cases) {
    e.set_cdata_wstr(u(c.text));
    EXPECT_EQ(error_of([&] { throw std::runtime_error(c.get()); }), c.expected) << c.text;
  }

  StrBin bytes;
  e.set_cdata_wstr(u("0aFF"));
  e.get_cdata_hex(bytes);
  EXPECT_EQ(bytes, StrBin("\x0a\xff", 2));
  for (const char* bad : {"0aF", "0a F"}) {
    e.set_cdata_wstr(u(bad));
    EXPECT_EQ(error_of([&] { e.get_cdata_hex(bytes); }), "Invalid binary content") << bad;
  }
  e.set_cdata_wstr(u(" TWFu"));
  e.get_cdata_base64(bytes);
  EXPECT_EQ(bytes, StrBin("Man", 3));
}

TEST(XmlTyped, ColourTextForms) {
  struct ColourCase {
    const char* text;
    int r, g, b, a;
  };
  const ColourCase cases[] = {
      {"RGBA(255,0,0,0.5)", 255, 0, 0, 127},
      {"rgba( 1 , 2 ,3,1)", 1, 2, 3, 255},
      {"RGBA(1,2,3)", 1, 2, 3, 0},
      {"255", 255, 0, 0, 255},
      {"16711680", 0, 0, 255, 255},
      {"0x00FF00", 0, 255, 0, 255},
      {"RGBA(300,2,3,2)", 44, 2, 3, 255},
  };
  for (const auto& c : cases) {
    Element e(u("e"));
    e.set_cdata_wstr(u(c.text));
    const Qel::Colour colour = e.get_cdata_colour();
    EXPECT_EQ(colour.red(), c.r) << c.text;
    EXPECT_EQ(colour.green(), c.g) << c.text;
    EXPECT_EQ(colour.blue(), c.b) << c.text;
    EXPECT_EQ(colour.alpha(), c.a) << c.text;
  }
  EXPECT_EQ(Qel::Colour::rgba(10, 20, 30, 51).to_text(), "RGBA(10,20,30,0.2)");
}

TEST(XmlTyped, DatesPasswordsBase64AndStreams) {
  Element e(u("e"));
  const Qel::LgrDate when(2026, 12, 16, 4, 5, 6, 500000000);
  e.set_attr_lgrdate(u("at"), when);
  EXPECT_EQ(narrow(e.get_attr_wstr(u("at"))).substr(0, 19), "2026-12-16T04:05:06");
  EXPECT_TRUE(e.get_attr_lgrdate(u("at")) == when);
  e.set_cdata_lgrdate(when);
  EXPECT_TRUE(e.get_cdata_lgrdate() == when);
  EXPECT_EQ(error_of([&] { e.get_attr_lgrdate(u("missing")); }), "Unknown date format");

  e.set_attr_encoded(u("pw"), u("s\xC3\xA9same"));
  EXPECT_NE(narrow(e.get_attr_wstr(u("pw"))), "s\xC3\xA9same");
  EXPECT_EQ(e.get_attr_encoded(u("pw")).to_string(), "s\xC3\xA9same");
  e.set_cdata_encoded(u("x"));
  EXPECT_EQ(e.get_cdata_encoded().to_string(), "x");

  const std::string zeros(48, '\0');
  e.set_cdata_base64(zeros.data(), 48);
  EXPECT_EQ(narrow(e.get_cdata()), std::string(64, 'A') + "\n");
  StrBin bytes;
  e.get_cdata_base64(bytes);
  EXPECT_EQ(bytes, StrBin(zeros.data(), 48));

  e.set_attr_wstr(u("n"), u("12 34"));
  Qel::Xml::IAttributeStream in(e, u("n"));
  int a = 0, b = 0;
  in >> a >> b;
  EXPECT_EQ(a + b, 46);
  {
    Qel::Xml::OAttributeStream out(e, u("n"));
    out << L" more " << StrAsc("\xC3\xA9") << 1.5;
  }
  EXPECT_EQ(narrow(e.get_attr_wstr(u("n"))), "12 34 more \xC3\xA9" "1.5");
  e.set_cdata_wstr(u("t"));
  Qel::Xml::OElementStream(e) << L'\U0001F600';
  EXPECT_EQ(e.get_cdata().length(), 3u);
}
