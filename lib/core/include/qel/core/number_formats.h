// Logger number formats (FP2, FP3, FP4, FSF), the data-type table and the
// plain value readers. Logger formats are most significant byte first.
#pragma once

#include "qel/core/strings.h"

namespace Qel {

float fp2_to_float(const void* bytes);
// FP2 as decimal text into out (replaced); returns out.
StrAsc& fp2_to_str(StrAsc& out, const void* bytes);
// Writes two FP2 bytes, high byte first; returns out.
uint8* double_to_fp2(uint8* out, double value);

StrAsc& fp3_to_str(StrAsc& out, const void* bytes);
double fp3_to_double(const void* bytes);
float fp3_to_float(const void* bytes);

float fp4_to_float(const void* bytes);
StrAsc& fp4_to_str(StrAsc& out, const void* bytes);
// Values FP4 cannot hold throw std::out_of_range "conversion to QelFp4 invalid".
uint8* float_to_fp4(uint8* out, float value);
uint8* double_to_fp4(uint8* out, double value);

// Class 1 to 8 of the first FSF word: 1 two-byte value, 2 first half of a
// four-byte value, 3 array identifier, 4 second half, 5, 7 and 8 others.
int32 fsf_type(const void* bytes);
// Throws MsgExcept "Not enough characters for FSF conversion" or "Need
// first two bytes of a four byte value"; used receives 2 or 4.
StrAsc& fsf_to_str(StrAsc& out, const void* bytes, uint32 length, int32& used);
// type receives the class, or 6 (and the result 0) when length is too small.
float fsf_to_float(const void* bytes, uint32 length, int32& type);
double fsf_to_double(const void* bytes, uint32 length, int32& used);

struct DataTypeInfo {
  int32 code;
  uint32 size;
  uint32 bits;
  const char* name;
  const char* header_name;  // null when none
  const char* xml_type;
  int32 header_code;
};

// The library's data types; ended by a row whose code is 0.
extern const DataTypeInfo data_type_table[];

uint32 data_type_size(int32 code);
uint32 data_type_bits(int32 code);
const char* data_type_name(int32 code);  // "unknown" for an unknown code
// "" when the code is unknown or the type has none; found tells which.
const char* data_type_header_name(int32 code, bool* found = nullptr);
const char* data_type_xml_type(int32 code, bool* found = nullptr);
int32 data_type_header_code(int32 code);
int32 data_type_from_header_code(int32 header_code);
const char* data_type_name_from_header_code(int32 header_code);
bool is_data_type_code(int32 code);

// Reads a header type name such as IEEE4, FP2 or ASCII(16); an unknown name
// throws std::invalid_argument "Unknown data type specified".
void parse_data_type_name(const char* text, int32& header_code, uint32& length);

// Plain value readers.
int8 read_int8(const void* bytes);
bool read_bool(const void* bytes);
uint16 read_uint16(const void* bytes);  // machine order
int32 read_int32(const void* bytes);
uint32 read_uint32(const void* bytes);
int64 read_int64(const void* bytes);
uint16 read_uint16_be(const void* bytes);
uint32 read_uint32_be(const void* bytes);
float read_ieee4(const void* bytes);  // machine order
double read_ieee8(const void* bytes);
float read_ieee4_be(const void* bytes);  // whole value, most significant byte first
double read_ieee8_be(const void* bytes);

}  // namespace Qel
