// Shared pieces of the setting classes: strict number texts, boolean
// words, splitting a text into components, record counts from the wire.
#pragma once

#include "qel/core/command_line.h"
#include "qel/core/types.h"

#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>

namespace Qel::Messaging {
class Message;
}

namespace Mirex::Detail {

// Optional blanks, then decimal digits (an optional "-" or "+" only when
// min is below 0), then optional blanks, within min to max.
bool parse_integer(const char* text, int64 min, uint64 max, int64& out);

template <class T>
bool parse_number(const char* text, T& value) {
  int64 read = 0;
  if (!parse_integer(text, int64(std::numeric_limits<T>::min()), uint64(std::numeric_limits<T>::max()), read))
    return false;
  value = T(read);
  return true;
}

// "true" or "1", "false" or "0", without regard to case.
bool parse_bool_word(const char* text, bool& value);

// The failure of one component of a structured text; caught by the parse
// that raised it and turned into a false result.
class ParseError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// Splits the text with the command-line splitter; the listed options are
// the only ones allowed. Throws on unmatched braces or quotes and on any
// other option.
void split(Qel::CommandLine& words, const char* text, std::initializer_list<const char*> options = {});

// The component at index, or ParseError(missing) when there is none.
std::string component(const Qel::CommandLine& words, uint32 index, const char* missing);

// A number component: ParseError(wrong) when it is not a number in range.
template <class T>
T number_component(const Qel::CommandLine& words, uint32 index, const char* missing, const char* wrong) {
  T value{};
  if (!parse_number(component(words, index, missing).c_str(), value)) throw ParseError(wrong);
  return value;
}

bool bool_component(const Qel::CommandLine& words, uint32 index, const char* missing, const char* wrong);

// The text of the failure that ended the last guarded parse of this
// thread (empty after a success); kept for diagnostics and tests.
const std::string& last_parse_failure();
void note_parse_failure(const char* text);

// Runs a parse body; every exception of the body gives false.
template <class Body>
bool guarded_parse(Body&& body) {
  try {
    note_parse_failure("");
    body();
    return true;
  } catch (const std::exception& e) {
    note_parse_failure(e.what());
    return false;
  }
}

// The number of records of at least min_record bytes that the rest of the
// message can hold, at most count: loops over records read from the wire
// go no further (a count beyond it cannot be read in full).
uint32 readable_records(const Qel::Messaging::Message& message, uint32 count, uint32 min_record);

// The booleans of messages: written 255 or 0.
void write_flag(Qel::Messaging::Message& message, bool value);

}  // namespace Mirex::Detail
