// libFuzzer target of the program files read for sending and compression
// (QEL_FUZZ trees only).
#include "send_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quorvel::fuzz::program_file_one_input(data, size);
}
