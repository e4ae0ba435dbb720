// What the main-window tests share: where the programs and the server
// library are built, and a free loopback port for the hosted server.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace maintest {

inline std::string BinDir() {
    if (const char* d = std::getenv("QEL_BIN_DIR")) return d;
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

inline std::uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace maintest
