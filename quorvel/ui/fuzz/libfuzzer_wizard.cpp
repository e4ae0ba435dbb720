// libFuzzer target of the wizard's default-settings reader (QEL_FUZZ trees only).
#include "wizard_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::wizard_defaults_one_input(data, size);
}
