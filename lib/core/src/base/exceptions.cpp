#include "qel/core/exceptions.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace Qel::Win32 {

namespace {

// The system's description of an error number, empty when it has none.
std::string describe_error(uint32 error_code) {
  char buffer[256] = {};
  const char* text = buffer;
#if defined(_GNU_SOURCE) || defined(__GLIBC__)
  text = strerror_r(int(error_code), buffer, sizeof(buffer));
#else
  if (strerror_r(int(error_code), buffer, sizeof(buffer)) != 0) buffer[0] = 0;
#endif
  std::string result = text == nullptr ? std::string() : std::string(text);
  const auto line_end = result.find("\r\n");
  if (line_end != std::string::npos) result.erase(line_end);
  return result;
}

StrAsc build_message(uint32 error_code, const char* context) {
  StrAsc message(context);
  if (error_code != 0) {
    message.append(message_separator);
    message.append(std::to_string(error_code));
    const std::string description = describe_error(error_code);
    if (!description.empty()) {
      message.append(message_separator);
      message.append(description);
    }
  }
  return message;
}

}  // namespace

OsException::OsException(const char* context) : error_code(uint32(errno)) {
  message_ = build_message(error_code, context);
  errno = 0;
}

OsException::OsException(uint32 code, const char* context) : error_code(code) {
  message_ = build_message(error_code, context);
}

}  // namespace Qel::Win32
