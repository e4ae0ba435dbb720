#include "qel/device_config/components/scalar.h"

#include "../text_util.h"
#include "qel/core/float_text.h"
#include "qel/xml/element.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Qel::Devorra::SettingComp {

namespace {

template <class T>
constexpr int32_t code_of() {
  if constexpr (std::is_same_v<T, uint8_t>) return type_uint1;
  else if constexpr (std::is_same_v<T, uint16_t>) return type_uint2;
  else if constexpr (std::is_same_v<T, uint32_t>) return type_uint4;
  else if constexpr (std::is_same_v<T, int8_t>) return type_int1;
  else if constexpr (std::is_same_v<T, int16_t>) return type_int2;
  else if constexpr (std::is_same_v<T, int32_t>) return type_int4;
  else if constexpr (std::is_same_v<T, bool>) return type_bool;
  else if constexpr (std::is_same_v<T, float>) return type_float;
  else return type_double;
}

template <class T>
constexpr bool is_integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// A bound written as a number (8-bit types never as characters).
template <class T>
void write_number(std::ostream& out, T v) {
  if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t>) out << int(v);
  else if constexpr (std::is_same_v<T, bool>) out << (v ? 1 : 0);
  else out << v;
}

// Reads an integer bound with a stream as the description reader does; an
// unreadable text leaves the bound as it was.
template <class T>
void read_bound(Xml::Element& element, const char* name, T& bound) {
  const std::string text = Detail::attr_text(element, name);
  std::istringstream in(text);
  int64_t v;
  if (Detail::extract_int(in, v) == Detail::Extract::ok && std::in_range<T>(v)) bound = T(v);
}

}  // namespace

template <class T>
CompScalarDesc<T>::CompScalarDesc() {
  type_code = code_of<T>();
  if constexpr (std::is_floating_point_v<T>) {
    min_value = std::numeric_limits<T>::min();
    max_value = std::numeric_limits<T>::max();
  } else {
    min_value = std::numeric_limits<T>::min();
    max_value = std::numeric_limits<T>::max();
  }
}

template <class T>
CompHandle CompScalarDesc<T>::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new CompScalar<T, CompScalarDesc<T>>(self));
}

template <class T>
void CompScalarDesc<T>::read(Xml::Element& element, const std::string& folder) {
  DescBase::read(element, folder);
  const bool has_min = element.has_attribute("min");
  const bool has_max = element.has_attribute("max");
  if constexpr (std::is_same_v<T, int8_t>) {
    if (has_min) min_value = T(element.get_attr_int2("min"));
    if (has_max) max_value = T(element.get_attr_int2("max"));
    range_set = has_min || has_max;
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    if (has_min) min_value = T(element.get_attr_uint2("min"));
    if (has_max) max_value = T(element.get_attr_uint2("max"));
    range_set = has_min || has_max;
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    if constexpr (std::is_same_v<T, float>) {
      min_value = has_min ? element.get_attr_float("min") : std::numeric_limits<T>::lowest();
      if (has_max) max_value = element.get_attr_float("max");
    } else {
      min_value = has_min ? element.get_attr_double("min") : std::numeric_limits<T>::lowest();
      if (has_max) max_value = element.get_attr_double("max");
    }
    range_set = has_min || has_max;
    digits = element.has_attribute("digits") ? element.get_attr_int4("digits")
                                              : (std::is_same_v<T, float> ? 7 : 15);
    return;
  } else if constexpr (std::is_same_v<T, bool>) {
    return;
  } else {
    if (has_min) read_bound(element, "min", min_value);
    if (has_max) read_bound(element, "max", max_value);
    range_set = has_min || has_max;
  }
  digits = 0;
}

template <class T>
void CompScalarDesc<T>::format_max(std::ostream& out) {
  write_number(out, max_value);
}

template <class T>
void CompScalarDesc<T>::format_min(std::ostream& out) {
  write_number(out, min_value);
}

template <class T, class D>
CompScalar<T, D>::CompScalar(const DescHandle& description)
    : CompBase(description), desc(description) {
  value = desc->min_value;
}

template <class T, class D>
void CompScalar<T, D>::read(MessageHandle& message) {
  Message& m = *message.operator->();
  if constexpr (std::is_same_v<T, bool>) value = m.read_byte() != 0;
  else if constexpr (sizeof(T) == 1) value = T(m.read_byte());
  else if constexpr (std::is_same_v<T, float>) value = m.read_float();
  else if constexpr (std::is_same_v<T, double>) value = m.read_double();
  else if constexpr (sizeof(T) == 2) value = T(m.read_uint2());
  else value = T(m.read_uint4());
}

