#include "setting_text.h"

#include "qel/messaging/message.h"

#include <cctype>
#include "qel/core/strings.h"

namespace Mirex::Detail {

namespace {
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
thread_local std::string last_failure;
}  // namespace

const std::string& last_parse_failure() { return last_failure; }
void note_parse_failure(const char* text) { last_failure = text; }

bool parse_integer(const char* text, int64 min, uint64 max, int64& out) {
  if (text == nullptr) return false;
  const char* p = text;
  while (is_blank(*p)) ++p;
  bool negative = false;
  if (min < 0 && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (!is_digit(*p)) return false;
  // The largest magnitude allowed on this side of zero.
  const uint64 limit = negative ? uint64(0) - uint64(min) : max;
  uint64 magnitude = 0;
  for (; is_digit(*p); ++p) {
    const uint64 digit = uint64(*p - '0');
    if (digit > limit || magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  while (is_blank(*p)) ++p;
  if (*p != 0) return false;
  out = negative ? int64(uint64(0) - magnitude) : int64(magnitude);
  return true;
}

bool parse_bool_word(const char* text, bool& value) {
  if (text == nullptr) return false;
  if (Qel::same_ignoring_case(text, "true") || std::string_view(text) == "1") {
    value = true;
    return true;
  }
  if (Qel::same_ignoring_case(text, "false") || std::string_view(text) == "0") {
    value = false;
    return true;
  }
  return false;
}

void split(Qel::CommandLine& words, const char* text, std::initializer_list<const char*> options) {
  for (const char* name : options) words.add_expected_option(name);
  words.parse_command_line(text == nullptr ? "" : text);
}

std::string component(const Qel::CommandLine& words, uint32 index, const char* missing) {
  if (index >= words.get_argument_count()) throw ParseError(missing);
  return words.get_arguments()[index].to_string();
}

bool bool_component(const Qel::CommandLine& words, uint32 index, const char* missing, const char* wrong) {
  bool value = false;
  if (!parse_bool_word(component(words, index, missing).c_str(), value)) throw ParseError(wrong);
  return value;
}

uint32 readable_records(const Qel::Messaging::Message& message, uint32 count, uint32 min_record) {
  const uint32 room = message.bytes_left() / min_record;
  return count < room ? count : room;
}

void write_flag(Qel::Messaging::Message& message, bool value) { message.write_byte(value ? 255 : 0); }

}  // namespace Mirex::Detail
