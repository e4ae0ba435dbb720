#include "qel/platform/peer_user.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace qel::platform {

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
