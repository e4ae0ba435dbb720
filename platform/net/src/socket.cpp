#include "qel/platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace qel::platform {

static_assert(sizeof(sockaddr_storage) <= Endpoint::kMaxLength, "a socket address must fit an endpoint");

namespace {

const sockaddr_in* endpoint_v4(const Endpoint& e) { return reinterpret_cast<const sockaddr_in*>(e.get()); }
const sockaddr_in6* endpoint_v6(const Endpoint& e) { return reinterpret_cast<const sockaddr_in6*>(e.get()); }

}  // namespace

// ---- endpoints ---------------------------------------------------------------

Endpoint::Endpoint() { std::memset(storage_, 0, sizeof storage_); }

Endpoint::Endpoint(const sockaddr* address, std::uint32_t length) : Endpoint() {
    if (address != nullptr && length > 0 && length <= sizeof storage_) {
        std::memcpy(storage_, address, length);
        length_ = length;
    }
}

Endpoint Endpoint::ipv4_loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return Endpoint(reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

Endpoint Endpoint::ipv6(const std::uint8_t* bytes) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    std::memcpy(&a.sin6_addr, bytes, 16);
    return Endpoint(reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

int Endpoint::family() const { return reinterpret_cast<const sockaddr_storage*>(storage_)->ss_family; }
bool Endpoint::is_ipv4() const { return family() == AF_INET; }
bool Endpoint::is_ipv6() const { return family() == AF_INET6; }

std::string Endpoint::numeric_host() const {
    if (length_ == 0) return {};
    char host[NI_MAXHOST];
    if (getnameinfo(get(), length_, host, sizeof host, nullptr, 0, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    return host;
}

std::string Endpoint::address_text() const {
    char buffer[INET6_ADDRSTRLEN] = {};
    const void* address = nullptr;
    if (is_ipv4())
        address = &endpoint_v4(*this)->sin_addr;
    else if (is_ipv6())
        address = &endpoint_v6(*this)->sin6_addr;
    if (address == nullptr || inet_ntop(family(), address, buffer, sizeof buffer) == nullptr) return {};
    return buffer;
}

std::uint16_t Endpoint::port() const {
    if (is_ipv4()) return ntohs(endpoint_v4(*this)->sin_port);
    if (is_ipv6()) return ntohs(endpoint_v6(*this)->sin6_port);
    return 0;
}

void Endpoint::set_port(std::uint16_t port) {
    if (is_ipv4()) reinterpret_cast<sockaddr_in*>(storage_)->sin_port = htons(port);
    if (is_ipv6()) reinterpret_cast<sockaddr_in6*>(storage_)->sin6_port = htons(port);
}

bool Endpoint::ipv6_bytes(std::uint8_t* out) const {
    if (!is_ipv6()) return false;
    std::memcpy(out, &endpoint_v6(*this)->sin6_addr, 16);
    return true;
}

bool Endpoint::same_host(const Endpoint& other) const {
    if (family() != other.family()) return false;
    if (is_ipv4()) return std::memcmp(&endpoint_v4(*this)->sin_addr, &endpoint_v4(other)->sin_addr, 4) == 0;
    if (is_ipv6()) {
        const auto* a = endpoint_v6(*this);
        const auto* b = endpoint_v6(other);
        return std::memcmp(&a->sin6_addr, &b->sin6_addr, 16) == 0 && a->sin6_scope_id == b->sin6_scope_id;
    }
    return length_ == other.length_ && std::memcmp(storage_, other.storage_, length_) == 0;
}

// ---- look-up -----------------------------------------------------------------

int resolve_endpoints(const char* host, std::uint16_t port, unsigned flags, std::vector<Endpoint>& found) {
    found.clear();
    addrinfo hints{};
    hints.ai_family = (flags & kResolveIpv4Only) ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    if (flags & kResolvePassive) hints.ai_flags |= AI_PASSIVE;
    if (flags & kResolveNumericHost) hints.ai_flags |= AI_NUMERICHOST;
    if (flags & kResolveCanonicalName) hints.ai_flags |= AI_CANONNAME;
    const std::string service = std::to_string(port);
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host, service.c_str(), &hints, &list);
    if (rc != 0) return rc;
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) found.emplace_back(a->ai_addr, a->ai_addrlen);
    freeaddrinfo(list);
    return 0;
}

std::string resolver_error_text(int code) { return gai_strerror(code); }

bool is_numeric_address(const char* text) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, text, buffer) == 1 || inet_pton(AF_INET6, text, buffer) == 1;
}

