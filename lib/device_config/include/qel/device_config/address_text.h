// IPv4 address texts for the address controls, and the names and addresses
// of this computer.
#pragma once

#include "qel/core/strings.h"

#include <cstdint>
#include <list>

namespace Qel::Devorra {

// The four bytes, most significant first, as dotted decimal numbers.
StrAsc ip_address_to_string(uint32_t address);
// 0 for an empty text; otherwise the address in host order, with all bits
// set for a text that is not an address.
uint32_t ip_address_to_uint4(const char* text);
// This computer's host name; empty when unknown.
StrAsc get_host_name();
// The resolver's canonical name of the host name; empty when unknown.
StrAsc get_host_full_name();
// Every address of the host name, in resolver order, as numeric texts
// without an IPv6 zone suffix; IPv4 only when the flag is set. A failed
// look-up throws the resolver's exception.
void get_host_addresses(std::list<StrAsc>& addresses, bool ipv4_only);

}  // namespace Qel::Devorra
