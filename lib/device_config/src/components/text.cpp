#include "qel/device_config/components/text.h"
#include "qel/core/strings.h"

#include "../text_util.h"
#include "qel/core/float_text.h"
#include "qel/xml/element.h"

#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Qel::Devorra::SettingComp {

namespace {

std::string read_asciiz_text(MessageHandle& message) {
  std::string text;
  message->read_asciiz(text);
  return text;
}


template <class V>
std::string number_text(V v) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << v;
  return out.str();
}

}  // namespace

// String.

CompHandle StringCompDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new StringComp(self));
}

void StringCompDesc::read(Xml::Element& element, const std::string& folder) {
  DescBase::read(element, folder);
  length = element.get_attr_uint4("length");
  validate = Detail::attr_text(element, "validate");
  multi_line = Detail::attr_bool(element, "multi-line", false);
  password = Detail::attr_bool(element, "password", false);
  if (element.has_attribute("password")) password_needs_confirm = Detail::attr_bool(element, "password-needs-confirm", true);
  browse = Detail::attr_bool(element, "browse", false);
  pattern_.reset();
}

bool StringCompDesc::is_valid(const std::string& text) {
  const size_t n = std::strlen(text.c_str());
  if (n > length) return false;
  if (validate.empty()) return true;
  if (!pattern_) {
    // The matcher works through the text without recursing per character,
    // so long texts cannot exhaust the stack.
    pattern_ = std::make_shared<std::regex>(
        validate, std::regex::ECMAScript | std::regex_constants::__polynomial);
  }
  return std::regex_match(text, *pattern_);
}

StringComp::StringComp(const DescHandle& description) : CompBase(description), desc(description) {}

void StringComp::read(MessageHandle& message) { value = read_asciiz_text(message); }

void StringComp::write(MessageHandle& message) {
  message->write_asciiz(Detail::cut_utf8(value, desc->length).c_str());
}

void StringComp::format(std::wostream& out, bool translate) {
  Detail::write_wide(out, value);
  if (!translate) out << L'\n';
}

void StringComp::format(std::ostream& out, bool translate) {
  out << value;
  if (!translate) out << '\n';
}

void StringComp::input(std::istream& in, bool) {
  std::string text = desc->multi_line ? Detail::trim_right(Detail::read_all(in)) : Detail::read_line(in);
  if (!desc->is_valid(text)) throw std::invalid_argument(get_name());
  value = std::move(text);
  changed = true;
}

void StringComp::set_str(const std::string& text, bool check) {
  if (check) {
    if (std::strlen(text.c_str()) > desc->length) throw std::invalid_argument("too long");
    if (!desc->is_valid(text)) throw std::invalid_argument("invalid content");
  }
  value = text;
  changed = true;
}

int64_t StringComp::number_in(int64_t low, int64_t high) {
  std::istringstream in(value);
  int64_t v = 0;
  if (Detail::extract_int(in, v) != Detail::Extract::ok || v < low || v > high)
    throw InvalidComponentConversion();
  return v;
}

uint8_t StringComp::get_uint1() { return uint8_t(number_in(0, 255)); }
int16_t StringComp::get_int2() { return int16_t(number_in(-32768, 32767)); }
uint16_t StringComp::get_uint2() { return uint16_t(number_in(0, 65535)); }
int32_t StringComp::get_int4() { return int32_t(number_in(INT32_MIN, INT32_MAX)); }
float StringComp::get_float() { return float(get_double()); }
double StringComp::get_double() { return Qel::str_to_double(value.c_str(), std::locale::classic(), true); }
void StringComp::set_uint1(uint8_t v) { set_str(number_text(int(v)), false); }
void StringComp::set_int2(int16_t v) { set_str(number_text(v), false); }
void StringComp::set_uint2(uint16_t v) { set_str(number_text(v), false); }
void StringComp::set_int4(int32_t v) { set_str(number_text(v), false); }
void StringComp::set_uint4(uint32_t v) { set_str(number_text(v), false); }
void StringComp::set_float(float v) { set_double(v); }
void StringComp::set_double(double v) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  Qel::float_to_stream(out, v, 7);
  set_str(out.str(), false);
}

void StringComp::copy(CompBase& other) { value = dynamic_cast<StringComp&>(other).value; }

// Choice.

CompHandle ChoiceCompDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new ChoiceComp(self));
}

