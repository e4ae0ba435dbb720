#include "qel/settings_panels/browser_history.h"

#include <cstdio>

namespace PanelSettingsEditor2 {

void BrowserHistory::viewed(const std::string& path) {
  if (position != -1) entries.erase(entries.begin() + position + 1, entries.end());
  entries.push_back(path);
  position = -1;
}

std::optional<std::string> BrowserHistory::back() {
  const int size = int(entries.size());
  const int next = (position > 0 && position < size) ? position - 1 : size - 2;
  if (next < 0 || next >= size) return std::nullopt;
  position = next;
  return entries[size_t(position)];
}

std::optional<std::string> BrowserHistory::forward() {
  if (!can_forward()) return std::nullopt;
  ++position;
  return entries[size_t(position)];
}

std::string BrowserHistory::current() const {
  if (entries.empty()) return {};
  return position == -1 ? entries.back() : entries[size_t(position)];
}

std::string summary_file_name(const std::string& model, const std::string& serial, const std::tm& captured) {
  char date[32];
  std::snprintf(date, sizeof date, "-%04d%02d%02d.xml", captured.tm_year + 1900, captured.tm_mon + 1,
                captured.tm_mday);
  std::string name = model;
  if (!serial.empty()) name += "-" + serial;
  return name + date;
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace PanelSettingsEditor2
