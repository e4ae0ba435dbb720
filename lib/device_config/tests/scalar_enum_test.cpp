// Scalars, serial numbers and enumerations: bytes, values and texts.
#include "qel/core/exceptions.h"
#include "qel/device_config/components/enums.h"
#include "qel/device_config/components/scalar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DevorraTest;
using namespace Qel::Devorra;
using namespace Qel::Devorra::SettingComp;

namespace {

struct ScalarCase {
  const char* xml;
  Bytes bytes;             // binary form
  const char* text;        // plain text of the value read from the bytes
};

}  // namespace

TEST(DevorraScalar, BytesValueAndTextTable) {
  const ScalarCase cases[] = {
      {"<int1 name='a'/>", {0xFB}, "-5"},
      {"<uint1 name='a'/>", {0xC8}, "200"},
      {"<int2 name='a'/>", {0xFF, 0x9C}, "-100"},
      {"<uint2 name='a'/>", {0xFF, 0xFE}, "65534"},
      {"<int4 name='a'/>", {0x80, 0x00, 0x00, 0x00}, "-2147483648"},
      {"<uint4 name='a'/>", {0xEE, 0x6B, 0x28, 0x00}, "4000000000"},
      {"<float name='a' digits='3'/>", {0x40, 0x48, 0xF5, 0xC3}, "3.14"},
      {"<double name='a'/>", {0x40, 0x09, 0x21, 0xF9, 0xF0, 0x1B, 0x86, 0x6E}, "3.14159"},
      {"<bool name='a'/>", {0x01}, "1"},
      {"<serial-no name='a'/>", {0x41, 0x00, 0x04, 0xD2}, "1090520274"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    DescHandle d = make_desc(c.xml);
    CompHandle comp = make_comp(d);
    MessageHandle m = message_of(c.bytes);
    comp->read(m);
    EXPECT_EQ(m->bytes_left(), 0u);
    EXPECT_EQ(comp->get_str(), c.text);
    EXPECT_EQ(written(*comp.operator->()), c.bytes);
    CompHandle other = make_comp(d);
    other->set_str(c.text);
    EXPECT_EQ(written(*other.operator->()), c.bytes);
  }
}

TEST(DevorraScalar, RangesAndRefusalsNameTheComponent) {
  DescHandle d = make_desc("<int2 name='Temp' min='-10' max='10'/>");
  CompHandle c = make_comp(d);
  EXPECT_EQ(c->get_int2(), -10);  // starts at the minimum
  for (const char* ok : {"-10", "10", " 7"}) EXPECT_NO_THROW(c->set_str(ok)) << ok;
  try {
    c->set_str("11");
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Temp");
  }
  try {
    c->set_str("x");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Temp");
  }
  EXPECT_EQ(c->get_int2(), 7);

  // Without a range a typed value is converted as the language converts
  // it (a narrower type keeps the low bits) and nothing is checked; text
  // must be a number of the type (16 bits for the 8-bit types, whose low
  // byte is kept).
  DescHandle u2 = make_desc("<uint2 name='W'/>");
  CompHandle w = make_comp(u2);
  w->set_int4(70000);
  EXPECT_EQ(w->get_uint2(), 4464);
  w->set_int4(-1);
  EXPECT_EQ(w->get_uint2(), 65535);
  try {
    w->set_str("70000");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "W");
  }
  EXPECT_EQ(w->get_uint2(), 65535);
  DescHandle i1 = make_desc("<int1 name='B'/>");
  CompHandle b = make_comp(i1);
  b->set_str("200");
  EXPECT_EQ(b->get_int4(), -56);
  EXPECT_EQ(written(*b.operator->()), Bytes{0xC8});
  EXPECT_THROW(b->set_str("40000"), std::invalid_argument);
  // A floating value the integer cannot hold is not refused without a
  // range: NaN gives 0, the rest the nearest bound.
  b->set_double(std::nan(""));
  EXPECT_EQ(b->get_int4(), 0);
  b->set_double(1e9);
  EXPECT_EQ(b->get_int4(), 127);
  b->set_double(-5.9);
  EXPECT_EQ(b->get_str(), "-5");

  DescHandle only_max = make_desc("<uint2 name='M' max='100'/>");
  CompHandle m = make_comp(only_max);
  EXPECT_EQ(m->get_uint2(), 0);
  EXPECT_THROW(m->set_uint2(101), std::out_of_range);

  DescHandle ranged = make_desc("<int1 name='R' min='-10' max='10'/>");
  EXPECT_THROW(make_comp(ranged)->set_int2(20), std::out_of_range);
  DescHandle starts = make_desc("<uint4 name='S' min='3'/>");
  EXPECT_EQ(make_comp(starts)->get_uint4(), 3u);
}

