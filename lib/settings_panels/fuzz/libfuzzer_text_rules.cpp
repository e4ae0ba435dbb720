// libFuzzer target of the controls' text rules (QEL_FUZZ trees only).
#include "panels_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Qel::Fuzz::panels_text_rules_one_input(data, size);
}
