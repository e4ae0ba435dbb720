// libFuzzer target of the stand-in server (QEL_FUZZ trees only): one server
// each way kept for the whole run, with a scratch work folder.
//   mirex_fuzzer platform/mirexlib3/fuzz/corpus
#include "mirex_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qel::mirex::fuzz_stream_persistent(data, size);
    return 0;
}
