// XML element tree of the tool programs: one element holds its name,
// attributes, character data and child elements; a document is its root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <ostream>
#include <istream>

#include "qel/core/lgr_date.h"
#include "qel/xml/base_types.h"
#include "qel/xml/colour.h"
#include "qel/xml/document_arena.h"

namespace Qel::Xml {

class Element;
using ElementPtr = Qel::SharedPtr<Element>;

namespace Detail {
struct TreeReader;
// Reads like Element::input, one byte at a time through the reader's state
// machine and with every element on the heap: the reader as it was before it
// scanned the stream buffer in place and kept each document in an arena.
// Kept so that tests can check that both read alike.
void read_tree_by_bytes(Element& root, std::istream& in);
}  // namespace Detail

// Where and why reading XML text failed. Lines count from 0, columns from 1.
class ParsingError : public Qel::MsgExcept {
public:
  ParsingError(const StrAsc& fault, int32_t line, int32_t column);
  int32_t get_line() const { return line_; }
  int32_t get_column() const { return column_; }

private:
  int32_t line_;
  int32_t column_;
};

// Deepest element nesting the reader accepts.
inline constexpr int max_read_depth = 1024;

// Appends the text of a byte run with its entity and character references
// replaced. Throws std::invalid_argument "invalid XML entity".
void decode_entities(StrUni& out, const char* bytes, uint32_t length);
void decode_entities(StrAsc& out, const char* bytes, uint32_t length);

// Writes text as escaped XML. Characters that XML cannot carry are refused
// with Qel::MsgExcept; characters beyond the basic plane are written as one
// character reference.
void encode_entities(std::ostream& out, const StrUni& text);
void encode_entities(std::wostream& out, const StrUni& text);

// The order of attribute names: each UTF-16 unit upper-cased, then compared
// as unsigned values; a text that is a prefix of another sorts first (the
// order of StrUni's operator<, with a quick path for ASCII).
struct NameLess {
  bool operator()(const StrUni& a, const StrUni& b) const noexcept;
};

class Element {
public:
  using attributes_type = std::map<StrUni, StrUni, NameLess,
                                   Detail::ArenaAllocator<std::pair<const StrUni, StrUni>>>;
  using children_type = std::list<ElementPtr, Detail::ArenaAllocator<ElementPtr>>;
  using iterator = children_type::iterator;
  using const_iterator = children_type::const_iterator;
  using attr_iterator = attributes_type::iterator;

  Element();
  explicit Element(const StrUni& name, const StrUni& cdata = StrUni());
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  virtual ~Element();

  // Elements read from a document lie in that document's arena; others on
  // the heap.
  static void* operator new(std::size_t bytes) { return Detail::arena_allocate(nullptr, bytes); }
  static void operator delete(void* p) noexcept;

  // Writes the element and its subtree.
  virtual void output(std::ostream& out, bool indent = true, int level = 0, bool crlf = false,
                      bool header = false);
  // Replaces the element by the document read from the stream.
  virtual void input(std::istream& in);

  // plain accessors
  const StrUni& get_name() const { return name_; }
  void set_name(const StrUni& name) { name_ = name; }
  const StrUni& get_cdata() const { return cdata_; }
  StrUni& get_cdata() { return cdata_; }
  StrAsc get_cdata_str() const;
  void set_cdata_wstr(const StrUni& value) { cdata_ = value; }
  bool get_cdata_section() const { return cdata_section_; }
  void set_cdata_section(bool value) { cdata_section_ = value; }
  Element* get_parent() const { return parent_; }
  children_type& children() { return children_; }
  const children_type& children() const { return children_; }
  iterator begin() { return children_.begin(); }
  iterator end() { return children_.end(); }
  const_iterator begin() const { return children_.begin(); }
  const_iterator end() const { return children_.end(); }
  size_t size() const { return children_.size(); }
  attributes_type& attributes() { return attributes_; }
  const attributes_type& attributes() const { return attributes_; }

  // structure
  ElementPtr add_element(const StrUni& name, const StrUni& cdata = StrUni());
  ElementPtr add_element(ElementPtr child);
  ElementPtr find_elem(const StrUni& name, uint32_t index = 0, bool create = false,
                       const StrUni& ns = StrUni());
  iterator find_elem_iter(const StrUni& name, uint32_t index = 0, const StrUni& ns = StrUni());
  StrUni qualified_name(const StrUni& name, const StrUni& ns) const;
  StrUni get_namespace_uri(const StrUni& prefixed_name) const;