template <class T, class D>
void CompScalar<T, D>::write(MessageHandle& message) {
  Message& m = *message.operator->();
  if constexpr (std::is_same_v<T, bool>) m.write_byte(value ? 1 : 0);
  else if constexpr (sizeof(T) == 1) m.write_byte(uint8_t(value));
  else if constexpr (std::is_same_v<T, float>) m.write_float(value);
  else if constexpr (std::is_same_v<T, double>) m.write_double(value);
  else if constexpr (sizeof(T) == 2) m.write_uint2(uint16_t(value));
  else m.write_uint4(uint32_t(value));
}

template <class T, class D>
void CompScalar<T, D>::format(std::ostream& out, bool) {
  if constexpr (std::is_floating_point_v<T>) {
    Qel::float_to_stream(out, double(value), uint32_t(desc->digits));
  } else {
    write_number(out, value);
  }
}

template <class T, class D>
void CompScalar<T, D>::refuse_range() const {
  throw std::out_of_range(get_name());
}

template <class T, class D>
void CompScalar<T, D>::refuse_text() const {
  throw std::invalid_argument(get_name());
}

template <class T, class D>
void CompScalar<T, D>::input(std::istream& in, bool) {
  if constexpr (std::is_floating_point_v<T>) {
    double v = 0;
    if (Detail::extract_double(in, v) != Detail::Extract::ok) refuse_text();
    set_from(v);
  } else {
    // A number of the type, or of 16 bits for the 8-bit types (whose low
    // byte is kept); anything else is not a number of the type.
    using Read = std::conditional_t<std::is_same_v<T, int8_t>, int16_t,
                                    std::conditional_t<std::is_same_v<T, uint8_t>, uint16_t, T>>;
    int64_t v = 0;
    if (Detail::extract_int(in, v) != Detail::Extract::ok) refuse_text();
    if constexpr (std::is_same_v<T, bool>) {
      if (v != 0 && v != 1) refuse_text();
      store(v == 1, false);
    } else {
      if (!std::in_range<Read>(v)) refuse_text();
      store(T(Read(v)), false);
    }
  }
}

template <class T, class D>
template <class R>
R CompScalar<T, D>::get_as() const {
  if constexpr (std::is_floating_point_v<T> && std::is_integral_v<R>) {
    // Values the integer cannot hold give its nearest bound (NaN gives 0).
    const double v = double(value);
    if (std::isnan(v)) return R(0);
    if (v <= double(std::numeric_limits<R>::lowest())) return std::numeric_limits<R>::lowest();
    if (v >= double(std::numeric_limits<R>::max())) return std::numeric_limits<R>::max();
    return R(v);
  } else {
    return static_cast<R>(value);
  }
}

template <class T, class D>
template <class A>
void CompScalar<T, D>::set_from(A argument) {
  constexpr bool from_float = std::is_floating_point_v<A>;
  if constexpr (from_float) {
    // With a range, NaN and the infinities are refused.
    if (desc->range_set && !std::isfinite(argument)) refuse_range();
  }
  if constexpr (std::is_same_v<T, bool>) {
    store(argument != 0, from_float);
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (from_float) {
      // Toward zero; NaN gives 0 and values beyond the type its nearest
      // bound, where the language leaves the conversion undefined.
      const double v = double(argument);
      T converted = 0;
      if (std::isnan(v))
        converted = 0;
      else if (v <= double(std::numeric_limits<T>::lowest()))
        converted = std::numeric_limits<T>::lowest();
      else if (v >= double(std::numeric_limits<T>::max()))
        converted = std::numeric_limits<T>::max();
      else
        converted = T(std::trunc(v));
      store(converted, true);
    } else {
      // The ordinary conversion: a narrower type keeps the low bits.
      store(T(argument), false);
    }
  } else if constexpr (std::is_same_v<T, float> && std::is_same_v<A, double>) {
    // A finite double beyond the float's largest becomes an infinity.
    if (std::isfinite(argument) && std::fabs(argument) > double(std::numeric_limits<float>::max()))
      store(std::copysign(std::numeric_limits<float>::infinity(), float(argument > 0 ? 1 : -1)), true);
    else
      store(T(argument), true);
  } else {
    store(T(argument), from_float);
  }
}

