#include "qel/device_config/components/comp_base.h"

#include "../text_util.h"
#include "qel/xml/element.h"

#include <locale>
#include <sstream>

namespace Qel::Devorra::SettingComp {

using Detail::utf8;

void DescBase::read(Xml::Element& element, const std::string& folder) {
  name = Detail::attr_text(element, "name");
  format_prefix = Detail::attr_text(element, "format-prefix");
  format_postfix = Detail::attr_text(element, "format-postfix");
  read_only = false;
  if (element.has_attribute("read-only")) read_only = element.get_attr_bool("read-only");
  default_value = Detail::attr_text(element, "default");
  if (element.has_attribute("summary-value")) {
    has_summary_value = true;
    summary_value = element.get_attr_str("summary-value").to_string();
  }
  for (auto& child : element) {
    const StrUni& child_name = child->get_name();
    if (child_name == StrUni("description")) {
      // The help page: the description's text goes in as written, so help
      // that carries its own markup (bold words, lists, links) shows it.
      description =
          "<html><head>\n<link href=\"style.css\" rel=\"stylesheet\" type=\"text/css\">\n"
          "</head>\n<body>\n<b>" +
          name + "</b>\n<p>" + child->get_cdata_str().to_string() + "</p>\n</body></html>";
    } else if (child_name == StrUni("description-url")) {
      description = Detail::join_path(folder, child->get_attr_str("href").to_string());
      description_is_url = true;
    } else if (child_name == StrUni("enable-expr")) {
      enable_expr = child->get_cdata_str().to_string();
    }
  }
  rules.clear();
  auto validate = element.find_elem_iter("validate");
  if (validate != element.end()) {
    for (auto& rule : **validate) {
      if (!(rule->get_name() == StrUni("rule"))) continue;
      ValidationRule r;
      r.predicate = rule->find_elem("predicate", 0, true)->get_cdata_str().to_string();
      r.message = rule->find_elem("message", 0, true)->get_cdata_str().to_string();
      rules.push_back(std::move(r));
    }
  }
}

CompBase::CompBase(const DescHandle& description) : desc(description) {
  read_only = d().read_only;
}

CompBase::~CompBase() = default;

void CompBase::format(std::wostream& out, bool translate) {
  std::ostringstream text;
  text.imbue(out.getloc());
  format(text, translate);
  Detail::write_wide(out, text.str());
}

uint8_t CompBase::get_uint1() { throw InvalidComponentConversion(); }
void CompBase::set_uint1(uint8_t) { throw InvalidComponentConversion(); }
int16_t CompBase::get_int2() { throw InvalidComponentConversion(); }
void CompBase::set_int2(int16_t) { throw InvalidComponentConversion(); }
uint16_t CompBase::get_uint2() { throw InvalidComponentConversion(); }
void CompBase::set_uint2(uint16_t) { throw InvalidComponentConversion(); }
int32_t CompBase::get_int4() { throw InvalidComponentConversion(); }
void CompBase::set_int4(int32_t) { throw InvalidComponentConversion(); }
uint32_t CompBase::get_uint4() { throw InvalidComponentConversion(); }
int64_t CompBase::get_int8() { return int64_t(get_int4()); }
void CompBase::set_int8(int64_t) { throw InvalidComponentConversion(); }
void CompBase::set_uint4(uint32_t) { throw InvalidComponentConversion(); }
float CompBase::get_float() { throw InvalidComponentConversion(); }
void CompBase::set_float(float) { throw InvalidComponentConversion(); }
double CompBase::get_double() { throw InvalidComponentConversion(); }
void CompBase::set_double(double) { throw InvalidComponentConversion(); }

std::string CompBase::get_str() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  format(out, false);
  return out.str();
}

void CompBase::set_str(const std::string& text, bool) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  input(in, false);
}

DescHandle CompBase::get_desc() const {
  d();
  return desc;
}
const std::string& CompBase::get_name() const { return d().name; }
const std::string& CompBase::get_description() const { return d().description; }
const std::string& CompBase::get_desc_text_b() const { return d().format_prefix; }
const std::string& CompBase::get_format_postfix() const { return d().format_postfix; }
const std::string& CompBase::get_enable_expr() const { return d().enable_expr; }
bool CompBase::get_desc_flag() const { return d().description_is_url; }
int32_t CompBase::get_comp_type() const { return d().type_code; }
bool CompBase::is_read_only() const { return read_only || d().read_only; }
const std::vector<ValidationRule>& CompBase::get_validation_rules() const { return d().rules; }
void CompBase::on_hook(void* argument) { d().on_hook(argument); }
bool CompBase::has_range() const { return d().has_range(); }
void CompBase::format_max(std::ostream& out) const { d().format_max(out); }
void CompBase::format_min(std::ostream& out) const { d().format_min(out); }
int32_t CompBase::get_desc_slot7() const { return d().get_digits(); }
bool CompBase::is_password() const { return d().is_password(); }

}  // namespace Qel::Devorra::SettingComp
