#include "qel/messaging/socket_connection.h"

#include "qel/core/exceptions.h"
#include "qel/messaging/router.h"
#include "qel/platform/mainloop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace Qel {

// ---- addresses ---------------------------------------------------------------

SocketAddress::SocketAddress() : length_(0) { std::memset(&storage_, 0, sizeof storage_); }

static_assert(sizeof(sockaddr_storage) <= 128, "a socket address must fit its storage");

SocketAddress::SocketAddress(const sockaddr* address, uint32 length) : SocketAddress() {
  if (address != nullptr && length > 0 && length <= sizeof storage_) {
    std::memcpy(&storage_, address, length);
    length_ = length;
  }
}

SocketAddress::SocketAddress(const std::string& host, uint16 port) : SocketAddress() {
  std::vector<SocketAddress> all;
  try {
    resolve(all, host, port);
  } catch (const std::exception&) {
    return;
  }
  if (!all.empty()) *this = all.front();
}

void SocketAddress::resolve(std::vector<SocketAddress>& addresses, const std::string& host, uint16 port,
                            bool passive, bool numeric) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (passive || host.empty())
    hints.ai_flags = AI_PASSIVE | (numeric ? AI_NUMERICHOST : 0);
  else
    hints.ai_flags = numeric ? AI_NUMERICHOST : AI_CANONNAME;
  const std::string service = std::to_string(port);
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) throw Win32::OsException(uint32(rc), "address resolution failed");
  addresses.clear();
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    SocketAddress candidate(a->ai_addr, socklen_t(a->ai_addrlen));
    bool seen = false;
    for (auto& known : addresses) seen = seen || known == candidate;
    if (!seen && !candidate.empty()) addresses.push_back(candidate);
  }
  freeaddrinfo(found);
}

std::string SocketAddress::get_address() const {
  if (length_ == 0) return {};
  char host[NI_MAXHOST];
  if (getnameinfo(get(), length_, host, sizeof host, nullptr, 0, NI_NUMERICHOST | NI_NUMERICSERV) != 0) return {};
  return host;
}

int SocketAddress::family() const { return reinterpret_cast<const sockaddr_storage*>(storage_)->ss_family; }

uint16 SocketAddress::get_port() const {
  if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_port);
  if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_port);
  return 0;
}

void SocketAddress::set_port(uint16 port) {
  if (family() == AF_INET) reinterpret_cast<sockaddr_in*>(&storage_)->sin_port = htons(port);
  if (family() == AF_INET6) reinterpret_cast<sockaddr_in6*>(&storage_)->sin6_port = htons(port);
}

std::string SocketAddress::format() const {
  if (length_ == 0) return {};
  const std::string host = get_address();
  const std::string port = std::to_string(get_port());
  return family() == AF_INET6 ? "[" + host + "]:" + port : host + ":" + port;
}

bool SocketAddress::operator==(const SocketAddress& other) const {
  if (family() != other.family()) return false;
  if (family() == AF_INET)
    return std::memcmp(&reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr,
                       &reinterpret_cast<const sockaddr_in*>(&other.storage_)->sin_addr, 4) == 0;
  if (family() == AF_INET6) {
    auto* a = reinterpret_cast<const sockaddr_in6*>(&storage_);
    auto* b = reinterpret_cast<const sockaddr_in6*>(&other.storage_);
    return std::memcmp(&a->sin6_addr, &b->sin6_addr, 16) == 0 && a->sin6_scope_id == b->sin6_scope_id;
  }
  return length_ == other.length_ && std::memcmp(&storage_, &other.storage_, length_) == 0;
}

