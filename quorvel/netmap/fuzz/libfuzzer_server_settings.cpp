// libFuzzer target of the server-settings readers (QEL_FUZZ trees only).
#include "server_settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::server_settings_one_input(data, size);
}
