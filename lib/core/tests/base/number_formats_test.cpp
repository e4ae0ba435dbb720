#include "qel/core/exceptions.h"
#include "qel/core/number_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

TEST(Fp2Test, ReadTable) {
  struct Case {
    uint8 bytes[2];
    float value;  // NaN expects NaN
    const char* text;
  };
  const Case cases[] = {
      {{0x1F, 0xFF}, inf, "+INF"},          {{0x9F, 0xFF}, -inf, "-INF"},
      {{0x9F, 0xFE}, std::nanf(""), "NaN"}, {{0x60, 0x05}, 0.005f, ".005"},
      {{0x80, 0x00}, 0.0f, "0"},            {{0x44, 0xD3}, 12.35f, "12.35"},
      {{0xA0, 0x00}, 0.0f, ".0"},           {{0x1F, 0x3F}, 7999.0f, "7999"},
      {{0xC0, 0x05}, -0.05f, "-.05"},
  };
  for (const auto& c : cases) {
    const float v = Qel::fp2_to_float(c.bytes);
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(v));
    else
      EXPECT_EQ(v, c.value) << c.text;
    EXPECT_FALSE(v == 0.0f && std::signbit(v)) << c.text;
    StrAsc text("old");
    EXPECT_EQ(Qel::fp2_to_str(text, c.bytes).to_string(), c.text);
  }
}

TEST(Fp2Test, WriteTable) {
  struct Case {
    double value;
    uint8 bytes[2];
  };
  const Case cases[] = {
      {1.2345, {0x64, 0xD3}},   {-0.0001, {0xE0, 0x00}}, {7.9996, {0x7F, 0x40}},
      {12345.0, {0x1F, 0x3F}},  {12.345, {0x44, 0xD3}},  {123.45, {0x24, 0xD3}},
      {std::nan(""), {0x9F, 0xFE}}, {HUGE_VAL, {0x1F, 0xFF}}, {-HUGE_VAL, {0x9F, 0xFF}},
  };
  for (const auto& c : cases) {
    uint8 out[2] = {};
    Qel::double_to_fp2(out, c.value);
    EXPECT_EQ(out[0], c.bytes[0]) << c.value;
    EXPECT_EQ(out[1], c.bytes[1]) << c.value;
  }
}

TEST(Fp3Fp4Test, Conversions) {
  struct Fp3 {
    uint8 bytes[3];
    const char* text;
  };
  const Fp3 fp3s[] = {{{0x80, 0x00, 0x00}, "-0"}, {{0x10, 0x30, 0x39}, "1234.5"}, {{0xB0, 0x00, 0x05}, "-.005"},
                      {{0x0F, 0xFF, 0xFF}, "1048575"}};
  for (const auto& c : fp3s) {
    StrAsc text;
    EXPECT_EQ(Qel::fp3_to_str(text, c.bytes).to_string(), c.text);
  }
  EXPECT_DOUBLE_EQ(Qel::fp3_to_double(fp3s[1].bytes), 1234.5);
  EXPECT_FLOAT_EQ(Qel::fp3_to_float(fp3s[2].bytes), -0.005f);

  struct Fp4 {
    uint8 bytes[4];
    float value;
  };
  const Fp4 fp4s[] = {{{0x41, 0x80, 0x00, 0x00}, 1.0f},  {{0xC2, 0xC0, 0x00, 0x00}, -3.0f},
                      {{0x3F, 0x80, 0x00, 0x00}, 0.25f}, {{0x00, 0x00, 0x00, 0x00}, 0.0f},
                      {{0x7F, 0xFF, 0xFF, 0xFF}, inf},   {{0xFF, 0xFF, 0xFF, 0xFF}, -inf}};
  for (const auto& c : fp4s) {
    EXPECT_EQ(Qel::fp4_to_float(c.bytes), c.value);
    if (std::isfinite(c.value)) {
      uint8 out[4];
      Qel::float_to_fp4(out, c.value);
      EXPECT_EQ(std::memcmp(out, c.bytes, 4), 0) << c.value;
    }
  }
  StrAsc text;
  EXPECT_EQ(Qel::fp4_to_str(text, fp4s[1].bytes).to_string(), "-3");
  uint8 out[4];
  for (float bad : {1e30f, 1e-30f, inf, std::nanf("")}) {
    try {
      Qel::float_to_fp4(out, bad);
      ADD_FAILURE() << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "conversion to QelFp4 invalid");
    }
  }
  EXPECT_THROW(Qel::double_to_fp4(out, 1e300), std::out_of_range);
}

