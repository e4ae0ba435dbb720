// The whole-number field's rules (64-bit, so that unsigned 32-bit ranges fit): the value within its range, stepping,
// the user's edits and the check when the field is left.
#pragma once

#include "qel/core/types.h"

#include <string>
#include <string_view>

namespace Qel::Panels {

// The number at the start of a text as the C library reads it (blanks, a
// sign, digits; 0 when there are none), held to the range of int32.
int32 leading_long(std::string_view text);
// The same held to the range of int64 (strtoll).
int64 leading_int64(std::string_view text);
// Whether the whole text is one decimal number; its value in out.
bool whole_number(std::string_view text, int32& out);
bool whole_number(std::string_view text, int64& out);

class SpinModel {
public:
  SpinModel(int64 minimum, int64 maximum, int64 value)
      : minimum_(minimum), maximum_(maximum), value_(value) {}

  int64 value() const { return value_; }
  int64 minimum() const { return minimum_; }
  int64 maximum() const { return maximum_; }
  bool valid() const { return valid_; }

  // False (nothing changes) when v lies outside the range.
  bool set_value(int64 v);
  // The value is kept even when it now lies outside the range.
  void set_range(int64 minimum, int64 maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  // One step up (+1) or down (-1); false at the limit (the field beeps).
  bool step(int direction);
  // The user changed the text: true when it holds a number within the range
  // (the value takes it); the valid flag follows.
  bool edit(std::string_view text);

  // Leaving the field: the value becomes the minimum for an empty text and
  // the nearer limit for a number outside the range; rewrite is set (with a
  // beep) when the text must be rewritten to the value.
  struct Leave {
    bool rewrite = false;
    std::string text;
  };
  Leave leave(std::string_view text);

private:
  int64 minimum_;
  int64 maximum_;
  int64 value_;
  bool valid_ = true;
};

}  // namespace Qel::Panels
