// Typed values in attributes and character data.
#include "qel/platform/codepage.h"

#include <cfloat>
#include <cmath>
#include <cwctype>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <sstream>
#include <string>

#include "qel/core/base64.h"
#include "qel/core/blowfish.h"
#include "qel/core/streams.h"
#include "qel/xml/element.h"
#include "text_util.h"

namespace Qel {

namespace {

template <typename Char> Colour colour_from(const Char* p, size_t n) {
  uint32_t value = 0;
  size_t i = 0;
  auto is_digit = [](Char c) { return c >= '0' && c <= '9'; };
  auto hex = [](Char c) -> int {
    return qel::platform::codepage::hex_digit_value(char32_t(std::make_unsigned_t<Char>(c)));
  };
  auto space = [](Char c) { return c < 0x80 && XmlDetail::is_space(int(c)); };
  // find the start: 'R' begins RGBA(...), a digit a plain number
  while (i < n && !(p[i] == 'R' || p[i] == 'r' || is_digit(p[i]))) ++i;
  if (i == n) return Colour(0);
  if (is_digit(p[i])) {
    std::string digits;
    bool hexadecimal = false;
    for (; i < n; ++i) {
      const Char c = p[i];
      if (hexadecimal) {
        if (hex(c) >= 0) digits += char(c);
      } else if (is_digit(c)) {
        digits += char(c);
      } else if (c == 'x' || c == 'X') {
        if (digits != "0") break;
        hexadecimal = true;
        digits.clear();
      }
    }
    uint64_t number = 0;
    for (char d : digits) number = (number * (hexadecimal ? 16 : 10) + uint64_t(hex(d))) & 0xFFFFFFFFu;
    if (hexadecimal) return Colour(uint32_t(number) | 0xFF000000u);
    const uint32_t ref = uint32_t(number);  // Windows colour reference 0x00BBGGRR
    return Colour::rgba(uint8_t(ref), uint8_t(ref >> 8), uint8_t(ref >> 16), 255);
  }
  // functional form
  ++i;
  for (char letter : {'G', 'B', 'A'}) {
    if (i >= n || (p[i] != Char(letter) && p[i] != Char(letter + 32))) return Colour(value);
    ++i;
  }
  while (i < n && space(p[i])) ++i;
  if (i >= n || p[i] != '(') return Colour(value);
  ++i;
  int shifts[3] = {16, 8, 0};
  for (int component = 0; component < 3; ++component) {
    uint32_t number = 0;
    bool ended = false;
    for (; i < n; ++i) {
      const Char c = p[i];
      if (is_digit(c)) number = (number * 10 + uint32_t(c - '0')) & 0xFFFF;
      else if (space(c)) continue;
      else if (c == ',' || (component == 2 && c == ')')) {
        value |= (number & 0xFF) << shifts[component];
        ended = c == ',';
        if (c == ')') return Colour(value);
        ++i;
        break;
      } else {
        return Colour(value);
      }
    }
    if (!ended) return Colour(value);
  }
  std::u16string alpha;
  for (; i < n; ++i) {
    const Char c = p[i];
    if (c == ')' || space(c)) break;
    if (is_digit(c) || c == '.') alpha += char16_t(c);
  }
  double a = 0;
  try {
    a = XmlDetail::text_to_double(alpha);
  } catch (const std::exception&) {
    a = 0;
  }
  if (!(a >= 0)) a = 0;
  if (a > 1) a = 1;
  value = (value & 0x00FFFFFFu) | (uint32_t(a * 255) << 24);
  return Colour(value);
}

}  // namespace

Colour Colour::from_text(const std::u16string& text) {
  return colour_from(text.data(), text.size());
}
Colour Colour::from_text(const std::string& text) { return colour_from(text.data(), text.size()); }

std::string Colour::to_text() const {
  return "RGBA(" + std::to_string(red()) + "," + std::to_string(green()) + "," +
         std::to_string(blue()) + "," + XmlDetail::format_general(alpha() / 255.0, 7) + ")";
}

}  // namespace Qel

