#include "qel/core/number_formats.h"

#include "qel/core/exceptions.h"
#include "qel/core/float_text.h"
#include "qel/platform/crt.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Qel {

namespace {

uint16 be16(const void* bytes) {
  const auto* b = static_cast<const uint8*>(bytes);
  return uint16((b[0] << 8) | b[1]);
}

// Magnitude m with d decimal places as text: no zero before the point.
std::string scaled_text(uint32 magnitude, uint32 places, bool negative) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%u", magnitude);
  std::string text(digits);
  while (text.size() < places) text.insert(text.begin(), '0');
  if (places > 0) text.insert(text.size() - places, 1, '.');
  if (negative) text.insert(text.begin(), '-');
  return text;
}

double scale_down(uint32 magnitude, uint32 places) {
  double value = magnitude;
  if (magnitude != 0)
    for (uint32 i = 0; i < places; ++i) value /= 10.0;
  return value;
}

const char* const header_names[] = {"IEEE4", "IEEE4L", "IEEE4B", "FP2",   "SHORT", "USHORT", "INT2", "UINT2",
                                    "ULONG", "LONG",   "UINT4",  "INT4",  "SecNano", "NSec", "ASCII", "BOOL4",
                                    "BOOL2", "BOOL",   "BYTE",   "INT1",  "BOOL8", "IEEE8",  "IEEE8L", "IEEE8B"};
const int32 header_name_codes[] = {24, 24, 9, 7, 19, 21, 5, 2, 22, 20, 3, 6, 23, 14, 11, 28, 27, 10, 1, 4, 17, 25, 25, 18};

const DataTypeInfo* find_row(int32 code) {
  for (const DataTypeInfo* row = data_type_table; row->code != 0; ++row)
    if (row->code == code) return row;
  return nullptr;
}

const DataTypeInfo* find_header_row(int32 header_code) {
  for (const DataTypeInfo* row = data_type_table; row->code != 0; ++row)
    if (row->header_code == header_code && header_code != 0) return row;
  return nullptr;
}

template <class T>
T load(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

template <class T>
T load_be(const void* bytes) {
  uint8 reversed[sizeof(T)];
  const auto* b = static_cast<const uint8*>(bytes);
  for (std::size_t i = 0; i < sizeof(T); ++i) reversed[i] = b[sizeof(T) - 1 - i];
  return load<T>(reversed);
}

}  // namespace

// ---------------------------------------------------------------------- FP2

float fp2_to_float(const void* bytes) {
  const uint16 w = be16(bytes);
  if (w == 0x1FFF) return std::numeric_limits<float>::infinity();
  if (w == 0x9FFF) return -std::numeric_limits<float>::infinity();
  if (w == 0x9FFE) return std::numeric_limits<float>::quiet_NaN();
  const uint32 m = w & 0x1FFFu;
  double value = scale_down(m, (w >> 13) & 3u);
  if ((w & 0x8000u) != 0 && m != 0) value = -value;
  return float(value);
}

StrAsc& fp2_to_str(StrAsc& out, const void* bytes) {
  const uint16 w = be16(bytes);
  if (w == 0x9FFE) return out = "NaN";
  if (w == 0x9FFF) return out = "-INF";
  if (w == 0x1FFF) return out = "+INF";
  const uint32 m = w & 0x1FFFu;
  out = scaled_text(m, (w >> 13) & 3u, (w & 0x8000u) != 0 && m != 0).c_str();
  return out;
}

uint8* double_to_fp2(uint8* out, double value) {
  uint16 w;
  if (std::isnan(value)) {
    w = 0x9FFE;
  } else if (std::isinf(value)) {
    w = value > 0 ? 0x1FFF : 0x9FFF;
  } else {
    const double v = std::fabs(value);
    uint32 places;
    uint32 m;
    if (v < 8) {
      places = 3;
      m = uint32(v * 1000 + 0.5);
    } else if (v < 80) {
      places = 2;
      m = uint32(v * 100 + 0.5);
    } else if (v < 800) {
      places = 1;
      m = uint32(v * 10 + 0.5);
    } else {
      places = 0;
      m = v + 0.5 >= 7999 ? 7999 : uint32(v + 0.5);
    }
    w = uint16((places << 13) | (m & 0x1FFF));
    if (value < 0) w |= 0x8000;
  }
  out[0] = uint8(w >> 8);
  out[1] = uint8(w & 0xFF);
  return out;
}

