#include "quorvel/client/QelDebug.h"

#include <qel/platform/trace.h>

#include <mutex>

namespace quorvel {

namespace {

std::mutex sinkMutex;
TDebugTraceSink& SinkRef() {
    static TDebugTraceSink sink;
    return sink;
}

}  // namespace

std::string RedactSecrets(std::string_view text) { return qel::platform::redact_secrets(text); }

void DebugTraceChannel(std::string_view channel, std::string_view text) {
    std::string line = text.empty() ? std::string("(null)") : RedactSecrets(text);
    {
        std::lock_guard lock(sinkMutex);
        if (SinkRef()) {
            SinkRef()(channel, line);
            return;
        }
    }
    qel::platform::trace_write(channel, line);
}

void DebugTrace(std::string_view text) { DebugTraceChannel("trace", text); }

void SetDebugTraceSink(TDebugTraceSink sink) {
    std::lock_guard lock(sinkMutex);
    SinkRef() = std::move(sink);
}

}  // namespace quorvel