namespace Qel::Xml {

using XmlDetail::to_u16;

namespace {

bool word_is(const StrUni& text, const char* word) {
  return XmlDetail::names_equal(text, XmlDetail::from_utf8(word));
}

std::optional<bool> read_bool(const StrUni& text) {
  if (word_is(text, "true") || word_is(text, "1")) return true;
  if (word_is(text, "false") || word_is(text, "0")) return false;
  return std::nullopt;
}

StrUni ascii(const std::string& text) { return XmlDetail::from_utf8(text); }

std::string cdata_float_text(double value, int digits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return XmlDetail::format_general(value, digits);
}

std::optional<double> read_cdata_double(const StrUni& text, bool narrow) {
  auto v = XmlDetail::read_double(to_u16(text));
  if (!v) return std::nullopt;
  if (narrow && std::isfinite(*v) && std::fabs(*v) > FLT_MAX) return std::nullopt;
  return v;
}


}  // namespace

void Element::throw_attr_error(const StrUni& name) const {
  std::string text = "Failed to get attribute \"";
  StrAsc n = XmlDetail::to_utf8(name);
  StrAsc e = XmlDetail::to_utf8(name_);
  text.append(n.storage(), n.length());
  text += "\" from element \"";
  text.append(e.storage(), e.length());
  text += "\"";
  throw Qel::MsgExcept(text.c_str());
}

template <typename T> T Element::attr_integer(const StrUni& name, const StrUni& ns) {
  auto v = XmlDetail::read_number<T>(to_u16(get_attr_wstr(name, ns)));
  if (!v) throw_attr_error(name);
  return *v;
}

template <typename T> T Element::cdata_integer() const {
  auto v = XmlDetail::read_number<T>(to_u16(cdata_));
  if (!v) throw Qel::MsgExcept("XML cdata extraction error");
  return *v;
}

bool Element::get_attr_bool(const StrUni& name, const StrUni& ns) {
  auto v = read_bool(get_attr_wstr(name, ns));
  if (!v) throw std::invalid_argument("Unable to interpret attribute as boolean");
  return *v;
}
// Byte values are read as 16-bit numbers and keep their low 8 bits.
int8_t Element::get_attr_int1(const StrUni& name, const StrUni& ns) {
  return int8_t(uint8_t(attr_integer<int16_t>(name, ns) & 0xFF));
}
uint8_t Element::get_attr_uint1(const StrUni& name, const StrUni& ns) {
  return uint8_t(attr_integer<uint16_t>(name, ns) & 0xFF);
}
int16_t Element::get_attr_int2(const StrUni& name, const StrUni& ns) {
  return attr_integer<int16_t>(name, ns);
}
uint16_t Element::get_attr_uint2(const StrUni& name, const StrUni& ns) {
  return attr_integer<uint16_t>(name, ns);
}
int32_t Element::get_attr_int4(const StrUni& name, const StrUni& ns) {
  return attr_integer<int32_t>(name, ns);
}
uint32_t Element::get_attr_uint4(const StrUni& name, const StrUni& ns) {
  return attr_integer<uint32_t>(name, ns);
}
int64_t Element::get_attr_int8(const StrUni& name, const StrUni& ns) {
  return attr_integer<int64_t>(name, ns);
}
double Element::get_attr_double(const StrUni& name, const StrUni& ns) {
  return XmlDetail::text_to_double(to_u16(get_attr_wstr(name, ns)));
}
float Element::get_attr_float(const StrUni& name, const StrUni& ns) {
  return float(get_attr_double(name, ns));
}
Qel::Colour Element::get_attr_colour(const StrUni& name, const StrUni& ns) {
  return Qel::Colour::from_text(to_u16(get_attr_wstr(name, ns)));
}

void Element::set_attr_bool(const StrUni& name, bool value) {
  set_attr_wstr(name, ascii(value ? "true" : "false"));
}
void Element::set_attr_int1(const StrUni& name, int8_t value) {
  set_attr_wstr(name, ascii(std::to_string(int(value))));
}
void Element::set_attr_uint1(const StrUni& name, uint8_t value) {
  set_attr_wstr(name, ascii(std::to_string(unsigned(value))));
}
void Element::set_attr_int2(const StrUni& name, int16_t value) {
  set_attr_wstr(name, ascii(std::to_string(value)));
}
void Element::set_attr_uint2(const StrUni& name, uint16_t value) {
  set_attr_wstr(name, ascii(std::to_string(value)));
}
void Element::set_attr_int4(const StrUni& name, int32_t value) {
  set_attr_wstr(name, ascii(std::to_string(value)));
}
void Element::set_attr_uint4(const StrUni& name, uint32_t value) {
  set_attr_wstr(name, ascii(std::to_string(value)));
}
void Element::set_attr_int8(const StrUni& name, int64_t value) {
  set_attr_wstr(name, ascii(std::to_string(value)));
}
void Element::set_attr_float(const StrUni& name, float value) {
  set_attr_wstr(name, ascii(XmlDetail::format_general(value, 7)));
}
void Element::set_attr_double(const StrUni& name, double value) {
  set_attr_wstr(name, ascii(XmlDetail::format_general(value, 15)));
}
void Element::set_attr_colour(Qel::Colour value, const StrUni& name, const StrUni& ns) {
  get_attr_wstr(name, ns) = ascii(value.to_text());
}

bool Element::get_cdata_bool() const {
  auto v = read_bool(cdata_);
  if (!v) throw std::invalid_argument("Cannot read cdata bool");
  return *v;
}
int8_t Element::get_cdata_int1() const { return int8_t(uint8_t(cdata_integer<int16_t>() & 0xFF)); }
uint8_t Element::get_cdata_uint1() const { return uint8_t(cdata_integer<uint16_t>() & 0xFF); }
int16_t Element::get_cdata_int2() const { return cdata_integer<int16_t>(); }
uint16_t Element::get_cdata_uint2() const { return cdata_integer<uint16_t>(); }
int32_t Element::get_cdata_int4() const { return cdata_integer<int32_t>(); }
uint32_t Element::get_cdata_uint4() const { return cdata_integer<uint32_t>(); }
int64_t Element::get_cdata_int8() const { return cdata_integer<int64_t>(); }
float Element::get_cdata_float() const {
  auto v = read_cdata_double(cdata_, true);
  if (!v) throw Qel::MsgExcept("XML cdata extraction error");
  return float(*v);
}
double Element::get_cdata_double() const {
  auto v = read_cdata_double(cdata_, false);
  if (!v) throw Qel::MsgExcept("XML cdata extraction error");
  return *v;
}
Qel::Colour Element::get_cdata_colour() const { return Qel::Colour::from_text(to_u16(cdata_)); }

void Element::get_cdata_hex(StrBin& out) const {
  out.clear();
  const char16_t* p = cdata_.storage();
  const uint32_t n = cdata_.length();
  auto hex = [](char16_t c) -> int { return qel::platform::codepage::hex_digit_value(c); };
  for (uint32_t i = 0; i < n; i += 2) {
    const int hi = hex(p[i]);
    const int lo = i + 1 < n ? hex(p[i + 1]) : -1;
    if (hi < 0 || lo < 0) throw Qel::MsgExcept("Invalid binary content");
    out.append(uint8_t(hi * 16 + lo));
  }
}

void Element::get_cdata_base64(StrBin& out) const {
  Qel::decode_base64(out, cdata_.storage(), cdata_.length());
}

void Element::set_cdata_bool(bool value) { cdata_ = ascii(value ? "true" : "false"); }
void Element::set_cdata_int1(int8_t value) { cdata_ = ascii(std::to_string(int(value))); }
void Element::set_cdata_uint1(uint8_t value) { cdata_ = ascii(std::to_string(unsigned(value))); }
void Element::set_cdata_int2(int16_t value) { cdata_ = ascii(std::to_string(value)); }
void Element::set_cdata_uint2(uint16_t value) { cdata_ = ascii(std::to_string(value)); }
void Element::set_cdata_int4(int32_t value) { cdata_ = ascii(std::to_string(value)); }
void Element::set_cdata_uint4(uint32_t value) { cdata_ = ascii(std::to_string(value)); }
void Element::set_cdata_int8(int64_t value) { cdata_ = ascii(std::to_string(value)); }
void Element::set_cdata_float(float value) { cdata_ = ascii(cdata_float_text(value, 6)); }
void Element::set_cdata_double(double value) { cdata_ = ascii(cdata_float_text(value, 6)); }
void Element::set_cdata_colour(Qel::Colour value) { cdata_ = ascii(value.to_text()); }

void Element::set_cdata_hex(const StrBin& value) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  const uint8_t* p = value.storage();
  for (uint32_t i = 0; i < value.length(); ++i) {
    text += digits[p[i] >> 4];
    text += digits[p[i] & 15];
  }
  cdata_ = ascii(text);
}

