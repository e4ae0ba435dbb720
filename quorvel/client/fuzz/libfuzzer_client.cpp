// libFuzzer target of the client foundation's readers (clang only).
#include "client_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::client_one_input(data, size);
}
