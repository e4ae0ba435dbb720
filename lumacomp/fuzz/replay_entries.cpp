// What lumacomp-replay runs files through: the compiler in both model
// builds; each file's line gives its error counts.
//   lumacomp-replay FILE...
#include "lumacomp/lumacomp.h"
#include "qel/platform/fuzz_replay.h"

#include <string>

namespace qel::platform::fuzz_replay {

std::vector<Entry> replay_entries() {
    return {{"compile", [](const std::uint8_t* data, std::size_t size) {
                 const std::string_view source(reinterpret_cast<const char*>(data), size);
                 const int a = lumacomp::compileSource(source, lumacomp::lx107Build());
                 const int b = lumacomp::compileSource(source, lumacomp::lx105cBuild());
                 return std::to_string(a) + " / " + std::to_string(b) + " errors";
             }}};
}

}  // namespace qel::platform::fuzz_replay
