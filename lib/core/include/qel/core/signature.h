// The 16-bit running signature of the maker's packets and files.
#pragma once

#include "qel/core/types.h"

#include <cstdio>

namespace Qel {

// The signature of a block, continued from seed (0xAAAA starts one).
uint16 calc_signature(const void* data, uint32 length, uint16 seed = 0xAAAA);

// Two bytes (high byte first) that bring a block's signature to 0.
uint16 calc_sig_nullifier(uint16 signature);

// The signature of the next length bytes of an open file; stops at the end
// of the file.
uint16 calc_file_signature(std::FILE* file, int64 length, uint16 seed = 0xAAAA);

// The sum of the low 7 bits of every byte, kept to 13 bits.
uint16 sum_low_7_bits(const uint8* data, uint32 length);

}  // namespace Qel
