// libFuzzer target (QEL_FUZZ trees only): QEL_DEVORRA_FUZZ_ENTRY names the entry point.
#include "devorra_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Qel::Devorra::Fuzz::QEL_DEVORRA_FUZZ_ENTRY(data, size);
}
