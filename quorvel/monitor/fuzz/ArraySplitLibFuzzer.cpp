// libFuzzer target of the array-split reader (QEL_FUZZ trees only).
#include "ArraySplitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::array_split_one_input(data, size);
}
