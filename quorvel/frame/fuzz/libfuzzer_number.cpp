// libFuzzer target of the number edit's text check (QEL_FUZZ trees only).
#include "frame_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::number_text_one_input(data, size);
}
