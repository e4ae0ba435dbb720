// libFuzzer target of one setting entry point (QEL_FUZZ trees only);
// SETTINGS_FUZZ_ENTRY names it.
#include "settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Mirex::Fuzz::SETTINGS_FUZZ_ENTRY(data, size);
}
