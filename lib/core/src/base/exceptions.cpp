#include "qel/core/exceptions.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace Qel::Win32 {

namespace {

const char* socket_error_description(int32 error_code);

// The system's description of an error number, empty when it has none. The
// socket library's codes (10000 and above) are described from its own list,
// as the system describes them where that library is the system's.
std::string describe_error(uint32 error_code) {
  if (error_code >= 10000 && error_code < 12000) {
    if (const char* text = socket_error_description(int32(error_code))) return text;
  }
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

namespace {

struct SocketErrorText {
  int32 code;
  const char* text;
};

// The socket library's error descriptions, by code.
constexpr SocketErrorText socket_error_texts[] = {
    {6, "specified event object is invalid"},
    {8, "insufficient memory available"},
    {87, "one or more parameters are invalid"},
    {995, "overlapped operation was aborted"},
    {996, "overlapped i/o event object not signaled"},
    {997, "overlapped operations will complete later"},
    {10004, "interrupted function call"},
    {10013, "permission denied"},
    {10014, "bad address"},
    {10022, "invalid argument"},
    {10024, "too many open sockets"},
    {10035, "resource is temporarily unavailable"},
    {10036, "operation now in progress"},
    {10037, "operation already in progress"},
    {10038, "socket operation attempted on non-socket"},
    {10039, "destination address required"},
    {10040, "message too long"},
    {10041, "protocol wrong type for socket"},
    {10042, "bad protocol option"},
    {10043, "protocol not supported"},
    {10045, "operation not supported"},
    {10046, "protocol family not supported"},
    {10047, "TCP/IP support is not configured on this host"},
    {10048, "address already in use"},
    {10049, "cannot assign requested address"},
    {10050, "network is down"},
    {10051, "network is unreachable"},
    {10052, "network dropped connection on reset"},
    {10053, "software caused connection abort"},
    {10054, "connection reset by peer"},
    {10055, "no buffer space available"},
    {10056, "socket is already connected"},
    {10057, "socket is not connected"},
    {10058, "cannot send after socket shut down"},
    {10060, "connection timed out"},
    {10061, "connection refused"},
    {10064, "host is down"},
    {10065, "no route to host"},
    {10067, "too many processes using winsock"},
    {10091, "network subsystem is unavailable"},
    {10092, "winsock.dll version out of range"},
    {10093, "successful WSAStartup() not yet performed"},
    {10101, "graceful shutdown in progress"},
    {10107, "system call failure"},
    {10109, "class type not found"},
    {11001, "no such host is known"},
    {11002, "non-authoritative host not found"},
    {11003, "this is an non-recoverable error"},
    {11004, "valid name, no data record of requested type"},
};

struct SystemToSocket {
  int system;
  int32 code;
};

// The system's error numbers and the socket library's codes for them.
const SystemToSocket system_to_socket[] = {
    {ENOMEM, 8},
    {ECANCELED, 995},
    {EINTR, 10004},
    {EACCES, 10013},
    {EPERM, 10013},
    {EFAULT, 10014},
    {EINVAL, 10022},
    {EMFILE, 10024},
    {ENFILE, 10024},
    {EAGAIN, 10035},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, 10035},
#endif
    {EINPROGRESS, 10036},
    {EALREADY, 10037},
    {ENOTSOCK, 10038},
    {EBADF, 10038},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043},
    {EOPNOTSUPP, 10045},
    {EAFNOSUPPORT, 10046},
    {EPFNOSUPPORT, 10046},
    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},
    {ENETUNREACH, 10051},
    {ENETRESET, 10052},
    {ECONNABORTED, 10053},
    {ECONNRESET, 10054},
    {EPIPE, 10058},
    {ENOBUFS, 10055},
    {EISCONN, 10056},
    {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},
    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
    // The name resolver's own codes (negative, so apart from errno's).
    {EAI_BADFLAGS, 10022},
    {EAI_NONAME, 11001},
    {EAI_AGAIN, 11002},
    {EAI_FAIL, 11003},
#ifdef EAI_NODATA
    {EAI_NODATA, 11004},
#endif
    {EAI_FAMILY, 10047},
    {EAI_SERVICE, 10109},
    {EAI_MEMORY, 8},
};

}  // namespace

int32 winsock_error_code(int system_error) {
  for (const SystemToSocket& entry : system_to_socket)
    if (entry.system == system_error) return entry.code;
  return int32(system_error);
}

namespace {
const char* socket_error_description(int32 error_code) {
  for (const SocketErrorText& entry : socket_error_texts)
    if (entry.code == error_code) return entry.text;
  return nullptr;
}
}  // namespace

const char* winsock_error_text(int32 error_code) {
  const char* text = socket_error_description(error_code);
  return text == nullptr ? "" : text;
}

WinsockException::WinsockException(const char* context, int32 code)
    : error_code(code != 0 ? code : winsock_error_code(errno)) {
  message_ = StrAsc(context);
  if (error_code != 0) {
    message_.append(message_separator);
    message_.append(std::to_string(error_code));
    message_.append(message_separator);
    message_.append(winsock_error_text(error_code));
  }
}

}  // namespace Qel::Win32
