// Bitfields, addresses, TLS material, float arrays and time stamps.
#include "qel/core/exceptions.h"
#include "qel/core/string_context.h"
#include "qel/device_config/components/address.h"
#include "qel/device_config/components/array_stamp.h"
#include "qel/device_config/components/bitfield.h"
#include "qel/device_config/components/tls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace DevorraTest;
using namespace Qel::Devorra;
using namespace Qel::Devorra::SettingComp;

namespace {

// One repeat level of components made from the descriptions in order.
std::vector<CompHandle> level_of(std::vector<DescHandle>& descs) {
  std::vector<CompHandle> level;
  CompHandle prev;
  for (auto& d : descs) {
    prev = d->make_component(d, prev);
    level.push_back(prev);
  }
  return level;
}

Bytes write_all(std::vector<CompHandle>& level) {
  MessageHandle m = empty_message();
  for (auto& c : level) c->write(m);
  return body_of(m);
}

}  // namespace

TEST(DevorraBitfield, PackingOrderAndWidth) {
  for (const bool reverse : {false, true}) {
    std::vector<DescHandle> descs{
        make_desc("<bitfield name='A' size='3'/>"),
        make_desc(std::string("<bitfield name='B' size='2' reverse='") + (reverse ? "1" : "0") + "'/>"),
        make_desc(std::string("<bitfield name='C' size='3' reverse='") + (reverse ? "1" : "0") + "'/>")};
    auto level = level_of(descs);
    std::vector<int32_t> shifts;
    for (auto& c : level) shifts.push_back(dynamic_cast<Bitfield*>(c.get())->shift);
    EXPECT_EQ(shifts, reverse ? (std::vector<int32_t>{0, 3, 5}) : (std::vector<int32_t>{5, 3, 0}));
    level[0]->set_uint4(5);
    level[1]->set_uint4(1);
    level[2]->set_uint4(2);
    EXPECT_EQ(write_all(level), Bytes{uint8_t(reverse ? 0x4D : 0xAA)});
    // Read back: only the first field takes the byte.
    auto again = level_of(descs);
    MessageHandle m = message_of({uint8_t(reverse ? 0x4D : 0xAA), 0x77});
    for (auto& c : again) c->read(m);
    EXPECT_EQ(m->bytes_left(), 1u);
    EXPECT_EQ(again[0]->get_str(), "5");
    EXPECT_EQ(again[1]->get_str(), "1");
    EXPECT_EQ(again[2]->get_str(), "2");
  }
  std::vector<DescHandle> wide{make_desc("<bitfield name='A' size='16'/>"), make_desc("<bitfield name='B' size='1'/>")};
  auto w = level_of(wide);
  w[1]->set_uint4(1);
  EXPECT_EQ(write_all(w), (Bytes{0x00, 0x00, 0x00, 0x01}));

  std::vector<DescHandle> split{make_desc("<bitfield name='A' size='4'/>"), make_desc("<uint1 name='U'/>"),
                                make_desc("<bitfield name='B' size='4'/>")};
  auto s = level_of(split);
  s[0]->set_uint4(1);
  s[2]->set_uint4(2);
  EXPECT_EQ(write_all(s), (Bytes{0x01, 0x00, 0x02}));
}

