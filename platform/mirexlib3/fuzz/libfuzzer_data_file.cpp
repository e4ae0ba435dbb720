// libFuzzer target of the collect areas' data files as a kill may leave
// them (QEL_FUZZ trees only):
//   mirex_data_file_fuzzer platform/mirexlib3/fuzz/data_file_corpus
#include "mirex_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qel::mirex::fuzz_data_file(data, size);
    return 0;
}
