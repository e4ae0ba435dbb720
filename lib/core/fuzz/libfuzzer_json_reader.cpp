// libFuzzer target of the json reader (QEL_FUZZ trees only).
#include "xml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Qel::Fuzz::json_reader_one_input(data, size);
}
