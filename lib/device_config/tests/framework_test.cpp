// Messages, the factory of the 24 types and the attributes every component
// description reads.
#include "qel/device_config/components/address.h"
#include "qel/device_config/components/scalar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <locale>

using namespace DevorraTest;
using namespace Qel::Devorra;
using namespace Qel::Devorra::SettingComp;

TEST(DevorraMessage, ControlCommandBytesAndHeaders) {
  Message m;
  m.set_message_type(Message::type_control);
  m.write_uint2(258);
  m.write_byte(1);
  EXPECT_EQ(m.to_bytes(), (Bytes{0xF2, 0x13, 0x00, 0x01, 0x02, 0x01}));
  EXPECT_EQ(m.get_message_type(), 19);
  EXPECT_EQ(m.get_tran_no(), 0);
  m.set_tran_no(9);
  EXPECT_EQ(m.get_tran_no(), 9);
  EXPECT_EQ(m.get_read_position(), 3u);

  // A get-settings reply: one entry with value header 0xC005, then one stray byte.
  const Bytes reply{0xF2, 0x8F, 0x00, 0x01, 0x03, 0x85, 0x02, 0x01, 0x00,
                    0x00, 0x07, 0xC0, 0x05, 1, 2, 3, 4, 5, 0xEE};
  Message r(reply.data(), uint32_t(reply.size()), true);
  EXPECT_EQ(r.get_message_type(), Message::type_get_settings_ack);
  EXPECT_EQ(r.read_byte(), 1);
  EXPECT_EQ(r.read_uint2(), 901);
  r.read_byte();
  r.read_byte();
  r.read_byte();
  EXPECT_EQ(r.read_uint2(), 7);
  const uint16_t header = r.read_uint2();
  EXPECT_TRUE(header & Message::value_continued);
  EXPECT_TRUE(header & Message::value_read_only);
  EXPECT_EQ(header & Message::value_length_mask, 5);
  r.set_read_position(r.get_read_position() + 5);
  EXPECT_LT(r.bytes_left(), 2u);  // too few for another entry

  EXPECT_TRUE(0x8005 & Message::fragment_more);
  EXPECT_EQ(0x8005 & 0x7FFF, 5);
  EXPECT_FALSE(0x0005 & Message::fragment_more);

  const Bytes short_bytes{0xF2, 0x8F};
  EXPECT_THROW(Message(short_bytes.data(), 2, true), Qel::Stream::WriteException);
}

TEST(DevorraFactory, MakesTheTwentyFourTypesInAnyCase) {
  Factory factory;
  for (int32_t code = 1; code <= 24; ++code) {
    std::string upper = type_names[code - 1];
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& name : {std::string(type_names[code - 1]), upper}) {
      std::unique_ptr<DescBase> desc(factory.make_description(StrUni(name.c_str())));
      ASSERT_TRUE(desc) << name;
      EXPECT_EQ(desc->type_code, code) << name;
    }
  }
  std::unique_ptr<DescBase> upper(factory.make_description(u"UINT4"));
  EXPECT_NE(dynamic_cast<CompScalarDesc<uint32_t>*>(upper.get()), nullptr);
  for (const char* unknown : {"uint8", "", "strings", "time stamp"})
    EXPECT_EQ(factory.make_description(StrUni(unknown)), nullptr) << unknown;
}

TEST(DevorraFramework, CommonAttributes) {
  DescHandle d = make_desc(
      "<uint2 name='N' format-prefix='&lt;' format-postfix='%' read-only='1' default='3' summary-value=''>"
      "<description>A &lt;i&gt;and&lt;/i&gt; B</description><enable-expr>X = 1</enable-expr>"
      "<validate><rule><predicate>N &gt; 3</predicate><message>big</message></rule>"
      "<rule><predicate>N = 0</predicate></rule></validate></uint2>",
      "lib");
  EXPECT_EQ(d->name, "N");
  EXPECT_EQ(d->format_prefix, "<");
  EXPECT_EQ(d->format_postfix, "%");
  EXPECT_TRUE(d->read_only);
  EXPECT_EQ(d->default_value, "3");
  EXPECT_TRUE(d->has_summary_value);
  EXPECT_EQ(d->summary_value, "");
  EXPECT_EQ(d->enable_expr, "X = 1");
  // The help page carries the description's markup as written.
  EXPECT_EQ(d->description,
            "<html><head>\n<link href=\"style.css\" rel=\"stylesheet\" type=\"text/css\">\n</head>\n<body>\n"
            "<b>N</b>\n<p>A <i>and</i> B</p>\n</body></html>");
  EXPECT_FALSE(d->description_is_url);
  ASSERT_EQ(d->rules.size(), 2u);
  EXPECT_EQ(d->rules[0].predicate, "N > 3");
  EXPECT_EQ(d->rules[0].message, "big");
  EXPECT_EQ(d->rules[1].message, "");
  CompHandle c = make_comp(d);
  EXPECT_TRUE(c->is_read_only());
  EXPECT_TRUE(c->changed);
  EXPECT_EQ(c->major_version, 0xFF);
  EXPECT_EQ(c->minor_version, 0xFF);
  EXPECT_EQ(c->get_comp_type(), type_uint2);

  DescHandle url = make_desc("<uint1 name='H'><description-url href='h.html'/></uint1>", "F");
  EXPECT_EQ(url->description, "F\\h.html");
  EXPECT_TRUE(url->description_is_url);
  EXPECT_TRUE(url->rules.empty());
  Qel::Xml::ElementPtr again = parse("<uint1 name='H'/>");
  url->read(*again, "F");
  EXPECT_TRUE(url->rules.empty());

  EXPECT_THROW(make_desc("<uint1 read-only='yes'/>"), std::invalid_argument);
  try {
    make_desc("<uint1 read-only='yes'/>");
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unable to interpret attribute as boolean");
  }
  using UInt1 = CompScalarOf<uint8_t>;
  EXPECT_THROW(UInt1{DescHandle()}, Qel::SharedPtrException<DescBase>);
}

TEST(DevorraFramework, ConversionsTheClassDoesNotOffer) {
  DescHandle d2 = make_desc("<int2 name='S'/>");
  CompHandle s = make_comp(d2);
  s->set_int2(-5);
  EXPECT_EQ(s->get_int8(), -5);
  DescHandle dip = make_desc("<ipaddr name='IP'/>");
  CompHandle ip = make_comp(dip);
  ip->changed = false;
  EXPECT_THROW(ip->get_int8(), InvalidComponentConversion);
  EXPECT_THROW(ip->set_float(1.0f), InvalidComponentConversion);
  EXPECT_FALSE(ip->changed);
  try {
    ip->get_double();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unsupported setting component conversion");
  }
}

TEST(DevorraFramework, WideFormsAreTheNarrowTextDecoded) {
  const struct {
    const char* xml;
    const char* shown;          // the narrow text with translate
    const wchar_t* expected;    // the same text on a wide stream
  } cases[] = {
      {"<enum name='E'><item name='Gr\xC3\xBCn' value='0'/></enum>", "Gr\xC3\xBCn", L"Gr\u00FCn"},
      {"<string name='S' length='9'/>", "\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
      {"<serial-no name='N'/>", "A1234", L"A1234"},
      {"<double name='D'/>", "2.5", L"2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    DescHandle d = make_desc(c.xml);
    CompHandle comp = make_comp(d);
    if (d->type_code != type_enum) input_text(*comp.operator->(), c.shown, true);
    EXPECT_EQ(text_of(*comp.operator->(), true), c.shown);
    std::wostringstream wide;
    comp->format(wide, true);
    EXPECT_EQ(wide.str(), c.expected);
  }
}

TEST(DevorraFramework, NumberTextIsClassicUnderAGermanGlobalLocale) {
  // German number punctuation: decimal comma, thousands grouped with points.
  struct GermanPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  const std::locale german(std::locale::classic(), new GermanPunct);
  const std::locale old = std::locale::global(german);
  DescHandle f = make_desc("<double name='D' digits='6'/>");
  CompHandle c = make_comp(f);
  c->set_double(1234.5);
  DescHandle u = make_desc("<uint4 name='U'/>");
  CompHandle n = make_comp(u);
  n->set_uint4(1234567);
  const std::string double_text = c->get_str();
  const std::string number_text = n->get_str();
  std::istringstream in("2.25");  // a stream made under the German locale
  c->input(in, false);
  const double read = c->get_double();
  std::locale::global(old);
  EXPECT_EQ(double_text, "1234.5");
  EXPECT_EQ(number_text, "1234567");
  EXPECT_EQ(read, 2.25);
}
