#include "CoreTrace.h"

#include <mutex>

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

bool TraceActive(std::string_view) {
    std::lock_guard lock(sinkMutex);
    return static_cast<bool>(sinkRef());
}

void Trace(std::string_view channel, std::string_view text) {
    std::lock_guard lock(sinkMutex);
    if (sinkRef()) sinkRef()(channel, text);
}

}  // namespace quorvel::core
