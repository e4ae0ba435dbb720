// libFuzzer target of the fast-data replies (QEL_FUZZ trees only).
#include "fast_data_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quorvel::fuzz::fast_data_one_input(data, size);
}