  // attributes as text
  StrUni& get_attr_wstr(const StrUni& name, const StrUni& ns = StrUni());
  void set_attr_wstr(const StrUni& name, const StrUni& value);
  bool has_attribute(const StrUni& name, const StrUni& ns = StrUni()) const;
  attr_iterator find_attr(const StrUni& name, const StrUni& ns = StrUni());
  void remove_attribute(const StrUni& name, const StrUni& ns = StrUni());
  StrAsc get_attr_str(const StrUni& name, const StrUni& ns = StrUni());
  void set_attr_str(const StrUni& name, const StrAsc& value);

  // typed attributes
  bool get_attr_bool(const StrUni& name, const StrUni& ns = StrUni());
  int8_t get_attr_int1(const StrUni& name, const StrUni& ns = StrUni());
  uint8_t get_attr_uint1(const StrUni& name, const StrUni& ns = StrUni());
  int16_t get_attr_int2(const StrUni& name, const StrUni& ns = StrUni());
  uint16_t get_attr_uint2(const StrUni& name, const StrUni& ns = StrUni());
  int32_t get_attr_int4(const StrUni& name, const StrUni& ns = StrUni());
  uint32_t get_attr_uint4(const StrUni& name, const StrUni& ns = StrUni());
  int64_t get_attr_int8(const StrUni& name, const StrUni& ns = StrUni());
  double get_attr_double(const StrUni& name, const StrUni& ns = StrUni());
  float get_attr_float(const StrUni& name, const StrUni& ns = StrUni());
  Qel::Colour get_attr_colour(const StrUni& name, const StrUni& ns = StrUni());
  Qel::LgrDate get_attr_lgrdate(const StrUni& name, const StrUni& ns = StrUni());

  void set_attr_bool(const StrUni& name, bool value);
  void set_attr_int1(const StrUni& name, int8_t value);
  void set_attr_uint1(const StrUni& name, uint8_t value);
  void set_attr_int2(const StrUni& name, int16_t value);
  void set_attr_uint2(const StrUni& name, uint16_t value);
  void set_attr_int4(const StrUni& name, int32_t value);
  void set_attr_uint4(const StrUni& name, uint32_t value);
  void set_attr_int8(const StrUni& name, int64_t value);
  void set_attr_float(const StrUni& name, float value);
  void set_attr_double(const StrUni& name, double value);
  void set_attr_colour(Qel::Colour value, const StrUni& name, const StrUni& ns = StrUni());
  void set_attr_lgrdate(const StrUni& name, const Qel::LgrDate& value);

  // typed character data
  bool get_cdata_bool() const;
  int8_t get_cdata_int1() const;
  uint8_t get_cdata_uint1() const;
  int16_t get_cdata_int2() const;
  uint16_t get_cdata_uint2() const;
  int32_t get_cdata_int4() const;
  uint32_t get_cdata_uint4() const;
  int64_t get_cdata_int8() const;
  float get_cdata_float() const;
  double get_cdata_double() const;
  Qel::Colour get_cdata_colour() const;
  Qel::LgrDate get_cdata_lgrdate() const;
  void get_cdata_hex(StrBin& out) const;
  void get_cdata_base64(StrBin& out) const;

  void set_cdata_bool(bool value);
  void set_cdata_int1(int8_t value);
  void set_cdata_uint1(uint8_t value);
  void set_cdata_int2(int16_t value);
  void set_cdata_uint2(uint16_t value);
  void set_cdata_int4(int32_t value);
  void set_cdata_uint4(uint32_t value);
  void set_cdata_int8(int64_t value);
  void set_cdata_float(float value);
  void set_cdata_double(double value);
  void set_cdata_colour(Qel::Colour value);
  void set_cdata_lgrdate(const Qel::LgrDate& value);
  void set_cdata_hex(const StrBin& value);
  void set_cdata_base64(const void* bytes, uint32_t length);

  // stored-password form of attributes and character data
  void set_attr_encoded(const StrUni& name, const StrUni& value);
  void set_cdata_encoded(const StrUni& value);
  StrAsc get_attr_encoded(const StrUni& name, const StrUni& ns = StrUni());
  StrAsc get_cdata_encoded() const;

  bool operator==(const Element& other) const;
  bool operator!=(const Element& other) const { return !(*this == other); }

private:
  friend struct Detail::TreeReader;
  // An element whose containers take their nodes from the arena.
  explicit Element(Detail::DocumentArena* arena);

  const StrUni* find_attr_value(const StrUni& name, const StrUni& ns) const;
  [[noreturn]] void throw_attr_error(const StrUni& name) const;
  template <typename T> T attr_integer(const StrUni& name, const StrUni& ns);
  template <typename T> T cdata_integer() const;

  attributes_type attributes_;
  children_type children_;
  StrUni name_;
  StrUni cdata_;
  bool cdata_section_ = false;
  Element* parent_ = nullptr;
};

}  // namespace Qel::Xml