TEST(FsfTest, ClassesTextAndValues) {
  struct Class {
    uint16 word;
    int32 type;
  };
  const Class classes[] = {{0xFC05, 3}, {0x7F12, 4}, {0x7D00, 7}, {0x0123, 1}, {0x3C00, 5}, {0x1C00, 2}, {0x9C00, 2}};
  for (const auto& c : classes) {
    const uint8 bytes[2] = {uint8(c.word >> 8), uint8(c.word & 0xFF)};
    EXPECT_EQ(Qel::fsf_type(bytes), c.type) << std::hex << c.word;
  }

  struct Text {
    std::vector<uint8> bytes;
    const char* text;
    int32 used;
    float value;
  };
  const Text texts[] = {
      {{0xFC, 0x05}, "5", 2, 5.0f},
      {{0x44, 0xD3}, "12.35", 2, 12.35f},
      {{0x80, 0x00}, "-0", 2, 0.0f},
      // Four-byte value: w1 = 0x5D12 (sign, places 1 * 2 + 0), w2 = 0x0134:
      // magnitude 1 << 16 | 0x12 << 8 | 0x34 = 70196.
      {{0x5D, 0x12, 0x01, 0x34}, "-701.96", 4, -701.96f},
      {{0x7F, 0x00}, "", 2, 0.0f},
  };
  for (const auto& c : texts) {
    StrAsc out;
    int32 used = 0;
    EXPECT_EQ(Qel::fsf_to_str(out, c.bytes.data(), uint32(c.bytes.size()), used).to_string(), c.text);
    EXPECT_EQ(used, c.used);
    int32 type = 0;
    EXPECT_FLOAT_EQ(Qel::fsf_to_float(c.bytes.data(), uint32(c.bytes.size()), type), c.value) << c.text;
  }
  int32 used = 0;
  const uint8 first_half[] = {0x1C, 0x00};
  StrAsc out;
  EXPECT_THROW(Qel::fsf_to_str(out, first_half, 2, used), Qel::MsgExcept);
  EXPECT_THROW(Qel::fsf_to_str(out, first_half, 1, used), Qel::MsgExcept);
  const uint8 other[] = {0x3C, 0x00};
  try {
    Qel::fsf_to_str(out, other, 2, used);
    FAIL();
  } catch (const Qel::MsgExcept& e) {
    EXPECT_STREQ(e.what(), "Need first two bytes of a four byte value");
  }
  int32 type = 0;
  EXPECT_EQ(Qel::fsf_to_float(first_half, 2, type), 0.0f);
  EXPECT_EQ(type, 6);
  EXPECT_DOUBLE_EQ(Qel::fsf_to_double(texts[1].bytes.data(), 2, used), 12.35);
}

TEST(DataTypeTest, TableAndHeaderNames) {
  EXPECT_EQ(Qel::data_type_size(13), 6u);
  EXPECT_EQ(Qel::data_type_bits(17), 1u);
  EXPECT_STREQ(Qel::data_type_name(28), "QelLgrDateLsf");
  EXPECT_STREQ(Qel::data_type_name(99), "unknown");
  bool found = false;
  EXPECT_STREQ(Qel::data_type_header_name(16, &found), "");
  EXPECT_TRUE(found);
  EXPECT_STREQ(Qel::data_type_xml_type(18, &found), "xsd:double");
  EXPECT_EQ(Qel::data_type_header_code(30), 27);
  EXPECT_EQ(Qel::data_type_from_header_code(27), 30);
  EXPECT_STREQ(Qel::data_type_name_from_header_code(28), "QelBool4");
  EXPECT_EQ(Qel::data_type_from_header_code(0), 0);
  EXPECT_TRUE(Qel::is_data_type_code(33));
  EXPECT_FALSE(Qel::is_data_type_code(0));

  struct Name {
    const char* text;
    int32 code;
    uint32 length;
  };
  const Name names[] = {{"ascii(32)", 11, 32}, {"IEEE4 xyz", 24, 0}, {"ieee4b", 9, 0},
                        {"SHORT", 19, 0},      {"INT4", 6, 0},        {"IEEE8B", 18, 0}};
  for (const auto& n : names) {
    int32 code = 0;
    uint32 length = 99;
    Qel::parse_data_type_name(n.text, code, length);
    EXPECT_EQ(code, n.code) << n.text;
    EXPECT_EQ(length, n.length) << n.text;
  }
  int32 code;
  uint32 length;
  EXPECT_THROW(Qel::parse_data_type_name("FLOAT", code, length), std::invalid_argument);

  const uint8 be[] = {0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Qel::read_ieee4_be(be), 1.0f);
  const uint8 be8[] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Qel::read_ieee8_be(be8), 1.0);
  EXPECT_EQ(Qel::read_uint32_be(be), 0x3F800000u);
  EXPECT_EQ(Qel::read_uint16_be(be), 0x3F80);
  EXPECT_TRUE(Qel::read_bool(be));
  EXPECT_EQ(Qel::read_int8(be + 1), int8(-128));
}

}  // namespace
