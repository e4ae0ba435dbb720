// Fuzz entry point of the station tools' readers of server reports: it
// takes one input and aborts only when a property that must hold for every
// input is broken (bad input itself must just be refused).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// The first byte chooses the report: the network-map notification, or one
// of the station replies (clock check and set, connection management start
// and status, program send status, program receive, settings
// notification, set-settings acknowledgement, classic statistics); the rest
// is the message body as the server sends it.
int station_tools_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
