// libFuzzer target of Settings.txt and usb-drivers.xml (QEL_FUZZ trees only).
#include "netmap_files_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quorvel::fuzz::netmap_files_one_input(data, size);
}
