// The time-of-day control's rules: 12- or 24-hour clock by language, the
// AM/PM designators, and the split of an hour into the hours field and the
// AM/PM choice.
#pragma once

#include "qel/core/types.h"

#include <string>
#include <string_view>

namespace Qel::Panels {

struct ClockFormat {
  int mode = 1;  // 0: 24-hour, 1: 12-hour
  std::string am = "AM";
  std::string pm = "PM";
};

// requested_mode 0 keeps the 24-hour clock without asking; 1 or 2 take the
// clock of the language (by its tag, "en-US", "es-AR" ...); a language we
// know nothing of gets the 12-hour clock with "AM" and "PM".
ClockFormat clock_format_for(int requested_mode, std::string_view language_tag);

// The highest value of the hours field: 12 on the 12-hour clock, 24 on the
// 24-hour clock (24:30 is half past midnight of the next day).
uint32 hour_field_maximum(bool twelve_hour);

struct HourDisplay {
  uint32 field;  // what the hours field shows
  int ampm;      // the AM/PM choice's value: 0 (AM) or 12 (PM)
};
// 0 -> 12 AM, 12 -> 12 PM, 13 -> 1 PM; on the 24-hour clock the hour itself.
HourDisplay split_hour(uint32 hour, bool twelve_hour);
// The inverse: 12 AM -> 0, 12 PM -> 12, 1 PM -> 13.
uint32 join_hour(uint32 field, int ampm, bool twelve_hour);

// The leading decimal digits of a field's text; 0 when there are none.
uint32 leading_number(std::string_view text);

// A field's text after the user leaves it: the maximum in plain decimal when
// the number is above it (the field beeps), else the text unchanged.
struct FieldCheck {
  std::string text;
  bool beep = false;
};
FieldCheck check_time_field(std::string_view text, uint32 maximum);

}  // namespace Qel::Panels
