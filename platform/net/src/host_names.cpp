// Host names and IPv4 texts through the C library's resolver.
#include "qel/platform/host_names.h"

#include "qel/platform/socket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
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

std::vector<InterfaceAddress> interface_addresses()
{
    std::vector<InterfaceAddress> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr)
            continue;
        const Endpoint endpoint(i->ifa_addr, i->ifa_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                                               : sizeof(sockaddr_in));
        std::string text = endpoint.address_text();
        if (!text.empty())
            found.push_back({i->ifa_name ? i->ifa_name : "", std::move(text)});
    }
    ::freeifaddrs(list);
    return found;
}

}  // namespace qel::platform
