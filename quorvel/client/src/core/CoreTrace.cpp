#include "CoreTrace.h"

#include <mutex>

#include "quorvel/client/QelDebug.h"

#include "qel/platform/trace.h"

namespace quorvel::core {

namespace {
std::mutex sinkMutex;
TTraceSink& sinkRef() {
    static TTraceSink sink;
    return sink;
}
}  // namespace

void SetTraceSink(TTraceSink sink) {
    std::lock_guard lock(sinkMutex);
    sinkRef() = std::move(sink);
}

bool TraceActive(std::string_view channel) {
    {
        std::lock_guard lock(sinkMutex);
        if (sinkRef()) return true;
    }
    // A reader binds the channel's socket; without one nothing is written.
    // (Asked per message: the answer is kept for a few hundred milliseconds.)
    return qel::platform::trace_reader_present(channel);
}

void Trace(std::string_view channel, std::string_view text) {
    {
        std::lock_guard lock(sinkMutex);
        if (sinkRef()) {
            sinkRef()(channel, text);
            return;
        }
    }
    DebugTraceChannel(channel, text);
}

}  // namespace quorvel::core
