// Replays files through a fuzz entry point:
//   qel_fuzz_replay xml|events|json FILE...
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "xml_fuzz.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s xml|events|json FILE...\n", argv[0]);
    return 2;
  }
  int (*entry)(const uint8_t*, size_t) = nullptr;
  if (std::strcmp(argv[1], "xml") == 0) entry = Qel::Fuzz::xml_reader_one_input;
  else if (std::strcmp(argv[1], "events") == 0) entry = Qel::Fuzz::xml_event_parser_one_input;
  else if (std::strcmp(argv[1], "json") == 0) entry = Qel::Fuzz::json_reader_one_input;
  if (entry == nullptr) {
    std::fprintf(stderr, "unknown entry point %s\n", argv[1]);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%d inputs replayed\n", argc - 2);
  return 0;
}
