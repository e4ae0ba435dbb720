// JSON values of the tools: a tree of value objects that write themselves to
// a narrow stream and read themselves from one.
#pragma once

#include <cstdint>
#include <exception>
#include <istream>
#include <ostream>
#include <utility>
#include <list>

#include "qel/core/lgr_date.h"
#include "qel/xml/base_types.h"
#include "qel/xml/pool_allocator.h"

namespace Qel::Json {

// A syntax fault: "JSON Parsing Exception", the position when known, and a
// detail text.
class parse_exception : public std::exception {
public:
  parse_exception(const StrAsc& detail, const uint32_t* row = nullptr,
                  const uint32_t* column = nullptr);
  const char* what() const noexcept override { return message_.c_str(); }

private:
  StrAsc message_;
};

// Deepest nesting of arrays and objects the reader accepts.
inline constexpr int max_depth = 512;

namespace Detail {
// The reader of the values (json.cpp), which fills their members directly.
struct Reading;
}  // namespace Detail

class ValueBase : public Qel::Xml::Detail::PooledObject {
public:
  enum Type : int32_t {
    type_null = 0,
    type_object = 1,
    type_array = 2,
    type_string = 3,
    type_number = 4,
    type_boolean = 5,
    type_date = 6,
  };

  virtual ~ValueBase() = default;
  // A new deep copy, owned by the caller.
  virtual ValueBase* clone() const = 0;
  virtual int32_t get_type() const = 0;
  virtual void format(std::ostream& out, bool pretty = false, int32_t level = 0) const = 0;
  // Replaces the value by what the stream holds; first is the character the
  // caller already took (0 for none). Returns the last character read.
  virtual char parse(std::istream& in, char first = 0, uint32_t* row = nullptr,
                     uint32_t* column = nullptr) = 0;
};

using ValuePtr = Qel::SharedPtr<ValueBase>;

class Null : public ValueBase {
public:
  ValueBase* clone() const override { return new Null; }
  int32_t get_type() const override { return type_null; }
  void format(std::ostream& out, bool pretty = false, int32_t level = 0) const override;
  char parse(std::istream& in, char first = 0, uint32_t* row = nullptr,
             uint32_t* column = nullptr) override;
};

class Boolean : public ValueBase {
public:
  explicit Boolean(bool value = false) : value_(value) {}
  bool get_value() const { return value_; }
  void set_value(bool value) { value_ = value; }
  ValueBase* clone() const override { return new Boolean(value_); }
  int32_t get_type() const override { return type_boolean; }
  void format(std::ostream& out, bool pretty = false, int32_t level = 0) const override;
  char parse(std::istream& in, char first = 0, uint32_t* row = nullptr,
             uint32_t* column = nullptr) override;

private:
  friend struct Detail::Reading;
  bool value_;
};

class Number : public ValueBase {
public:
  explicit Number(double value = 0) : value_(value) {}
  double get_value() const { return value_; }
  void set_value(double value) { value_ = value; }
  ValueBase* clone() const override { return new Number(value_); }
  int32_t get_type() const override { return type_number; }
  void format(std::ostream& out, bool pretty = false, int32_t level = 0) const override;
  char parse(std::istream& in, char first = 0, uint32_t* row = nullptr,
             uint32_t* column = nullptr) override;

private:
  friend struct Detail::Reading;
  double value_;
};

class String : public ValueBase {
public:
  explicit String(const StrAsc& value = StrAsc()) : value_(value) {}
  const StrAsc& get_value() const { return value_; }
  void set_value(const StrAsc& value) { value_ = value; }
  ValueBase* clone() const override { return new String(value_); }
  int32_t get_type() const override { return type_string; }
  void format(std::ostream& out, bool pretty = false, int32_t level = 0) const override;
  char parse(std::istream& in, char first = 0, uint32_t* row = nullptr,
             uint32_t* column = nullptr) override;

private:
  friend struct Detail::Reading;
  StrAsc value_;
};

// A date, written as a quoted text; read from a string of any form that
// Qel::LgrDate::from_str knows.
class Date : public ValueBase {
public:
  explicit Date(const Qel::LgrDate& value = Qel::LgrDate()) : value_(value) {}
  const Qel::LgrDate& get_value() const { return value_; }
  void set_value(const Qel::LgrDate& value) { value_ = value; }
  ValueBase* clone() const override { return new Date(value_); }
  int32_t get_type() const override { return type_date; }
  void format(std::ostream& out, bool pretty = false, int32_t level = 0) const override;
  char parse(std::istream& in, char first = 0, uint32_t* row = nullptr,
             uint32_t* column = nullptr) override;

private:
  Qel::LgrDate value_;
};

class Array : public ValueBase {
public:
  using elements_type = std::list<ValuePtr, Qel::Xml::Detail::PoolAllocator<ValuePtr>>;
  using iterator = elements_type::iterator;
  using const_iterator = elements_type::const_iterator;

  // The elements go last first (see Object's destructor).
  ~Array() override;

  void push_back(const ValuePtr& value) { elements_.push_back(value); }
  size_t size() const { return elements_.size(); }
  iterator begin() { return elements_.begin(); }
  iterator end() { return elements_.end(); }
  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }

  ValueBase* clone() const override;
  int32_t get_type() const override { return type_array; }
  void format(std::ostream& out, bool pretty = false, int32_t level = 0) const override;
  char parse(std::istream& in, char first = 0, uint32_t* row = nullptr,
             uint32_t* column = nullptr) override;

private:
  friend struct Detail::Reading;
  elements_type elements_;
};

class Object : public ValueBase {
public:
  using property_type = std::pair<StrAsc, ValuePtr>;
  using properties_type =
      std::list<property_type, Qel::Xml::Detail::PoolAllocator<property_type>>;
  using iterator = properties_type::iterator;
  using const_iterator = properties_type::const_iterator;

  // The properties go last first: the node pool hands out the nodes freed
  // last first, so the next tree read is built in the same place in the same
  // order, the order in which it is read and walked.
  ~Object() override;

  // The value pointer of the first property of that name (names compare
  // without case); a missing property is appended with a null pointer.
  ValuePtr& operator[](const StrAsc& name);
  // Throws std::out_of_range "property does not exist".
  const ValuePtr& at(const StrAsc& name) const;
  iterator find(const StrAsc& name);
  const_iterator find(const StrAsc& name) const;
  void erase(const StrAsc& name);
  iterator set_property(const StrAsc& name, const ValuePtr& value, bool replace = true);
  // The date of a Date or String property; throws std::out_of_range for a
  // missing one and std::bad_cast for one of another kind.
  Qel::LgrDate get_date(const StrAsc& name) const;
  size_t size() const { return properties_.size(); }
  iterator begin() { return properties_.begin(); }
  iterator end() { return properties_.end(); }
  const_iterator begin() const { return properties_.begin(); }
  const_iterator end() const { return properties_.end(); }

  ValueBase* clone() const override;
  int32_t get_type() const override { return type_object; }
  void format(std::ostream& out, bool pretty = false, int32_t level = 0) const override;
  char parse(std::istream& in, char first = 0, uint32_t* row = nullptr,
             uint32_t* column = nullptr) override;

private:
  friend struct Detail::Reading;
  properties_type properties_;
};

// Writes the escaped body of a JSON string, without the enclosing quotes.
void format_string(std::ostream& out, const StrUni& text);
void format_string(std::wostream& out, const StrUni& text);

// Reads a whole document: white space, one value of any kind, white space up
// to the end of the input. row and column count from 0.
ValuePtr read_document(std::istream& in, uint32_t* row = nullptr, uint32_t* column = nullptr);

}  // namespace Qel::Json
