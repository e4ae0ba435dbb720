// libFuzzer target of the registry file (QEL_FUZZ trees only).
#include "registry_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return qel::platform::fuzz::registry_file_one_input(data, size);
}