template <class T, class D>
void CompScalar<T, D>::store(T v, bool from_float) {
  if (desc->range_set) {
    if constexpr (std::is_floating_point_v<T>) {
      if (from_float && !std::isfinite(v)) refuse_range();
      if (!(desc->min_value <= v && v <= desc->max_value)) refuse_range();
    } else {
      if (v < desc->min_value || v > desc->max_value) refuse_range();
    }
  }
  value = v;
  changed = true;
}

template <class T, class D>
void CompScalar<T, D>::copy(CompBase& other) {
  value = dynamic_cast<CompScalar<T, D>&>(other).value;
}

template <class T, class D>
uint8_t CompScalar<T, D>::get_uint1() {
  return get_as<uint8_t>();
}

template <class T, class D>
void CompScalar<T, D>::set_uint1(uint8_t v) {
  set_from(v);
}

template <class T, class D>
int16_t CompScalar<T, D>::get_int2() {
  return get_as<int16_t>();
}

template <class T, class D>
void CompScalar<T, D>::set_int2(int16_t v) {
  set_from(v);
}

template <class T, class D>
uint16_t CompScalar<T, D>::get_uint2() {
  return get_as<uint16_t>();
}

template <class T, class D>
void CompScalar<T, D>::set_uint2(uint16_t v) {
  set_from(v);
}

template <class T, class D>
int32_t CompScalar<T, D>::get_int4() {
  return get_as<int32_t>();
}

template <class T, class D>
void CompScalar<T, D>::set_int4(int32_t v) {
  set_from(v);
}

template <class T, class D>
uint32_t CompScalar<T, D>::get_uint4() {
  return get_as<uint32_t>();
}

template <class T, class D>
void CompScalar<T, D>::set_uint4(uint32_t v) {
  set_from(v);
}

template <class T, class D>
float CompScalar<T, D>::get_float() {
  return get_as<float>();
}

template <class T, class D>
void CompScalar<T, D>::set_float(float v) {
  set_from(v);
}

template <class T, class D>
double CompScalar<T, D>::get_double() {
  return get_as<double>();
}

template <class T, class D>
void CompScalar<T, D>::set_double(double v) {
  set_from(v);
}

template class CompScalarDesc<uint8_t>;
template class CompScalarDesc<uint16_t>;
template class CompScalarDesc<uint32_t>;
template class CompScalarDesc<int8_t>;
template class CompScalarDesc<int16_t>;
template class CompScalarDesc<int32_t>;
template class CompScalarDesc<bool>;
template class CompScalarDesc<float>;
template class CompScalarDesc<double>;
template class CompScalar<uint8_t, CompScalarDesc<uint8_t>>;
template class CompScalar<uint16_t, CompScalarDesc<uint16_t>>;
template class CompScalar<uint32_t, CompScalarDesc<uint32_t>>;
template class CompScalar<int8_t, CompScalarDesc<int8_t>>;
template class CompScalar<int16_t, CompScalarDesc<int16_t>>;
template class CompScalar<int32_t, CompScalarDesc<int32_t>>;
template class CompScalar<bool, CompScalarDesc<bool>>;
template class CompScalar<float, CompScalarDesc<float>>;
template class CompScalar<double, CompScalarDesc<double>>;
template class CompScalar<uint32_t, CompSerialNoDesc>;

// Serial number.

CompSerialNoDesc::CompSerialNoDesc() { type_code = type_serial_no; }

CompHandle CompSerialNoDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new CompSerialNo(self));
}

void CompSerialNo::format(std::ostream& out, bool translate) {
  const uint32_t v = get_uint4();
  if (translate && v > 0xFFFFFFu) {
    out << char(v >> 24) << (v & 0xFFFFFFu);
  } else {
    out << v;
  }
}

void CompSerialNo::input(std::istream& in, bool translate) {
  if (!translate) {
    CompScalar::input(in, false);
    return;
  }
  const bool any = Detail::skip_space(in);
  const int c = any ? in.rdbuf()->sgetc() : ' ';
  if (any && c >= '0' && c <= '9') {
    CompScalar::input(in, false);
    return;
  }
  if (any) in.rdbuf()->sbumpc();
  int64_t number = 0;
  if (Detail::extract_int(in, number) != Detail::Extract::ok || number < 0 ||
      number > int64_t(0xFFFFFFFFu))
    refuse_text();
  set_uint4((uint32_t(uint8_t(c)) << 24) | uint32_t(number));
}

}  // namespace Qel::Devorra::SettingComp
