// libFuzzer target of the log monitor's report readers (QEL_FUZZ trees only).
#include "logs_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return quorvel::fuzz::logs_reports_one_input(data, size);
}
