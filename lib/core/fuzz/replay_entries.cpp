// The entry points qel_fuzz_replay runs files through:
//   qel_fuzz_replay [xml|events|json] FILE...
#include "qel/platform/fuzz_replay.h"
#include "xml_fuzz.h"

namespace qel::platform::fuzz_replay {

std::vector<Entry> replay_entries() {
  return {entry("xml", Qel::Fuzz::xml_reader_one_input), entry("events", Qel::Fuzz::xml_event_parser_one_input),
          entry("json", Qel::Fuzz::json_reader_one_input)};
}

}  // namespace qel::platform::fuzz_replay
