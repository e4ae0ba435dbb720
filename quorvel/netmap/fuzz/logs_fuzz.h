// Fuzz entry point of the log monitor's readers of server reports: it
// takes one input and aborts only when a property that must hold for every
// input is broken (bad input itself must just be refused).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// The first byte (modulo 4) chooses the reader: 0 an event-log batch (the
// body after the transaction and MoreToCome), 1 a record line for
// ParseMessage, 2 a network-map notification, 3 a low-level log batch (the
// body after its leading Bool) for the line renderer.
int logs_reports_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzz
