// Splits a command line into named options and plain arguments.
#pragma once

#include "qel/core/strings.h"

#include <exception>
#include <map>
#include <set>
#include <vector>

namespace Qel {

// Options are "--name", then "=" or ":" and a value, or white space (an
// empty value). Braces (outer pair dropped) and double quotes group text
// with blanks; "#" at the start of a word comments out the rest of the
// line. Option names are matched without regard to case.
class CommandLine {
public:
  class ExcUnknownOption : public std::exception {
  public:
    explicit ExcUnknownOption(const StrAsc& name) : option_name(name) {}
    const char* what() const noexcept override { return "Unrecognised command line option"; }
    StrAsc option_name;
  };

  CommandLine() = default;
  virtual ~CommandLine() = default;

  void add_expected_option(const StrAsc& name) { expected_.insert(name); }

  // Forgets the options and arguments of an earlier parse (the expected
  // names stay). Throws ExcUnknownOption for an undeclared option and
  // MsgExcept "Unmatched braces in input" or "Unmatched quotation marks in
  // input"; what was parsed before the failure stays stored.
  void parse_command_line(const char* utf8_text);
  void parse_command_line(const char16_t* text);
  void parse_command_line(const wchar_t* text);

  bool get_option_value(const StrAsc& name, StrAsc& value) const;
  bool get_option_value(const StrAsc& name, StrUni& value) const;
  bool has_option(const StrAsc& name) const { return options_.count(name) != 0; }
  bool get_argument(uint32 index, StrAsc& value) const;
  bool get_argument(uint32 index, StrUni& value) const;
  uint32 get_argument_count() const { return uint32(arguments_.size()); }

  const std::map<StrAsc, StrAsc>& get_options() const { return options_; }
  const std::vector<StrAsc>& get_arguments() const { return arguments_; }

private:
  std::set<StrAsc> expected_;
  std::map<StrAsc, StrAsc> options_;
  std::vector<StrAsc> arguments_;
};

}  // namespace Qel