TEST(DevorraBitfield, Refusals) {
  DescHandle d = make_desc("<bitfield name='F' size='4'/>");
  CompHandle f = make_comp(d);
  EXPECT_EQ(what_of([&] { f->set_uint4(16); }), "F");
  EXPECT_EQ(what_of([&] { input_text(*f.operator->(), "16", false); }), "bitfield value out of range");
  EXPECT_EQ(what_of([&] { input_text(*f.operator->(), "x", false); }), "stream read error");
  // Beyond 32 bits the text is no unsigned number at all.
  EXPECT_EQ(what_of([&] { input_text(*f.operator->(), "4294967296", false); }), "stream read error");
  EXPECT_THROW(f->set_int2(-1), std::out_of_range);
  DescHandle zero = make_desc("<bitfield name='Z' size='0'/>");
  CompHandle z = make_comp(zero);
  z->set_uint4(0);
  EXPECT_THROW(z->set_uint4(1), std::out_of_range);
  EXPECT_EQ(what_of([] { make_desc("<bitfield name='X' size='32'/>"); }), "unsupported bitfield size");
  std::vector<DescHandle> big{make_desc("<bitfield name='A' size='20'/>"), make_desc("<bitfield name='B' size='13'/>")};
  EXPECT_EQ(what_of([&] { level_of(big); }), "Unsupported bitfield_size");
  std::ostringstream bounds;
  DescHandle five = make_desc("<bitfield name='F' size='5'/>");
  five->format_max(bounds);
  five->format_min(bounds);
  EXPECT_EQ(bounds.str(), "310");
  std::vector<DescHandle> two{make_desc("<bitfield name='A' size='4'/>"), make_desc("<bitfield name='B' size='4'/>")};
  auto l = level_of(two);
  EXPECT_EQ(what_of([&] { l[0]->copy(*l[1].operator->()); }), "Wrong bitfield shift value");
}

TEST(DevorraIpAddr, FormsAndRefusals) {
  DescHandle d = make_desc("<ipaddr name='IP'/>");
  CompHandle ip = make_comp(d);
  ip->set_uint4(0xC0A80001);
  EXPECT_EQ(ip->get_str(), "3232235521");
  EXPECT_EQ(text_of(*ip.operator->(), true), "192.168.0.1");
  EXPECT_EQ(written(*ip.operator->()), (Bytes{0xC0, 0xA8, 0x00, 0x01}));

  DescHandle s = make_desc("<ipaddr name='IP' as-string='1'/>");
  CompHandle t = make_comp(s);
  MessageHandle m = message_of({'1', '9', '2', '.', '1', '6', '8', '.', '0', '.', '1', 0});
  t->read(m);
  EXPECT_EQ(t->get_str(), "192.168.0.1");
  EXPECT_EQ(written(*t.operator->()), body_of(message_of({'1', '9', '2', '.', '1', '6', '8', '.', '0', '.', '1', 0})));

  for (const char* bad : {"10.0.0.256", "10,0,0,1", "10.0.0.x", "a.b.c.d", "1.2.3.-4"}) {
    SCOPED_TRACE(bad);
    ip->changed = false;
    EXPECT_EQ(what_of([&] { input_text(*ip.operator->(), bad, true); }), "IP");
    EXPECT_EQ(ip->get_uint4(), 0xC0A80001u);
    EXPECT_FALSE(ip->changed);
  }
  // A text that ends before the fourth number, and the empty text, give
  // 0.0.0.0 without an error; the changed flag marks only a new value.
  for (const char* cut : {"10.0.0", "10.0.", "", "  "}) {
    SCOPED_TRACE(cut);
    ip->set_uint4(0xC0A80001);
    ip->changed = false;
    input_text(*ip.operator->(), cut, true);
    EXPECT_EQ(ip->get_uint4(), 0u);
    EXPECT_TRUE(ip->changed);
    ip->changed = false;
    input_text(*ip.operator->(), cut, true);
    EXPECT_EQ(ip->get_uint4(), 0u);
    EXPECT_FALSE(ip->changed);
  }
}

