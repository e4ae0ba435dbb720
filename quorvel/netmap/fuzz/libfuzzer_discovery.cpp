// libFuzzer target of the discovery readers (QEL_FUZZ trees only).
#include "discovery_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::discovery_one_input(data, size);
}
