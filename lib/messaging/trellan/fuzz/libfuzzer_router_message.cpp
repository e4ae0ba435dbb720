// libFuzzer target of the router's message handling (QEL_FUZZ trees only).
#include "router_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Qel::Fuzz::router_message_one_input(data, size);
}