TEST(DevorraScalar, FloatsBoolsAndConversions) {
  DescHandle plain = make_desc("<float name='F'/>");
  auto* fd = dynamic_cast<CompScalarDesc<float>*>(plain.get());
  EXPECT_EQ(fd->digits, 7);
  EXPECT_FALSE(fd->range_set);
  CompHandle f = make_comp(plain);
  f->set_double(std::nan(""));
  EXPECT_EQ(f->get_str(), "NAN");
  f->set_str("NAN");
  EXPECT_TRUE(std::isnan(f->get_float()));
  f->set_double(1e300);  // beyond the float: an infinity, stored without a range
  EXPECT_EQ(f->get_str(), "INF");

  DescHandle max5 = make_desc("<float name='F' max='5'/>");
  CompHandle g = make_comp(max5);
  EXPECT_EQ(dynamic_cast<CompScalarDesc<float>*>(max5.get())->min_value, std::numeric_limits<float>::lowest());
  g->set_float(4.5f);
  EXPECT_THROW(g->set_float(5.5f), std::out_of_range);
  EXPECT_THROW(g->set_double(INFINITY), std::out_of_range);
  EXPECT_THROW(g->set_double(std::nan("")), std::out_of_range);

  DescHandle dd = make_desc("<double name='D' min='-INF' max=''/>");
  auto* ddesc = dynamic_cast<CompScalarDesc<double>*>(dd.get());
  EXPECT_EQ(ddesc->min_value, -INFINITY);
  EXPECT_EQ(ddesc->max_value, 0.0);
  EXPECT_THROW(make_desc("<double name='D' min='abc'/>"), std::invalid_argument);
  EXPECT_THROW(make_desc("<uint1 name='D' min='abc'/>"), Qel::MsgExcept);

  DescHandle bd = make_desc("<bool name='B'/>");
  CompHandle b = make_comp(bd);
  for (const char* bad : {"2", "true", "yes"}) EXPECT_THROW(b->set_str(bad), std::invalid_argument) << bad;
  MessageHandle m = message_of({0x80});
  b->read(m);
  EXPECT_EQ(written(*b.operator->()), Bytes{0x01});

  DescHandle u4 = make_desc("<uint4 name='U'/>");
  CompHandle u = make_comp(u4);
  u->set_uint4(4000000000u);
  EXPECT_EQ(u->get_int8(), -294967296);
  EXPECT_EQ(u->get_double(), 4000000000.0);
  EXPECT_THROW(u->set_int8(1), InvalidComponentConversion);

  std::ostringstream bounds;
  DescHandle i1 = make_desc("<int1 name='I' min='-3' max='65'/>");
  i1->format_min(bounds);
  bounds << ' ';
  i1->format_max(bounds);
  EXPECT_EQ(bounds.str(), "-3 65");
}

