#include "CoreTrace.h"

#include <mutex>

#ifdef QEL_CORE_DEBUG_TRACE
#include "quorvel/client/QelDebug.h"

#include "qel/platform/trace.h"
#endif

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
#ifdef QEL_CORE_DEBUG_TRACE
    // A reader binds the channel's socket; without one nothing is written.
    // (Asked per message: the answer is kept for a few hundred milliseconds.)
    return qel::platform::trace_reader_present(channel);
#else
    return false;
#endif
}

void Trace(std::string_view channel, std::string_view text) {
    {
        std::lock_guard lock(sinkMutex);
        if (sinkRef()) {
            sinkRef()(channel, text);
            return;
        }
    }
#ifdef QEL_CORE_DEBUG_TRACE
    DebugTraceChannel(channel, text);
#endif
}

}  // namespace quorvel::core
