// The entry points qelmessaging-fuzz-replay runs files through:
//   qelmessaging-fuzz-replay [value_name|getter_reply|device_settings_list|setter_reply|ping_reply|trelctrl_reply]
//   FILE...
#include "messaging_fuzz.h"
#include "qel/platform/fuzz_replay.h"

namespace qel::platform::fuzz_replay {

std::vector<Entry> replay_entries() {
  using namespace Qel::Fuzz;
  return {entry("value_name", value_name_one_input),
          entry("getter_reply", settings_getter_reply_one_input),
          entry("device_settings_list", device_settings_list_one_input),
          entry("setter_reply", settings_setter_reply_one_input),
          entry("ping_reply", ping_reply_one_input),
          entry("trelctrl_reply", trelctrl_reply_one_input)};
}

}  // namespace qel::platform::fuzz_replay
