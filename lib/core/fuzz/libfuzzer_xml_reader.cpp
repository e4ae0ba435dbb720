// libFuzzer target of the xml reader (QEL_FUZZ trees only).
#include "xml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Qel::Fuzz::xml_reader_one_input(data, size);
}
