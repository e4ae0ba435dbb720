#include "qel/core/command_line.h"

#include "qel/core/exceptions.h"
#include "qel/core/streams.h"

#include <cwchar>
#include <cwctype>

namespace Qel {

namespace {

bool is_white(char16_t c) { return std::iswspace(std::wint_t(c)) != 0; }

StrAsc utf8_of(const StrUni& text) {
  StrAsc out;
  return text.to_utf8(out);
}

}  // namespace

void CommandLine::parse_command_line(const char* utf8_text) {
  StrUni wide(utf8_text, true);
  parse_command_line(wide.c_str());
}

void CommandLine::parse_command_line(const wchar_t* text) {
  StrUni wide;
  if (text != nullptr) append_wide(wide, text, uint32(std::wcslen(text)));
  parse_command_line(wide.c_str());
}

void CommandLine::parse_command_line(const char16_t* text) {
  options_.clear();
  arguments_.clear();
  if (text == nullptr) return;

  enum class State { between, comment, dash, name, value, argument };
  State state = State::between;
  StrUni token;
  StrAsc name;
  bool quoted = false;
  uint32 depth = 0;

  auto check_name = [this](const StrAsc& option) {
    if (expected_.count(option) == 0) throw ExcUnknownOption(option);
  };
  auto store_value = [&] {
    options_[name] = utf8_of(token);
    token.clear();
  };

  for (const char16_t* p = text; *p != 0;) {
    const char16_t c = *p;
    switch (state) {
      case State::between:
        if (is_white(c)) {
          ++p;
        } else if (c == u'-') {
          state = State::dash;
          ++p;
        } else if (c == u'#') {
          state = State::comment;
          ++p;
        } else {
          token.clear();
          state = State::argument;
        }
        continue;
      case State::comment:
        if (c == u'\n') state = State::between;
        ++p;
        continue;
      case State::dash:
        if (c == u'-') {
          token.clear();
          state = State::name;
          ++p;
        } else {
          token.clear();
          token.append(u'-');
          state = State::argument;
        }
        continue;
      case State::name:
        if (is_white(c) || c == u'=' || c == u':') {
          name = utf8_of(token);
          token.clear();
          check_name(name);
          if (is_white(c)) {
            options_[name] = StrAsc();
            state = State::between;
          } else {
            state = State::value;
          }
        } else {
          token.append(c);
        }
        ++p;
        continue;
      case State::value:
      case State::argument:
        break;
    }
    // Value and argument states.
    if (c == u'"' && depth == 0) {
      quoted = !quoted;
    } else if (!quoted && c == u'{') {
      if (depth++ > 0) token.append(c);
    } else if (!quoted && c == u'}') {
      if (depth == 0) throw MsgExcept("Unmatched braces in input");
      if (--depth > 0) token.append(c);
    } else if (!quoted && depth == 0 && is_white(c)) {
      if (state == State::value)
        store_value();
      else
        arguments_.push_back(utf8_of(token));
      token.clear();
      state = State::between;
    } else {
      token.append(c);
    }
    ++p;
  }

  if (quoted) throw MsgExcept("Unmatched quotation marks in input");
  if (depth != 0) throw MsgExcept("Unmatched braces in input");
  if (state == State::argument) {
    arguments_.push_back(utf8_of(token));
  } else if (state == State::value) {
    store_value();
  } else if (state == State::name && !token.empty()) {
    name = utf8_of(token);
    check_name(name);
    options_[name] = StrAsc();
  }
}

bool CommandLine::get_option_value(const StrAsc& name, StrAsc& value) const {
  const auto found = options_.find(name);
  if (found == options_.end()) return false;
  value = found->second;
  return true;
}

bool CommandLine::get_option_value(const StrAsc& name, StrUni& value) const {
  const auto found = options_.find(name);
  if (found == options_.end()) return false;
  value = found->second;
  return true;
}

bool CommandLine::get_argument(uint32 index, StrAsc& value) const {
  if (index >= arguments_.size()) return false;
  value = arguments_[index];
  return true;
}

bool CommandLine::get_argument(uint32 index, StrUni& value) const {
  if (index >= arguments_.size()) return false;
  value = arguments_[index];
  return true;
}

}  // namespace Qel
