// libFuzzer target of the network-map and settings report readers (QEL_FUZZ trees only).
#include "netmap_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::netmap_reports_one_input(data, size);
}
