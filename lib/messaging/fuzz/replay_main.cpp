// Replays files through a fuzz entry point of the messaging library:
//   qelmessaging-fuzz-replay value_name|getter_reply|device_settings_list|setter_reply|ping_reply|trelctrl_reply FILE...
#include "messaging_fuzz.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  struct Entry {
    const char* name;
    int (*one_input)(const uint8_t*, size_t);
  } entries[] = {
      {"value_name", Qel::Fuzz::value_name_one_input},
      {"getter_reply", Qel::Fuzz::settings_getter_reply_one_input},
      {"device_settings_list", Qel::Fuzz::device_settings_list_one_input},
      {"setter_reply", Qel::Fuzz::settings_setter_reply_one_input},
      {"ping_reply", Qel::Fuzz::ping_reply_one_input},
      {"trelctrl_reply", Qel::Fuzz::trelctrl_reply_one_input},
  };
  int (*one_input)(const uint8_t*, size_t) = nullptr;
  for (auto& e : entries)
    if (argc > 1 && std::strcmp(argv[1], e.name) == 0) one_input = e.one_input;
  if (argc < 3 || one_input == nullptr) {
    std::fprintf(stderr, "usage: %s value_name|getter_reply|device_settings_list|setter_reply|ping_reply|trelctrl_reply FILE...\n", argv[0]);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    one_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%d inputs replayed\n", argc - 2);
  return 0;
}
