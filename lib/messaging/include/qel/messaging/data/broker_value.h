// The server's data values as the expression language and the data
// requests use them: a value's description (name, data-type code, array
// subscripts), its stored bytes, the time stamp kept in them, the writing
// of its name, the setting of it from JSON, and value names with
// subscripts that pick values out of a record.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"

#include <ostream>
#include <vector>

namespace Qel::Json {
class ValueBase;
}

namespace Mirex::Broker {

// Data-type codes of the server's values. "msf": most significant byte
// first; "lsf": least significant byte first (machine order).
enum data_type_code : uint32 {
  type_uint1 = 1,
  type_uint2 = 2,
  type_uint4 = 3,
  type_int1 = 4,
  type_int2 = 5,
  type_int4 = 6,
  type_fp2 = 7,   // logger 2-byte number
  type_fp3 = 8,   // logger 3-byte number
  type_ieee4 = 9,
  type_bool = 10,
  type_ascii = 11,
  type_sec = 12,   // uint32 seconds since 1990, msf
  type_usec = 13,  // 6-byte count of 10 us since 1990, msf
  type_nsec = 14,  // uint32 seconds, uint32 nanoseconds, msf
  type_fp4 = 15,   // logger 4-byte number
  type_asciiz = 16,
  type_bool8 = 17,  // 8-bit bit field
  type_ieee8 = 18,
  type_int2_lsf = 19,
  type_int4_lsf = 20,
  type_uint2_lsf = 21,
  type_uint4_lsf = 22,
  type_nsec_lsf = 23,  // "SecNano": seconds, nanoseconds, lsf
  type_ieee4_lsf = 24,
  type_ieee8_lsf = 25,
  type_fp4_lsf = 26,
  type_fp2_lsf = 27,
  type_lgr_date_lsf = 28,  // int64 nanoseconds since 1990, lsf
  type_lgr_date = 29,      // int64 nanoseconds since 1990, msf
  type_bool2 = 30,
  type_bool4 = 31,
  type_int8 = 32,
  type_int8_lsf = 33,
};

class ValueDesc {
public:
  ValueDesc() = default;
  ValueDesc(const StrUni& name_, uint32 data_type_, std::vector<uint32> subscripts_ = {})
      : name(name_), data_type(data_type_), subscripts(std::move(subscripts_)) {}

  StrUni name;
  uint32 data_type = 0;
  std::vector<uint32> subscripts;
};

// One value of a record: its description and its stored bytes (not owned;
// they live in the record's buffer). A string value's last subscript
// indexes its characters.
class Value {
public:
  Value(const Qel::SharedPtr<ValueDesc>& desc, uint8* storage, uint32 length, bool is_string = false)
      : desc_(desc), storage_(storage), length_(length), is_string_(is_string) {}
  virtual ~Value() = default;
  Value(const Value&) = default;
  Value& operator=(const Value&) = default;

  // The value as a double, for the integer, boolean and IEEE kinds; false
  // (value untouched) for any other kind or storage too short for it.
  virtual bool get_double(double& value) const;

  // Throws Qel::SharedPtrException<ValueDesc> without a description.
  const ValueDesc& get_desc() const;
  uint32 get_type() const { return get_desc().data_type; }
  bool is_string() const { return is_string_; }
  const uint8* get_storage() const { return storage_; }
  uint32 get_length() const { return length_; }

  // The time stamp kept in the stored bytes, by data-type code; 0 for a
  // code that keeps none. Storage shorter than the code's form throws
  // std::out_of_range.
  Qel::LgrDate get_stamp() const;
  void clear_stamp();
  void set_stamp(const Qel::LgrDate& date);

  // The name, and with_subscripts its subscripts between open and close,
  // separated by separator and item (a string value leaves out its last).
  void format_name(std::ostream& out, bool with_subscripts, const char* open, const char* item, const char* separator,
                   const char* close) const;
  void format_name(std::wostream& out, bool with_subscripts, const wchar_t* open, const wchar_t* item,
                   const wchar_t* separator, const wchar_t* close) const;
  // Open is also the item text and close the separator: x[1][2].
  void format_name(std::ostream& out, bool with_subscripts, const char* open, const char* close) const {
    format_name(out, with_subscripts, open, open, close, close);
  }
  void format_name(std::wostream& out, bool with_subscripts, const wchar_t* open, const wchar_t* close) const {
    format_name(out, with_subscripts, open, open, close, close);
  }

  // A string value's text (up to the first zero byte); made safe, line
  // feeds and carriage returns become spaces and double quotes single ones.
  void write_text(std::ostream& out, bool make_safe = false) const;
  void write_text(std::wostream& out, bool make_safe = false) const;
  // The text as a JSON string, quotes included.
  void write_json_text(std::ostream& out) const;

  // Sets the stored bytes from a JSON number, string or boolean; throws
  // std::invalid_argument "cannot convert json value to numeric" or
  // "invalid value data type" for a combination the type does not take.
  void set_json(const Qel::Json::ValueBase& json);
  // The value's own text parser: a text kind stores the bytes (cut to the
  // storage, the rest zeroed), a time kind a date Qel::LgrDate::from_str
  // reads.
  void set_text(const StrAsc& text);

private:
  void need(uint32 bytes) const;
  std::string text() const;

  Qel::SharedPtr<ValueDesc> desc_;
  uint8* storage_;
  uint32 length_;
  bool is_string_;
};

// A value of code 32 or 33: its eight stored bytes as they lie in memory
// (a code 32 value keeps them most significant first, so its reader
// reverses them). Storage shorter than eight bytes throws std::out_of_range.
class VInt8 : public Value {
public:
  using Value::Value;
  int64 get_value() const;
};

// A value that keeps a time stamp (codes 12, 13, 14, 23, 28 and 29).
class VStamp : public Value {
public:
  using Value::Value;
  Qel::LgrDate get_value() const { return get_stamp(); }
};

// A value name: the text before "(" and the unsigned decimal subscripts
// inside, as in Temp(2,3).
class ValueName {
public:
  ValueName() = default;
  // Throws std::invalid_argument "invalid value name syntax" or "invalid
  // column name syntax".
  explicit ValueName(const StrUni& text) { parse(text); }
  void parse(const StrUni& text);
  // Same name; with subscripts, the value's (less a string's last) equal them.
  bool matches(const Value& value) const;

  StrUni name;
  std::vector<uint32> subscripts;
};

}  // namespace Mirex::Broker