void Element::set_cdata_base64(const void* bytes, uint32_t length) {
  cdata_.clear();
  std::wostringstream text;
  Qel::encode_base64(text, bytes, length, true);
  const std::wstring wide = text.str();
  Qel::append_wide(cdata_, wide.data(), uint32_t(wide.size()));
}

namespace {
const StrAsc date_format("%Y-%m-%dT%H:%M:%S%x");
}

Qel::LgrDate Element::get_attr_lgrdate(const StrUni& name, const StrUni& ns) {
  return Qel::LgrDate::from_str(get_attr_str(name, ns).c_str());
}

void Element::set_attr_lgrdate(const StrUni& name, const Qel::LgrDate& value) {
  StrAsc text;
  value.format(text, date_format);
  set_attr_str(name, text);
}

Qel::LgrDate Element::get_cdata_lgrdate() const {
  return Qel::LgrDate::from_str(get_cdata_str().c_str());
}

void Element::set_cdata_lgrdate(const Qel::LgrDate& value) {
  StrAsc text;
  value.format(text, date_format);
  cdata_ = XmlDetail::from_utf8(text.view());
}

void Element::set_attr_encoded(const StrUni& name, const StrUni& value) {
  StrAsc stored;
  Qel::encode_password(stored, value);
  set_attr_str(name, stored);
}

void Element::set_cdata_encoded(const StrUni& value) {
  StrAsc stored;
  Qel::encode_password(stored, value);
  cdata_ = XmlDetail::from_utf8(stored.view());
}

StrAsc Element::get_attr_encoded(const StrUni& name, const StrUni& ns) {
  StrAsc password;
  return Qel::decode_password(password, get_attr_str(name, ns));
}

StrAsc Element::get_cdata_encoded() const {
  StrAsc password;
  return Qel::decode_password(password, get_cdata_str());
}

}  // namespace Qel::Xml
