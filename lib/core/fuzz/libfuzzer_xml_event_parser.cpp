// libFuzzer target of the xml event parser (QEL_FUZZ trees only).
#include "xml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Qel::Fuzz::xml_event_parser_one_input(data, size);
}
