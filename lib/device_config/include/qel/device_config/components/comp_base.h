// The component framework of device settings: the description of one
// component (read once from the device description and shared), the
// component holding one value, the factory of the 24 component types and the
// failure of a conversion a component does not offer.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"
#include "qel/device_config/message.h"

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qel::Xml {
class Element;
}
namespace Qel::Expression {
class ExpressionHandler;
}

namespace Qel::Devorra::SettingComp {

// Component type codes.
enum TypeCode : int32_t {
  type_uint1 = 1,
  type_uint2 = 2,
  type_uint4 = 3,
  type_int1 = 4,
  type_int2 = 5,
  type_int4 = 6,
  type_bool = 7,
  type_float = 8,
  type_double = 9,
  type_enum = 10,
  type_enumi4 = 11,
  type_enumi2 = 12,
  type_string = 13,
  type_choice = 14,
  type_bitfield = 15,
  type_ipaddr = 16,
  type_tls_private_key = 17,
  type_tls_certificate = 18,
  type_md_float_array = 19,
  type_ssid = 20,
  type_ipaddr6 = 21,
  type_serial_no = 22,
  type_url_address = 23,
  type_time_stamp = 24,
};

// The type names of the device description files, indexed by code - 1.
extern const char* const type_names[24];

class InvalidComponentConversion : public std::exception {
public:
  const char* what() const noexcept override { return "Unsupported setting component conversion"; }
};

class CompBase;
class DescBase;
using CompHandle = Qel::SharedPtr<CompBase>;
using DescHandle = Qel::SharedPtr<DescBase>;

struct ValidationRule {
  std::string predicate;
  std::string message;
};

class DescBase {
public:
  DescBase() = default;
  DescBase(const DescBase&) = delete;
  DescBase& operator=(const DescBase&) = delete;
  virtual ~DescBase() = default;

  // A new component of the matching class; prev is the component made just
  // before in the same repeat level (empty for the first).
  virtual CompHandle make_component(DescHandle& self, CompHandle& prev) = 0;
  // Reads the description from its element; folder resolves relative paths.
  virtual void read(Xml::Element& element, const std::string& folder);
  virtual void on_hook(void*) {}
  virtual bool has_range() { return false; }
  virtual void format_max(std::ostream&) {}
  virtual void format_min(std::ostream&) {}
  virtual int32_t get_digits() { return 0; }
  virtual bool is_password() { return false; }
  virtual bool is_shown() { return true; }

  std::string name;
  std::string description;
  std::string format_prefix;
  std::string format_postfix;
  bool description_is_url = false;
  int32_t type_code = 0;
  std::string enable_expr;
  bool read_only = false;
  std::vector<ValidationRule> rules;
  std::string default_value;
  std::string summary_value;
  bool has_summary_value = false;
};

class CompBase {
public:
  explicit CompBase(const DescHandle& desc);
  CompBase(const CompBase&) = delete;
  CompBase& operator=(const CompBase&) = delete;
  virtual ~CompBase();

  virtual void read(MessageHandle& message) = 0;
  virtual void write(MessageHandle& message) = 0;
  // The wide form: the narrow text decoded from UTF-8.
  virtual void format(std::wostream& out, bool translate);
  virtual void format(std::ostream& out, bool translate) = 0;
  virtual void input(std::istream& in, bool translate) = 0;
  virtual uint8_t get_uint1();
  virtual void set_uint1(uint8_t value);
  virtual int16_t get_int2();
  virtual void set_int2(int16_t value);
  virtual uint16_t get_uint2();
  virtual void set_uint2(uint16_t value);
  virtual int32_t get_int4();
  virtual void set_int4(int32_t value);
  virtual uint32_t get_uint4();
  virtual int64_t get_int8();
  virtual void set_int8(int64_t value);
  virtual void set_uint4(uint32_t value);
  virtual float get_float();
  virtual void set_float(float value);
  virtual double get_double();
  virtual void set_double(double value);
  // The plain text (classic locale) and its input.
  virtual std::string get_str();
  virtual void set_str(const std::string& text, bool check = false);
  // Takes the value of another component of the same class.
  virtual void copy(CompBase& other) = 0;

  DescHandle get_desc() const;
  const std::string& get_name() const;
  const std::string& get_description() const;
  const std::string& get_desc_text_b() const;
  const std::string& get_format_postfix() const;
  const std::string& get_enable_expr() const;
  bool get_desc_flag() const;
  int32_t get_comp_type() const;
  bool is_read_only() const;
  const std::vector<ValidationRule>& get_validation_rules() const;
  void on_hook(void* argument);
  bool has_range() const;
  void format_max(std::ostream& out) const;
  void format_min(std::ostream& out) const;
  int32_t get_desc_slot7() const;
  bool is_password() const;

  DescHandle desc;
  bool changed = true;
  bool read_only = false;
  int32_t level = 0;
  uint8_t major_version = 0xFF;
  uint8_t minor_version = 0xFF;
  std::vector<std::pair<std::shared_ptr<Qel::Expression::ExpressionHandler>, std::string>>
      compiled_rules;

protected:
  DescBase& d() const { return *desc.operator->(); }
};

class Factory {
public:
  virtual ~Factory() = default;
  // A new empty description for the type name (any case), null for others.
  virtual DescBase* make_description(const StrUni& type_name);
};

using FactoryHandle = Qel::SharedPtr<Factory>;
FactoryHandle get_factory();
void set_factory(FactoryHandle factory);

}  // namespace Qel::Devorra::SettingComp
