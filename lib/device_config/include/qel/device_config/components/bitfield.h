// Bitfield components: consecutive bitfields of one repeat level share one
// word of at most 32 bits, carried as a 1-, 2- or 4-byte number by the first
// field of the group.
#pragma once

#include "qel/device_config/components/comp_base.h"

namespace Qel::Devorra::SettingComp {

class BitfieldDesc : public DescBase {
public:
  BitfieldDesc() { type_code = type_bitfield; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;
  bool has_range() override { return true; }
  void format_max(std::ostream& out) override;
  void format_min(std::ostream& out) override;
  bool is_shown() override { return !hidden; }

  uint32_t size = 0;
  uint32_t mask = 0;
  bool reverse = false;
  bool hidden = false;
  uint8_t min_minor = 0;
};

class BitfieldBuffer {
public:
  explicit BitfieldBuffer(uint32_t size);
  void add_bits(uint32_t n);
  void set_bits(uint32_t v, uint32_t mask, uint32_t shift);

  uint32_t total_bits;
  uint32_t value = 0;
};

class Bitfield : public CompBase {
public:
  Bitfield(const DescHandle& description, const CompHandle& previous);
  ~Bitfield() override;
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  uint8_t get_uint1() override { return uint8_t(field_value()); }
  void set_uint1(uint8_t v) override { set_uint4(v); }
  int16_t get_int2() override { return int16_t(field_value()); }
  void set_int2(int16_t v) override { set_uint4(uint32_t(int32_t(v))); }
  uint16_t get_uint2() override { return uint16_t(field_value()); }
  void set_uint2(uint16_t v) override { set_uint4(v); }
  int32_t get_int4() override { return int32_t(field_value()); }
  void set_int4(int32_t v) override { set_uint4(uint32_t(v)); }
  uint32_t get_uint4() override { return field_value(); }
  void set_uint4(uint32_t v) override;
  float get_float() override { return float(field_value()); }
  void set_float(float v) override { set_double(v); }
  double get_double() override { return double(field_value()); }
  void set_double(double v) override;
  void copy(CompBase& other) override;
  // Hidden by the description, or newer than the device's configuration.
  bool is_hidden() const;

  uint32_t field_value() const;
  bool is_first() const { return !prev; }

  Qel::SharedPtr<Bitfield> prev;
  Qel::SharedPtr<BitfieldDesc> desc;
  int32_t shift = 0;
  Qel::SharedPtr<BitfieldBuffer> buffer;
};

}  // namespace Qel::Devorra::SettingComp
