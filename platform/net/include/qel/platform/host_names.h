// This computer's names and IPv4 address texts, from the system's resolver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel::platform {

// The host name (gethostname); empty when it cannot be had.
std::string host_name();
// The canonical name the resolver gives for a host name; empty when the
// look-up fails.
std::string canonical_host_name(const std::string& name);
// The IPv4 address of a text in the forms inet_addr accepts (dotted
// numbers, also shorter, octal and hexadecimal parts), in host order;
// 0xFFFFFFFF for a text it cannot convert.
std::uint32_t ipv4_from_text(const std::string& text);

// One address of a network interface: the interface's name and the bare
// numeric address text.
struct InterfaceAddress {
    std::string name;
    std::string address;
};
// The IPv4 and IPv6 addresses of this computer's interfaces, in the
// system's order.
std::vector<InterfaceAddress> interface_addresses();

}  // namespace qel::platform
