// libFuzzer target of the station tools' report readers (QEL_FUZZ trees only).
#include "station_tools_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::station_tools_one_input(data, size);
}
