#include "qel/device_config/components/enums.h"
#include "qel/core/strings.h"

#include "../text_util.h"
#include "qel/core/exceptions.h"
#include "qel/xml/element.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <type_traits>

namespace Qel::Devorra::SettingComp {

namespace {

// A floating value truncated toward zero to 32 bits; values that do not fit
// are refused with the component's name.
int32_t truncate_to_int4(double v, const std::string& name) {
  if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0) throw std::out_of_range(name);
  return int32_t(std::trunc(v));
}

}  // namespace

template <class T>
void EnumDescT<T>::read(Xml::Element& element, const std::string& folder) {
  DescBase::read(element, folder);
  case_sensitive = Detail::attr_bool(element, "case-sensitive", false);
  items.clear();
  for (auto& child : element) {
    if (!(child->get_name() == StrUni("item"))) continue;
    EnumItem<T> item;
    item.name = Detail::attr_text(*child, "name");
    if constexpr (std::is_same_v<T, uint8_t>) {
      item.value = uint8_t(child->get_attr_int2("value"));
      if (child->has_attribute("min-minor")) item.min_minor = uint8_t(child->get_attr_uint2("min-minor"));
    } else if constexpr (std::is_same_v<T, int16_t>) {
      item.value = child->get_attr_int2("value");
    } else {
      item.value = child->get_attr_int4("value");
    }
    items.push_back(std::move(item));
  }
}

template <class T>
const EnumItem<T>* EnumDescT<T>::find_value(T value) const {
  for (const auto& item : items)
    if (item.value == value) return &item;
  return nullptr;
}

template <class T>
void EnumDescT<T>::format_value(std::ostream& out, T value, bool translate) {
  if (translate) {
    if (const EnumItem<T>* item = find_value(value)) {
      out << item->name;
      return;
    }
  }
  out << int32_t(value);
}

template <class T>
void EnumDescT<T>::format_value(std::wostream& out, T value, bool translate) {
  if (translate) {
    if (const EnumItem<T>* item = find_value(value)) {
      Detail::write_wide(out, item->name);
      return;
    }
  }
  out << int32_t(value);
}

template <class T>
void EnumDescT<T>::input_value(std::istream& in, T& value, bool translate, uint8_t minor_version) {
  const EnumItem<T>* found = nullptr;
  if (translate) {
    const std::string text = Detail::trim(Detail::read_line(in));
    for (const auto& item : items) {
      if (case_sensitive ? item.name == text : Qel::same_ignoring_case(item.name, text)) {
        found = &item;
        break;
      }
    }
  } else {
    int64_t number = 0;
    if (Detail::extract_int(in, number) != Detail::Extract::ok) throw Qel::MsgExcept("stream read error");
    if constexpr (std::is_same_v<T, uint8_t>) {
      if (!std::in_range<int16_t>(number)) throw Qel::MsgExcept("stream read error");
      found = find_value(uint8_t(number & 0xFF));
    } else {
      if (!std::in_range<int32_t>(number)) throw Qel::MsgExcept("stream read error");
      for (const auto& item : items) {
        if (int64_t(item.value) == number) {
          found = &item;
          break;
        }
      }
    }
  }
  if (found == nullptr || found->min_minor > minor_version) throw std::out_of_range(name);
  value = found->value;
}

template class EnumDescT<uint8_t>;
template class EnumDescT<int16_t>;
template class EnumDescT<int32_t>;

CompHandle CompEnumDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new CompEnum(self));
}
CompHandle CompEnumI2Desc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new CompEnumI2(self));
}
CompHandle CompEnumI4Desc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new CompEnumI4(self));
}

template <class T, class D>
CompEnumT<T, D>::CompEnumT(const DescHandle& description) : CompBase(description), desc(description) {
  if (!desc->items.empty()) value = desc->items.front().value;
}

template <class T, class D>
void CompEnumT<T, D>::read(MessageHandle& message) {
  Message& m = *message.operator->();
  if constexpr (sizeof(T) == 1) value = m.read_byte();
  else if constexpr (sizeof(T) == 2) value = m.read_int2();
  else value = m.read_int4();
}

template <class T, class D>
void CompEnumT<T, D>::write(MessageHandle& message) {
  Message& m = *message.operator->();
  if constexpr (sizeof(T) == 1) m.write_byte(value);
  else if constexpr (sizeof(T) == 2) m.write_int2(value);
  else m.write_int4(value);
}

template <class T, class D>
void CompEnumT<T, D>::format(std::wostream& out, bool translate) {
  desc->format_value(out, value, translate);
}

template <class T, class D>
void CompEnumT<T, D>::format(std::ostream& out, bool translate) {
  desc->format_value(out, value, translate);
}

template <class T, class D>
void CompEnumT<T, D>::input(std::istream& in, bool translate) {
  T v = value;
  desc->input_value(in, v, translate, minor_version);
  value = v;
  changed = true;
}

template <class T, class D>
void CompEnumT<T, D>::check(T v) {
  const EnumItem<T>* item = desc->find_value(v);
  if (item == nullptr || item->min_minor > minor_version) throw std::out_of_range(get_name());
  value = v;
  changed = true;
}

template <class T, class D>
void CompEnumT<T, D>::check_copy(T v, const char* missing_text) {
  const EnumItem<T>* item = desc->find_value(v);
  if (item == nullptr) throw std::out_of_range(missing_text != nullptr ? missing_text : get_name().c_str());
  if (item->min_minor > minor_version) throw std::out_of_range(get_name());
  value = v;
}

template class CompEnumT<uint8_t, CompEnumDesc>;
template class CompEnumT<int16_t, CompEnumI2Desc>;
template class CompEnumT<int32_t, CompEnumI4Desc>;

void CompEnum::set_int2(int16_t v) {
  if (v < 0 || v > 255) throw std::range_error(get_name());
  check(uint8_t(v));
}
void CompEnum::set_uint2(uint16_t v) {
  if (v > 255) throw std::out_of_range(get_name());
  check(uint8_t(v));
}
void CompEnum::set_int4(int32_t v) {
  if (v < 0 || v > 255) throw std::out_of_range(get_name());
  check(uint8_t(v));
}
void CompEnum::set_uint4(uint32_t v) {
  if (v > 255) throw std::out_of_range(get_name());
  check(uint8_t(v));
}
void CompEnum::set_float(float v) { set_int4(truncate_to_int4(v, get_name())); }
void CompEnum::copy(CompBase& other) {
  check_copy(dynamic_cast<CompEnum&>(other).value, "Attempt to set undefined value");
}

void CompEnumI2::set_double(double v) {
  set_int2(int16_t(uint16_t(uint32_t(truncate_to_int4(v, get_name())) & 0xFFFFu)));
}
void CompEnumI2::copy(CompBase& other) {
  check_copy(dynamic_cast<CompEnumI2&>(other).value, nullptr);
  changed = true;
}

void CompEnumI4::set_double(double v) { set_int4(truncate_to_int4(v, get_name())); }
void CompEnumI4::copy(CompBase& other) { check_copy(dynamic_cast<CompEnumI4&>(other).value, nullptr); }

}  // namespace Qel::Devorra::SettingComp
