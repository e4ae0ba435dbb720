// One editing session of Setwright: a station on a communications server,
// as a command line names it, and the hand-over line through which a later
// start passes it to the running instance.
#pragma once

#include "qel/core/argument_vector.h"
#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"
#include "qel/core/types.h"

#include <iosfwd>
#include <string>
#include <vector>

class DlgSession;

class Session {
public:
  // How the text was written: by a user or another program (taken as the
  // command-line parser reads it), or by write (every value encoded, the
  // password sealed for this user).
  enum class Form { command_line, hand_over };

  // Parses the text (UTF-8). Throws the parser's exceptions, and
  // std::invalid_argument "invalid server port" for a port that is not
  // 1 to 65535 in decimal digits; a hand-over line whose values cannot be
  // decoded or whose password cannot be unsealed throws as well.
  explicit Session(const std::string& text, Form form = Form::command_line);
  virtual ~Session() = default;

  // Writes the session as one hand-over line ended by carriage return and
  // line feed, every value encoded so that no value can end its braces, and
  // the password sealed under this user's key (never in the clear). Throws
  // std::invalid_argument for a value that cannot be carried (a NUL
  // character) or a password that cannot be sealed.
  void write(std::ostream& out) const;

  StrAsc name;
  StrAsc server_address = "localhost";
  uint16 server_port = 6789;
  StrUni station;
  StrUni user_name;
  StrUni password;
  bool write_strings = false;
  StrAsc strings_dir;
  DlgSession* dialog = nullptr;   // not owned
};

using SessionHandle = Qel::SharedPtr<Session>;

namespace SessionText {

// The value codec of hand-over lines: '%', braces, double quotes, '#' and
// control characters become "%XX"; decode throws std::invalid_argument on a
// '%' not followed by two hexadecimal digits.
std::string encode_value(const std::string& value);
std::string decode_value(const std::string& value);

// How the process command line is re-joined from its argument vector
// (Qel::join_arguments): only an item that holds a blank is quoted again,
// and a value the user already grouped is kept as written.
inline constexpr Qel::ArgumentGrouping argument_grouping{.quotes = false, .keep_grouped = true};

}  // namespace SessionText
