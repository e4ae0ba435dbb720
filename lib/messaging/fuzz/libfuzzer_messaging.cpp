// libFuzzer target of one entry point of messaging_fuzz.h (QEL_FUZZ trees only); the
// build names the entry point in QEL_FUZZ_ENTRY.
#include "messaging_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Qel::Fuzz::QEL_FUZZ_ENTRY(data, size);
}