// ---------------------------------------------------------------------- FP3

StrAsc& fp3_to_str(StrAsc& out, const void* bytes) {
  const auto* b = static_cast<const uint8*>(bytes);
  const uint32 v = (uint32(b[0]) << 16) | (uint32(b[1]) << 8) | b[2];
  out = scaled_text(v & 0xFFFFFu, (v >> 20) & 7u, (v & 0x800000u) != 0).c_str();
  return out;
}

double fp3_to_double(const void* bytes) {
  StrAsc text;
  return std::atof(fp3_to_str(text, bytes).c_str());
}

float fp3_to_float(const void* bytes) { return float(fp3_to_double(bytes)); }

// ---------------------------------------------------------------------- FP4

float fp4_to_float(const void* bytes) {
  const auto* b = static_cast<const uint8*>(bytes);
  const uint32 v = (uint32(b[0]) << 24) | (uint32(b[1]) << 16) | (uint32(b[2]) << 8) | b[3];
  if (v == 0) return 0.0f;
  if (v == 0x7FFFFFFF) return std::numeric_limits<float>::infinity();
  if (v == 0xFFFFFFFF) return -std::numeric_limits<float>::infinity();
  const uint32 sign = (v >> 31) & 1u;
  const uint32 exponent = ((v >> 24) & 0x7Fu) + 62;
  const uint32 ieee = (sign << 31) | (exponent << 23) | (v & 0x7FFFFFu);
  return load<float>(&ieee);
}

StrAsc& fp4_to_str(StrAsc& out, const void* bytes) { return float_to_str(out, fp4_to_float(bytes), 7); }

uint8* float_to_fp4(uint8* out, float value) {
  if (value == 0.0f) {
    std::memset(out, 0, 4);
    return out;
  }
  const auto ieee = load<uint32>(&value);
  const uint32 exponent = (ieee >> 23) & 0xFFu;
  // 63 to 189 fit the 7-bit exponent; everything else (infinities and NaN
  // included) is refused.
  if (exponent < 63 || exponent > 189) throw std::out_of_range("conversion to QelFp4 invalid");
  out[0] = uint8(((ieee >> 24) & 0x80u) | ((exponent - 62) & 0x7Fu));
  out[1] = uint8(0x80u | ((ieee >> 16) & 0x7Fu));
  out[2] = uint8((ieee >> 8) & 0xFFu);
  out[3] = uint8(ieee & 0xFFu);
  return out;
}

uint8* double_to_fp4(uint8* out, double value) {
  if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
    throw std::out_of_range("conversion to QelFp4 invalid");
  return float_to_fp4(out, float(value));
}

// ---------------------------------------------------------------------- FSF

int32 fsf_type(const void* bytes) {
  const uint16 w = be16(bytes);
  if ((w & 0xFC00) == 0xFC00) return 3;
  if ((w >> 8) == 0x7F) return 4;
  if ((w & 0x7D00) == 0x7D00) return 7;
  if ((w >> 8) == 0xFF) return 8;
  if ((w & 0x1C00) != 0x1C00) return 1;
  if ((w & 0x3C00) == 0x3C00) return 5;
  return 2;
}

namespace {

struct FsfValue {
  bool negative;
  uint32 places;
  uint32 magnitude;
};

FsfValue four_byte_fields(uint16 w1, uint16 w2) {
  return {(w1 & 0x4000u) != 0, ((w1 >> 8) & 3u) * 2 + (w1 >> 15),
          ((uint32(w2 >> 8) & 1u) << 16) | (uint32(w1 & 0xFF) << 8) | (w2 & 0xFFu)};
}

FsfValue two_byte_fields(uint16 w) { return {(w & 0x8000u) != 0, (w >> 13) & 3u, w & 0x1FFFu}; }

}  // namespace

