#include "qel/platform/peer_user.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace qel::platform {

namespace {

// The owner of the TCP socket with this local and remote address (both
// IPv4 or both IPv6), asked of the kernel's socket table by its exact
// address (one lookup, however many sockets there are); -2 when the kernel
// cannot be asked this way.
long owner_by_diag(const sockaddr_storage& local, const sockaddr_storage& remote) {
    const int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0) return -2;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = std::uint8_t(local.ss_family);
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0u;
    if (local.ss_family == AF_INET6) {
        const auto& l = reinterpret_cast<const sockaddr_in6&>(local);
        const auto& r = reinterpret_cast<const sockaddr_in6&>(remote);
        ask.request.id.idiag_sport = l.sin6_port;
        ask.request.id.idiag_dport = r.sin6_port;
        std::memcpy(ask.request.id.idiag_src, &l.sin6_addr, sizeof l.sin6_addr);
        std::memcpy(ask.request.id.idiag_dst, &r.sin6_addr, sizeof r.sin6_addr);
    } else {
        const auto& l = reinterpret_cast<const sockaddr_in&>(local);
        const auto& r = reinterpret_cast<const sockaddr_in&>(remote);
        ask.request.id.idiag_sport = l.sin_port;
        ask.request.id.idiag_dport = r.sin_port;
        ask.request.id.idiag_src[0] = l.sin_addr.s_addr;
        ask.request.id.idiag_dst[0] = r.sin_addr.s_addr;
    }
    ask.request.id.idiag_cookie[0] = ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    long owner = -2;
    alignas(nlmsghdr) char answer[8192];
    if (::send(nl, &ask, sizeof ask, 0) == long(sizeof ask)) {
        const long n = ::recv(nl, answer, sizeof answer, 0);
        const auto* h = reinterpret_cast<const nlmsghdr*>(answer);
        if (n >= long(sizeof(nlmsghdr)) && NLMSG_OK(h, std::uint32_t(n))) {
            if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY && h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
                owner = long(static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->idiag_uid);
            else if (h->nlmsg_type == NLMSG_ERROR)
                owner = -1;  // no such socket
        }
    }
    ::close(nl);
    return owner;
}

// An address and port as /proc/net/tcp and tcp6 write them: the address's
// 32-bit words in hexadecimal as the machine stores them, then the port.
std::string proc_address(const sockaddr_storage& a) {
    char text[48];
    std::string out;
    if (a.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
        for (int i = 0; i < 4; ++i) {
            std::uint32_t word = 0;
            std::memcpy(&word, reinterpret_cast<const char*>(&in6.sin6_addr) + 4 * i, 4);
            std::snprintf(text, sizeof text, "%08X", unsigned(word));
            out += text;
        }
        std::snprintf(text, sizeof text, ":%04X", unsigned(ntohs(in6.sin6_port)));
    } else {
        const auto& in = reinterpret_cast<const sockaddr_in&>(a);
        std::snprintf(text, sizeof text, "%08X:%04X", unsigned(in.sin_addr.s_addr), unsigned(ntohs(in.sin_port)));
    }
    return out + text;
}

}  // namespace

bool loopback_peer_is_same_user(int fd) {
    const long uid = loopback_peer_user(fd);
    return uid >= 0 && uid == long(::getuid());
}

long loopback_peer_user(int fd) {
    sockaddr_storage peer{}, self{};
    socklen_t lp = sizeof peer, ls = sizeof self;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &lp) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &ls) != 0 ||
        (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) || peer.ss_family != self.ss_family)
        return -1;
    if (const long owner = owner_by_diag(peer, self); owner != -2) return owner;
    // Without the kernel's socket diagnostics: its table, line by line.
    std::FILE* f = std::fopen(peer.ss_family == AF_INET6 ? "/proc/net/tcp6" : "/proc/net/tcp", "r");
    if (!f) return -1;
    const std::string local = proc_address(peer), remote = proc_address(self);
    char line[512];
    long owner = -1;
    if (std::fgets(line, sizeof line, f)) {  // column titles
        while (std::fgets(line, sizeof line, f)) {
            char a[64], b[64];
            unsigned uid = 0;
            if (std::sscanf(line, " %*u: %63s %63s %*X %*X:%*X %*X:%*X %*X %u", a, b, &uid) != 3) continue;
            if (local == a && remote == b) {
                owner = long(uid);
                break;
            }
        }
    }
    std::fclose(f);
    return owner;
}

}  // namespace qel::platform
