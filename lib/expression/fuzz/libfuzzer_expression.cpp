// libFuzzer target of the expression compiler and evaluators (QEL_FUZZ trees only).
#include "expression_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Qel::Fuzz::expression_one_input(data, size);
}
