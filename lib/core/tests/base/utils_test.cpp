#include "qel/core/base64.h"
#include "qel/core/exceptions.h"
#include "qel/core/signature.h"
#include "qel/core/utils.h"
#include "qel/core/version_number.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string text_of(const StrBin& b) { return std::string(reinterpret_cast<const char*>(b.storage()), b.length()); }

TEST(AddressTest, ParseTable) {
  struct Case {
    const char* text;
    const char* address;
    uint16 port;
    bool accepted;
  };
  const Case cases[] = {
      {"host", "host", 0, true},           {"host:6789", "host", 6789, true},
      {"[::1]:6789", "::1", 6789, true},   {"fe80::1", "fe80::1", 0, true},
      {"2001:db8::1", "2001", 0, true},    {"host :1", "host", 0, true},
      {"[::1]", "::1", 0, true},           {"host:65535", "host", 65535, true},
      {"host:65536", "host", 0, false},    {"[::1]:99999999999999999999", "::1", 0, false},
      {"", "", 0, true},
  };
  for (const auto& c : cases) {
    StrAsc address("old");
    uint16 port = 1;
    EXPECT_EQ(Qel::parse_uri_address(address, port, StrAsc(c.text)), c.accepted) << c.text;
    EXPECT_EQ(address.to_string(), c.address) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  EXPECT_EQ(Qel::get_uri_port(StrAsc("host")), 6789);
  EXPECT_EQ(Qel::get_uri_port(StrAsc("host:80")), 80);
  EXPECT_EQ(Qel::get_uri_address(StrAsc("[fe80::2]:80")).to_string(), "fe80::2");
  EXPECT_THROW(Qel::get_uri_port(StrAsc("host:70000")), std::invalid_argument);
}

TEST(TextUtilsTest, MimeWildcardWepAndDates) {
  struct Mime {
    const char* name;
    const char* type;
    const char* encoding;
  };
  const Mime mimes[] = {
      {"page.HTM", "text/html; charset=utf-8", ""}, {"data.json.gz", "application/json", "gzip"},
      {"archive.gz", "application/octet-stream", "gzip"}, {"README", "application/octet-stream", ""},
      {"clip.webm", "video/webm", ""},
  };
  for (const auto& m : mimes) {
    const auto result = Qel::get_mime_type(StrAsc(m.name));
    EXPECT_EQ(result.first.to_string(), m.type) << m.name;
    EXPECT_EQ(result.second.to_string(), m.encoding) << m.name;
  }

  struct Wild {
    const char* text;
    const char* pattern;
    bool match;
  };
  const Wild wilds[] = {{"a.b.txt", "*.txt", true}, {"abc", "a?c", true}, {"anything", "*", true},
                        {"abc", "abd", false},      {"ABC", "a*", true},  {"abc", "abc*", true},
                        {"abc", "*d", false},       {"", "", true}};
  for (const auto& w : wilds)
    EXPECT_EQ(Qel::wildcard_match(StrAsc(w.text), StrAsc(w.pattern)), w.match) << w.text << " " << w.pattern;

  struct Wep {
    const char* text;
    bool valid;
  };
  const Wep weps[] = {{"abcde", true},         {"0123456789", true}, {"012345678g", false},
                      {"thirteen char", true}, {"", false},          {"abc\x01" "e", false},
                      {"0123456789abcdef0123456789", true}};
  for (const auto& w : weps) EXPECT_EQ(Qel::is_valid_wep_password(StrAsc(w.text)), w.valid) << w.text;

  struct Stamp {
    const char* text;
    bool result;
  };
  const Stamp stamps[] = {{"2020-01-05 12:34:56", true}, {"2020-01-05", false}, {"2020-13-05 12:00", false},
                          {"2020-01-05T1", true},        {"2020-01-05 12:34:56.5", true},
                          {"-1-2 3", true},              {"20201-01-05 1", false}, {"2020-01-32 1", false}};
  for (const auto& s : stamps) EXPECT_EQ(Qel::is_date_time_text(s.text), s.result) << s.text;
}

TEST(ChecksumTest, KnownValues) {
  uint8 bytes[] = {1, 2, 3};
  EXPECT_EQ(Qel::reverse_byte_order(bytes, 3), 1u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[2], 1);

  const std::string digits = "123456789";
  const auto* d = reinterpret_cast<const uint8*>(digits.data());
  EXPECT_EQ(Qel::crc16_ccitt(d, 9, 0), 0x31C3);
  EXPECT_EQ(Qel::crc16_ccitt(d, 9, 0xFFFF), 0x29B1);
  EXPECT_EQ(Qel::crc32(d, 9), 0xCBF43926u);
  EXPECT_EQ(Qel::crc32(d + 4, 5, Qel::crc32(d, 4)), 0xCBF43926u);
  EXPECT_EQ(Qel::crc32(d, 0, 77), 77u);
  EXPECT_EQ(Qel::byte_sum(d, 9, 0xFF), uint32((0x31 + 0x39) * 9 / 2) & 0xFF);

  StrBin scrambled;
  const uint16 state = Qel::scramble_bytes(scrambled, d, 9, 0x1234);
  // First key byte: rol(0x12) + 0x34 = 0x24 + 0x34 = 0x58.
  EXPECT_EQ(scrambled.storage()[0], uint8('1' ^ 0x58));
  StrBin restored;
  EXPECT_EQ(Qel::scramble_bytes(restored, scrambled.storage(), 9, 0x1234), state);
  EXPECT_EQ(text_of(restored), digits);

  std::vector<uint8> signed_block = {'a', 'b', 'c'};
  const uint16 sig = Qel::calc_signature(signed_block.data(), 3, 0xAAAA);
  signed_block.push_back(uint8(sig >> 8));
  signed_block.push_back(uint8(sig & 0xFF));
  EXPECT_TRUE(Qel::has_trailing_signature(signed_block.data(), 5));
  signed_block[0] ^= 1;
  EXPECT_FALSE(Qel::has_trailing_signature(signed_block.data(), 5));
  EXPECT_FALSE(Qel::has_trailing_signature(signed_block.data(), 1));

  EXPECT_EQ(Qel::find_bytes(d, 9, d + 3, 2), 3u);
  EXPECT_EQ(Qel::find_bytes(d, 9, d, 9), 9u);
  EXPECT_EQ(Qel::find_bytes(d, 9, d, 0), 9u);

  StrAsc uuid;
  Qel::make_uuid_text(uuid);
  ASSERT_EQ(uuid.length(), 36u);
  EXPECT_EQ(uuid.storage()[14], '4');
  StrAsc other;
  EXPECT_NE(Qel::make_uuid_text(other).to_string(), uuid.to_string());
}

TEST(Base64Test, Rfc4648Vectors) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                        {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"}, {"Man", "TWFu"}, {"Ma", "TWE="}, {"M", "TQ=="}};
  for (const auto& c : cases) {
    StrAsc out("old");
    Qel::encode_base64(out, c.plain, uint32(std::strlen(c.plain)));
    EXPECT_EQ(out.to_string(), c.encoded);
    EXPECT_EQ(text_of(Qel::decode_base64(StrAsc(c.encoded))), c.plain);
  }
  const std::vector<uint8> high = {0xFB, 0xFF, 0x00};
  StrAsc out;
  Qel::encode_base64(out, high.data(), 3);
  EXPECT_EQ(out.to_string(), "+/8A");
}

TEST(Base64Test, LineBreaksAndWhiteSpace) {
  const std::vector<uint8> zeros(48, 0);
  std::ostringstream narrow;
  Qel::encode_base64(narrow, zeros.data(), 48, true);
  EXPECT_EQ(narrow.str(), std::string(64, 'A') + "\r\n");
  std::wostringstream wide;
  Qel::encode_base64(wide, zeros.data(), 48, true);
  EXPECT_EQ(wide.str(), std::wstring(64, L'A') + L"\n");

  EXPECT_EQ(text_of(Qel::decode_base64(StrAsc(" TWFu"))), "Man");
  EXPECT_EQ(text_of(Qel::decode_base64(StrAsc("TW Fu\r\n"))), "Man");
  EXPECT_EQ(text_of(Qel::decode_base64(StrAsc("TQ"))), "M");  // padding left out
  EXPECT_EQ(text_of(Qel::decode_base64(StrAsc("TWE"))), "Ma");
  StrBin wide_out;
  Qel::decode_base64(wide_out, L"Zm9v", 4);
  EXPECT_EQ(text_of(wide_out), "foo");
  Qel::decode_base64(wide_out, u"Zm8=", 4);
  EXPECT_EQ(text_of(wide_out), "fo");
}

TEST(Base64Test, InvalidTextIsReported) {
  for (const char* bad : {"TW!u", "T", "TWFuT", "=TWF", "TW=u", "TQ==TQ==", "TQ===", "Zm9v\xC3\xA9"}) {
    StrBin out;
    EXPECT_FALSE(Qel::try_decode_base64(out, bad, uint32(std::strlen(bad)))) << bad;
    EXPECT_TRUE(out.empty());
    EXPECT_THROW(Qel::decode_base64(StrAsc(bad)), Qel::MsgExcept) << bad;
  }
}

TEST(VersionNumberTest, ParseCompareAndWrite) {
  struct Case {
    const char* text;
    std::vector<uint32> components;
    const char* suffix;
  };
  const Case cases[] = {
      {"", {}, ""},          {"1.3.4.7", {1, 3, 4, 7}, ""}, {"10 20", {10, 20}, ""},
      {"1.2beta", {1, 2}, "beta"}, {"1.2beta3", {1, 2}, "beta3"}, {"rev1.2", {1, 2}, ""},
      {"4.5 ", {4, 5}, ""},
      // A letter after the first number starts the suffix: the digits on
      // both sides of it are never joined into one number (5a2 is not 52).
      {"5a2", {5}, "a2"},
  };
  for (const auto& c : cases) {
    const Qel::VersionNumber v(c.text);
    EXPECT_EQ(v.get_components(), c.components) << c.text;
    EXPECT_EQ(v.get_suffix().to_string(), c.suffix) << c.text;
  }
  for (const char* bad : {".1", "1..2"}) {
    try {
      Qel::VersionNumber v(bad);
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "invalid version string");
    }
  }
  EXPECT_LT(Qel::VersionNumber("1.2"), Qel::VersionNumber("1.2.0"));
  EXPECT_GT(Qel::VersionNumber("1.2"), Qel::VersionNumber("1.1.9"));
  EXPECT_EQ(Qel::VersionNumber("1.2x"), Qel::VersionNumber("1.2"));
  EXPECT_EQ(Qel::VersionNumber(StrUni(u"2.16.02")).get_components(), (std::vector<uint32>{2, 16, 2}));

  std::ostringstream filled, plain;
  Qel::VersionNumber("4.7.12").format(filled, true);
  plain << Qel::VersionNumber("4.7.12");
  EXPECT_EQ(filled.str(), "4.07.12");
  EXPECT_EQ(plain.str(), "4.7.12");
  std::wostringstream wide;
  Qel::VersionNumber("1.2.3").format(wide, true);
  EXPECT_EQ(wide.str(), L"1.02.03");
}

}  // namespace
