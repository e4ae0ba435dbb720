// libFuzzer target of the string files (QEL_FUZZ trees only).
#include "string_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quorvel::fuzz::string_file_one_input(data, size);
}
