// libFuzzer target of the xml reader (built with clang only).
#include "xml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Qel::Fuzz::xml_reader_one_input(data, size);
}
