// The library's exception family.
#pragma once

#include "qel/core/strings.h"

#include <exception>

namespace Qel {

// A standard exception that owns its message text.
class MsgExcept : public std::exception {
public:
  explicit MsgExcept(const char* message = "") : message_(message) {}
  explicit MsgExcept(const StrAsc& message) : message_(message) {}
  explicit MsgExcept(const std::string& message) : message_(message) {}
  MsgExcept(const MsgExcept&) = default;
  MsgExcept& operator=(const MsgExcept&) = default;
  ~MsgExcept() override = default;

  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* get_message() const noexcept { return message_.c_str(); }

protected:
  StrAsc message_;
};

namespace Win32 {

// A failed operating-system call: the context, then (when the error number
// is not 0) the separator "," (double quote, comma, double quote), the number,
// the separator again and the system's one-line description of it (for a
// socket library code, 10000 and above, the description from its list).
class OsException : public MsgExcept {
public:
  // Takes the calling thread's last error (errno) and then clears it.
  explicit OsException(const char* context);
  OsException(uint32 error_code, const char* context);
  ~OsException() override = default;

  uint32 error_code;
};

// A failed socket operation: the context, then (when the code is not 0) the
// separator, the socket error code, the separator and the code's own
// description from the socket library's list (nothing after the second
// separator for a code not in the list). The codes are the socket library's
// (10054 for a connection reset by the peer, ...), whatever the system's
// own error numbers; a code of 0 takes the calling thread's last error.
class WinsockException : public MsgExcept {
public:
  WinsockException(const char* context, int32 error_code);
  ~WinsockException() override = default;

  int32 error_code;
};

// The socket library's code for a system error number or a name resolver
// code (EAI_NONAME gives 11001, ...); 0 for 0; the number itself when the
// list has no counterpart.
int32 winsock_error_code(int system_error);
// The description of a socket error code; empty for a code not in the list.
const char* winsock_error_text(int32 error_code);

// The three-character separator of composed exception messages.
inline constexpr const char* message_separator = "\",\"";

}  // namespace Win32
}  // namespace Qel