void ChoiceCompDesc::read(Xml::Element& element, const std::string& folder) {
  StringCompDesc::read(element, folder);
  accept_current_value = Detail::attr_bool(element, "accept-current-value", false);
  items.clear();
  for (auto& child : element) {
    if (!(child->get_name() == StrUni("item"))) continue;
    ChoiceItem item;
    if (child->has_attribute("min-minor")) item.min_minor = uint8_t(child->get_attr_uint2("min-minor"));
    item.name = Detail::attr_text(*child, "name");
    item.value = Detail::attr_text(*child, "value");
    items.push_back(std::move(item));
  }
}

void ChoiceCompDesc::format_value(std::ostream& out, const std::string& text, bool translate) {
  for (const auto& item : items) {
    if (Qel::same_ignoring_case(item.value, text)) {
      out << (translate ? item.name : item.value);
      return;
    }
  }
  if (accept_current_value) out << text;
}

void ChoiceCompDesc::input_value(std::istream& in, std::string& text, bool translate) {
  const std::string line = Detail::read_line(in);
  for (const auto& item : items) {
    if (Qel::same_ignoring_case(translate ? item.name : item.value, line)) {
      text = item.value;
      return;
    }
  }
  if (!accept_current_value) throw std::range_error(name);
  text = line;
}

ChoiceComp::ChoiceComp(const DescHandle& description) : StringComp(description), choice_desc(description) {
  if (!choice_desc->items.empty()) value = choice_desc->items.front().value;
}

void ChoiceComp::format(std::ostream& out, bool translate) { choice_desc->format_value(out, value, translate); }

void ChoiceComp::input(std::istream& in, bool translate) {
  std::string text = value;
  choice_desc->input_value(in, text, translate);
  value = std::move(text);
  changed = true;
}

void ChoiceComp::set_int4(int32_t index) {
  if (index < 0 || size_t(index) >= choice_desc->items.size()) return;
  value = choice_desc->items[size_t(index)].value;
  changed = true;
}

// URL address.

CompHandle UrlAddressDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new UrlAddress(self));
}

void UrlAddressDesc::read(Xml::Element& element, const std::string& folder) {
  DescBase::read(element, folder);
  if (element.has_attribute("max-length")) max_length = element.get_attr_uint4("max-length");
  if (element.has_attribute("min-length")) min_length = element.get_attr_uint4("min-length");
}

UrlAddress::UrlAddress(const DescHandle& description) : CompBase(description), desc(description) {}

void UrlAddress::read(MessageHandle& message) { value = read_asciiz_text(message); }
void UrlAddress::write(MessageHandle& message) { message->write_asciiz(value.c_str()); }
void UrlAddress::format(std::ostream& out, bool) { out << value; }

void UrlAddress::input(std::istream& in, bool) {
  std::string text;
  if (Detail::skip_space(in)) {
    std::streambuf* b = in.rdbuf();
    while (true) {
      const int c = b->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        in.setstate(std::ios::eofbit);
        break;
      }
      if (std::isspace(c)) break;
      text += char(c);
    }
  }
  set_str(text);
}

void UrlAddress::set_str(const std::string& text, bool) {
  if (text.size() < desc->min_length) throw std::invalid_argument("address is too short");
  if (text.size() > desc->max_length) throw std::invalid_argument("address is too long");
  value = text;
  changed = true;
}

void UrlAddress::copy(CompBase& other) { value = dynamic_cast<UrlAddress&>(other).value; }

// SSID.

CompHandle CompSsidDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new CompSsid(self));
}

void CompSsidDesc::read(Xml::Element& element, const std::string& folder) {
  DescBase::read(element, folder);
  pick = element.get_attr_uint2("pick");
  ssid_pos = element.get_attr_uint4("ssid-pos");
  dbm_pos = element.get_attr_uint4("dbm-pos");
  encrypted_pos = element.get_attr_uint4("encrypted-pos");
}

CompSsid::CompSsid(const DescHandle& description) : CompBase(description), desc(description) {}

void CompSsid::read(MessageHandle& message) { value = read_asciiz_text(message); }
void CompSsid::write(MessageHandle& message) {
  message->write_asciiz(Detail::cut_utf8(value, CompSsidDesc::max_length).c_str());
}

void CompSsid::format(std::ostream& out, bool translate) {
  out << value;
  if (!translate) out << '\n';
}

void CompSsid::input(std::istream& in, bool) {
  value = Detail::trim_right(Detail::read_all(in));
  changed = true;
}

void CompSsid::set_str(const std::string& text, bool check) {
  if (Qel::same_ignoring_case(text, value)) return;
  if (check && text.size() > CompSsidDesc::max_length) throw std::invalid_argument("too long");
  value = text;
  changed = true;
}

void CompSsid::copy(CompBase& other) {
  if (auto* ssid = dynamic_cast<CompSsid*>(&other)) value = ssid->value;
}

}  // namespace Qel::Devorra::SettingComp