TEST(DevorraIpAddr6, TextsSizesAndBytes) {
  DescHandle d = make_desc("<ipaddr6 name='IP6' include-net-size='true'/>");
  CompHandle c = make_comp(d);
  EXPECT_EQ(c->get_str(), "/64");
  input_text(*c.operator->(), "2001:db8::1/48", false);
  EXPECT_EQ(c->get_str(), "2001:db8::1/48");
  Bytes expected{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 48};
  EXPECT_EQ(written(*c.operator->()), expected);
  CompHandle copy = make_comp(d);
  copy->copy(*c.operator->());
  EXPECT_EQ(copy->get_str(), "2001:db8::1/48");
  input_text(*c.operator->(), " 2001:db8::1", false);
  EXPECT_EQ(c->get_str(), "2001:db8::1/64");
  EXPECT_EQ(what_of([&] { input_text(*c.operator->(), "2001:db8::1/129", false); }), "invalid network size specified");
  input_text(*c.operator->(), "", false);
  EXPECT_EQ(c->get_str(), "::/64");
  EXPECT_THROW(input_text(*c.operator->(), "1.2.3.4", false), std::exception);

  DescHandle plain = make_desc("<ipaddr6 name='IP6'/>");
  CompHandle p = make_comp(plain);
  EXPECT_EQ(p->get_str(), "");
  EXPECT_EQ(what_of([&] { input_text(*p.operator->(), "2001:db8::1/64", false); }), "invalid IPv6 address");
  EXPECT_EQ(written(*p.operator->()).size(), 16u);
}

// The numeric conversion writes IPv4-mapped and IPv4-compatible addresses
// with a dotted tail; reading that text must give the same address again, or
// an address sent as text changes on its way back to the device.
TEST(DevorraIpAddr6, DottedTailReadsBack) {
  DescHandle binary = make_desc("<ipaddr6 name='IP6'/>");
  DescHandle text = make_desc("<ipaddr6 name='IP6' as-string='true'/>");
  struct Case {
    std::string text;
    Bytes bytes;
  };
  const Case cases[] = {
      {"::ffff:192.0.2.1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xC0, 0x00, 0x02, 0x01}},
      {"::0.6.0.3", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x06, 0x00, 0x03}},
      {"::6:3", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x06, 0x00, 0x03}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CompHandle typed = make_comp(binary);
    input_text(*typed.operator->(), c.text, false);
    EXPECT_EQ(written(*typed.operator->()), c.bytes);
    // From the device as text, back to it as text, then read once more.
    Bytes message(c.text.begin(), c.text.end());
    message.push_back(0);
    CompHandle first = make_comp(text);
    MessageHandle m = message_of(message);
    first->read(m);
    CompHandle second = make_comp(text);
    MessageHandle again = message_of(written(*first.operator->()));
    second->read(again);
    CompHandle back = make_comp(binary);
    back->copy(*second.operator->());
    EXPECT_EQ(written(*back.operator->()), c.bytes);
  }
}

namespace {

const std::string pkcs8_key =
    "-----BEGIN PRIVATE KEY-----\nQUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n-----END PRIVATE KEY-----\n";

std::string certificate_pem(const std::string& base64) {
  return "-----BEGIN CERTIFICATE-----\n" + base64 + "\n-----END CERTIFICATE-----\n";
}

}  // namespace

