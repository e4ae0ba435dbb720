// Host names and IPv4 texts through the C library's resolver.
#include "qel/platform/host_names.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstring>

namespace qel::platform {

std::string host_name()
{
    char buffer[1024];
    if (::gethostname(buffer, sizeof buffer) != 0)
        return std::string();
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

std::string canonical_host_name(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::string();
    std::string canonical = found->ai_canonname ? found->ai_canonname : "";
    ::freeaddrinfo(found);
    return canonical;
}

std::uint32_t ipv4_from_text(const std::string& text)
{
    return ntohl(::inet_addr(text.c_str()));
}

}  // namespace qel::platform
