// What mirex-replay runs files through: a fresh stand-in server reading each
// file as a client's stream; each file's line gives how many frames the
// server sent back.
//   mirex-replay FILE...
#include "mirex_fuzz.h"
#include "qel/platform/fuzz_replay.h"

#include <string>

namespace qel::platform::fuzz_replay {

std::vector<Entry> replay_entries() {
    return {{"stream", [](const std::uint8_t* data, std::size_t size) {
                 return std::to_string(qel::mirex::fuzz_stream(data, size)) + " frames answered";
             }}};
}

}  // namespace qel::platform::fuzz_replay
