// libFuzzer target of the local IPC link's server (QEL_FUZZ trees only).
#include "ipc_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quorvel::fuzz::ipc_server_one_input(data, size);
}
