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
// the separator again and the system's one-line description of it.
class OsException : public MsgExcept {
public:
  // Takes the calling thread's last error (errno) and then clears it.
  explicit OsException(const char* context);
  OsException(uint32 error_code, const char* context);
  ~OsException() override = default;

  uint32 error_code;
};

// The three-character separator of composed exception messages.
inline constexpr const char* message_separator = "\",\"";

}  // namespace Win32
}  // namespace Qel
