#include "layout_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return TrellanGraph::Fuzz::plain_reader_one_input(data, size);
}
