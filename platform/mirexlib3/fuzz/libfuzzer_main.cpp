// libFuzzer target of the stand-in server (clang builds only):
//   mirex_fuzzer platform/mirexlib3/fuzz/corpus
#include "mirex_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qel::mirex::fuzz_stream(data, size);
    return 0;
}
