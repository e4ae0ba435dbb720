// The entry points qeldevorra-replay runs files through (every one, unless
// the command line names one):
//   qeldevorra-replay [ENTRY] FILE...
#include "devorra_fuzz.h"
#include "qel/platform/fuzz_replay.h"

namespace qel::platform::fuzz_replay {

std::vector<Entry> replay_entries() {
  using namespace Qel::Devorra::Fuzz;
  return {entry("description_header", description_header_one_input),
          entry("description", description_one_input),
          entry("catalog", catalog_one_input),
          entry("include", include_one_input),
          entry("binary", binary_one_input),
          entry("text", text_one_input),
          entry("replies", replies_one_input),
          entry("summary", summary_one_input)};
}

}  // namespace qel::platform::fuzz_replay
