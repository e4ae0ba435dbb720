// libFuzzer target of the login dialog's address reader (QEL_FUZZ trees only).
#include "send_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::server_address_one_input(data, size);
}
