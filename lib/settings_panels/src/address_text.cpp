#include "qel/settings_panels/address_text.h"

#include <algorithm>

namespace Qel::Panels {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

bool is_valid_ipv4_text(std::string_view text, bool complete) {
  int part_digits = 0;
  int part_value = 0;
  int dots = 0;
  for (char c : text) {
    if (is_digit(c)) {
      if (++part_digits > 3) return false;
      part_value = part_value * 10 + (c - '0');
    } else if (c == '.') {
      if (++dots > 3 || part_digits == 0 || part_value > 255) return false;
      part_digits = 0;
      part_value = 0;
    } else {
      return false;
    }
  }
  if (part_digits > 0 && part_value > 255) return false;
  if (complete) return dots == 3 && part_digits > 0;
  return true;
}

bool is_valid_ipv6_text(std::string_view text, bool complete) {
  enum { start, group, colon, prefix } state = start;
  int groups = 0;
  int digits = 0;
  int double_colons = 0;
  for (char c : text) {
    if (is_space(c)) continue;
    switch (state) {
      case start:
        if (is_hex(c)) {
          groups = 1;
          digits = 1;
          state = group;
        } else if (c == ':') {
          state = colon;  // the ":" as the group state handles it
        } else {
          return false;
        }
        break;
      case group:
        if (is_hex(c)) {
          if (++digits > 4) return false;
        } else if (c == ':') {
          state = colon;
        } else if (c == '/') {
          state = prefix;
        } else {
          return false;
        }
        break;
      case colon:
        if (is_hex(c)) {
          if (++groups > 8) return false;
          digits = 1;
          state = group;
        } else if (c == ':') {
          if (++double_colons > 1) return false;
        } else if (c == '/') {
          state = prefix;
        } else {
          return false;
        }
        break;
      case prefix:
        if (!is_digit(c)) return false;
        break;
    }
  }
  if (complete) return groups == 8 || double_colons > 0;
  return true;
}

std::optional<std::string> complete_ipv4_text(std::string_view text) {
  if (!is_valid_ipv4_text(text, false)) return std::nullopt;
  std::string out(text);
  if (out.empty()) return std::string("0.0.0.0");
  while (!is_valid_ipv4_text(out, true)) {
    if (out.back() != '.') out += '.';
    out += '0';
  }
  return out;
}

std::optional<std::string> complete_ipv6_text(std::string_view text) {
  if (!is_valid_ipv6_text(text, false)) return std::nullopt;
  if (text.empty()) return std::string("::0");
  return std::string(text);
}

uint32_t ipv4_text_to_uint(std::string_view text) {
  uint32_t parts[4] = {0, 0, 0, 0};
  std::size_t part = 0;
  for (char c : text) {
    if (c == '.') {
      if (++part == 4) break;
    } else if (is_digit(c)) {
      parts[part] = std::min<uint32_t>(parts[part] * 10 + uint32_t(c - '0'), 255);
    } else {
      return 0;
    }
  }
  return parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

std::string ipv4_uint_to_text(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

}  // namespace Qel::Panels
