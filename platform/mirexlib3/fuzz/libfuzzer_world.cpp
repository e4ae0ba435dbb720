// libFuzzer target of the stand-in server's world and state files (QEL_FUZZ
// trees only):   mirex_world_fuzzer platform/mirexlib3/fuzz/world_corpus
#include "mirex_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qel::mirex::fuzz_world_files(data, size);
    return 0;
}
