// libFuzzer target of the login dialog's login reader (QEL_FUZZ trees only).
#include "send_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::login_file_one_input(data, size);
}
