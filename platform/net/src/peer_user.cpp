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

namespace qel::platform {

namespace {

// The owner of the TCP socket with this local and remote address, asked of
// the kernel's socket table by its exact address (one lookup, however many
// sockets there are); -2 when the kernel cannot be asked this way.
long owner_by_diag(const sockaddr_in& local, const sockaddr_in& remote) {
    const int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0) return -2;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0u;
    ask.request.id.idiag_sport = local.sin_port;
    ask.request.id.idiag_dport = remote.sin_port;
    ask.request.id.idiag_src[0] = local.sin_addr.s_addr;
    ask.request.id.idiag_dst[0] = remote.sin_addr.s_addr;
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

}  // namespace

bool loopback_peer_is_same_user(int fd) {
    const long uid = loopback_peer_user(fd);
    return uid >= 0 && uid == long(::getuid());
}

long loopback_peer_user(int fd) {
    sockaddr_in peer{}, self{};
    socklen_t lp = sizeof peer, ls = sizeof self;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &lp) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &ls) != 0 || peer.sin_family != AF_INET)
        return -1;
    if (const long owner = owner_by_diag(peer, self); owner != -2) return owner;
    // Without the kernel's socket diagnostics: its table, line by line.
    std::FILE* f = std::fopen("/proc/net/tcp", "r");
    if (!f) return -1;
    char line[512];
    long owner = -1;
    if (std::fgets(line, sizeof line, f)) {  // column titles
        while (std::fgets(line, sizeof line, f)) {
            unsigned localAddr = 0, localPort = 0, remAddr = 0, remPort = 0, uid = 0;
            if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %*X %*X:%*X %*X:%*X %*X %u", &localAddr,
                            &localPort, &remAddr, &remPort, &uid) != 5)
                continue;
            if (localAddr == peer.sin_addr.s_addr && localPort == ntohs(peer.sin_port) &&
                remAddr == self.sin_addr.s_addr && remPort == ntohs(self.sin_port)) {
                owner = long(uid);
                break;
            }
        }
    }
    std::fclose(f);
    return owner;
}

}  // namespace qel::platform
