// Translated texts of the main window's pages with their "%s" / "%d"
// arguments filled in one after the other.
#pragma once

#include "quorvel/client/StringLoader.h"

#include <string>
#include <string_view>

namespace quorvel::pagetext {

inline std::string Tr(std::string_view key, std::string_view group, const std::string& def) {
    return GetTranslatedString(key, group, def);
}

// Replaces the first "%s" or "%d" by the argument.
inline std::string Arg(const std::string& pattern, const std::string& value) {
    const auto s = pattern.find("%s"), d = pattern.find("%d");
    const auto at = s < d ? s : d;
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + value + pattern.substr(at + 2);
}
inline std::string Arg(const std::string& pattern, long long value) { return Arg(pattern, std::to_string(value)); }

}  // namespace quorvel::pagetext
