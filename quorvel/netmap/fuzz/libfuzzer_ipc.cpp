// libFuzzer target of the local IPC readers (clang only).
#include "ipc_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::ipc_one_input(data, size);
}
