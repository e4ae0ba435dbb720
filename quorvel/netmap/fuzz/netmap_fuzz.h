// Fuzz entry point of the readers of the server's network-map and settings
// reports: it takes one input and aborts only when a property that must hold
// for every input is broken (bad input itself must just be refused).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// The first byte chooses the report (map notification, relations, defaults,
// live settings, settings acknowledgement, collect-area settings
// acknowledgement, settings status, collect areas, collect-area settings);
// the rest is its body after the fields the proxy reads.
int netmap_reports_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
