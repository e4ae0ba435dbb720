// libFuzzer target of the stand-in server's network backup files (QEL_FUZZ
// trees only):   mirex_backup_fuzzer platform/mirexlib3/fuzz/backup_corpus
#include "mirex_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qel::mirex::fuzz_backup_file(data, size);
    return 0;
}
