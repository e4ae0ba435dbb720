// Debug traces: text lines on a named debug channel that a separate reader
// may follow (qel-trace CHANNEL). Nothing is written while nobody reads.
// Secrets never reach the channel in the clear: every line passes through
// RedactSecrets first.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

// Writes the text on the channel; an empty text is written as "(null)".
void DebugTraceChannel(std::string_view channel, std::string_view text);
// DebugTraceChannel("trace", text).
void DebugTrace(std::string_view text);

// Masks the values of secret-looking fields ("password=...",
// "tcpPassword: ...", "ipManagerKey=...", digests, tokens) with "***".
std::string RedactSecrets(std::string_view text);

// Where lines go instead of the debug channel (tests capture them); an
// empty sink restores the channel. Lines are redacted before the sink.
using TDebugTraceSink = std::function<void(std::string_view channel, std::string_view line)>;
void SetDebugTraceSink(TDebugTraceSink sink);

}  // namespace quorvel
