// Setwright's configuration: the work folder, the two files it keeps, and
// the window geometry of every session that was ever shown.
//
// Setwright.xml (under <work folder>sys/inifiles/) holds the geometry:
// root "Setwright", one "session" element per session name with the
// attributes height, maximised, name, pos-x, pos-y, sash-pos and width.
// The hand-over file lives in the per-user runtime folder, not in the
// shared work folder.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"
#include "qel/core/types.h"

#include <map>
#include <string>

namespace AppConfigHelpers {

class SessionParams {
public:
  virtual ~SessionParams() = default;
  int32 width = -1;
  int32 height = -1;
  int32 pos_x = -1;
  int32 pos_y = -1;
  bool maximised = false;
  int32 sash_pos = -1;
};

}  // namespace AppConfigHelpers

class AppConfig {
public:
  // Largest configuration file read; a larger one loses the geometry.
  static constexpr std::size_t max_file_size = 4u << 20;

  // Setwright's own work folder (registry value "WorkDir" of "Setwright"
  // 1.11, or its default folder in the user's data folder), so that its
  // files are not mixed with the network-graph tool's; never fails: an
  // error ends the set-up with what was built so far.
  AppConfig();
  // With the given folders (tests): the work folder (a separator is added
  // when missing) and the folder of the hand-over file.
  AppConfig(const std::string& work_folder, const std::string& handover_folder);
  virtual ~AppConfig();   // saves when changed
  AppConfig(const AppConfig&) = delete;
  AppConfig& operator=(const AppConfig&) = delete;

  void set_session_params(int32 x, int32 y, int32 width, int32 height, bool maximised, const StrAsc& name);
  // The stored geometry of a session, or null when none is stored.
  const AppConfigHelpers::SessionParams* find_session_params(const StrAsc& name) const;

  // Reads the file. A "session" element that cannot be read whole keeps
  // what was read of it and the loading goes on with the next element.
  void load();
  // Writes the file through a temporary file and rename, lines ended by
  // carriage return and line feed. False when it could not be written.
  bool save();
  // The loading of load, from the file's text (also the fuzz entry point).
  void load_text(const std::string& text);
  // The text save writes.
  std::string save_text() const;

  StrAsc sessions_file_name;
  std::map<StrAsc, Qel::SharedPtr<AppConfigHelpers::SessionParams>> session_params;   // keys without case
  bool changed = false;
  StrAsc work_dir;
  StrAsc config_file_name;

private:
  void set_up(const std::string& work_folder, const std::string& handover_folder);
};
