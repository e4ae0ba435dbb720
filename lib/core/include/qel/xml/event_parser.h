// Reads an XML document one event at a time: element start, attribute,
// element end and end of document, with namespace prefixes resolved.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <map>
#include <string>

#include "qel/core/lgr_date.h"
#include "qel/xml/base_types.h"

namespace Qel::Xml {

namespace EventParserHelpers {

struct ParserContext {
  StrUni name;
  StrUni ns;
  int32_t state = 0;
  int64_t start_position = 0;    // stream position of the tag name's first byte
  int64_t start_offset = 0;      // the same as a count of bytes read by the parser
  StrAsc prefix;
  std::map<StrUni, StrUni> namespaces;  // prefix ("" for the default) to identifier
};

}  // namespace EventParserHelpers

class EventParser {
public:
  enum Event { start_of_element = 1, attribute = 2, end_of_element = 3, end_of_document = 4 };

  EventParser() = default;
  virtual ~EventParser() = default;

  // Reads the stream (which must support telling and seeking the read
  // position) up to the next event and returns its code.
  int next(std::istream& in);

  const StrUni& get_elem_name() const { return elem_name_; }
  const StrUni& get_elem_namespace() const { return elem_namespace_; }
  const StrUni& get_attr_name() const { return attr_name_; }
  const StrUni& get_attr_namespace() const { return attr_namespace_; }
  const StrUni& get_value() const { return value_; }
  uint32_t get_line() const { return line_; }
  uint32_t get_column() const { return column_; }

  bool parse_bool() const;
  int16_t parse_int2() const;
  uint16_t parse_uint2() const;
  int32_t parse_int4() const;
  uint32_t parse_uint4() const;
  int64_t parse_int8() const;
  double parse_double() const;
  Qel::LgrDate parse_lgrdate() const;

private:
  using ContextPtr = Qel::UnlockedSharedPtr<EventParserHelpers::ParserContext>;
  StrUni look_up(const StrAsc& prefix) const;
  [[noreturn]] void fail(const char* fault) const;

  StrUni elem_name_;
  StrUni elem_namespace_;
  StrUni attr_name_;
  StrUni attr_namespace_;
  StrUni value_;
  uint32_t line_ = 0;
  uint32_t column_ = 0;
  std::string buffer_;
  std::deque<ContextPtr> contexts_;
  int64_t offset_ = 0;   // bytes read, counting re-reads after a seek back
  int64_t counted_ = 0;  // bytes already counted in line and column
};

}  // namespace Qel::Xml
