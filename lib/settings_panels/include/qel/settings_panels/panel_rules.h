// The settings panel's decisions that need no window: which editor a
// component gets, the search's approximate distance, the red block of
// failing rules in the help text, when the periodic refresh may poll, and
// the texts of a failed load or commit.
#pragma once

#include "qel/device_config/setting.h"

#include <cstdint>
#include <list>
#include <string>

namespace PanelSettingsEditor2 {

enum class EditorKind {
  none,  // a hidden bit field
  integer,
  boolean,
  floating,
  enumeration,
  string,
  choice,
  ip_address,
  tls_key,
  tls_certificate,
  ssid,
  ip_address6,
  time_stamp,
  repeating,
};

// The editor of one component (component may be empty: a whole-setting
// editor). Read-only is the setting's flag or the component's.
EditorKind choose_editor(const Qel::Devorra::Setting& setting, const Qel::Devorra::SettingComp::CompBase* component);
// The table alone: a component type code and whether it is read-only.
EditorKind editor_for_type(int32_t type_code, bool read_only);

// Least number of single-character edits that turn text into some
// substring of name, ignoring case; -1 for an empty name; for a text of one
// character 0 when the name holds it, else the name's length.
int approximate_distance(const std::string& name, const std::string& text);

// The search's rule: an enabled editor whose name is within distance 1.
bool search_matches(const std::string& name, bool enabled, const std::string& text);

// The help text with the failing rules' messages in a red block, put right
// after the first "<body>" (any case) or at the start.
std::string insert_error_block(const std::string& help, const std::list<std::string>& messages);

// What a tick of the periodic refresh looks at.
struct RefreshConditions {
  bool poll_pending = false;
  bool own_schedule = true;
  bool has_changes = false;
  bool cancelling = false;
  bool auto_refresh = true;
  bool shown = true;
  bool has_session = true;
  bool modal_open = false;
};
bool should_poll(const RefreshConditions& c);

// Text 14 and the reason of a load failure code (1 with the device type, 2
// with type and major version, 3-5, 6 the description could not be read,
// others unrecognised).
std::string load_failure_text(uint32_t code, uint16_t device_type, uint8_t major_version);
// Text 25 with the manager's text for a commit failure code.
std::string commit_failure_text(uint32_t code);

}  // namespace PanelSettingsEditor2
