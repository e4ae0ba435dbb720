// libFuzzer target of the data-collection readers (QEL_FUZZ trees only).
#include "collect_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::collect_readers_one_input(data, size);
}
