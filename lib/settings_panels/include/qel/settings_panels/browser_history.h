// The configuration browser's history of viewed files and the default name
// of a saved summary.
#pragma once

#include <ctime>
#include <deque>
#include <optional>
#include <string>

namespace PanelSettingsEditor2 {

class BrowserHistory {
public:
  // A file shown successfully by the user's choice (not by Back or
  // Forward): entries after the current one are dropped, the file becomes
  // the newest and current one.
  void viewed(const std::string& path);
  // The entry to show, or none when there is nothing to go back to.
  std::optional<std::string> back();
  // Only when an older entry than the newest is current.
  std::optional<std::string> forward();
  // The current entry (the newest at position -1); empty when none.
  std::string current() const;
  bool can_back() const { return position == -1 ? entries.size() > 1 : position > 0; }
  bool can_forward() const { return position != -1 && size_t(position) + 1 < entries.size(); }
  int get_position() const { return position; }
  const std::deque<std::string>& get_entries() const { return entries; }

private:
  std::deque<std::string> entries;
  int position = -1;
};

// "<model>[-<serial>]-YYYYMMDD.xml" from the capture time (local time).
std::string summary_file_name(const std::string& model, const std::string& serial, const std::tm& captured);

// The path of a file in a folder, with one separator between.
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace PanelSettingsEditor2