TEST(DevorraTlsKey, PemStateMachine) {
  DescHandle d = make_desc("<tls-private-key name='K'/>");
  EXPECT_TRUE(d->is_password());
  CompHandle k = make_comp(d);
  struct Case {
    std::string text;
    bool accepted;
    std::string stored;
  };
  const std::string lower = "-----begin private key-----\nAAAA\n-----end private key-----\n";
  const Case cases[] = {
      {pkcs8_key, true, pkcs8_key},
      {"\n\n  " + pkcs8_key, true, pkcs8_key},
      {lower, true, lower},
      {"-----BEGIN PRIVATE KEY-----\r\nAAAA\r\n-----END PRIVATE KEY-----", true,
       "-----BEGIN PRIVATE KEY-----\r\nAAAA\r\n-----END PRIVATE KEY-----"},
      {"-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n", true,
       "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n"},
      {"-----BEGIN PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n", false, ""},
      {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", false, ""},
      {"-----BEGIN PRIVATE KEY-----\nAAAA\n", false, ""},
      {"x-----BEGIN PRIVATE KEY-----\n", false, ""},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    k->set_str("");
    if (c.accepted) {
      k->set_str(c.text);
      EXPECT_EQ(k->get_str(), c.stored);
    } else {
      k->set_str(pkcs8_key);
      EXPECT_EQ(what_of([&] { k->set_str(c.text); }), "the PEM file has missing footer");
      EXPECT_EQ(k->get_str(), pkcs8_key);
    }
  }
  k->set_str(pkcs8_key);
  Bytes expected{0x00, uint8_t(pkcs8_key.size())};
  expected.insert(expected.end(), pkcs8_key.begin(), pkcs8_key.end());
  EXPECT_EQ(written(*k.operator->()), expected);
}

// The key's table carries all four texts, so string files list them for
// translation although only the first is raised today.
TEST(DevorraTlsKey, RegisteredTexts) {
  DescHandle d = make_desc("<tls-private-key name='K'/>");
  CompHandle k = make_comp(d);
  EXPECT_EQ(what_of([&] { k->set_str("x"); }), "the PEM file has missing footer");
  const Qel::LocalStringLoader* table = nullptr;
  for (auto* context : Qel::LocalStringLoader::registered())
    if (context->get_context_name() == "Qel::Devorra::SettingComp::TlsKey") table = context;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->get_product_name().to_string(), "mirextools");
  EXPECT_EQ(table->get_version_text().to_string(), "1.23");
  const std::pair<uint32_t, std::string> texts[] = {
      {1, "the PEM file has missing footer"},
      {2, "the PEM file is missing the encryption specification"},
      {3, "the encryption specified is not supported by this device"},
      {4, "an RSA private key PEM file not specified"},
  };
  ASSERT_EQ(table->get_strings().size(), std::size(texts));
  for (const auto& [id, text] : texts) EXPECT_EQ(table->get_strings().at(id).english_text.to_string(), text) << id;
}

TEST(DevorraTlsCertificate, PemAndDerForms) {
  DescHandle der = make_desc("<tls-certificate name='C' requires-der='1'/>");
  CompHandle c = make_comp(der);
  c->set_str(certificate_pem("AQID") + certificate_pem("BAUG"));
  auto* cert = dynamic_cast<TlsCertificate*>(c.get());
  ASSERT_EQ(cert->certificates.size(), 2u);
  EXPECT_EQ(c->get_str(), certificate_pem("AQID") + certificate_pem("BAUG"));
  EXPECT_EQ(written(*c.operator->()), (Bytes{0, 3, 1, 2, 3, 0, 3, 4, 5, 6, 0, 0}));

  cert->certificates = {StrBin(std::vector<uint8_t>(900, 0x5A).data(), 900),
                        StrBin(std::vector<uint8_t>(1200, 0xA5).data(), 1200)};
  const Bytes two = written(*c.operator->());
  ASSERT_EQ(two.size(), 2u + 900 + 2 + 1200 + 2);
  EXPECT_EQ(two[0], 0x03);
  EXPECT_EQ(two[1], 0x84);
  EXPECT_EQ(two[902], 0x04);
  EXPECT_EQ(two[903], 0xB0);
  EXPECT_EQ(two[2104], 0x00);
  EXPECT_EQ(two[2105], 0x00);

  EXPECT_EQ(what_of([&] { c->set_str(pkcs8_key); }), "wrong type of PEM file");
  EXPECT_EQ(what_of([&] { c->set_str("\x30\x82\x01\x0A binary"); }), "certificates must be PEM encoded");
  EXPECT_EQ(what_of([&] { c->set_str("-----BEGIN CERTIFICATE-----\nAQID\n"); }),
            "a certificate was begun but not finished");
  c->set_str("");
  EXPECT_TRUE(cert->certificates.empty());

  // A PEM block in a message is read as PEM even when DER is asked for.
  const std::string pem = certificate_pem("AQID");
  Bytes block{0x00, uint8_t(pem.size())};
  block.insert(block.end(), pem.begin(), pem.end());
  block.insert(block.end(), {0x00, 0x00});
  MessageHandle m = message_of(block);
  c->read(m);
  ASSERT_EQ(cert->certificates.size(), 1u);
  EXPECT_EQ(cert->certificates[0].length(), 3u);

  DescHandle pem_desc = make_desc("<tls-certificate name='C'/>");
  CompHandle p = make_comp(pem_desc);
  p->set_str(pem);
  EXPECT_EQ(written(*p.operator->()), block);
}

