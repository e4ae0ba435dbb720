// Text rules of the IPv4 and IPv6 address fields: which texts are valid
// while typing (partial) or as a finished address (complete), and how a
// field completes its text when the user leaves it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Qel::Panels {

bool is_valid_ipv4_text(std::string_view text, bool complete);
bool is_valid_ipv6_text(std::string_view text, bool complete);

// The text the field shows after losing the focus, or nothing when the text
// is not valid even as a partial address (the field beeps and keeps it).
// IPv4: "" -> "0.0.0.0", "10" -> "10.0.0.0", "192.168.1." -> "192.168.1.0".
std::optional<std::string> complete_ipv4_text(std::string_view text);
// IPv6: "" -> "::0"; any other partially valid text stays as typed.
std::optional<std::string> complete_ipv6_text(std::string_view text);

// An IPv4 text as a host-order number (missing or unreadable parts count
// as 0), and a number in dotted form.
uint32_t ipv4_text_to_uint(std::string_view text);
std::string ipv4_uint_to_text(uint32_t address);

}  // namespace Qel::Panels
