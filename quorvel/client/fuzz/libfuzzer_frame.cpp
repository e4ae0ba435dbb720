// libFuzzer target of the TCP transport's frame splitter (QEL_FUZZ trees only).
#include "frame_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quorvel::fuzz::frame_split_one_input(data, size);
}
