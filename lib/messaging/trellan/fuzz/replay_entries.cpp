// The entry point qeltrellan-fuzz-replay runs files through:
//   qeltrellan-fuzz-replay FILE...
#include "qel/platform/fuzz_replay.h"
#include "router_fuzz.h"

namespace qel::platform::fuzz_replay {

std::vector<Entry> replay_entries() { return {entry("router_message", Qel::Fuzz::router_message_one_input)}; }

}  // namespace qel::platform::fuzz_replay
