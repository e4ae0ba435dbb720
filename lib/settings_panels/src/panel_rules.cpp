#include "qel/settings_panels/panel_rules.h"
#include "qel/core/strings.h"

#include "qel/device_config/components/bitfield.h"
#include "qel/device_config/settings_manager.h"
#include "qel/settings_panels/strings.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace PanelSettingsEditor2 {

namespace SC = Qel::Devorra::SettingComp;

EditorKind editor_for_type(int32_t type_code, bool read_only) {
  EditorKind kind = EditorKind::string;
  bool dedicated = false;  // keeps its editor when read-only
  switch (type_code) {
    case SC::type_uint1: case SC::type_uint2: case SC::type_uint4:
    case SC::type_int1: case SC::type_int2: case SC::type_int4:
    case SC::type_bitfield: kind = EditorKind::integer; break;
    case SC::type_bool: kind = EditorKind::boolean; break;
    case SC::type_float: case SC::type_double: kind = EditorKind::floating; break;
    case SC::type_enum: case SC::type_enumi4: case SC::type_enumi2: kind = EditorKind::enumeration; break;
    case SC::type_choice: kind = EditorKind::choice; break;
    case SC::type_ipaddr: kind = EditorKind::ip_address; break;
    case SC::type_ipaddr6: kind = EditorKind::ip_address6; break;
    case SC::type_tls_private_key: kind = EditorKind::tls_key; dedicated = true; break;
    case SC::type_tls_certificate: kind = EditorKind::tls_certificate; dedicated = true; break;
    case SC::type_ssid: kind = EditorKind::ssid; dedicated = true; break;
    case SC::type_time_stamp: kind = EditorKind::time_stamp; dedicated = true; break;
    default: return EditorKind::string;
  }
  return (read_only && !dedicated) ? EditorKind::string : kind;
}

EditorKind choose_editor(const Qel::Devorra::Setting& setting, const SC::CompBase* component) {
  if (!component) return setting.get_desc()->repeat_count >= 2 ? EditorKind::repeating : EditorKind::string;
  if (component->get_comp_type() == SC::type_bitfield) {
    auto* bits = dynamic_cast<const SC::Bitfield*>(component);
    if (bits && bits->is_hidden()) return EditorKind::none;
  }
  return editor_for_type(component->get_comp_type(), setting.get_read_only() || component->is_read_only());
}

int approximate_distance(const std::string& name_in, const std::string& text_in) {
  if (name_in.empty()) return -1;
  const std::string name = Qel::fold_case(name_in);
  const std::string text = Qel::fold_case(text_in);
  if (text.size() < 2) return name.find(text) != std::string::npos ? 0 : int(name.size());
  // Rows over the name's positions; the first row is all zeros so that the
  // match may start anywhere in the name.
  std::vector<int> row(name.size() + 1, 0), next(name.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    next[0] = int(i + 1);
    for (size_t j = 1; j <= name.size(); ++j) {
      const int diagonal = row[j - 1] + (text[i] == name[j - 1] ? 0 : 1);
      next[j] = std::min({diagonal, next[j - 1] + 1, row[j] + 1});
    }
    row.swap(next);
  }
  return *std::min_element(row.begin(), row.end());
}

bool search_matches(const std::string& name, bool enabled, const std::string& text) {
  return enabled && approximate_distance(name, text) < 2;
}

std::string insert_error_block(const std::string& help, const std::list<std::string>& messages) {
  if (messages.empty()) return help;
  std::string block = "<font color=\"red\"><hr>";
  for (const std::string& m : messages) block += m + "<br>";
  block += "<hr></font><br>";
  const size_t at = Qel::fold_case(help).find("<BODY>");
  std::string out(help);
  out.insert(at == std::string::npos ? 0 : at + 6, block);
  return out;
}

bool should_poll(const RefreshConditions& c) {
  return !c.poll_pending && c.own_schedule && !c.has_changes && !c.cancelling && c.auto_refresh && c.shown &&
         c.has_session && !c.modal_open;
}

std::string load_failure_text(uint32_t code, uint16_t device_type, uint8_t major_version) {
  const auto& s = Qel::Panels::settings_editor_strings();
  std::string reason;
  switch (code) {
    case 1: reason = s.format(50, {StrAsc(std::to_string(device_type).c_str())}).to_string(); break;
    case 2:
      reason = s.format(51, {StrAsc(std::to_string(device_type).c_str()),
                             StrAsc(std::to_string(major_version).c_str())}).to_string();
      break;
    case 3: reason = s[20].to_string(); break;
    case 4: reason = s[21].to_string(); break;
    case 5: reason = s[22].to_string(); break;
    case 6: reason = s[52].to_string(); break;
    default: reason = s[15].to_string(); break;
  }
  return s[14].to_string() + reason;
}

std::string commit_failure_text(uint32_t code) {
  std::ostringstream reason;
  Qel::Devorra::format_session_outcome(reason, code);
  return Qel::Panels::settings_editor_strings().format(25, {StrAsc(reason.str().c_str())}).to_string();
}

}  // namespace PanelSettingsEditor2