namespace Win32 {

using Messaging::Message;
namespace platform = qel::platform;

namespace {

std::mutex resolver_lock;
SocketConnection::Resolver resolver_hook;

std::vector<SocketAddress> resolve_host(const std::string& host, uint16 port) {
  {
    std::lock_guard<std::mutex> guard(resolver_lock);
    if (resolver_hook) return resolver_hook(host, port);
  }
  std::vector<SocketAddress> addresses;
  try {
    SocketAddress::resolve(addresses, host, port);
  } catch (const std::exception&) {
    addresses.clear();
  }
  return addresses;
}

void set_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

void SocketConnection::set_resolver(Resolver resolver) {
  std::lock_guard<std::mutex> guard(resolver_lock);
  resolver_hook = std::move(resolver);
}

SocketConnection::SocketConnection(const std::string& host, uint16 port) : host_(host), port_(port) {}

SocketConnection::SocketConnection(int accepted_socket)
    : socket_(accepted_socket), accepted_(true), connected_(true) {
  set_non_blocking(socket_);
  update_watch();
}

SocketConnection::~SocketConnection() { drop_socket(); }

void SocketConnection::drop_socket() {
  if (watch_ != 0 && platform::has_main_loop()) platform::main_loop().unwatch(watch_);
  watch_ = 0;
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  connected_ = false;
  send_blocked_ = false;
}

void SocketConnection::open() {
  if (accepted_) {
    connected_ = true;
    return;
  }
  drop_socket();
  // A new link starts from a clean stream: nothing half sent or half read
  // on an earlier link may leak into it.
  send_queue_.pop(send_queue_.size());
  receive_queue_.pop(receive_queue_.size());
  expecting_length_ = true;
  const auto found = resolve_host(host_, port_);
  addresses_.assign(found.begin(), found.end());
  if (addresses_.empty()) throw OsException(0, "name resolution failed");
  std::string failure;
  if (!connect_next(failure)) throw OsException(0, failure.c_str());
}

bool SocketConnection::connect_next(std::string& failure) {
  while (!addresses_.empty()) {
    const SocketAddress address = addresses_.front();
    addresses_.pop_front();
    socket_ = ::socket(address.family(), SOCK_STREAM, 0);
    if (socket_ < 0) {
      failure = "socket creation failure";
      continue;
    }
    set_non_blocking(socket_);
    if (::connect(socket_, address.get(), address.length()) == 0) {
      update_watch();
      on_connect_result(0);
      return true;
    }
    if (errno == EINPROGRESS || errno == EWOULDBLOCK) {
      update_watch();
      return true;
    }
    ::close(socket_);
    socket_ = -1;
    failure = "connect failure";
  }
  return false;
}

void SocketConnection::update_watch() {
  if (socket_ < 0) return;
  unsigned events = platform::IoReadable;
  if (!connected_ || send_blocked_) events |= platform::IoWritable;
  if (watch_ == 0)
    watch_ = platform::main_loop().watch(socket_, events, [this](unsigned ready) { on_ready(ready); });
  else
    platform::main_loop().set_watch_events(watch_, events);
}

void SocketConnection::close() { drop_socket(); }

void SocketConnection::fail(uint32 cause) {
  drop_socket();
  report_failure(cause);
}

void SocketConnection::on_ready(unsigned events) {
  if (socket_ < 0) return;
  if (!connected_) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0 && !(events & (platform::IoWritable | platform::IoError))) return;
    on_connect_result(error);
    return;
  }
  if (events & (platform::IoReadable | platform::IoError)) on_readable();
  if (socket_ >= 0 && (events & platform::IoWritable)) {
    send_blocked_ = false;
    update_watch();
    if (!send_queue_.empty()) flush();
  }
}

void SocketConnection::on_connect_result(int error) {
  if (error != 0) {
    if (watch_ != 0) platform::main_loop().unwatch(watch_);
    watch_ = 0;
    ::close(socket_);
    socket_ = -1;
    std::string failure;
    if (!connect_next(failure)) report_failure(Messaging::Router::cause_closed);
    return;
  }
  connected_ = true;
  update_watch();
  flush();
}

void SocketConnection::send(Message& message) {
  const uint32 length = message.bytes_stored();
  const uint8 prefix[4] = {uint8(length >> 24), uint8(length >> 16), uint8(length >> 8), uint8(length)};
  send_queue_.push(prefix, 4);
  send_queue_.push(message.get_data(), length);
  flush();
}

void SocketConnection::flush() {
  static uint8 piece[piece_size];
  while (!send_blocked_ && connected_ && socket_ >= 0 && !send_queue_.empty()) {
    const uint32 n = send_queue_.copy(piece, piece_size);
    const ssize_t sent = ::send(socket_, piece, n, MSG_NOSIGNAL);
    if (sent > 0) send_queue_.pop(uint32(sent));
    if (sent < ssize_t(n)) {
      send_blocked_ = true;
      update_watch();
    }
  }
  reset_watchdog();
}

void SocketConnection::on_readable() {
  static uint8 buffer[piece_size];
  bool closed = false;
  for (;;) {
    const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
    if (got > 0) {
      receive_queue_.push(buffer, uint32(got));
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got < 0 && errno == EINTR) continue;
    closed = true;  // end of stream or a receive error: one report below
    break;
  }
  try {
    for (;;) {
      if (expecting_length_) {
        if (receive_queue_.size() < 4) break;
        uint8 raw[4];
        receive_queue_.pop(raw, 4);
        expected_length_ = uint32(raw[0]) << 24 | uint32(raw[1]) << 16 | uint32(raw[2]) << 8 | raw[3];
        if (expected_length_ < min_frame || expected_length_ > max_frame)
          throw MsgExcept("Invalid message length value received");
        expecting_length_ = false;
      } else {
        if (receive_queue_.size() < expected_length_) break;
        Message message(receive_queue_, expected_length_);
        expecting_length_ = true;
        if (message.get_message_type() != heartbeat_type) deliver(message);
      }
    }
  } catch (const std::exception&) {
    // The stream cannot be followed past a bad frame: end the link.
    fail(Messaging::Router::cause_handling);
    return;
  }
  if (closed) fail(Messaging::Router::cause_closed);
}

std::string SocketConnection::get_remote_address() const {
  if (socket_ < 0 || !connected_) return {};
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(socket_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  return SocketAddress(reinterpret_cast<const sockaddr*>(&peer), length).format();
}

}  // namespace Win32
}  // namespace Qel
