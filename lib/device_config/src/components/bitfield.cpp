#include "qel/device_config/components/bitfield.h"

#include "../text_util.h"
#include "qel/core/exceptions.h"
#include "qel/xml/element.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

namespace Qel::Devorra::SettingComp {

CompHandle BitfieldDesc::make_component(DescHandle& self, CompHandle& prev) {
  return CompHandle(new Bitfield(self, prev));
}

void BitfieldDesc::read(Xml::Element& element, const std::string& folder) {
  DescBase::read(element, folder);
  size = element.get_attr_uint4("size");
  reverse = Detail::attr_bool(element, "reverse", false);
  hidden = Detail::attr_bool(element, "hidden", false);
  if (element.has_attribute("min-minor")) min_minor = uint8_t(element.get_attr_uint2("min-minor"));
  if (size > 31) throw std::out_of_range("unsupported bitfield size");
  mask = (1u << size) - 1u;
}

void BitfieldDesc::format_max(std::ostream& out) { out << ((uint64_t(1) << size) - 1); }
void BitfieldDesc::format_min(std::ostream& out) { out << 0; }

BitfieldBuffer::BitfieldBuffer(uint32_t size) : total_bits(size) {
  if (size > 32) throw std::out_of_range("Unsupported bitfield size");
}

void BitfieldBuffer::add_bits(uint32_t n) {
  if (uint64_t(total_bits) + n > 32) throw std::out_of_range("Unsupported bitfield_size");
  total_bits += n;
}

void BitfieldBuffer::set_bits(uint32_t v, uint32_t mask, uint32_t shift) {
  if ((v & ~mask) != 0) throw std::out_of_range("bitfield value out of range");
  const uint64_t field = uint64_t(mask) << shift;
  value = uint32_t((uint64_t(value) & ~field) | (uint64_t(v) << shift));
}

Bitfield::Bitfield(const DescHandle& description, const CompHandle& previous)
    : CompBase(description), desc(description) {
  Bitfield* before = nullptr;
  if (previous && previous->get_comp_type() == type_bitfield) before = dynamic_cast<Bitfield*>(previous.get());
  if (before != nullptr) {
    before->buffer->add_bits(desc->size);
    prev = Qel::SharedPtr<Bitfield>(previous);
    buffer = before->buffer;
    if (desc->reverse) {
      shift = before->shift + int32_t(before->desc->size);
    } else {
      for (Bitfield* p = before; p != nullptr; p = p->prev.get()) p->shift += int32_t(desc->size);
      shift = 0;
    }
  } else {
    buffer = new BitfieldBuffer(desc->size);
  }
}

Bitfield::~Bitfield() {
  buffer.clear();
  prev.clear();
}

uint32_t Bitfield::field_value() const {
  const uint64_t field = uint64_t(desc->mask) << shift;
  return uint32_t((field & buffer->value) >> shift);
}

void Bitfield::read(MessageHandle& message) {
  if (!is_first()) {
    message.operator->();
    return;
  }
  Message& m = *message.operator->();
  const uint32_t bits = buffer->total_bits;
  if (bits <= 8) buffer->value = m.read_byte();
  else if (bits <= 16) buffer->value = m.read_uint2();
  else buffer->value = m.read_uint4();
}

void Bitfield::write(MessageHandle& message) {
  if (!is_first()) {
    message.operator->();
    return;
  }
  Message& m = *message.operator->();
  const uint32_t bits = buffer->total_bits;
  if (bits <= 8) m.write_byte(uint8_t(buffer->value));
  else if (bits <= 16) m.write_uint2(uint16_t(buffer->value));
  else m.write_uint4(buffer->value);
}

void Bitfield::format(std::ostream& out, bool) { out << field_value(); }

void Bitfield::input(std::istream& in, bool) {
  int64_t v = 0;
  const Detail::Extract result = Detail::extract_int(in, v);
  // Text that is not an unsigned 32-bit number is a read error; a number
  // with bits outside the field is refused by the word.
  if (result != Detail::Extract::ok || v < 0 || v > int64_t(0xFFFFFFFFu)) throw Qel::MsgExcept("stream read error");
  buffer->set_bits(uint32_t(v), desc->mask, uint32_t(shift));
  changed = true;
}

void Bitfield::set_uint4(uint32_t v) {
  if (v > desc->mask) throw std::out_of_range(get_name());
  buffer->set_bits(v, desc->mask, uint32_t(shift));
  changed = true;
}

void Bitfield::set_double(double v) {
  if (!std::isfinite(v) || v < 0 || v >= 4294967296.0) throw std::out_of_range(get_name());
  set_uint4(uint32_t(std::trunc(v)));
}

void Bitfield::copy(CompBase& other) {
  Bitfield& o = dynamic_cast<Bitfield&>(other);
  if (o.shift != shift) throw std::invalid_argument("Wrong bitfield shift value");
  const uint64_t field = uint64_t(desc->mask) << shift;
  buffer->set_bits(uint32_t((o.buffer->value & field) >> shift), desc->mask, uint32_t(shift));
}

}  // namespace Qel::Devorra::SettingComp

namespace Qel::Devorra::SettingComp {

bool Bitfield::is_hidden() const { return desc->hidden || minor_version < desc->min_minor; }

}  // namespace Qel::Devorra::SettingComp
