// Enumerated components: one value out of the named items of the
// description, stored in the device as an unsigned 8-bit ("enum"), signed
// 16-bit ("enumi2") or signed 32-bit ("enumi4") number.
#pragma once

#include "qel/device_config/components/comp_base.h"

#include <cstdint>
#include <deque>

namespace Qel::Devorra::SettingComp {

template <class T>
struct EnumItem {
  std::string name;
  T value{};
  uint8_t min_minor = 0;
};

template <class T>
class EnumDescT : public DescBase {
public:
  using value_type = T;
  void read(Xml::Element& element, const std::string& folder) override;
  virtual void format_value(std::wostream& out, T value, bool translate);
  virtual void format_value(std::ostream& out, T value, bool translate);
  // Reads one text form and stores the value of the item it names; refuses
  // items above the minor version.
  virtual void input_value(std::istream& in, T& value, bool translate, uint8_t minor_version);

  // The first item with the value, or null.
  const EnumItem<T>* find_value(T value) const;

  std::deque<EnumItem<T>> items;
  bool case_sensitive = false;
};

class CompEnumDesc : public EnumDescT<uint8_t> {
public:
  CompEnumDesc() { type_code = type_enum; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
};

class CompEnumI2Desc : public EnumDescT<int16_t> {
public:
  CompEnumI2Desc() { type_code = type_enumi2; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
};

class CompEnumI4Desc : public EnumDescT<int32_t> {
public:
  CompEnumI4Desc() { type_code = type_enumi4; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
};

template <class T, class D>
class CompEnumT : public CompBase {
public:
  explicit CompEnumT(const DescHandle& description);
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::wostream& out, bool translate) override;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  float get_float() override { return float(value); }
  double get_double() override { return double(value); }

  T value{};
  Qel::SharedPtr<D> desc;

protected:
  // Stores v when an item allowed for the minor version has it.
  void check(T v);
  // The item for a copied value; refuses one that is missing or not allowed.
  void check_copy(T v, const char* missing_text);
};

class CompEnum : public CompEnumT<uint8_t, CompEnumDesc> {
public:
  using CompEnumT::CompEnumT;
  uint8_t get_uint1() override { return value; }
  void set_uint1(uint8_t v) override { check(v); }
  int16_t get_int2() override { return value; }
  void set_int2(int16_t v) override;
  uint16_t get_uint2() override { return value; }
  void set_uint2(uint16_t v) override;
  int32_t get_int4() override { return value; }
  void set_int4(int32_t v) override;
  uint32_t get_uint4() override { return value; }
  void set_uint4(uint32_t v) override;
  void set_float(float v) override;
  void set_double(double v) override { set_float(float(v)); }
  void copy(CompBase& other) override;
};

class CompEnumI2 : public CompEnumT<int16_t, CompEnumI2Desc> {
public:
  using CompEnumT::CompEnumT;
  int16_t get_int2() override { return value; }
  void set_int2(int16_t v) override { check(v); }
  int32_t get_int4() override { return value; }
  void set_int4(int32_t v) override { set_int2(int16_t(uint16_t(uint32_t(v) & 0xFFFFu))); }
  void set_float(float v) override { set_double(v); }
  void set_double(double v) override;
  void copy(CompBase& other) override;
};

class CompEnumI4 : public CompEnumT<int32_t, CompEnumI4Desc> {
public:
  using CompEnumT::CompEnumT;
  int32_t get_int4() override { return value; }
  void set_int4(int32_t v) override { check(v); }
  void set_float(float v) override { set_double(v); }
  void set_double(double v) override;
  void copy(CompBase& other) override;
};

}  // namespace Qel::Devorra::SettingComp
