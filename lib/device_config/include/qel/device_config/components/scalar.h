// Scalar components: the eight number types and bool (one class template),
// and the serial number, an unsigned 32-bit number whose top byte may be a
// letter. Every change of value is checked against the natural range of the
// value type and, when the description gives one, against its range.
#pragma once

#include "qel/device_config/components/comp_base.h"

#include <cstdint>

namespace Qel::Devorra::SettingComp {

template <class T>
class CompScalarDesc : public DescBase {
public:
  CompScalarDesc();
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;
  bool has_range() override { return range_set; }
  void format_max(std::ostream& out) override;
  void format_min(std::ostream& out) override;
  int32_t get_digits() override { return digits; }

  T min_value;
  T max_value;
  bool range_set = false;
  int32_t digits = 0;
};

template <class T, class D>
class CompScalar : public CompBase {
public:
  explicit CompScalar(const DescHandle& description);

  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  uint8_t get_uint1() override;
  void set_uint1(uint8_t v) override;
  int16_t get_int2() override;
  void set_int2(int16_t v) override;
  uint16_t get_uint2() override;
  void set_uint2(uint16_t v) override;
  int32_t get_int4() override;
  void set_int4(int32_t v) override;
  uint32_t get_uint4() override;
  void set_uint4(uint32_t v) override;
  float get_float() override;
  void set_float(float v) override;
  double get_double() override;
  void set_double(double v) override;
  void copy(CompBase& other) override;

  T value;
  Qel::SharedPtr<D> desc;

protected:
  template <class R>
  R get_as() const;
  template <class A>
  void set_from(A argument);
  // Checks a value against the description's range and stores it.
  void store(T v, bool from_float);
  [[noreturn]] void refuse_range() const;
  [[noreturn]] void refuse_text() const;
};

class CompSerialNoDesc : public CompScalarDesc<uint32_t> {
public:
  CompSerialNoDesc();
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
};

class CompSerialNo : public CompScalar<uint32_t, CompSerialNoDesc> {
public:
  using CompScalar::CompScalar;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
};

// The value types of the nine scalar type names.
using CompUInt1Desc = CompScalarDesc<uint8_t>;
using CompUInt2Desc = CompScalarDesc<uint16_t>;
using CompUInt4Desc = CompScalarDesc<uint32_t>;
using CompInt1Desc = CompScalarDesc<int8_t>;
using CompInt2Desc = CompScalarDesc<int16_t>;
using CompInt4Desc = CompScalarDesc<int32_t>;
using CompBoolDesc = CompScalarDesc<bool>;
using CompFloatDesc = CompScalarDesc<float>;
using CompDoubleDesc = CompScalarDesc<double>;
template <class T>
using CompScalarOf = CompScalar<T, CompScalarDesc<T>>;

}  // namespace Qel::Devorra::SettingComp
