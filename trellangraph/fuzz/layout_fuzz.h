// Fuzz entry point of the reader of Graphviz's plain output: takes one
// input and aborts only when a property that must hold for every input is
// broken (bad input itself is just skipped).
#pragma once

#include <cstddef>
#include <cstdint>

namespace TrellanGraph::Fuzz {

// Reads the bytes as plain output and places the nodes: no more records
// than lines, every node address 0..65535, every position finite and not
// negative.
int plain_reader_one_input(const uint8_t* data, size_t size);

}  // namespace TrellanGraph::Fuzz