TEST(DevorraSerialNo, LetterForm) {
  DescHandle d = make_desc("<serial-no name='SN'/>");
  CompHandle c = make_comp(d);
  c->set_uint4((uint32_t('A') << 24) | 1234);
  EXPECT_EQ(text_of(*c.operator->(), true), "A1234");
  EXPECT_EQ(c->get_str(), "1090520274");
  input_text(*c.operator->(), "  B77", true);
  EXPECT_EQ(c->get_uint4(), (uint32_t('B') << 24) | 77);
  input_text(*c.operator->(), "77", true);
  EXPECT_EQ(c->get_uint4(), 77u);
  EXPECT_THROW(input_text(*c.operator->(), "B", true), std::invalid_argument);
  EXPECT_THROW(input_text(*c.operator->(), "B77", false), std::invalid_argument);
  EXPECT_EQ(c->get_uint4(), 77u);
}

TEST(DevorraEnum, ItemsTextsAndAccessors) {
  DescHandle d = make_desc(
      "<enum name='Speed'><item name='Slow' value='1'/><item name='Fast' value='2'/>"
      "<item name='Again' value='2'/><item name='Turbo' value='3' min-minor='3'/></enum>");
  CompHandle c = make_comp(d);
  EXPECT_EQ(c->get_uint1(), 1);
  EXPECT_EQ(text_of(*c.operator->(), true), "Slow");
  EXPECT_EQ(text_of(*c.operator->(), false), "1");
  input_text(*c.operator->(), "  fast \r\n", true);
  EXPECT_EQ(c->get_uint1(), 2);
  EXPECT_EQ(text_of(*c.operator->(), true), "Fast");  // first item with the value
  input_text(*c.operator->(), "257", false);
  EXPECT_EQ(c->get_uint1(), 1);
  EXPECT_THROW(input_text(*c.operator->(), "abc", false), Qel::MsgExcept);
  EXPECT_THROW(c->set_str("Fast"), Qel::MsgExcept);
  EXPECT_THROW(c->set_int2(-1), std::range_error);
  EXPECT_THROW(c->set_uint2(300), std::out_of_range);
  EXPECT_THROW(c->set_uint1(9), std::out_of_range);
  c->set_double(2.7);
  EXPECT_EQ(c->get_int4(), 2);
  c->minor_version = 2;
  EXPECT_THROW(c->set_uint1(3), std::out_of_range);
  c->minor_version = 0xFF;
  c->set_uint1(3);
  MessageHandle m = message_of({0x09});
  c->read(m);
  EXPECT_EQ(text_of(*c.operator->(), true), "9");
  CompHandle other = make_comp(d);
  try {
    other->copy(*c.operator->());
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Attempt to set undefined value");
  }

  DescHandle cs = make_desc("<enum name='E' case-sensitive='1'><item name='Fast' value='2'/></enum>");
  EXPECT_THROW(input_text(*make_comp(cs).operator->(), "fast", true), std::out_of_range);
}

TEST(DevorraEnum, WiderEnumerations) {
  DescHandle d2 = make_desc("<enumi2 name='L'><item name='Low' value='-1'/><item name='One' value='1'/></enumi2>");
  CompHandle e2 = make_comp(d2);
  e2->set_int2(-1);
  EXPECT_EQ(written(*e2.operator->()), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(e2->get_str(), "-1");
  e2->set_int4(65537);
  EXPECT_EQ(e2->get_int2(), 1);
  EXPECT_EQ(e2->get_int4(), 1);
  EXPECT_THROW(e2->get_uint2(), InvalidComponentConversion);
  EXPECT_THROW(e2->set_uint1(1), InvalidComponentConversion);

  DescHandle d4 = make_desc("<enumi4 name='E'><item name='Five' value='5'/><item name='Big' value='100000'/></enumi4>");
  CompHandle e4 = make_comp(d4);
  e4->set_int4(100000);
  e4->set_double(5.9);
  EXPECT_EQ(e4->get_int4(), 5);
  EXPECT_THROW(e4->get_int2(), InvalidComponentConversion);
  MessageHandle m = message_of({0x00, 0x01, 0x86, 0xA0});
  e4->read(m);
  EXPECT_EQ(text_of(*e4.operator->(), true), "Big");
  EXPECT_THROW(make_desc("<enumi4 name='E'><item name='x'/></enumi4>"), Qel::MsgExcept);
}
