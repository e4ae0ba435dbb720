// Replays inputs through every device-configuration fuzz entry point:
//   qeldevorra-replay FILE...
// A crash, an abort or a sanitizer report is the finding.
#include "devorra_fuzz.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  using namespace Qel::Devorra::Fuzz;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << argv[i] << "\n";
      return 2;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (auto entry : {description_header_one_input, description_one_input, catalog_one_input,
                       include_one_input, binary_one_input, text_one_input, replies_one_input, summary_one_input})
      entry(data, bytes.size());
    std::cout << argv[i] << ": ok\n";
  }
  return 0;
}
