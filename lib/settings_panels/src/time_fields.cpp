#include "qel/settings_panels/time_fields.h"

#include <algorithm>
#include <array>

namespace Qel::Panels {

namespace {
struct ClockRow {
  const char* tag;  // a language tag, or a primary language followed by "-"
  bool twenty_four;
  const char* am;
  const char* pm;
};
// The clocks of the languages the tools are translated into.
constexpr std::array<ClockRow, 12> clock_rows{{
    {"en-US", false, "AM", "PM"},
    {"en-GB", true, "am", "pm"},
    {"en-AU", false, "am", "pm"},
    {"en-", false, "AM", "PM"},
    {"es-AR", true, "a. m.", "p. m."},
    {"es-", true, "a. m.", "p. m."},
    {"pt-BR", true, "AM", "PM"},
    {"fr-", true, "AM", "PM"},
    {"de-", true, "AM", "PM"},
    {"zh-CN", true, "\xE4\xB8\x8A\xE5\x8D\x88", "\xE4\xB8\x8B\xE5\x8D\x88"},
    {"ja-", true, "\xE5\x8D\x88\xE5\x89\x8D", "\xE5\x8D\x88\xE5\xBE\x8C"},
    {"th-", true, "AM", "PM"},
}};

bool tag_matches(std::string_view row, std::string_view tag) {
  if (!row.empty() && row.back() == '-') return tag.substr(0, row.size()) == row;
  return row == tag;
}
}  // namespace

ClockFormat clock_format_for(int requested_mode, std::string_view language_tag) {
  ClockFormat out;
  if (requested_mode == 0) {
    out.mode = 0;
    return out;
  }
  for (const ClockRow& row : clock_rows) {
    if (tag_matches(row.tag, language_tag)) {
      out.mode = row.twenty_four ? 0 : 1;
      out.am = row.am;
      out.pm = row.pm;
      return out;
    }
  }
  out.mode = 1;
  return out;
}

uint32 hour_field_maximum(bool twelve_hour) { return twelve_hour ? 12 : 24; }

HourDisplay split_hour(uint32 hour, bool twelve_hour) {
  if (!twelve_hour) return {hour, 0};
  const int ampm = hour < 12 ? 0 : 12;
  const uint32 field = (hour == 0 || hour == 12) ? 12 : hour - uint32(ampm);
  return {field, ampm};
}

uint32 join_hour(uint32 field, int ampm, bool twelve_hour) {
  if (!twelve_hour) return field;
  if (field == 12) return uint32(ampm);
  return field + uint32(ampm);
}

uint32 leading_number(std::string_view text) {
  uint64 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<uint64>(value * 10 + uint64(c - '0'), 0xFFFFFFFFu);
  }
  return uint32(value);
}

FieldCheck check_time_field(std::string_view text, uint32 maximum) {
  if (leading_number(text) > maximum) return {std::to_string(maximum), true};
  return {std::string(text), false};
}

}  // namespace Qel::Panels
