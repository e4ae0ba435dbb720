#include "setwright_fuzz.h"

// SETWRIGHT_FUZZ_ENTRY picks the entry point of this target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Setwright::Fuzz::SETWRIGHT_FUZZ_ENTRY(data, size);
}
