// Splitting text into lines, the one way the tools do it.
#pragma once

#include <string_view>

namespace Qel {

// Takes the next line off the front of `text` into `line`, without its line
// feed and a carriage return just before it; false once `text` is empty.
// `complete` (when given) tells whether the line ended with a line feed: a
// reader that must not take a line cut short stops at one that did not.
inline bool next_line(std::string_view& text, std::string_view& line, bool* complete = nullptr) {
  if (text.empty()) return false;
  const std::size_t end = text.find('\n');
  line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (complete != nullptr) *complete = end != std::string_view::npos;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

}  // namespace Qel