TEST(DevorraTls, PatternedPemFiles) {
  const auto file = [](const char* name) {
    std::ifstream in(data_dir() + "/pem/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  DescHandle kd = make_desc("<tls-private-key name='K'/>");
  CompHandle key = make_comp(kd);
  key->set_str(file("key-pkcs8.pem"));
  EXPECT_EQ(key->get_str(), file("key-pkcs8.pem"));
  EXPECT_EQ(what_of([&] { key->set_str(file("key-mismatch.pem")); }), "the PEM file has missing footer");

  DescHandle cd = make_desc("<tls-certificate name='C' requires-der='true'/>");
  CompHandle chain = make_comp(cd);
  chain->set_str(file("chain.pem"));
  auto* cert = dynamic_cast<TlsCertificate*>(chain.get());
  ASSERT_EQ(cert->certificates.size(), 2u);
  // Bytes (i * 5 + 1) mod 256 and 255 - i, as the file was written.
  EXPECT_EQ(cert->certificates[0].length(), 100u);
  EXPECT_EQ(cert->certificates[0][99], uint8_t(99 * 5 + 1));
  EXPECT_EQ(cert->certificates[1].length(), 48u);
  EXPECT_EQ(cert->certificates[1][0], 255);
  const Bytes der = written(*chain.operator->());
  EXPECT_EQ(der.size(), 2u + 100 + 2 + 48 + 2);
  EXPECT_EQ(der[0], 0x00);
  EXPECT_EQ(der[1], 100);
  EXPECT_EQ(der[102], 0x00);
  EXPECT_EQ(der[103], 48);
}

TEST(DevorraFloatArray, BracketsTable) {
  DescHandle d = make_desc("<md-float-array name='A'/>");
  CompHandle a = make_comp(d);
  auto* arr = dynamic_cast<MdFloatArray*>(a.get());
  struct Case {
    const char* text;
    std::vector<uint32_t> dims;
    size_t values;
    const char* written_text;
  };
  const Case good[] = {
      {"[1 2.5 -3]", {3}, 3, "[1 2.5 -3]"},
      {"[[1 2 3] [4 5 6]]", {2, 3}, 6, "[[1 2 3]\r\n[4 5 6]]"},
      {"[[[1 2][3 4]][[5 6][7 8]]]", {2, 2, 2}, 8, "[[[1 2]\r\n[3 4]]\r\n[[5 6]\r\n[7 8]]]"},
      {"[[1 2] [3] [4 5 6]]", {3, 2}, 6, nullptr},
      {"[]", {0}, 0, "[]"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    a->set_str(c.text);
    EXPECT_EQ(arr->dims, c.dims);
    EXPECT_EQ(arr->values.size(), c.values);
    if (c.written_text == nullptr) continue;
    EXPECT_EQ(a->get_str(), c.written_text);
    CompHandle back = make_comp(d);
    back->set_str(a->get_str());
    EXPECT_EQ(dynamic_cast<MdFloatArray*>(back.get())->dims, c.dims);
    EXPECT_EQ(dynamic_cast<MdFloatArray*>(back.get())->values, arr->values);
  }
  const std::pair<const char*, const char*> bad[] = {
      {"[[1 2 3] [4 5]]", "array dimensions conflict"},
      {"[[1] 2]", "array syntax error"},
      {"1 2 3", "array syntax error"},
      {"[1 2", "array syntax error"},
      {"[1 x]", "invalid floating point conversion"},
  };
  // A number runs up to white space or "]": "1[2" is one number, read as
  // far as it is a number, and its "]" closes the array.
  a->set_str("[1[2]]");
  EXPECT_EQ(arr->dims, std::vector<uint32_t>{1});
  EXPECT_EQ(arr->values, std::vector<float>{1});
  a->set_str("[7]");
  for (const auto& [text, message] : bad) {
    EXPECT_EQ(what_of([&] { a->set_str(text); }), message) << text;
    EXPECT_EQ(arr->values, std::vector<float>{7});
  }
  MessageHandle m = message_of({0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0,
                                0x40, 0x40, 0, 0, 0x40, 0x80, 0, 0});
  a->read(m);
  EXPECT_EQ(arr->dims, (std::vector<uint32_t>{2, 2}));
  EXPECT_EQ(a->get_str(), "[[1 2]\r\n[3 4]]");
  MessageHandle scalar = message_of({0, 0, 0, 0, 0x3F, 0x80, 0, 0});
  a->read(scalar);
  EXPECT_TRUE(arr->dims.empty());
  EXPECT_EQ(a->get_str(), " 1");
  // A dimension the message cannot hold is refused before anything is allocated.
  MessageHandle huge = message_of({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
  EXPECT_THROW(a->read(huge), Qel::Stream::ReadException);
  EXPECT_EQ(a->get_str(), " 1");
}

TEST(DevorraTimeStamp, SecondsAndNanoseconds) {
  DescHandle sec = make_desc("<time-stamp name='T' representation='sec'/>");
  CompHandle s = make_comp(sec);
  s->set_int8(10 * Qel::LgrDate::nsec_per_sec);
  EXPECT_EQ(written(*s.operator->()), (Bytes{0, 0, 0, 0x0A}));
  EXPECT_EQ(s->get_str(), "10");
  EXPECT_EQ(text_of(*s.operator->(), true), "1990-01-01T00:00:10");
  s->set_int8(1500000000);
  EXPECT_EQ(written(*s.operator->()), (Bytes{0, 0, 0, 1}));
  input_text(*s.operator->(), "1990-01-02T00:00:00", true);
  EXPECT_EQ(s->get_int8(), Qel::LgrDate::nsec_per_day);
  EXPECT_THROW(input_text(*s.operator->(), "not a date", true), Qel::MsgExcept);
  EXPECT_THROW(s->set_str("x"), std::invalid_argument);

  DescHandle nsec = make_desc("<time-stamp name='T' representation='NSec'/>");
  CompHandle n = make_comp(nsec);
  n->set_int8(10500000000);
  EXPECT_EQ(written(*n.operator->()), (Bytes{0, 0, 0, 0x0A, 0x1D, 0xCD, 0x65, 0x00}));
  EXPECT_EQ(n->get_str(), "10 500000000");
  n->set_str("3 25");
  EXPECT_EQ(n->get_int8(), 3000000025);
  // Before 1990 the two numbers still give the stamp back.
  MessageHandle before = message_of({0xFF, 0xFF, 0xFF, 0xFF, 0x1D, 0xCD, 0x65, 0x00});
  n->read(before);
  EXPECT_EQ(n->get_int8(), -500000000);
  EXPECT_EQ(n->get_str(), "-1 500000000");
  EXPECT_EQ(written(*n.operator->()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x1D, 0xCD, 0x65, 0x00}));
  EXPECT_THROW(n->set_int8(int64_t(1) << 62), std::out_of_range);
  EXPECT_THROW(input_text(*s.operator->(), "2200-01-01T00:00:00", true), std::out_of_range);
  EXPECT_THROW(make_desc("<time-stamp name='T'/>"), std::invalid_argument);
}
