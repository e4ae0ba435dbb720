// Debug traces written by the client core.
#pragma once

#include <functional>
#include <string_view>

namespace quorvel::core {

void Trace(std::string_view channel, std::string_view text);
inline void Trace(std::string_view text) { Trace("trace", text); }
// Whether anybody reads the traces (formatting can be skipped otherwise).
bool TraceActive(std::string_view channel);

// Where trace lines go (tests install a sink; none by default).
using TTraceSink = std::function<void(std::string_view channel, std::string_view text)>;
void SetTraceSink(TTraceSink sink);

}  // namespace quorvel::core
