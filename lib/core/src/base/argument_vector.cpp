#include "qel/core/argument_vector.h"

#include "qel/core/strings.h"

#include <cctype>
#include <cstring>

namespace Qel {

namespace {

bool argument_needs_group(const std::string& item, const ArgumentGrouping& grouping) {
  for (char c : item)
    if (std::isspace(static_cast<unsigned char>(c)) || (grouping.quotes && c == '"')) return true;
  return false;
}

std::string argument_grouped(const std::string& value, const ArgumentGrouping& grouping) {
  if (grouping.keep_grouped && !value.empty() && (value.front() == '{' || value.front() == '"')) return value;
  if (value.find('"') == std::string::npos) return "\"" + value + "\"";
  return "{" + value + "}";
}

}  // namespace

std::string join_arguments(int argc, char** argv, ArgumentGrouping grouping) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string item = argv[i] != nullptr ? argv[i] : "";
    if (argument_needs_group(item, grouping)) {
      const std::size_t sep = item.rfind("--", 0) == 0 ? item.find_first_of("=:") : std::string::npos;
      if (sep != std::string::npos && !argument_needs_group(item.substr(0, sep), grouping))
        item = item.substr(0, sep + 1) + argument_grouped(item.substr(sep + 1), grouping);
      else
        item = argument_grouped(item, grouping);
    }
    if (i > 0) line += ' ';
    line += item;
  }
  return line;
}

void scrub_password_arguments(int argc, char** argv) {
  static const char option[] = "--password";
  const uint32 n = sizeof option - 1;
  for (int i = 1; i < argc; ++i) {
    char* item = argv[i];
    if (item == nullptr || std::strlen(item) <= n) continue;
    if (StrAsc(item, n).compare(option, n, false) != 0 || (item[n] != '=' && item[n] != ':')) continue;
    for (char* p = item + n + 1; *p != 0; ++p) *p = 'x';
  }
}

}  // namespace Qel
