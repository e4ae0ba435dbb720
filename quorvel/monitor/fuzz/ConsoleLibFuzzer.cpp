// libFuzzer target of the console model (QEL_FUZZ trees only).
#include "ConsoleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::console_output_one_input(data, size);
}