StrAsc& fsf_to_str(StrAsc& out, const void* bytes, uint32 length, int32& used) {
  if (length < 2) throw MsgExcept("Not enough characters for FSF conversion");
  const auto* b = static_cast<const uint8*>(bytes);
  const uint16 w = be16(b);
  used = 2;
  if ((w & 0xFC00) == 0xFC00) {
    out = std::to_string(w & 0x3FFu);
    return out;
  }
  if ((w & 0x3C00) == 0x3C00) {
    if ((w >> 8) == 0x7F) {
      out.clear();
      return out;
    }
    throw MsgExcept("Need first two bytes of a four byte value");
  }
  FsfValue v;
  if ((w & 0x1C00) == 0x1C00) {
    if (length < 4) throw MsgExcept("Not enough characters for FSF conversion");
    v = four_byte_fields(w, be16(b + 2));
    used = 4;
  } else {
    v = two_byte_fields(w);
  }
  out = scaled_text(v.magnitude, v.places, v.negative).c_str();
  return out;
}

float fsf_to_float(const void* bytes, uint32 length, int32& type) {
  if (length < 2) {
    type = 6;
    return 0.0f;
  }
  const auto* b = static_cast<const uint8*>(bytes);
  const uint16 w = be16(b);
  type = fsf_type(b);
  FsfValue v;
  if (type == 1) {
    v = two_byte_fields(w);
  } else if (type == 2) {
    if (length < 4) {
      type = 6;
      return 0.0f;
    }
    v = four_byte_fields(w, be16(b + 2));
  } else if (type == 3) {
    return float(w & 0x3FFu);
  } else {
    return 0.0f;
  }
  double value = scale_down(v.magnitude, v.places);
  if (v.negative && v.magnitude != 0) value = -value;
  return float(value);
}

double fsf_to_double(const void* bytes, uint32 length, int32& used) {
  StrAsc text;
  return std::atof(fsf_to_str(text, bytes, length, used).c_str());
}

// ------------------------------------------------------------ type table

const DataTypeInfo data_type_table[] = {
    {1, 1, 8, "QelUInt1", "BYTE", "xsd:unsignedByte", 1},
    {2, 2, 16, "QelUInt2", "USHORT", "xsd:unsignedShort", 2},
    {3, 4, 32, "QelUInt4", "ULONG", "xsd:unsignedInt", 3},
    {4, 1, 8, "QelInt1", "INT1", "xsd:byte", 4},
    {5, 2, 16, "QelInt2", "SHORT", "xsd:short", 5},
    {6, 4, 32, "QelInt4", "LONG", "xsd:int", 6},
    {32, 8, 64, "QelInt8", "LONG", "xsd:long", 0},
    {7, 2, 16, "QelFs2", "FP2", "xsd:float", 7},
    {15, 3, 24, "QelFs3", "IEEE4", "xsd:float", 15},
    {26, 4, 32, "QelFs4", "IEEE4", "xsd:float", 26},
    {27, 4, 32, "QelFsf", "IEEE4", "xsd:float", 0},
    {8, 4, 32, "QelFp4", "IEEE4", "xsd:float", 8},
    {9, 4, 32, "QelIeee4", "IEEE4", "xsd:float", 9},
    {18, 8, 64, "QelIeee8", "IEEE8", "xsd:double", 18},
    {10, 1, 8, "QelBool", "BOOL", "xsd:boolean", 10},
    {30, 2, 16, "QelBool2", "BOOL", "xsd:boolean", 27},
    {31, 4, 32, "QelBool4", "BOOL", "xsd:boolean", 28},
    {17, 1, 1, "QelBool8", "BOOL8", "xsd:boolean", 17},
    {12, 4, 32, "QelSec", "SecNano", "xsd:dateTime", 12},
    {13, 6, 48, "QelUSec", "SecNano", "xsd:dateTime", 13},
    {14, 8, 64, "QelNSec", "SecNano", "xsd:dateTime", 14},
    {11, 1, 8, "QelAscii", "ASCII", "xsd:string", 11},
    {16, 1, 8, "QelAsciiZ", nullptr, "xsd:string", 16},
    {19, 2, 16, "QelInt2Lsf", "SHORT", "xsd:short", 19},
    {20, 4, 32, "QelInt4Lsf", "LONG", "xsd:int", 20},
    {21, 2, 16, "QelUInt2Lsf", "USHORT", "xsd:unsignedShort", 21},
    {22, 4, 32, "QelUInt4Lsf", "ULONG", "xsd:unsignedInt", 22},
    {23, 8, 64, "QelNSecLsf", "SecNano", "xsd:dateTime", 23},
    {24, 4, 32, "QelIeee4Lsf", "IEEE4", "xsd:float", 24},
    {25, 8, 64, "QelIeee8Lsf", "IEEE8", "xsd:double", 25},
    {33, 8, 64, "QelInt8Lsf", "LONG", "xsd:long", 0},
    {29, 8, 64, "QelLgrDate", "SecNano", "xsd:dateTime", 0},
    {28, 8, 64, "QelLgrDateLsf", "SecNano", "xsd:dateTime", 0},
    {0, 0, 0, nullptr, nullptr, nullptr, 0},
};