// ---- sockets -----------------------------------------------------------------

int open_stream_socket(const Endpoint& endpoint) {
    return ::socket(endpoint.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool connect_start(int socket, const Endpoint& to, bool& in_progress) {
    in_progress = false;
    if (::connect(socket, to.get(), to.length()) == 0) return true;
    in_progress = errno == EINPROGRESS || errno == EWOULDBLOCK;
    return in_progress;
}

int connect_wait(const Endpoint& to) {
    const int fd = ::socket(to.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, to.get(), to.length()) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

int connect_error(int socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    return error;
}

int bind_socket(int socket, const Endpoint& at) {
    const int one = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (at.is_ipv6()) ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    return ::bind(socket, at.get(), at.length()) == 0 ? 0 : errno;
}

int listen_socket(int socket, int backlog) { return ::listen(socket, backlog) == 0 ? 0 : errno; }

Endpoint local_endpoint(int socket, int& error) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = errno;
        return {};
    }
    error = 0;
    return Endpoint(reinterpret_cast<const sockaddr*>(&address), length);
}

Endpoint peer_endpoint(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    return Endpoint(reinterpret_cast<const sockaddr*>(&address), length);
}

int accept_socket(int listener, int* error) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    if (error) *error = errno;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? int(kSocketWouldBlock)
                                                                     : int(kSocketFailed);
}

bool accept_lacks_resources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

void make_non_blocking(int socket) {
    const int flags = ::fcntl(socket, F_GETFL, 0);
    ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
}

void set_no_delay(int socket) {
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

long socket_receive(int socket, void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::recv(socket, data, size, 0);
        if (n >= 0) return long(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kSocketWouldBlock : kSocketFailed;
    }
}

long socket_send(int socket, const void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return long(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kSocketWouldBlock : kSocketFailed;
    }
}

long socket_send_pair(int socket, const void* first, std::size_t first_size, const void* second,
                      std::size_t second_size) {
    iovec pieces[2] = {{const_cast<void*>(first), first_size}, {const_cast<void*>(second), second_size}};
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = second_size ? 2 : 1;
    for (;;) {
        const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return long(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kSocketWouldBlock : kSocketFailed;
    }
}

void shutdown_socket(int socket) { ::shutdown(socket, SHUT_RDWR); }

void close_socket(int socket) {
    if (socket >= 0) ::close(socket);
}

// ---- waiting -----------------------------------------------------------------

int wait_sockets(SocketWait* items, std::size_t count, int timeout_ms) {
    // A thread's wait is called in a loop: a few sockets need no allocation.
    pollfd few[8];
    std::vector<pollfd> many;
    pollfd* fds = few;
    if (count > std::size(few)) {
        many.resize(count);
        fds = many.data();
    }
    for (std::size_t i = 0; i < count; ++i) {
        short want = 0;
        if (items[i].events & kSocketReadable) want |= POLLIN;
        if (items[i].events & kSocketWritable) want |= POLLOUT;
        fds[i] = {items[i].socket, want, 0};
        items[i].ready = 0;
    }
    const int rc = ::poll(fds, nfds_t(count), timeout_ms);
    if (rc < 0) return errno == EINTR ? 0 : -1;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned ready = 0;
        if (fds[i].revents & POLLIN) ready |= kSocketReadable;
        if (fds[i].revents & POLLOUT) ready |= kSocketWritable;
        if (fds[i].revents & (POLLHUP | POLLERR)) ready |= kSocketClosed;
        items[i].ready = ready;
    }
    return rc;
}

WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (fd_ < 0) error_ = errno;
}

WakeEvent::~WakeEvent() {
    if (fd_ >= 0) ::close(fd_);
}

void WakeEvent::signal() {
    const std::uint64_t one = 1;
    if (fd_ >= 0) [[maybe_unused]]
        const ssize_t n = ::write(fd_, &one, sizeof one);
}

void WakeEvent::drain() {
    std::uint64_t count;
    if (fd_ >= 0) [[maybe_unused]]
        const ssize_t n = ::read(fd_, &count, sizeof count);
}

}  // namespace qel::platform
