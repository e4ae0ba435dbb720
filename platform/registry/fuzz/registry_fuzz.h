// Fuzz entry point of the registry file: the bytes are the machine store's
// file. A broken property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::platform::fuzz {

// Reads the bytes as the machine store, writes one value, reads the store
// again from its file: every key and value read before is read again
// unchanged, beside the value written. Keys deeper than 32 levels and more
// than 4096 entries are not compared. The stores point back to their
// default files afterwards.
int registry_file_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace qel::platform::fuzz
