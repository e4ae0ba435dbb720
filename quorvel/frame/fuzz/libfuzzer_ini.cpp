// libFuzzer target of the ini-file reader (QEL_FUZZ trees only).
#include "frame_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::ini_file_one_input(data, size);
}