namespace {

// A field of the row of a code, or fallback when there is no such row.
template <class T>
T row_field(int32 code, T DataTypeInfo::*field, std::type_identity_t<T> fallback, bool* found = nullptr) {
  const DataTypeInfo* row = find_row(code);
  if (found != nullptr) *found = row != nullptr;
  return row != nullptr && row->*field ? row->*field : fallback;
}

}  // namespace

uint32 data_type_size(int32 code) { return row_field(code, &DataTypeInfo::size, 0u); }
uint32 data_type_bits(int32 code) { return row_field(code, &DataTypeInfo::bits, 0u); }
const char* data_type_name(int32 code) { return row_field(code, &DataTypeInfo::name, "unknown"); }
const char* data_type_header_name(int32 code, bool* found) {
  return row_field(code, &DataTypeInfo::header_name, "", found);
}
const char* data_type_xml_type(int32 code, bool* found) { return row_field(code, &DataTypeInfo::xml_type, "", found); }
int32 data_type_header_code(int32 code) { return row_field(code, &DataTypeInfo::header_code, 0); }

int32 data_type_from_header_code(int32 header_code) {
  const DataTypeInfo* row = find_header_row(header_code);
  return row ? row->code : 0;
}

const char* data_type_name_from_header_code(int32 header_code) {
  const DataTypeInfo* row = find_header_row(header_code);
  return row ? row->name : "unknown";
}

bool is_data_type_code(int32 code) { return find_row(code) != nullptr; }

void parse_data_type_name(const char* text, int32& header_code, uint32& length) {
  std::string name = text == nullptr ? std::string() : std::string(text);
  length = 0;
  const auto paren = name.find('(');
  if (paren != std::string::npos) {
    length = qel::platform::crt::strtoul32(name.c_str() + paren + 1, nullptr, 10);
    name.erase(paren);
  }
  const auto blank = name.find(' ');
  if (blank != std::string::npos) name.erase(blank);
  const StrAsc wanted(name);
  for (std::size_t i = 0; i < sizeof(header_names) / sizeof(header_names[0]); ++i) {
    if (wanted == header_names[i]) {
      header_code = header_name_codes[i];
      return;
    }
  }
  throw std::invalid_argument("Unknown data type specified");
}

// ---------------------------------------------------------------- readers

int8 read_int8(const void* bytes) { return load<int8>(bytes); }
bool read_bool(const void* bytes) { return load<uint8>(bytes) != 0; }
uint16 read_uint16(const void* bytes) { return load<uint16>(bytes); }
int32 read_int32(const void* bytes) { return load<int32>(bytes); }
uint32 read_uint32(const void* bytes) { return load<uint32>(bytes); }
int64 read_int64(const void* bytes) { return load<int64>(bytes); }
uint16 read_uint16_be(const void* bytes) { return load_be<uint16>(bytes); }
uint32 read_uint32_be(const void* bytes) { return load_be<uint32>(bytes); }
float read_ieee4(const void* bytes) { return load<float>(bytes); }
double read_ieee8(const void* bytes) { return load<double>(bytes); }
float read_ieee4_be(const void* bytes) { return load_be<float>(bytes); }
double read_ieee8_be(const void* bytes) { return load_be<double>(bytes); }

}  // namespace Qel
