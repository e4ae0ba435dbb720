// A multi-dimensional array of 4-byte floats written as nested brackets
// ("md-float-array") and a time stamp kept by the device as seconds or as
// seconds and nanoseconds since 1990 ("time-stamp").
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/device_config/components/comp_base.h"

#include <vector>

namespace Qel::Devorra::SettingComp {

class MdFloatArrayDesc : public DescBase {
public:
  // Values an array may hold; larger counts from a device or a text are refused.
  static constexpr uint64_t max_values = 1u << 20;
  static constexpr uint32_t max_dims = 32;

  MdFloatArrayDesc() { type_code = type_md_float_array; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
};

class MdFloatArray : public CompBase {
public:
  explicit MdFloatArray(const DescHandle& description) : CompBase(description) {}
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  void copy(CompBase& other) override;

  std::vector<float> values;
  std::vector<uint32_t> dims;
};

class TimeStampDesc : public DescBase {
public:
  enum Representation { rep_sec = 0, rep_nsec = 1 };
  TimeStampDesc() { type_code = type_time_stamp; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;

  int32_t representation = rep_sec;
};

class TimeStamp : public CompBase {
public:
  explicit TimeStamp(const DescHandle& description);
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  int64_t get_int8() override { return stamp.get_nanoseconds(); }
  void set_int8(int64_t v) override;
  void copy(CompBase& other) override;
  // The stamp as a date; setting it checks the device's range like set_int8.
  virtual Qel::LgrDate get_value() const { return stamp; }
  virtual void set_value(const Qel::LgrDate& value) { set_int8(value.get_nanoseconds()); }

  Qel::LgrDate stamp;
  Qel::SharedPtr<TimeStampDesc> desc;

private:
  void check_range(int64_t nanoseconds) const;
};

}  // namespace Qel::Devorra::SettingComp
