#include "CoreTrace.h"

#include <mutex>

#ifdef QEL_CORE_DEBUG_TRACE
#include "quorvel/client/QelDebug.h"

#include "qel/platform/trace.h"

#include <unistd.h>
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
    const std::string path = qel::platform::trace_socket_path(channel);
    return !path.empty() && ::access(path.c_str(), F_OK) == 0;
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
